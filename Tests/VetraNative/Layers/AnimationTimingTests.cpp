// Presentation values at chosen times for every animation kind and timing option.
#include "LayerTestSupport.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/MediaTimingFunction.h"

#include <cmath>

namespace vetra::test {
namespace {

// ---------------------------------------------------------------- timing curves

TEST(MediaTimingFunctionTest, InvertsTheCurveInTime) {
    // For any curve parameter s the curve passes through (x(s), y(s)); evaluate(x(s))
    // must give y(s).
    const MediaTimingFunction curves[] = {MediaTimingFunction::easeIn(),
                                          MediaTimingFunction::easeOut(),
                                          MediaTimingFunction::easeInEaseOut(),
                                          {0.3, 1.25, 0.5, 1},
                                          {0.4, 0, 0.8, 0.6},
                                          {0.2, 0.9, 0.3, 1}};
    for (const auto& c : curves) {
        for (double s = 0.05; s < 1; s += 0.1) {
            const double u = 1 - s;
            const double x = 3 * u * u * s * c.x1() + 3 * u * s * s * c.x2() + s * s * s;
            const double y = 3 * u * u * s * c.y1() + 3 * u * s * s * c.y2() + s * s * s;
            EXPECT_NEAR(c.evaluate(x), y, 1e-6) << c.x1() << "," << c.y1() << " s=" << s;
        }
        EXPECT_DOUBLE_EQ(c.evaluate(0), 0);
        EXPECT_DOUBLE_EQ(c.evaluate(1), 1);
        EXPECT_DOUBLE_EQ(c.evaluate(-3), 0);
        EXPECT_DOUBLE_EQ(c.evaluate(7), 1);
    }
    EXPECT_DOUBLE_EQ(MediaTimingFunction::linear().evaluate(0.37), 0.37);
    // A curve that overshoots goes above 1 on the way.
    EXPECT_GT(MediaTimingFunction(0.3, 1.4, 0.6, 1).evaluate(0.6), 1.0);
}

// ---------------------------------------------------------------- fill modes

struct FillCase {
    FillMode mode;
    double at; // seconds after adding; the animation runs from 1 to 2
    double expected;
};

class FillModeTest : public LayerTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillModeTest, ShowsFirstOrLastValueOutsideActiveTime) {
    const FillCase c = GetParam();
    auto layer = Layer::create();
    layer->setOpacity(0.2);
    BasicAnimation a("opacity", 0.0, 1.0, 1.0);
    a.beginTime = layer->currentTime() + 1;
    a.fillMode = c.mode;
    a.removedOnCompletion = false;
    layer->addAnimation(a, "fade");
    step(c.at);
    EXPECT_NEAR(number(*layer, "opacity"), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillModeTest,
    ::testing::Values(FillCase{FillMode::Removed, 0.5, 0.2}, FillCase{FillMode::Backwards, 0.5, 0.0},
                      FillCase{FillMode::Forwards, 0.5, 0.2}, FillCase{FillMode::Both, 0.5, 0.0},
                      FillCase{FillMode::Removed, 1.25, 0.25}, FillCase{FillMode::Both, 1.75, 0.75},
                      FillCase{FillMode::Removed, 2.5, 0.2}, FillCase{FillMode::Backwards, 2.5, 0.2},
                      FillCase{FillMode::Forwards, 2.5, 1.0}, FillCase{FillMode::Both, 2.5, 1.0}));

using AnimationTest = LayerTest;

TEST_F(AnimationTest, MissingEndsComeFromTheCurrentValue) {
    auto layer = Layer::create();
    layer->setPosition({10, 20});
    BasicAnimation toOnly("position.x", {}, 30.0, 1.0);
    layer->addAnimation(toOnly, "a");
    BasicAnimation by("position.y", {}, {}, 1.0);
    by.byValue = 8.0;
    layer->addAnimation(by, "b");
    step(0.5);
    EXPECT_NEAR(number(*layer, "position.x"), 20, 1e-9);
    EXPECT_NEAR(number(*layer, "position.y"), 24, 1e-9);
}

TEST_F(AnimationTest, TimingFunctionReshapesTime) {
    auto layer = Layer::create();
    BasicAnimation a("opacity", 0.0, 1.0, 2.0);
    a.timingFunction = MediaTimingFunction(0.4, 0, 0.8, 0.6);
    layer->addAnimation(a, "fade");
    step(0.5);
    EXPECT_NEAR(number(*layer, "opacity"), MediaTimingFunction(0.4, 0, 0.8, 0.6).evaluate(0.25), 1e-9);
}

// ---------------------------------------------------------------- additive

TEST_F(AnimationTest, AdditiveAnimationsAddToTheValueBelow) {
    auto layer = Layer::create();
    layer->setPosition({10, 0});
    KeyframeAnimation shake("position.x");
    shake.values = {0.0, -5.0, 4.0, 0.0};
    shake.keyTimes = {0, 0.25, 0.75, 1};
    shake.additive = true;
    shake.duration = 1;
    layer->addAnimation(shake, "shake");

    BasicAnimation breathe("transform.scale.y", 0.0, 0.024, 1.0);
    breathe.additive = true;
    layer->addAnimation(breathe, "breathe-y");
    BasicAnimation squash("transform.scale.y", 0.0, -0.1, 1.0);
    squash.additive = true;
    layer->addAnimation(squash, "squash-y");

    step(0.25);
    EXPECT_NEAR(number(*layer, "position.x"), 5, 1e-9);
    EXPECT_NEAR(number(*layer, "transform.scale.y"), 1 + 0.006 - 0.025, 1e-9);
    step(0.5);
    EXPECT_NEAR(number(*layer, "position.x"), 14, 1e-9);

    // A later animation that is not additive replaces what lies below it.
    BasicAnimation set("position.x", 100.0, 100.0, 1.0);
    layer->addAnimation(set, "set");
    EXPECT_NEAR(number(*layer, "position.x"), 100, 1e-9);
    // The model never moved.
    EXPECT_EQ(layer->position(), QPointF(10, 0));
}

TEST_F(AnimationTest, AdditiveRotationAndTranslationKeepOtherTransformParts) {
    auto layer = Layer::create();
    layer->setTransform(Transform::scale(2));
    BasicAnimation turn("transform.rotation.z", 0.0, M_PI, 1.0);
    turn.additive = true;
    layer->addAnimation(turn, "turn");
    BasicAnimation drop("transform.translation.y", 10.0, 0.0, 1.0);
    layer->addAnimation(drop, "drop");
    step(0.5);
    const auto t = std::get<Transform>(layer->presentationValue("transform"));
    EXPECT_NEAR(t.rotationZ, M_PI / 2, 1e-9);
    EXPECT_NEAR(t.translationY, 5, 1e-9);
    EXPECT_NEAR(t.scaleX, 2, 1e-9);
    EXPECT_NEAR(t.scaleY, 2, 1e-9);
}

// ---------------------------------------------------------------- keyframes

TEST_F(AnimationTest, DiscreteKeyframesHoldEachValueForItsShare) {
    auto layer = Layer::create();
    const QList<QRectF> frames{
        {0, 0.5, 0.25, 0.5}, {0.25, 0.5, 0.25, 0.5}, {0.5, 0.5, 0.25, 0.5}, {0.75, 0.5, 0.25, 0.5}};
    KeyframeAnimation run("contentsRect");
    for (const auto& f : frames)
        run.values << f;
    run.calculationMode = CalculationMode::Discrete;
    run.duration = frames.size() / 10.0; // 10 frames per second
    layer->addAnimation(run, "frames");
    const struct {
        double at;
        int frame;
    } cases[] = {{0.05, 0}, {0.1, 1}, {0.1, 2}, {0.1, 3}}; // steps to the middle of each frame
    for (const auto& c : cases) {
        step(c.at);
        EXPECT_EQ(std::get<QRectF>(layer->presentationValue("contentsRect")), frames[c.frame]) << now;
    }
    step(0.2); // ended and removed: back to the model's rectangle
    EXPECT_EQ(std::get<QRectF>(layer->presentationValue("contentsRect")), QRectF(0, 0, 1, 1));
    EXPECT_FALSE(layer->hasAnimations());
}

TEST_F(AnimationTest, DiscreteKeyframesFollowKeyTimes) {
    auto layer = Layer::create();
    KeyframeAnimation a("opacity");
    a.values = {0.1, 0.5, 0.9};
    a.keyTimes = {0, 0.7, 0.9};
    a.calculationMode = CalculationMode::Discrete;
    a.duration = 1;
    layer->addAnimation(a, "a");
    step(0.69);
    EXPECT_DOUBLE_EQ(number(*layer, "opacity"), 0.1);
    step(0.02);
    EXPECT_DOUBLE_EQ(number(*layer, "opacity"), 0.5);
    step(0.2);
    EXPECT_DOUBLE_EQ(number(*layer, "opacity"), 0.9);
}

TEST_F(AnimationTest, LinearKeyframesFollowKeyTimesAndSegmentCurves) {
    auto layer = Layer::create();
    KeyframeAnimation a("position.y");
    a.values = {0.0, 10.0, 20.0};
    a.keyTimes = {0, 0.8, 1};
    a.timingFunctions = {MediaTimingFunction::easeIn(), MediaTimingFunction::linear()};
    a.duration = 1;
    layer->addAnimation(a, "a");
    step(0.4);
    EXPECT_NEAR(number(*layer, "position.y"), 10 * MediaTimingFunction::easeIn().evaluate(0.5), 1e-9);
    step(0.4);
    EXPECT_NEAR(number(*layer, "position.y"), 10, 1e-9);
    step(0.1);
    EXPECT_NEAR(number(*layer, "position.y"), 15, 1e-9);
}

TEST_F(AnimationTest, CubicKeyframesFollowCatmullRom) {
    auto layer = Layer::create();
    const double v[] = {0, 10, 4, 12, 6};
    KeyframeAnimation a("bounds.size.height");
    for (double x : v)
        a.values << x;
    a.calculationMode = CalculationMode::Cubic;
    a.duration = 4; // one second per segment
    a.removedOnCompletion = false;
    a.fillMode = FillMode::Forwards;
    layer->addAnimation(a, "breath");
    auto catmullRom = [](double p0, double p1, double p2, double p3, double u) {
        return 0.5 * (2 * p1 + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                      (-p0 + 3 * p1 - 3 * p2 + p3) * u * u * u);
    };
    const double start = now;
    for (double t = 0; t <= 4.0001; t += 0.25) {
        now = start + t;
        const int i = std::min(int(t), 3);
        const double u = t - i;
        const double expected = catmullRom(v[std::max(i - 1, 0)], v[i], v[i + 1], v[std::min(i + 2, 4)], u);
        EXPECT_NEAR(number(*layer, "bounds.size.height"), expected, 1e-9) << "t=" << t;
    }
}

TEST_F(AnimationTest, KeyframesOfTransformsBlendPartByPart) {
    auto layer = Layer::create();
    KeyframeAnimation idle("transform");
    const Transform rest;
    Transform lean{-0.4, 0.3, 1, 1, 3 * M_PI / 180, 0, 0};
    idle.values = {rest, lean, rest};
    idle.duration = 2;
    idle.repeatCount = Animation::repeatForever;
    layer->addAnimation(idle, "idle");
    step(0.5);
    const auto t = std::get<Transform>(layer->presentationValue("transform"));
    EXPECT_NEAR(t.translationX, -0.2, 1e-9);
    EXPECT_NEAR(t.rotationZ, 1.5 * M_PI / 180, 1e-9);
    EXPECT_NEAR(t.scaleX, 1, 1e-9);
}

// ---------------------------------------------------------------- repeat, reverse, offset

struct RepeatCase {
    double repeatCount;
    bool autoreverses;
    double timeOffset;
    double at;
    double expected;
};

class RepeatTest : public LayerTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTest, PassesRepeatReverseAndStartPartWay) {
    const RepeatCase c = GetParam();
    auto layer = Layer::create();
    layer->setOpacity(0.5);
    BasicAnimation a("strokeEnd", 0.0, 1.0, 1.0);
    a.repeatCount = c.repeatCount;
    a.autoreverses = c.autoreverses;
    a.timeOffset = c.timeOffset;
    a.fillMode = FillMode::Forwards;
    a.removedOnCompletion = false;
    layer->addAnimation(a, "run");
    step(c.at);
    EXPECT_NEAR(number(*layer, "strokeEnd"), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatTest,
                         ::testing::Values(RepeatCase{2, true, 0, 0.25, 0.25},
                                           RepeatCase{2, true, 0, 1.25, 0.75},
                                           RepeatCase{2, true, 0, 2.25, 0.25},
                                           RepeatCase{2, true, 0, 3.75, 0.25},
                                           RepeatCase{2, true, 0, 5, 0.0}, // ends where it began
                                           RepeatCase{3, false, 0, 2.4, 0.4}, RepeatCase{3, false, 0, 9, 1.0},
                                           RepeatCase{1.5, false, 0, 9, 0.5},
                                           RepeatCase{Animation::repeatForever, false, 0, 100.3, 0.3},
                                           RepeatCase{Animation::repeatForever, false, 0.3, 0, 0.3},
                                           RepeatCase{Animation::repeatForever, false, 0.3, 0.8, 0.1},
                                           RepeatCase{0, false, 0.5, 0.25, 0.75}));

// ---------------------------------------------------------------- springs

struct SpringCase {
    double mass, stiffness, damping, velocity;
};

class SpringTest : public LayerTest, public ::testing::WithParamInterface<SpringCase> {};

// x'' = −(c x' + k x) / m from x = 1, x' = −v0, by small fourth-order Runge-Kutta steps:
// independent of the closed form the engine uses.
double integratedProgress(const SpringCase& s, double t) {
    double x = 1, v = -s.velocity;
    const int n = std::max(1, int(t / 1e-4));
    const double h = t / n;
    auto acc = [&](double px, double pv) { return -(s.damping * pv + s.stiffness * px) / s.mass; };
    for (int i = 0; i < n; ++i) {
        const double k1x = v, k1v = acc(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return 1 - x;
}

TEST_P(SpringTest, FollowsTheDampedOscillator) {
    const SpringCase s = GetParam();
    auto layer = Layer::create();
    SpringAnimation a("transform.scale", 0.4, 1.0, s.mass, s.stiffness, s.damping);
    a.initialVelocity = s.velocity;
    layer->addAnimation(a, "enter");
    const double start = now;
    for (double t : {0.0, 0.03, 0.08, 0.15, 0.3, 0.5}) {
        now = start + t;
        EXPECT_NEAR(number(*layer, "transform.scale"), 0.4 + 0.6 * integratedProgress(s, t), 1e-6)
            << "t=" << t;
    }
}

TEST_P(SpringTest, LastsItsSettlingDuration) {
    const SpringCase s = GetParam();
    SpringAnimation a("position.y", 13.5, 0.0, s.mass, s.stiffness, s.damping);
    a.initialVelocity = s.velocity;
    const double d = a.settlingDuration();
    ASSERT_GT(d, 0);
    EXPECT_DOUBLE_EQ(a.simpleDuration(), d);
    // From the settling time on the spring stays within a thousandth of the travel ...
    for (double t = d; t < d + 3; t += 0.0005) {
        ASSERT_LE(std::abs(1 - a.springProgress(t)), 0.001) << "t=" << t;
    }
    // ... and it is not late: shortly before it (within the last half swing, or 50 ms for a
    // spring that does not swing) the integrated motion is still a thousandth away.
    const double zeta = s.damping / (2 * std::sqrt(s.stiffness * s.mass));
    const double w0 = std::sqrt(s.stiffness / s.mass);
    const double window = zeta < 1 ? M_PI / (w0 * std::sqrt(1 - zeta * zeta)) + 0.002 : 0.05;
    double widest = 0;
    for (double t = std::max(0.0, d - window); t < d; t += 0.001)
        widest = std::max(widest, std::abs(1 - integratedProgress(s, t)));
    EXPECT_GT(widest, 0.00095);

    auto layer = Layer::create();
    int finished = 0;
    a.completion = [&](bool f) { finished += f ? 1 : 100; };
    layer->addAnimation(a, "roll");
    step(d - 0.002);
    EXPECT_TRUE(layer->animation("roll"));
    step(0.004);
    EXPECT_FALSE(layer->animation("roll"));
    EXPECT_EQ(finished, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpringTest,
                         ::testing::Values(SpringCase{0.7, 260, 14, 0},   // pet "enter"
                                           SpringCase{0.6, 260, 9, 0},    // ring "land": bouncy
                                           SpringCase{1, 200, 18, 0},     // dance "home"
                                           SpringCase{0.7, 220, 30, 0},   // phones off: near critical
                                           SpringCase{1, 100, 20, 0},     // critical
                                           SpringCase{1, 100, 40, 0},     // over-damped
                                           SpringCase{0.8, 190, 12, 3})); // with a push

// ---------------------------------------------------------------- groups

TEST_F(AnimationTest, GroupChildrenShareTheGroupsTimeline) {
    auto layer = Layer::create();
    layer->setPosition({0, 0});
    AnimationGroup g;
    g.duration = 1;
    auto x = std::make_shared<BasicAnimation>("position.x", 0.0, 100.0); // lasts the group's second
    auto fade = std::make_shared<BasicAnimation>("opacity", 1.0, 0.0, 0.5);
    auto late = std::make_shared<BasicAnimation>("position.y", 0.0, 10.0, 0.5);
    late->beginTime = 0.5;
    late->fillMode = FillMode::Backwards;
    g.animations = {x, fade, late};
    g.fillMode = FillMode::Forwards;
    g.removedOnCompletion = false;
    layer->addAnimation(g, "absorb");
    step(0.25);
    EXPECT_NEAR(number(*layer, "position.x"), 25, 1e-9);
    EXPECT_NEAR(number(*layer, "opacity"), 0.5, 1e-9);
    EXPECT_NEAR(number(*layer, "position.y"), 0, 1e-9);
    step(0.5);
    EXPECT_NEAR(number(*layer, "position.x"), 75, 1e-9);
    EXPECT_NEAR(number(*layer, "opacity"), 1, 1e-9); // the fade is over and does not fill
    EXPECT_NEAR(number(*layer, "position.y"), 5, 1e-9);
    step(1);
    EXPECT_NEAR(number(*layer, "position.x"), 100, 1e-9); // the group fills forwards
    EXPECT_TRUE(layer->animation("absorb"));
}

TEST_F(AnimationTest, GroupTimingFunctionAndDelayedStart) {
    auto layer = Layer::create();
    AnimationGroup g;
    g.duration = 2;
    g.timingFunction = MediaTimingFunction::easeOut();
    g.animations = {std::make_shared<BasicAnimation>("opacity", 0.0, 1.0)};
    g.beginTime = layer->currentTime() + 0.5;
    g.fillMode = FillMode::Backwards;
    layer->addAnimation(g, "star");
    step(0.25);
    EXPECT_NEAR(number(*layer, "opacity"), 0, 1e-9);
    step(1.25);
    EXPECT_NEAR(number(*layer, "opacity"), MediaTimingFunction::easeOut().evaluate(0.5), 1e-9);
}

} // namespace
} // namespace vetra::test
