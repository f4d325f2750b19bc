#include "VetraCore/Notch/IslandMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vetra;

namespace {

// The spring's equation of motion, x'' + 2ζωx' + ω²x = 0, checked by central differences.
double residual(double x0, double v0, const SpringParams& p, double t, double omega, double zeta) {
    const double h = 1e-4;
    const double xm = Oscillator::at(x0, v0, p, t - h).x, x = Oscillator::at(x0, v0, p, t).x,
                 xp = Oscillator::at(x0, v0, p, t + h).x;
    const double acc = (xp - 2 * x + xm) / (h * h);
    const double vel = (xp - xm) / (2 * h);
    return acc + 2 * zeta * omega * vel + omega * omega * x;
}

IslandGeometry sampleGeometry() {
    return IslandGeometry::make(736, 422, {268, 468, 30}, {248, 488, 56}, {18, 718, 392}, std::nullopt);
}
} // namespace

TEST(Oscillator, SolvesTheSpringEquation) {
    struct Case {
        SpringParams p;
        double omega, zeta;
    };
    const Case cases[] = {
        {{0.42, 0.7}, 2 * std::numbers::pi / 0.42, 0.7},
        {{0.3, 1.0}, 2 * std::numbers::pi / 0.3, 1.0},
        {{0.55, 0.0}, 2 * std::numbers::pi / 0.55, 0.0},
        {{0.01, 0.5}, 2 * std::numbers::pi / 0.05, 0.5}, // responses below 0.05 count as 0.05
        {{0.4, -1.0}, 2 * std::numbers::pi / 0.4, 0.0},  // negative damping counts as none
        {{0.4, 1.5}, 2 * std::numbers::pi / 0.4, 1.0},   // overdamped uses the critical form
    };
    for (const Case& c : cases) {
        for (double t : {0.01, 0.05, 0.2, 0.5}) {
            const double scale = c.omega * c.omega * 100;
            EXPECT_NEAR(residual(100, -40, c.p, t, c.omega, c.zeta) / scale, 0, 1e-4)
                << c.p.response << " " << t;
            const double h = 1e-6;
            const double fd =
                (Oscillator::at(100, -40, c.p, t + h).x - Oscillator::at(100, -40, c.p, t - h).x) / (2 * h);
            EXPECT_NEAR(Oscillator::at(100, -40, c.p, t).v, fd, 1e-3 * std::max(1.0, std::abs(fd)));
        }
        const auto start = Oscillator::at(100, -40, c.p, 0);
        EXPECT_DOUBLE_EQ(start.x, 100);
        EXPECT_DOUBLE_EQ(start.v, -40);
    }
    // Undamped: constant amplitude, back at the start after one period.
    const auto period = Oscillator::at(10, 0, {0.5, 0}, 0.5);
    EXPECT_NEAR(period.x, 10, 1e-9);
    // Critically damped closed form: x = (d + (u + ωd)t)e^(−ωt).
    const double w = 2 * std::numbers::pi / 0.3;
    EXPECT_NEAR(Oscillator::at(50, 0, {0.3, 1}, 0.1).x, (50 + w * 50 * 0.1) * std::exp(-w * 0.1), 1e-9);
}

