#include "VetraNative/Panel/PanelToast.h"

#include "VetraNative/Panel/Kit/KitTween.h"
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
    presence_ = new KitTween(this, 0);
    // Laid over the whole panel, a toast that shows nothing would still take a paint of its own
    // in every repaint beneath it (a mascot's step, a chip's pulse): it stays hidden until a
    // text comes, and hides again once its way out ends.
    presence_->onFrame = [this] {
        if (!text_ && !presence_->moving()) hide();
    };
    hide();
}

double PanelToast::shown() const { return presence_->value(); }

void PanelToast::setText(const std::optional<QString>& text, bool animated) {
    if (text == text_) return;
    // One text for another changes in place; only coming and going move.
    static const MotionCurve curve = MotionCurve::bezier(0.23, 1, 0.32, 1, 0.2);
    text_ = text;
    if (text_) {
        last_ = *text_;
        show();
    }
    if (animated) presence_->animate(text_ ? 1 : 0, curve);
    else presence_->set(text_ ? 1 : 0);
    if (!text_ && !presence_->moving()) hide();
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
    const double shown = std::clamp(presence_->value(), 0.0, 1.0);
    if (last_.isEmpty() || shown <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(shown);
    const ThemeName scheme = ThemeController::shared().current();
    const QFontMetricsF fm(toastFont());
    const double w = fm.horizontalAdvance(last_) + 24;
    const double h = fm.height() + 8;
    const QRectF r((width() - w) / 2, height() - 12 - h + 6 * (1 - shown), w, h);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, TokenStyle::resolved(QStringLiteral("visor"), scheme));
    p.setFont(toastFont());
    p.setPen(TokenStyle::resolved(QStringLiteral("panel-text"), scheme));
    p.drawText(r, Qt::AlignCenter, last_);
}

} // namespace vetra
