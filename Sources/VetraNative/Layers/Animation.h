#pragma once

#include "VetraNative/Layers/KeyPath.h"
#include "VetraNative/Layers/MediaTimingFunction.h"

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// What an animation shows outside its active time: nothing (the model value), its first
// value before it begins, its last value after it ends, or both.
enum class FillMode { Removed, Forwards, Backwards, Both };

// How keyframe values are joined: straight lines, a smooth curve through them
// (Catmull-Rom), or held steps.
enum class CalculationMode { Linear, Cubic, Discrete };

// An explicit animation: timing shared by every kind. An animation is added to a layer
// under a key; the layer keeps its own copy, so changing this object afterwards does not
// change what runs.
//
// Timing, all in seconds of the parent's time (the layer's time, or the group's):
// - beginTime: when it starts. 0 means "when added" (the layer's current time is filled
//   in); for an animation inside a group it is relative to the group and 0 stays 0.
// - duration: one pass. 0 means the kind's own length: a spring's settling duration, a
//   group's longest child, the group's duration for a child of a group, 0.25 s otherwise.
// - speed and timeOffset map the parent's time into the animation's: t = (parent −
//   begin) × speed + timeOffset, so an offset starts a repeating animation part-way in.
// - repeatCount (may be fractional; `repeatForever`), autoreverses (a pass back after each
//   pass forward), fillMode, removedOnCompletion.
// - timingFunction reshapes time over each pass (nothing: linear); for a group it
//   reshapes the time its children see.
// - completion runs exactly once: with true when the animation ends, with false when it
//   is replaced, removed or its layer goes away. It runs from the frame clock, never from
//   inside the call that ended the animation.
class Animation {
public:
    static constexpr double repeatForever = std::numeric_limits<double>::infinity();

    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> clone() const = 0;

    double beginTime = 0;
    double duration = 0;
    double speed = 1;
    double timeOffset = 0;
    double repeatCount = 0;
    bool autoreverses = false;
    FillMode fillMode = FillMode::Removed;
    bool removedOnCompletion = true;
    std::optional<MediaTimingFunction> timingFunction;
    std::function<void(bool finished)> completion;

    // The length of one pass; `inherited` is the enclosing group's pass (0 when none).
    double simpleDuration(double inherited = 0) const;
    // The whole active time: passes × repeats (infinite for `forever`).
    double activeDuration(double inherited = 0) const;
    // True once the parent time has passed the end of the active time.
    bool isFinished(double parentTime, double inherited = 0) const;
    // The time within one pass (0...simpleDuration, after the timing function) shown at a
    // parent time, or nothing when the animation shows nothing then.
    std::optional<double> passTime(double parentTime, double inherited = 0) const;

    // When the shown value next changes, as a parent time: nothing while it changes all
    // the time, infinity when it never will again. Lets the clock sleep between the steps
    // of a discrete animation and until a delayed one begins.
    virtual std::optional<double> nextChange(double parentTime, double inherited = 0) const;

    // Lays the animation's value at `parentTime` over `p` (which already holds the model
    // and the animations added before this one).
    virtual void apply(LayerProperties& p, double parentTime, double inherited = 0) const = 0;

protected:
    Animation() = default;
    Animation(const Animation&) = default;
    virtual double naturalDuration() const { return 0.25; }
};

// An animation of one property, addressed by key path. Additive animations lay their
// value over the value below (model and earlier animations) instead of replacing it.
class PropertyAnimation : public Animation {
public:
    const QString& keyPath() const { return keyPath_.text; }
    const KeyPath& parsedKeyPath() const { return keyPath_; }
    void setKeyPath(const QString& keyPath) { keyPath_ = KeyPath::parse(keyPath); }

    bool additive = false;

    void apply(LayerProperties& p, double parentTime, double inherited = 0) const override;

protected:
    explicit PropertyAnimation(const QString& keyPath) : keyPath_(KeyPath::parse(keyPath)) {}
    PropertyAnimation(const PropertyAnimation&) = default;
    // The animated value at a time within one pass of length d, given the value below.
    virtual LayerValue valueAt(double t, double d, const LayerValue& below) const = 0;

private:
    KeyPath keyPath_;
};