TEST(ShapeSpring, StateRetargetAndSettle) {
    ShapeSpring s = ShapeSpring::resting({100, 200, 30}, 1000);
    EXPECT_EQ(s.settleMs(1600), 0);
    EXPECT_EQ(s.settleMs(-1), -1);
    s.retarget({18, 718, 392}, {0.42, 0.7}, SpringParams{0.44, 0.66}, 1000);
    EXPECT_EQ(s.at(900), s.from); // before the start
    const SpringState mid = s.at(1100);
    ShapeSpring moved = s;
    moved.retarget({100, 200, 30}, {0.3, 1}, std::nullopt, 1100);
    EXPECT_EQ(moved.from, mid); // no jump, no velocity loss
    EXPECT_EQ(moved.tall, (SpringParams{0.3, 1}));
    EXPECT_EQ(moved.at(1100).shape, mid.shape);

    // Settling against the closed form on the 8 ms grid, for a critically damped depth channel.
    ShapeSpring one = ShapeSpring::resting({0, 0, 0}, 0);
    one.retarget({0, 0, 100}, {0.3, 1}, SpringParams{0.3, 1}, 0);
    const double w = 2 * std::numbers::pi / 0.3;
    double want = 1600;
    for (double ms = 0; ms <= 1600; ms += 8) {
        const double t = ms / 1000, x = -100 * (1 + w * t) * std::exp(-w * t),
                     v = std::exp(-w * t) * (-100 * w - w * (-100 - 100 * w * t));
        if (std::abs(x) <= 0.5 && std::abs(v) < 12) {
            want = ms;
            break;
        }
    }
    EXPECT_EQ(one.settleMs(1600), want);
    EXPECT_GT(want, 0);
    EXPECT_LT(want, 1600);
    // A nearly undamped spring cannot settle in time.
    ShapeSpring wobbly = ShapeSpring::resting({0, 0, 0}, 0);
    wobbly.retarget({0, 0, 100}, {0.5, 0.01}, std::nullopt, 0);
    EXPECT_EQ(wobbly.settleMs(1600), 1600);
}

TEST(IslandMotion, SpringChoiceAndOvershootCut) {
    Springs::apply(MotionSettings());
    EXPECT_EQ(IslandMotion::params(IslandMode::collapsed, IslandMode::expanded), Springs::open());
    EXPECT_EQ(IslandMotion::tall(IslandMode::peek, IslandMode::expanded), Springs::openTall());
    EXPECT_EQ(IslandMotion::params(IslandMode::collapsed, IslandMode::peek), Springs::peek());
    EXPECT_EQ(IslandMotion::tall(IslandMode::peek, IslandMode::peek), Springs::peekTall());
    EXPECT_EQ(IslandMotion::params(IslandMode::expanded, IslandMode::peek), Springs::close);
    EXPECT_EQ(IslandMotion::tall(IslandMode::peek, IslandMode::collapsed), Springs::closeTall);
    // Shrinking: edges never pass the goal; growing: they may.
    const Shape panel{18, 718, 392}, pill{268, 468, 30};
    EXPECT_EQ(IslandMotion::clamp({300, 440, 20}, panel, pill), (Shape{268, 468, 30}));
    EXPECT_EQ(IslandMotion::clamp({10, 730, 400}, pill, panel), (Shape{10, 730, 400}));
}

TEST(IslandLook, SmoothLeanAndLook) {
    EXPECT_EQ(IslandLook::smooth(0, 1, NAN), 0);
    EXPECT_EQ(IslandLook::smooth(0, 1, 0.5), 0.5);
    EXPECT_EQ(IslandLook::smooth(0, 1, 2), 1);
    EXPECT_EQ(IslandLook::lean(0.0005, 0, 1), 0);
    EXPECT_EQ(IslandLook::lean(1, 0, -5), 1);
    EXPECT_NEAR(IslandLook::lean(1, 0, 35), std::exp(-1), 1e-12);
    const IslandGeometry g = sampleGeometry();
    const Look atPill = IslandLook::look(g.pill, g, false, 0);
    EXPECT_EQ(atPill.chip, 0);
    EXPECT_EQ(atPill.pets, 1);
    EXPECT_EQ(atPill.contentShift, -10);
    EXPECT_EQ(IslandLook::look(g.pill, g, false, 1).contentShift, -6);
    const Look atPanel = IslandLook::look(g.panel, g, false, 0);
    EXPECT_EQ(atPanel.content, 1);
    EXPECT_EQ(atPanel.contentShift, 0);
    EXPECT_FALSE(std::signbit(atPanel.contentShift));
    EXPECT_EQ(atPanel.contentScale, 1);
    EXPECT_EQ(atPanel.face, 0);
    EXPECT_EQ(atPanel.open, 1);
    const Look atPeek = IslandLook::look(g.peek, g, true, 0);
    EXPECT_EQ(atPeek.chip, 1);
    EXPECT_EQ(atPeek.pets, 0);
    EXPECT_EQ(MorphClock::left(5000, std::nullopt, 10), 5000);
    EXPECT_EQ(MorphClock::left(5000, 5.0, 10), 0);
    EXPECT_EQ(MorphClock::left(5000, 110.0, 10), 100);
}

