#include "VetraCore/Notch/Goo.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vetra;

TEST(Goo, SpreadAndMetaball) {
    EXPECT_EQ(Goo::spread(10, 10, 14.5), 0.6);
    EXPECT_NEAR(Goo::spread(10.0001, 10, 14.5), 0.63, 1e-6);
    EXPECT_DOUBLE_EQ(Goo::spread(20, 10, 14.5), 0.03);
    EXPECT_DOUBLE_EQ(Goo::spread(10.1, 10, 10.2), 0.03 + 0.6 * (1 - 0.2 * 0.2 * 0.2)); // (d − start) × 2
    const auto touching = Goo::metaball({0, 0}, 10, {20, 0}, 10, 0.6, 2.4);
    ASSERT_TRUE(touching.has_value());
    ASSERT_EQ(touching->size(), 8);
    // Symmetric about the line between equal circles: p1 mirrors p2, p3 mirrors p4.
    EXPECT_NEAR((*touching)[0].y, -(*touching)[7].y, 1e-9);
    EXPECT_NEAR((*touching)[3].y, -(*touching)[4].y, 1e-9);
    EXPECT_FALSE(Goo::metaball({0, 0}, 10, {3, 0}, 5, 0.6, 2.4).has_value()); // inside
    EXPECT_FALSE(Goo::metaball({0, 0}, 0, {30, 0}, 5, 0.6, 2.4).has_value());
}

TEST(Goo, SplitTearsOnceAndRests) {
    const double edge = 500, h = 30, gap = 12, step = 1000.0 / 60;
    const auto right = Goo::split(edge, h, gap, 1, step);
    const auto left = Goo::split(edge, h, gap, -1, step);
    ASSERT_EQ(right.size(), left.size());
    ASSERT_GT(right.size(), 30);
    for (qsizetype i = 0; i < right.size(); ++i) {
        EXPECT_NEAR(right[i].ball.x - edge, edge - left[i].ball.x, 1e-9);
        EXPECT_NEAR(right[i].end.x - edge, edge - left[i].end.x, 1e-9);
        EXPECT_NEAR(right[i].rx, left[i].rx, 1e-9);
    }
    // Before the tear the glyph stays hidden (a neck shows once the bubble leaves the cap);
    // after it there is no neck and the glyph fades in between 40 and 200 ms later.
    qsizetype lastNeck = -1;
    for (qsizetype i = 0; i < right.size(); ++i)
        if (right[i].neck) lastNeck = i;
    ASSERT_GT(lastNeck, 0);
    ASSERT_LT(lastNeck + 1, right.size());
    const double tornBy = right[lastNeck + 1].t; // the tear happened after the last neck, by this frame
    for (qsizetype i = 0; i <= lastNeck; ++i)
        EXPECT_EQ(right[i].glyph, 0);
    for (qsizetype i = lastNeck + 1; i < right.size(); ++i) {
        EXPECT_FALSE(right[i].neck.has_value());
        if (right[i].t <= right[lastNeck].t + 40) {
            EXPECT_EQ(right[i].glyph, 0);
        }
        if (right[i].t >= tornBy + 200) {
            EXPECT_EQ(right[i].glyph, 1);
        }
    }
    const Goo::Frame rest{right.last().t, {edge - 15, 15}, 15, {edge + 27, 15}, 15, 15, std::nullopt, 1, 1};
    EXPECT_EQ(right.last(), rest);
    EXPECT_EQ(right.first().t, 0);
    EXPECT_NEAR(right[1].t, step, 1);
}

TEST(Goo, MergeWaitsThenSwallows) {
    const double edge = 500, h = 30;
    const auto frames = Goo::merge(edge, h, 6, 1, 10);
    ASSERT_FALSE(frames.isEmpty());
    for (const auto& f : frames) {
        if (f.t <= 70) {
            EXPECT_EQ(f.ball.x, edge + 21) << f.t;
        }
    }
    EXPECT_EQ(frames.first().glyph, 1);
    EXPECT_EQ(frames.last().t, 460);
    EXPECT_LT(frames.last().ball.x, edge);            // pulled inside the pill's end
    EXPECT_NEAR(frames.last().end.x, edge - 15, 0.5); // the end relaxes after 340 ms
    bool bridged = false;
    for (const auto& f : frames)
        bridged |= f.neck.has_value();
    EXPECT_TRUE(bridged);
}