// From one value to another. Missing ends come from the value below: to only runs from
// the current value, from only runs to it, by runs from the current value (or `from`)
// by that much.
class BasicAnimation : public PropertyAnimation {
public:
    explicit BasicAnimation(const QString& keyPath) : PropertyAnimation(keyPath) {}
    BasicAnimation(const QString& keyPath, LayerValue from, LayerValue to, double duration = 0);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }

    LayerValue fromValue;
    LayerValue toValue;
    LayerValue byValue;

protected:
    LayerValue valueAt(double t, double d, const LayerValue& below) const override;
    // Progress 0...1 (or beyond, for springs) at a time within one pass.
    virtual double progress(double t, double d) const { return d > 0 ? t / d : 1.0; }
};

// A basic animation moved by a damped spring of the given mass, stiffness and damping,
// starting with `initialVelocity` (in units of the whole distance per second; positive
// towards the end value). Unless a duration is set it lasts its settling duration. The
// spring runs on real time: a timing function is not used.
class SpringAnimation : public BasicAnimation {
public:
    explicit SpringAnimation(const QString& keyPath) : BasicAnimation(keyPath) {}
    SpringAnimation(const QString& keyPath, LayerValue from, LayerValue to, double mass, double stiffness,
                    double damping);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<SpringAnimation>(*this); }

    double mass = 1;
    double stiffness = 100;
    double damping = 10;
    double initialVelocity = 0;

    // Progress of the closed-form damped oscillator t seconds after it starts.
    double springProgress(double t) const;
    // How long the spring takes to come to rest (see the .cpp for the rule).
    double settlingDuration() const;

protected:
    double naturalDuration() const override { return settlingDuration(); }
    double progress(double t, double d) const override;

private:
    double computeSettlingDuration() const;
    mutable std::array<double, 4> settledFor_{-1, -1, -1, -1};
    mutable double settled_ = 0;
};

// Through a list of values. keyTimes (fractions of one pass, ascending) give when each
// value is reached; without them the values are spread evenly (for discrete steps each
// value then holds for 1/n of the pass). timingFunctions give one curve per segment.
class KeyframeAnimation : public PropertyAnimation {
public:
    explicit KeyframeAnimation(const QString& keyPath) : PropertyAnimation(keyPath) {}
    std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }

    QList<LayerValue> values;
    QList<double> keyTimes;
    QList<MediaTimingFunction> timingFunctions;
    CalculationMode calculationMode = CalculationMode::Linear;

    std::optional<double> nextChange(double parentTime, double inherited = 0) const override;

protected:
    LayerValue valueAt(double t, double d, const LayerValue& below) const override;
};

// Several animations sharing one timeline: their begin times and durations are in the
// group's time, and the group's duration cuts them off.
class AnimationGroup : public Animation {
public:
    AnimationGroup() = default;
    AnimationGroup(const AnimationGroup& other);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<AnimationGroup>(*this); }

    QList<std::shared_ptr<Animation>> animations;

    void apply(LayerProperties& p, double parentTime, double inherited = 0) const override;

protected:
    double naturalDuration() const override;
};

// A cross-fade from how the layer looked when the transition was added to how it looks
// now: add it first, then change the model (contents, contents rectangle, colours, path).
// It fades the layer's own drawing; sublayers show their current state, unless
// `wholeTree` is set: then the layer and all its sublayers, as they were drawn when the
// transition was added, fade into the tree as it is now (sublayers added, removed or
// changed meanwhile included).
class FadeTransition : public Animation {
public:
    FadeTransition() = default;
    explicit FadeTransition(double duration_, bool wholeTree_ = false) {
        duration = duration_;
        wholeTree = wholeTree_;
    }
    std::shared_ptr<Animation> clone() const override { return std::make_shared<FadeTransition>(*this); }

    bool wholeTree = false;

    // The look being faded out (filled in by the layer when the transition is added).
    std::optional<LayerProperties> before;
    // For a whole-tree fade: the tree's picture at that moment, covering `beforeRect` of the
    // layer's coordinates (rows running with the coordinates: the first row is the least y).
    QImage beforeTree;
    QRectF beforeRect;

    // Progress 0...1 of the fade at a parent time, or nothing outside it.
    std::optional<double> progressAt(double parentTime) const;
    void apply(LayerProperties&, double, double = 0) const override {}
};

} // namespace vetra
