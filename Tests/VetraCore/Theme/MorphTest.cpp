#include "VetraCore/Theme/Genie.h"
#include "VetraCore/Theme/RefreshMorph.h"

#include <QList>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace vetra;

namespace {
// Stand-ins with the field names the island's motion model uses.
struct TShape {
    double left = 0, right = 0, height = 0;
    bool operator==(const TShape&) const = default;
};
struct TLook {
    double open = 0, face = 0, content = 0, contentShift = 0, contentScale = 0, chip = 0, pets = 0,
           ground = 0, flash = 0;
    bool operator==(const TLook&) const = default;
};
struct TPlan {
    double duration = 0;
    QList<double> times;
    QList<TShape> shapes;
    QList<TLook> looks;
    std::optional<double> halfwayAt;
};

TPlan fivePointPlan() {
    TPlan p;
    p.duration = 400;
    for (int i = 0; i < 5; ++i) {
        p.times << i * 100.0;
        p.shapes << TShape{double(i), 100.0 + i, 10.0 + i};
        p.looks << TLook{0.1 * i, 0.9, 0.8, 5, 0.9, 0.7, 0.6, 0.2 + 0.1 * i, 0};
    }
    p.halfwayAt = 180;
    return p;
}
} // namespace

TEST(RefreshMorph, EinkTimingAndPhases) {
    const TPlan plan = fivePointPlan();
    const double step = 1000.0 / 60.0;
    const TPlan out = RefreshMorph::resample(plan, 3, 340, step);
    ASSERT_EQ(out.times.size(), 22);
    ASSERT_EQ(out.shapes.size(), 22);
    ASSERT_EQ(out.looks.size(), 22);
    EXPECT_DOUBLE_EQ(out.duration, 340);
    EXPECT_DOUBLE_EQ(out.times[20], 20 * step);
    EXPECT_DOUBLE_EQ(out.times[21], 340);
    EXPECT_DOUBLE_EQ(*out.halfwayAt, 136);

    // Frames every 45.33 ms: shapes 0, 1 (round(1/3*4)), 3 (round(2/3*4)).
    EXPECT_EQ(out.shapes[0], plan.shapes[0]);
    EXPECT_EQ(out.shapes[2], plan.shapes[0]);  // 33.3 ms
    EXPECT_EQ(out.shapes[3], plan.shapes[1]);  // 50 ms
    EXPECT_EQ(out.shapes[5], plan.shapes[1]);  // 83.3 ms
    EXPECT_EQ(out.shapes[6], plan.shapes[3]);  // 100 ms
    EXPECT_EQ(out.shapes[8], plan.shapes[3]);  // 133.3 ms, still morphing
    EXPECT_EQ(out.shapes[9], plan.shapes[4]);  // 150 ms, settling
    const TLook& morph = out.looks[4];
    EXPECT_DOUBLE_EQ(morph.flash, 1);
    EXPECT_DOUBLE_EQ(morph.contentShift, 0);
    EXPECT_DOUBLE_EQ(morph.contentScale, 1);
    EXPECT_DOUBLE_EQ(morph.open, plan.looks[0].open);

    // Settle runs to 0.92 × 340 = 312.8 ms: sample 18 (300 ms) settles, 19 (316.7 ms) reveals.
    const TLook& settle = out.looks[18];
    const TLook& last = plan.looks.back();
    EXPECT_DOUBLE_EQ(settle.content, 0);
    EXPECT_DOUBLE_EQ(settle.chip, 0);
    EXPECT_DOUBLE_EQ(settle.face, 0); // the last ground (0.6) is above 0.5
    EXPECT_DOUBLE_EQ(settle.open, last.open);
    const TLook& reveal = out.looks[19];
    EXPECT_DOUBLE_EQ(reveal.content, last.content);
    EXPECT_DOUBLE_EQ(reveal.contentShift, 0);
    EXPECT_EQ(out.looks.back(), last);
    EXPECT_EQ(out.shapes.back(), plan.shapes.back());
}

TEST(RefreshMorph, SettleHidesTheFaceOverASolidGround) {
    TPlan plan = fivePointPlan();
    plan.looks.back().ground = 0.4;
    const TPlan low = RefreshMorph::resample(plan, 3, 340, 1000.0 / 60.0);
    EXPECT_DOUBLE_EQ(low.looks[18].face, 0.9);
    plan.looks.back().ground = 0.8;
    const TPlan high = RefreshMorph::resample(plan, 3, 340, 1000.0 / 60.0);
    EXPECT_DOUBLE_EQ(high.looks[18].face, 0);
}

TEST(RefreshMorph, EdgeCases) {
    TPlan one;
    one.duration = 100;
    one.times << 0;
    one.shapes << TShape{1, 2, 3};
    one.looks << TLook{1, 1, 1, 4, 0.5, 1, 1, 1, 0};
    const TPlan single = RefreshMorph::resample(one, 3, 340, 1000.0 / 60.0);
    for (const auto& s : single.shapes) EXPECT_EQ(s, one.shapes[0]);
    EXPECT_DOUBLE_EQ(single.looks[0].flash, 1);
    EXPECT_DOUBLE_EQ(single.looks[0].contentScale, 1);
    EXPECT_EQ(single.looks.back(), one.looks[0]);
    EXPECT_FALSE(single.halfwayAt.has_value());

    const TPlan plan = fivePointPlan();
    for (int frames : {0, 1}) {
        const TPlan f = RefreshMorph::resample(plan, frames, 340, 1000.0 / 60.0);
        for (int i = 0; f.times[i] < 136; ++i) EXPECT_EQ(f.shapes[i], plan.shapes[0]);
    }

    const TPlan shortPlan = RefreshMorph::resample(plan, 3, 5, 10);
    EXPECT_DOUBLE_EQ(shortPlan.duration, 10);
    ASSERT_EQ(shortPlan.times.size(), 2);
    EXPECT_DOUBLE_EQ(shortPlan.times[1], 10);
    EXPECT_DOUBLE_EQ(*shortPlan.halfwayAt, 4);

    TPlan empty;
    empty.duration = 7;
    EXPECT_DOUBLE_EQ(RefreshMorph::resample(empty, 3, 340, 16).duration, 7);
    EXPECT_EQ(RefreshMorph::resample(plan, 3, 340, 0).times.size(), plan.times.size());
}

TEST(Genie, OutlinePinchesTheTopEdge) {
    struct Case {
        double progress, neck;
        double topWidth;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Shape 100...300 (width 200).
    const Case cases[] = {
        {0, 40, 200}, {1, 40, 200}, {-1, 40, 200}, {nan, 40, 200}, {2, 40, 200},
        {0.5, 40, 0.4 * 200 + 0.6 * 40},
        {0.5, 300, 200 + 0.6 * 100}, // a neck wider than the shape widens the top
        {0.5, 500, 200 + 0.6 * 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        const auto o = Genie::outline(TShape{100, 300, 30}, c.progress, c.neck);
        EXPECT_NEAR(o.topRight - o.topLeft, c.topWidth, 1e-9);
        EXPECT_NEAR((o.topLeft + o.topRight) / 2, 200, 1e-9);
        EXPECT_DOUBLE_EQ(o.bottomLeft, 100);
        EXPECT_DOUBLE_EQ(o.bottomRight, 300);
        EXPECT_DOUBLE_EQ(o.height, 30);
    }
    const auto quarter = Genie::outline(100, 300, 30, 0.25, 40);
    const double g = std::pow(std::sin(0.25 * M_PI), 1.4);
    EXPECT_NEAR(quarter.topRight - quarter.topLeft, 200 - 0.6 * g * 160, 1e-9);
}