TEST(Goo, AbsorbStartsWhereReleased) {
    const auto centre = Goo::absorb(500, 30, 1, 560, std::nullopt, 10);
    ASSERT_FALSE(centre.isEmpty());
    EXPECT_EQ(centre.first().ball, (Goo::Point{560, 15}));
    EXPECT_EQ(centre.first().glyph, 1);
    EXPECT_NEAR(centre.last().glyph, 0.3, 1e-12);
    const auto low = Goo::absorb(500, 30, 1, 560, 40.0, 10);
    EXPECT_EQ(low.first().ball, (Goo::Point{560, 40}));
    EXPECT_EQ(low.last().t, 300);
}

TEST(MorphFade, WeightsAndTracks) {
    EXPECT_EQ(MorphFade::weights(0), (MorphFade::Weights{0, 0, 0}));
    EXPECT_EQ(MorphFade::weights(1), (MorphFade::Weights{0, 0, 1}));
    EXPECT_EQ(MorphFade::weights(2), MorphFade::weights(1));
    EXPECT_EQ(MorphFade::weights(NAN), MorphFade::weights(0));
    const auto mid = MorphFade::weights(0.3);
    EXPECT_GT(mid.far, 0);
    EXPECT_GT(mid.near, 0);
    EXPECT_EQ(mid.sharp, 0);
    // A curve gives one track per layer, point by point.
    const auto tracks = MorphFade::weights(QList<double>{0, 0.3, 1});
    EXPECT_EQ(tracks.far, (QList<double>{0, mid.far, 0}));
    EXPECT_EQ(tracks.near, (QList<double>{0, mid.near, 0}));
    EXPECT_EQ(tracks.sharp, (QList<double>{0, 0, 1}));

    MorphPlan flat;
    flat.shapes = {{0, 10, 30}, {0, 10, 30.5}, {0, 10, 31}};
    EXPECT_EQ(MorphFade::progress(flat), (QList<double>{1, 1, 1}));
    MorphPlan grow;
    grow.shapes = {{100, 200, 30}, {90, 210, 50}, {80, 220, 70}};
    EXPECT_EQ(MorphFade::progress(grow), (QList<double>{0, 0.5, 1}));
    EXPECT_TRUE(MorphFade::progress(MorphPlan{}).isEmpty());
    const auto chip = MorphFade::chip(grow, {80, 220, 70}, true);
    EXPECT_EQ(chip.scale.first(), 0.45); // 30/70 deep is below the floor
    EXPECT_DOUBLE_EQ(chip.scale[1], 50.0 / 70);
    EXPECT_EQ(chip.scale.last(), 1);
    EXPECT_EQ(chip.shown.last(), 1);
    EXPECT_EQ(chip.shown.first(), 0);
    const auto leaving = MorphFade::chip(grow, {80, 220, 70}, false);
    EXPECT_EQ(leaving.shown.first(), 1);
    EXPECT_EQ(leaving.shown.last(), 0);
    EXPECT_EQ(MorphFade::fromAnchor({100, 50}, {0.5, 1}, {40, 20}), (std::pair{80.0, 30.0}));

    MorphFade::setRadii(std::nullopt);
    EXPECT_EQ(MorphFade::near(), 3);
    EXPECT_EQ(MorphFade::far(), 8);
    MorphFade::setRadii(BlurRadii{5, 12});
    EXPECT_EQ(MorphFade::far(), 12);
    MorphFade::setRadii(BlurRadii{3, 8});
}

