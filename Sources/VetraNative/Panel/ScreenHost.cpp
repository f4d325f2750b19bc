#include "VetraNative/Panel/ScreenHost.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>

namespace vetra {

ScreenHost::ScreenHost(QWidget* content, QWidget* parent) : QWidget(parent), content_(content), layer_(Layer::create()) {
    content_->setParent(this);
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setEnabled(false);
    content_->setGraphicsEffect(fade_);
}

ScreenHost::~ScreenHost() {
    followFrames(false);
    // Completions run from the frame clock; they find the host gone through their guard.
    layer_->removeAnimation(QStringLiteral("screen-move"));
    layer_->removeAnimation(QStringLiteral("screen-fade"));
}

void ScreenHost::resizeEvent(QResizeEvent*) { present(); }

double ScreenHost::shownOffset() const { return layer_->presentation().sublayerTransform.translationX; }
double ScreenHost::shownOpacity() const { return layer_->presentation().opacity; }

void ScreenHost::apply(bool on, double dx, bool animated) {
    if (applied_ && on == lastOn_ && dx == lastDx_) return;
    const bool first = !applied_;
    applied_ = true;
    lastOn_ = on;
    lastDx_ = dx;
    live_ = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    if (on) show();
    const Transform target = Transform::translation(dx, 0);
    const double alpha = on ? 1.0 : 0.0;

    if (animated && !first) {
        const MediaTimingFunction curve(0.32, 0.72, 0, 1);
        const double seconds = on ? 0.32 : 0.22;
        const auto shown = layer_->presentation();
        BasicAnimation move(QStringLiteral("sublayerTransform"), shown.sublayerTransform, target, seconds);
        move.timingFunction = curve;
        BasicAnimation fade(QStringLiteral("opacity"), shown.opacity, alpha, seconds);
        fade.timingFunction = curve;
        QPointer<ScreenHost> self(this);
        fade.completion = [self](bool) {
            // A screen that became current again meanwhile stays visible.
            if (self && !self->live_) self->hide();
        };
        layer_->setSublayerTransform(target);
        layer_->setOpacity(alpha);
        layer_->addAnimation(move, QStringLiteral("screen-move"));
        layer_->addAnimation(fade, QStringLiteral("screen-fade"));
        followFrames(true);
    } else {
        layer_->removeAnimation(QStringLiteral("screen-move"));
        layer_->removeAnimation(QStringLiteral("screen-fade"));
        layer_->setSublayerTransform(target);
        layer_->setOpacity(alpha);
        if (!on) hide();
    }
    present();
}

void ScreenHost::present() {
    const auto p = layer_->presentation();
    content_->setGeometry(QRect(int(std::lround(p.sublayerTransform.translationX)), 0, width(), height()));
    const bool faded = p.opacity < 1;
    fade_->setEnabled(faded);
    if (faded) fade_->setOpacity(p.opacity);
    // Once the slide and the fade have ended this frame shows where they left it; until the
    // next switch nothing moves, and every other tree's frames (a mascot's step in the folded
    // pill) would work out the same place again for each screen.
    if (!layer_->animation(QStringLiteral("screen-move")) && !layer_->animation(QStringLiteral("screen-fade")))
        followFrames(false);
}

void ScreenHost::followFrames(bool follow) {
    if (follow == bool(frames_)) return;
    if (follow) {
        frames_ = connect(&FrameClock::shared(), &FrameClock::frame, this, [this] { present(); });
    } else {
        disconnect(frames_);
        frames_ = QMetaObject::Connection();
    }
}

} // namespace vetra
