#include "VetraNative/Panel/Agents/AgentMotion.h"

#include "VetraNative/Layers/PaintBands.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Sessions/NotchHideStore.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace vetra {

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

SwapLook cardAway() {
    switch (cardTransition()) {
    case Transition::none: return {};
    case Transition::opacity: return {0, 1, 0};
    case Transition::opacityScale: return {0, 0.9, 0};
    }
    return {};
}

SwapLook swapAway() {
    switch (kitSwap()) {
    case KitSwap::instant: return {};
    case KitSwap::fade: return {0, 1, 0};
    case KitSwap::fadeBlur: return {0, 1, kitSwapBlur};
    }
    return {};
}

bool play(QWidget* widget, const SwapLook& away, bool in, std::function<void()> done) {
    const MotionCurve& curve = panelAnimation();
    if (!widget || away.resting() || !(curve.length() > 0)) {
        if (widget) widget->setGraphicsEffect(nullptr);
        if (done) done();
        return false;
    }
    auto* effect = new SwapEffect(widget);
    auto* tween = new KitTween(widget, in ? 0 : 1);
    effect->setTween(tween);
    auto lookAt = [away](double p) {
        // A spring may overshoot: the scale follows it, the opacity stays within bounds.
        return SwapLook{std::clamp(away.opacity + (1 - away.opacity) * p, 0.0, 1.0),
                        away.scale + (1 - away.scale) * p, std::max(0.0, away.blur * (1 - p)), away.anchorY};
    };
    effect->setLook(lookAt(in ? 0 : 1));
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> target(widget);
    QPointer<SwapEffect> guard(effect);
    tween->onFrame = [target, guard, tween, lookAt, in, done = std::move(done)] {
        if (!target || !guard || target->graphicsEffect() != guard) return;
        if (tween->moving()) {
            guard->setLook(lookAt(tween->value()));
            return;
        }
        // Clearing the callback destroys this closure: keep what is still needed first.
        const auto finished = done;
        const QPointer<QWidget> view = target;
        const QPointer<SwapEffect> effectNow = guard;
        const bool arriving = in;
        const SwapLook gone = lookAt(0);
        KitTween* self = tween;
        self->onFrame = nullptr;
        self->deleteLater();
        if (arriving)
            view->setGraphicsEffect(nullptr);
        else
            effectNow->setLook(gone);
        if (finished) finished();
    };
    tween->animate(in ? 1 : 0, curve);
    return true;
}

} // namespace AgentMotion

SwapEffect::SwapEffect(QObject* parent) : QGraphicsEffect(parent) {}

void SwapEffect::setLook(const SwapLook& look) {
    if (look == look_) return;
    const bool grows = look.blur > look_.blur;
    look_ = look;
    if (grows) updateBoundingRect();
    update();
}

QRectF SwapEffect::boundingRectFor(const QRectF& rect) const {
    const double pad = std::ceil(3 * look_.blur);
    return rect.adjusted(-pad, -pad, pad, pad);
}

void SwapEffect::draw(QPainter* painter) {
    // The resting look too is drawn from the source's picture: Qt's drawSource() shifts a
    // child widget by its offset a second time when it is painted through render() (a card
    // drawn at 2x, the panel's picture for a morph), and a spring that overshoots passes
    // through the resting look on its way in.
    if (look_.opacity <= 0) return;
    QPoint offset;
    const PixmapPadMode pad = look_.blur > 0 ? PadToEffectiveBoundingRect : NoPad;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, pad);
    if (source.isNull()) return;
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(painter->opacity() * look_.opacity);
    const QPointF c(box.center().x(), box.top() + box.height() * look_.anchorY);
    painter->translate(c);
    painter->scale(look_.scale, look_.scale);
    painter->translate(-c);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled and faded, a face's or a card's picture is blended row by row, and in one draw
    // the engine hands its rows to its pool on every frame of the swap: in bands of device
    // rows the painting thread does it alone.
    const QRectF shown(QPointF(offset), source.deviceIndependentSize());
    if (look_.blur > 0.05) {
        // The blur radius is about two standard deviations.
        const QImage blurred = gaussianBlur(source.toImage(), look_.blur / 2 * source.devicePixelRatio());
        drawInDeviceBands(*painter, QRectF(QPointF(offset), blurred.deviceIndependentSize()),
                          [&] { painter->drawImage(QPointF(offset), blurred); });
    } else {
        drawInDeviceBands(*painter, shown, [&] { painter->drawPixmap(QPointF(offset), source); });
    }
    painter->restore();
}