TEST(ClockMorph, TravelLandingAndText) {
    using R = ClockMorph::Rest;
    EXPECT_TRUE(ClockMorph::clockTravels(IslandMode::collapsed, IslandMode::expanded, true, R::pill));
    EXPECT_TRUE(ClockMorph::clockTravels(IslandMode::expanded, IslandMode::collapsed, true, R::pill));
    EXPECT_FALSE(ClockMorph::clockTravels(IslandMode::peek, IslandMode::expanded, true, R::pill));
    EXPECT_FALSE(ClockMorph::clockTravels(IslandMode::collapsed, IslandMode::expanded, true, R::bare));
    EXPECT_FALSE(ClockMorph::clockTravels(IslandMode::collapsed, IslandMode::expanded, true, R::tucked));
    EXPECT_FALSE(ClockMorph::clockTravels(IslandMode::collapsed, IslandMode::expanded, false, R::pill));

    const QList<double> times{0, 60, 120, 180, 240};
    const QList<double> opening{30, 200, 440, 380, 392};
    const auto up = ClockMorph::travel(opening, times, 30, 392, true, 120);
    EXPECT_EQ(up.first(), 0);
    EXPECT_EQ(up[2], 1.08); // overshoot is capped
    const QList<double> closing{392, 300, 211, 100, 30};
    const auto down = ClockMorph::travel(closing, times, 30, 392, false, 120);
    ASSERT_EQ(down.size(), 5);
    EXPECT_EQ(down[0], 1);
    EXPECT_EQ(down[1], 1);
    EXPECT_EQ(down[2], 1); // the reference sample itself
    EXPECT_NEAR(down[3], (70.0 / 362) / (181.0 / 362), 1e-12);
    EXPECT_EQ(down[4], 0);

    EXPECT_EQ(ClockMorph::landedAt({0.2, 0.99, 1.01, 1.0}, {0, 10, 20, 30}, 1, 0.015), 10);
    EXPECT_EQ(ClockMorph::landedAt({0.2, 1.0, 0.9}, {0, 10, 20}, 1, 0.015), 20);
    EXPECT_EQ(ClockMorph::landedAt({}, {}, 1, 0.015), 0);
    EXPECT_EQ(ClockMorph::barLook(0.25), 0);
    EXPECT_EQ(ClockMorph::barLook(0.85), 1);
    EXPECT_EQ(ClockMorph::barLook(NAN), 0);
    EXPECT_EQ(ClockMorph::lerp(2, 4, 0.25), 2.5);
    EXPECT_EQ(ClockMorph::split("Tue 9:41"), (ClockMorph::Split{"Tue", "9:41"}));
    EXPECT_EQ(ClockMorph::split("Tue 9:41 PM"), (ClockMorph::Split{"Tue", "9:41 PM"}));
    EXPECT_EQ(ClockMorph::split("9:41"), (ClockMorph::Split{"", "9:41"}));
}

TEST(Goo, FrameTimesAreWholeMillisecondsCountedExactly) {
    const double step = 1000.0 / 60;
    struct Case {
        long long k;
        double stepMs;
        long long ms;
    };
    for (const Case& c : {Case{0, step, 0}, Case{1, step, 17}, Case{3, step, 50}, Case{27, step, 450},
                          Case{33, step, 550}, Case{60, step, 1000}, Case{18, step, 300}, Case{3, 1000.0 / 120, 25},
                          Case{4, 12.5, 50}, Case{3, 12.4, 38}})
        EXPECT_EQ(Goo::frameMs(c.k, c.stepMs), c.ms) << c.k << " at " << c.stepMs;
    // The lists the island plays: merge 28 frames to 450, split 34 to 550, absorb 19 to 300.
    const auto merge = Goo::merge(500, 30, 7, 1, step);
    const auto split = Goo::split(500, 30, 7, 1, step);
    const auto absorb = Goo::absorb(500, 30, 1, 560, std::nullopt, step);
    ASSERT_EQ(merge.size(), 28);
    ASSERT_EQ(split.size(), 34);
    ASSERT_EQ(absorb.size(), 19);
    EXPECT_EQ(merge.last().t, 450);
    EXPECT_EQ(split.last().t, 550);
    EXPECT_EQ(absorb.last().t, 300);
    for (qsizetype i = 0; i < merge.size(); ++i)
        EXPECT_EQ(merge[i].t, double(Goo::frameMs(i, step)));
}

TEST(Goo, RestFrameSitsBesideEitherEnd) {
    const Goo::Frame right = Goo::rest(500, 30, 7, 1), left = Goo::rest(300, 30, 7, -1);
    EXPECT_EQ(right, (Goo::Frame{0, {485, 15}, 15, {522, 15}, 15, 15, std::nullopt, 1, 1}));
    EXPECT_EQ(left, (Goo::Frame{0, {315, 15}, 15, {278, 15}, 15, 15, std::nullopt, 1, 1}));
}