TEST(IslandMotion, PlanOpensThroughHalfwayAndEndsOnTheGoal) {
    Springs::apply(MotionSettings());
    const IslandGeometry g = sampleGeometry();
    ShapeSpring s = ShapeSpring::resting(g.pill, 0);
    s.retarget(g.panel, IslandMotion::params(IslandMode::collapsed, IslandMode::expanded),
               IslandMotion::tall(IslandMode::collapsed, IslandMode::expanded), 0);
    const double step = 1000.0 / 60;
    const MorphPlan p = IslandMotion::plan(s, 0, g, false, 1, 0, IslandMode::expanded, std::nullopt, step);
    ASSERT_GE(p.times.size(), 2);
    EXPECT_EQ(p.times.size(), p.shapes.size());
    EXPECT_EQ(p.times.size(), p.looks.size());
    EXPECT_EQ(p.duration, s.settleMs(1600));
    EXPECT_EQ(p.shapes.last(), g.panel);
    EXPECT_EQ(p.times.last(), p.duration);
    ASSERT_TRUE(p.halfwayAt.has_value());
    const int i = p.times.indexOf(*p.halfwayAt);
    EXPECT_GE(p.looks[i].open, 0.3);
    EXPECT_LT(p.looks[i - 1].open, 0.3);
    bool overshoots = false;
    for (const Shape& sh : p.shapes)
        overshoots |= sh.height > g.panel.height;
    EXPECT_TRUE(overshoots); // the opening bounces past the panel
}

TEST(IslandMotion, PlanCollapsingNeverUndershootsTheGoal) {
    const IslandGeometry g = sampleGeometry();
    ShapeSpring s = ShapeSpring::resting(g.panel, 0);
    s.retarget(g.pill, {0.42, 0.4}, SpringParams{0.42, 0.4},
               0); // a bouncy spring still may not pass the pill
    const MorphPlan p = IslandMotion::plan(s, 0, g, false, 0, 1, IslandMode::collapsed, 0.8, 1000.0 / 60);
    for (const Shape& sh : p.shapes) {
        EXPECT_LE(sh.left, g.pill.left);
        EXPECT_GE(sh.right, g.pill.right);
        EXPECT_GE(sh.height, g.pill.height);
    }
    EXPECT_EQ(p.shapes.last(), g.pill);
    EXPECT_EQ(p.looks.last().face, 0);
    EXPECT_EQ(p.looks.first().face, 0.8);
    EXPECT_TRUE(p.halfwayAt.has_value());
}

TEST(IslandMotion, LatePlanIsOneStepLong) {
    const IslandGeometry g = sampleGeometry();
    ShapeSpring s = ShapeSpring::resting(g.pill, 0);
    s.retarget(g.peek, {0.38, 0.76}, SpringParams{0.4, 0.72}, 0);
    ASSERT_LE(s.settleMs(1600), 1600);
    const double step = 1000.0 / 60;
    const MorphPlan p = IslandMotion::plan(s, 1700, g, true, 0, 0, IslandMode::peek, std::nullopt, step);
    EXPECT_EQ(p.duration, step);
    EXPECT_EQ(p.times.size(), 2);
    EXPECT_EQ(p.shapes.last(), g.peek);
    EXPECT_EQ(p.looks.last(), IslandLook::look(g.peek, g, true, 0));
}