bool inSight(const QWidget* widget) {
    if (!widget || !widget->isVisible()) return false;
    QRect r = widget->rect();
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        r.translate(w->pos());
        r &= w->parentWidget()->rect();
        if (r.isEmpty()) return false;
    }
    return !r.isEmpty();
}

SightWatch::SightWatch(QWidget* widget, std::function<void()> changed)
    : QObject(widget), widget_(widget), changed_(std::move(changed)) {
    follow();
}

void SightWatch::follow() {
    QList<QPointer<QWidget>> chain{widget_};
    for (QWidget* w = widget_; !w->isWindow() && w->parentWidget(); w = w->parentWidget())
        chain.append(w->parentWidget());
    if (chain == chain_) return;
    for (const auto& w : std::as_const(chain_))
        if (w) w->removeEventFilter(this);
    chain_ = chain;
    for (const auto& w : std::as_const(chain_))
        w->installEventFilter(this);
}

bool SightWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        follow();
        changed_();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        changed_();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool agentsScreenLive(const TileContext& ctx) {
    return ctx.panelOpen() && ctx.screen().screen == PanelScreen::agents && !ThemeController::shared().reduceMotion();
}

namespace {
QFont lineFont(double weight) { return Theme::font(Theme::Face::text, 12, weight); }
} // namespace

HiddenFromNotch::HiddenFromNotch(const QString& id, NotchHideStore* hides, QWidget* parent)
    : QWidget(parent), hides_(hides) {
    setId(id);
    // Hiding from the pill, or a session's ask bringing it back, shows here at once.
    if (hides_) connect(hides_, &NotchHideStore::changed, this, [this] { setId(id_); });
}

bool HiddenFromNotch::hidden() const { return hides_ && hides_->hides().isHidden(id_); }

void HiddenFromNotch::setId(const QString& id) {
    id_ = id;
    setVisible(hidden());
    // A card places the line by hand, from its size when it was laid out: a session hidden
    // after that would keep the empty size it had while shown. A layout sets it again anyway.
    resize(sizeHint());
    updateGeometry();
}

QSize HiddenFromNotch::sizeHint() const {
    if (!hidden()) return QSize(0, 0);
    return QSize(int(showRect().right() + 1), 16);
}

QRectF HiddenFromNotch::showRect() const {
    const QFontMetricsF m(lineFont(500));
    const double x = 11 + 6 + m.horizontalAdvance(QStringLiteral("Hidden from the pill")) + 6 +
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
    p.drawText(QRectF(x, 0, 400, 16), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Hidden from the pill"));
    x += m.horizontalAdvance(QStringLiteral("Hidden from the pill")) + 6;
    p.drawText(QRectF(x, 0, 20, 16), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("·"));
    p.setFont(lineFont(600));
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    p.drawText(showRect(), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Show"));
}

void HiddenFromNotch::mousePressEvent(QMouseEvent* event) {
    // Taken here, the press makes the release ours: passed on, it would reach the card
    // beneath, which is one button that opens the session's page.
    if (showRect().contains(event->position())) event->accept();
    else event->ignore();
}

void HiddenFromNotch::mouseReleaseEvent(QMouseEvent* event) {
    if (!showRect().contains(event->position())) return;
    if (hides_) hides_->show(id_);
    setId(id_);
}

} // namespace vetra
