#include "VetraNative/Panel/Kit/NativeKit.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/AquaProgress.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <QStyleOptionProgressBar>

namespace vetra {

namespace {
SkinSpec::Controls family() { return spec(Theme::skin()).controls; }
} // namespace

void activeControls(QWidget* content) {
    if (!content || family() != SkinSpec::Controls::native) return;
    QPalette p = content->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        p.setColor(QPalette::Inactive, r, p.color(QPalette::Active, r));
    }
    content->setPalette(p);
}

namespace {
void paletteForScheme(QWidget* control) {
    if (family() != SkinSpec::Controls::native) return;
    QPalette palette = Theme::palette(ThemeController::shared().current());
    // A disabled default button shows no accent: a plain button with a muted label.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, palette.color(QPalette::Disabled, QPalette::Button));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText,
                     palette.color(QPalette::Disabled, QPalette::ButtonText));
    control->setPalette(palette);
}
} // namespace

void followScheme(QWidget* control) {
    if (!control) return;
    paletteForScheme(control);
    // One pair of connections per control, however often it is handed over.
    if (control->property("vetraFollowsScheme").toBool()) return;
    control->setProperty("vetraFollowsScheme", true);
    auto& controller = ThemeController::shared();
    QObject::connect(&controller, &ThemeController::currentChanged, control, [control] { paletteForScheme(control); });
    QObject::connect(&controller, &ThemeController::styleKeyChanged, control, [control] { paletteForScheme(control); });
}

KitMeter::KitMeter(double fraction, const TokenStyle& ink, double height, QWidget* parent)
    : QWidget(parent), fraction_(fraction), ink_(ink), height_(height) {
    // A change of look may change the control family.
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, &KitMeter::refresh);
    refresh();
}

void KitMeter::setFraction(double fraction) {
    fraction_ = fraction;
    refresh();
}

double KitMeter::fillWidth(double fraction, double width, double height) {
    const double w = fraction < 1 ? width * fraction : width;
    return std::max(w, height);
}

QSize KitMeter::sizeHint() const {
    const double h = family() == SkinSpec::Controls::gel ? gelHeight(height_) : height_;
    return {120, int(std::ceil(h))};
}

void KitMeter::refresh() {
    const bool gel = family() == SkinSpec::Controls::gel;
    if (gel && !gel_) {
        gel_ = new AquaProgress(this);
        gel_->show();
    } else if (!gel && gel_) {
        delete gel_;
        gel_ = nullptr;
    }
    if (gel_) {
        gel_->setBarHeight(gelHeight(height_));
        gel_->setFraction(fraction_);
        gel_->setGeometry(0, 0, width(), int(std::ceil(gelHeight(height_))));
    }
    setFixedHeight(sizeHint().height());
    update();
}

void KitMeter::paintEvent(QPaintEvent*) {
    const SkinSpec::Controls f = family();
    if (f == SkinSpec::Controls::gel) {
        if (gel_) gel_->setGeometry(0, 0, width(), int(std::ceil(gelHeight(height_))));
        return;
    }
    QPainter p(this);
    const ThemeName scheme = Theme::appearance();
    if (f == SkinSpec::Controls::native) {
        QStyleOptionProgressBar bar;
        bar.initFrom(this);
        bar.rect = rect();
        bar.minimum = 0;
        bar.maximum = 1000;
        bar.progress = int(std::lround(std::clamp(fraction_, 0.0, 1.0) * 1000));
        bar.textVisible = false;
        const QColor accent = Theme::accent().value_or(QColor::fromRgbF(0.04f, 0.52f, 1.0f));
        bar.palette.setColor(QPalette::Highlight, accent);
        style()->drawControl(QStyle::CE_ProgressBar, &bar, &p, this);
        return;
    }
    const QRectF track(0, 0, width(), height_);
    SkinLooks::paintMeterTrack(p, track, scheme);
    p.setOpacity(fillOpacity(fraction_));
    SkinLooks::paintMeterFill(p, QRectF(0, 0, fillWidth(fraction_, width(), height_), height_), ink_, scheme);
}

NativeCheck::NativeCheck(bool done, std::function<void()> toggle, QWidget* parent)
    : QCheckBox(parent), toggle_(std::move(toggle)) {
    setChecked(done);
    setText(QString());
    followScheme(this);
}

void NativeCheck::nextCheckState() {
    // The owner decides: the tick stays until it changes `done`.
    if (toggle_) toggle_();
}

} // namespace vetra
