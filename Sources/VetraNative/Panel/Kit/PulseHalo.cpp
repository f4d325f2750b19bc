#include "VetraNative/Panel/Kit/PulseHalo.h"

#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QResizeEvent>
#include <algorithm>

namespace vetra {

namespace {
QString number(double v) { return QString::number(v); }
} // namespace

HaloView::HaloView(QWidget* parent) : LayerHost(parent) {
    setFlipped(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A ring a few points wide moves by a pixel or so a frame at the screen's rate; ten
    // pictures a second, on the steps the mascots' stages take, still read as a pulse and let
    // a row of chips pulse on a sixth of the frames, in the stages' own.
    setLoopRate(loopRate);
    // Its steps repaint the ring alone, over the chip and the card beneath as they stood.
    setPaintsFramesAlone(true);
    root_ = Layer::create();
    ring_ = ShapeLayer::create();
    ring_->setFillColor(Qt::transparent);
    ring_->setLineWidth(1.5);
    ring_->setStrokeColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    root_->addSublayer(ring_);
    setRootLayer(root_);
    auto& controller = ThemeController::shared();
    connect(&controller, &ThemeController::currentChanged, this, &HaloView::recolour);
    connect(&controller, &ThemeController::styleChanged, this, &HaloView::recolour);
}

void HaloView::set(double side, double radius, const QString& token, double grow, double lineWidth, double period) {
    const QString key = QStringList{number(side), number(radius), token, number(grow), number(lineWidth),
                                    number(period)}
                            .join(QLatin1Char('|'));
    if (key == key_) return;
    key_ = key;
    token_ = token;

    ring_->setLineWidth(lineWidth);
    ring_->setBounds(QRectF(0, 0, side, side));
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    ring_->setPath(path);
    recolour();
    centre();
    ring_->removeAllAnimations();

    const double pulse = std::min(period, 1.6);
    auto scale = std::make_shared<BasicAnimation>(QStringLiteral("transform.scale"), 1.0, grow, pulse);
    auto opacity = std::make_shared<KeyframeAnimation>(QStringLiteral("opacity"));
    if (period > 2) {
        opacity->values = {0.0, 0.55, 0.0};
        opacity->keyTimes = {0, 0.15, 1};
    } else {
        opacity->values = {0.7, 0.0};
        opacity->keyTimes = {0, 1};
    }
    opacity->duration = pulse;
    AnimationGroup group;
    group.animations = {scale, opacity};
    group.duration = period;
    group.repeatCount = Animation::repeatForever;
    group.timingFunction = MediaTimingFunction::easeOut();
    // Between pulses the ring is invisible.
    ring_->setOpacity(0);
    ring_->addAnimation(group, pulseKey);
    // Each pulse draws what the one before it drew, step for step: a row of chips pulsing
    // copies its pictures rather than stroking every ring anew ten times a second.
    setLoopPeriod(period);
}

void HaloView::recolour() {
    ring_->setStrokeColor(Theme::ns(token_));
    markDirty();
}

void HaloView::centre() {
    ring_->setPosition(QPointF(width() / 2.0, height() / 2.0));
    root_->setBounds(QRectF(0, 0, width(), height()));
    root_->setPosition(QPointF(width() / 2.0, height() / 2.0));
}

void HaloView::resizeEvent(QResizeEvent* event) {
    LayerHost::resizeEvent(event);
    centre();
}

} // namespace vetra
