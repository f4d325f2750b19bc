// The stage's morphs: a spring plans the outline's way from one mode to another, and the
// plan plays as one batch of keyframe animations on the mask, the rim, the glow and the
// looks of the stage's layers.
#include "VetraNative/Notch/IslandStage.h"

#include "VetraCore/Notch/Goo.h"
#include "VetraCore/Theme/RefreshMorph.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Theme/Theme.h"

#include <QPointer>

namespace vetra {

double IslandStage::nowMs() { return currentMediaTime() * 1000; }

std::optional<double> IslandStage::morphTime(double at) const {
    const auto bounds = maskLayer_->animation("bounds");
    if (!bounds || bounds->beginTime <= 0) return std::nullopt;
    return maskLayer_->mediaTime(bounds->beginTime + at);
}

void IslandStage::resyncSpring() {
    if (springSynced_) return;
    if (const auto t = morphTime(0)) {
        spring_.startedAt = *t * 1000;
        springSynced_ = true;
    }
}

Look IslandStage::currentLook(const IslandGeometry& geometry) {
    resyncSpring();
    return IslandLook::look(spring_.at(nowMs()).shape, geometry, chipOn_, closing_);
}

MorphPlan IslandStage::plan(IslandMode from, const Shape& goal, const IslandGeometry& geometry, bool bare,
                            std::function<void(bool)> done) {
    const IslandMode to = mode_;
    resyncSpring();
    const double now = nowMs();
    const Shape current = spring_.at(now).shape;
    if (goal.height != current.height) closingGoal_ = goal.height < current.height ? 1 : 0;
    if (!moving_) closing_ = closingGoal_;
    spring_.retarget(goal, IslandMotion::params(from, to), IslandMotion::tall(from, to), now);
    ++planToken_;
    std::optional<double> faceFrom;
    if (bare && to != IslandMode::peek) faceFrom = IslandMoves::presented(faceLayer_, QStringLiteral("opacity"));
    MorphPlan morph;
    if (IslandMoves::reduced()) {
        // The outline jumps; only the opacities cross-fade.
        Look first = currentLook(geometry);
        if (faceFrom) first.face = *faceFrom;
        spring_.snap(goal, now);
        Look last = IslandLook::look(goal, geometry, to == IslandMode::peek, 0);
        if (faceFrom) last.face = 0;
        morph.duration = 160;
        morph.times = {0, 160};
        morph.shapes = {goal, goal};
        morph.looks = {first, last};
    } else {
        morph = IslandMotion::plan(spring_, now, geometry, chipOn_, closing_, closingGoal_, to, faceFrom, 1000.0 / 60);
        // The e-paper skin jumps through a few shapes with a flash instead of gliding.
        const MotionProfile& motion = Theme::skinSpec().motion;
        if (motion.kind == MotionProfile::Kind::refresh && from != to)
            morph = RefreshMorph::resample(morph, motion.frames, motion.refreshMs, 1000.0 / 60);
    }
    moving_ = true;
    play(morph, geometry, std::move(done));
    // What the planning took from the closing look is now the goal's.
    closing_ = closingGoal_;
    return morph;
}

void IslandStage::play(const MorphPlan& plan, const IslandGeometry& geometry, std::function<void(bool)> done) {
    springSynced_ = false;
    const int token = planToken_;
    if (plan.times.isEmpty() || plan.duration <= 0) {
        // Nothing to animate: land at once.
        if (!plan.shapes.isEmpty()) apply(plan.shapes.last(), plan.looks.last(), geometry);
        if (onLand) onLand();
        if (done) done(true);
        return;
    }
    QList<double> keyTimes;
    for (double t : plan.times)
        keyTimes << t / plan.duration;
    const double seconds = plan.duration / 1000;
    const double H = geometry.height;
    auto keyframes = [&](const LayerPtr& layer, const QString& keyPath, auto&& value,
                         std::function<void(bool)> completion = {}) {
        KeyframeAnimation a(keyPath);
        for (qsizetype i = 0; i < plan.times.size(); ++i)
            a.values << value(plan.shapes[i], plan.looks[i]);
        a.keyTimes = keyTimes;
        a.duration = seconds;
        a.fillMode = FillMode::Both;
        a.completion = std::move(completion);
        layer->addAnimation(a, keyPath);
    };
    // The morph lands when the outline does. Replaced by a newer morph, the animation ends
    // unfinished: its `done` still runs, once, and the newer morph's landing wins.
    QPointer<IslandStage> self(this);
    keyframes(maskLayer_, "position", [&](const Shape& s, const Look&) { return LayerValue(QPointF(s.left, H)); });
    keyframes(
        maskLayer_, "bounds",
        [&](const Shape& s, const Look&) {
            return LayerValue(QRectF(0, 0, std::max(s.width(), 0.0), std::max(s.height, 0.0)));
        },
        [self, token, done = std::move(done)](bool finished) {
            const bool landed = finished && self && self->planToken_ == token;
            if (landed && self->onLand) self->onLand();
            if (done) done(landed);
        });
    keyframes(maskLayer_, "cornerRadius", [&](const Shape& s, const Look&) { return LayerValue(radius(s, geometry)); });
    const double outline = Theme::skinSpec().outline;
    if (outline > 0) {
        keyframes(rim_, "position", [&](const Shape& s, const Look&) { return LayerValue(QPointF(s.left, H + outline)); });
        keyframes(rim_, "bounds", [&](const Shape& s, const Look&) {
            return LayerValue(QRectF(0, 0, std::max(s.width(), 0.0), std::max(outline + s.height, 0.0)));
        });
        keyframes(rim_, "cornerRadius", [&](const Shape& s, const Look&) { return LayerValue(radius(s, geometry)); });
        keyframes(rim_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.ground); });
    }
    if (glow_.tone()) {
        QList<QPainterPath> outlines;
        for (const Shape& s : plan.shapes)
            outlines << NoticeGlow::outline({s.left, H - std::max(s.height, 0.0), std::max(s.width(), 0.0),
                                             std::max(s.height, 0.0)},
                                            radius(s, geometry));
        glow_.follow(outlines, keyTimes, seconds);
    }
    if (Theme::skinSpec().motion.kind == MotionProfile::Kind::genie) {
        const QList<double> progress = MorphFade::progress(plan);
        qsizetype i = 0;
        keyframes(genieMask_, "path", [&](const Shape& s, const Look&) {
            return LayerValue(genieOutline(s, i < progress.size() ? progress[i++] : 1.0, geometry));
        });
    }
    if (Theme::skinSpec().motion.kind == MotionProfile::Kind::refresh)
        keyframes(flashLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.flash); });
    keyframes(faceLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.face); });
    keyframes(petsLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(std::min(l.face, l.pets)); });
    keyframes(chipLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.chip); });
    keyframes(panelGround_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.ground); });
    if (contentLayer_->widget()) {
        keyframes(contentLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.content); });
        keyframes(contentLayer_, "transform", [&](const Shape&, const Look& l) {
            return LayerValue(l.content < 1 ? Transform{0, -l.contentShift, l.contentScale, l.contentScale, 0, 0, 0}
                                            : Transform::identity());
        });
    }
    apply(plan.shapes.last(), plan.looks.last(), geometry);
}

void IslandStage::jump(const Shape& goal) {
    const ShapeSpring kept = spring_;
    spring_ = ShapeSpring::resting(goal, nowMs());
    spring_.params = kept.params;
    spring_.tall = kept.tall;
    ++planToken_;
}

void IslandStage::settle(const Shape& goal, const IslandGeometry& geometry, bool bare) {
    moving_ = false;
    closing_ = closingGoal_ = 0;
    if (mode_ != IslandMode::peek) chipOn_ = false;
    spring_.snap(goal, nowMs());
    for (const auto& layer : {maskLayer_, faceLayer_, petsLayer_, chipLayer_, panelGround_, rim_, flashLayer_,
                              blackGround_, LayerPtr(genieMask_), LayerPtr(contentLayer_)})
        layer->removeAllAnimations();
    Look look = IslandLook::look(goal, geometry, chipOn_, 0);
    if (bare && mode_ != IslandMode::peek) look.face = 0;
    apply(goal, look, geometry);
    if (mode_ != IslandMode::expanded) contentLayer_->setHidden(true);
}

} // namespace vetra
