#include "VetraNative/Panel/PanelToast.h"

#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <QPainterPath>

namespace vetra {

namespace {
QFont toastFont() { return Theme::font(Theme::Face::text, 13, 400); }
} // namespace

PanelToast::PanelToast(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PanelToast::setText(const std::optional<QString>& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

QRectF PanelToast::capsuleRect(const QSizeF& panel) const {
    if (!text_) return {};
    const QFontMetricsF fm(toastFont());
    const double w = fm.horizontalAdvance(*text_) + 24;
    const double h = fm.height() + 8;
    return QRectF((panel.width() - w) / 2, panel.height() - 12 - h, w, h);
}

void PanelToast::paintEvent(QPaintEvent*) {
    if (!text_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::shared().current();
    const QRectF r = capsuleRect(QSizeF(size()));
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, TokenStyle::resolved(QStringLiteral("visor"), scheme));
    p.setFont(toastFont());
    p.setPen(TokenStyle::resolved(QStringLiteral("panel-text"), scheme));
    p.drawText(r, Qt::AlignCenter, *text_);
}

} // namespace vetra
