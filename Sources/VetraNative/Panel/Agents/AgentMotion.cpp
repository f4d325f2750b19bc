#include "VetraNative/Panel/Agents/AgentMotion.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Notch/NotchHideStore.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QMouseEvent>
#include <QPainter>

namespace vetra {

bool hiddenFromNotch(const QString& id) { return NotchHideStore::shared().hides().isHidden(id); }
void showOnNotch(const QString& id) { NotchHideStore::shared().show(id); }

namespace AgentMotion {

const MotionCurve& panelAnimation() {
    if (!spec(Theme::skin()).motion.animatesPanel) return Motion::cut();
    if (ThemeController::shared().reduceMotion()) return Motion::fade();
    return Motion::spring();
}

Transition cardTransition() {
    if (!spec(Theme::skin()).motion.animatesPanel) return Transition::none;
    if (ThemeController::shared().reduceMotion()) return Transition::opacity;
    return Transition::opacityScale;
}

} // namespace AgentMotion

bool agentsScreenLive(const TileContext& ctx) {
    return ctx.panelOpen() && ctx.screen().screen == PanelScreen::agents && !ThemeController::shared().reduceMotion();
}

namespace {
QFont lineFont(double weight) { return Theme::font(Theme::Face::text, 12, weight); }
} // namespace

HiddenFromNotch::HiddenFromNotch(const QString& id, QWidget* parent) : QWidget(parent) {
    setId(id);
    // Hiding from the pill, or a session's ask bringing it back, shows here at once.
    connect(&NotchHideStore::shared(), &NotchHideStore::changed, this, [this] { setId(id_); });
}

void HiddenFromNotch::setId(const QString& id) {
    id_ = id;
    setVisible(hiddenFromNotch(id_));
    updateGeometry();
}

QSize HiddenFromNotch::sizeHint() const {
    if (!hiddenFromNotch(id_)) return QSize(0, 0);
    return QSize(int(showRect().right() + 1), 16);
}

QRectF HiddenFromNotch::showRect() const {
    const QFontMetricsF m(lineFont(500));
    const double x = 11 + 6 + m.horizontalAdvance(QStringLiteral("Hidden from notch")) + 6 +
                     m.horizontalAdvance(QStringLiteral("·")) + 6;
    return QRectF(x, 0, QFontMetricsF(lineFont(600)).horizontalAdvance(QStringLiteral("Show")), 16);
}

void HiddenFromNotch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::shared().current();
    const QColor muted = TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
    SymbolIcons::paint(p, QRectF(0, 2.5, 11, 11), QStringLiteral("eye.slash"), muted);
    p.setFont(lineFont(500));
    p.setPen(muted);
    const QFontMetricsF m(lineFont(500));
    double x = 17;
    p.drawText(QRectF(x, 0, 400, 16), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Hidden from notch"));
    x += m.horizontalAdvance(QStringLiteral("Hidden from notch")) + 6;
    p.drawText(QRectF(x, 0, 20, 16), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("·"));
    p.setFont(lineFont(600));
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    p.drawText(showRect(), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Show"));
}

void HiddenFromNotch::mouseReleaseEvent(QMouseEvent* event) {
    if (!showRect().contains(event->position())) return;
    showOnNotch(id_);
    setId(id_);
}

} // namespace vetra
