// Music bars arithmetic: band powers, gain, smoothing, breathing, beats, cues and covers.
#include "VetraCore/Notch/NotchMusic.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

const std::vector<double> edges(Spectrum::edges.begin(), Spectrum::edges.end());

TEST(SpectrumTest, BandPowersAndTheirLimits) {
    std::vector<float> mags(512, 0.f);
    mags[1] = 1.f;  // bass band at 48 kHz: bins 1-2
    mags[2] = 1.f;
    mags[300] = 3.f; // beyond the last band
    const std::vector<double> p = Spectrum::power(mags, 48000, 1024, edges);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_NEAR(p[0], 10 * std::log10(2 / 1.5), 1e-12);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(p[i], -120) << i; // all-zero bands

    // Nothing written without an FFT size, a sample rate or two edges.
    for (auto [rate, size, e] : {std::tuple{48000.0, 0, edges}, std::tuple{0.0, 1024, edges},
                                 std::tuple{48000.0, 1024, std::vector<double>{40, 140}}}) {
        std::vector<double> buffer(5, 7.0);
        Spectrum::power(mags.data(), int(mags.size()), rate, size, buffer, e.data(), e.size() == 2 ? 1 : int(e.size()));
        EXPECT_EQ(buffer, std::vector<double>(5, 7.0));
    }
    EXPECT_TRUE(Spectrum::power(mags, 48000, 1024, {40}).empty());
    // A short buffer receives only as many bands as it holds; a band past the last
    // magnitude reads −120.
    std::vector<double> two(2, 7.0);
    const std::vector<float> few(4, 1.f);
    Spectrum::power(few.data(), 4, 48000, 1024, two, edges.data(), 6);
    EXPECT_NEAR(two[0], 10 * std::log10(2 / 1.5), 1e-12);
    EXPECT_NEAR(two[1], 10 * std::log10(1 / 1.5), 1e-12); // only bin 3 of 3-8 exists
    std::vector<double> far(5, 0.0);
    Spectrum::power(few.data(), 4, 48000, 1024, far, edges.data(), 6);
    EXPECT_EQ(far[2], -120);
}

TEST(SpectrumTest, GainLinksQuietBandsToTheLoudest) {
    BarGain g(5);
    EXPECT_EQ(g.levels(std::vector<double>(5, -120), 0.1), std::vector<double>(5, 0.0));
    EXPECT_EQ(g.reference, std::vector<double>(5, -50));

    BarGain h(3);
    const std::vector<double> lv = h.levels({-10, -52, -30}, -1);
    EXPECT_DOUBLE_EQ(lv[0], 1);  // at its reference
    EXPECT_DOUBLE_EQ(lv[1], 0);  // 42 dB under the loudest band's reference
    EXPECT_DOUBLE_EQ(h.reference[1], -50); // raised to the floor, no decay with negative dt
    // A falling band sinks its reference with a 4 s time constant.
    h.levels({-30, -52, -30}, 4);
    EXPECT_NEAR(h.reference[0], -10 + (1 - std::exp(-1.0)) * (-20), 1e-12);
}

TEST(SpectrumTest, SmoothingAndTargets) {
    EXPECT_DOUBLE_EQ(Spectrum::tau(true, 3), 0.012);
    EXPECT_DOUBLE_EQ(Spectrum::tau(false, 0), 0.28);
    EXPECT_NEAR(Spectrum::tau(false, 4), 0.20, 1e-12);
    EXPECT_DOUBLE_EQ(Spectrum::follow(0.5, 0.2, -1, 0), 0.5);
    EXPECT_NEAR(Spectrum::follow(0, 1, 0.012, 2), 1 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(Spectrum::target(0, 0, 0), 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(Spectrum::target(1.4, 2, 0.3), 1);
}

TEST(SyntheticBarsTest, BreathingLevels) {
    const std::vector<std::pair<double, std::vector<double>>> rows{
        {0, {0.551, 0.692, 0.533, 0.629, 0.509}},
        {0.49, {0.400, 0.267, 0.396, 0.430, 0.229}},
    };
    for (const auto& [t, want] : rows) {
        const std::vector<double> got = SyntheticBars::levels(t, 5);
        ASSERT_EQ(got.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 0.0015) << t << " bar " << i;
    }
    EXPECT_NEAR(SyntheticBars::levels(0, 1).at(0), 0.66, 1e-9);
    EXPECT_TRUE(SyntheticBars::levels(0, 0).empty());
}

TEST(BeatTrackerTest, OnsetsAndFoldedGaps) {
    BeatTracker b;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(b.feed(0, i * 0.1));
    EXPECT_TRUE(b.feed(0.5, 1.0));
    EXPECT_EQ(b.lastOnset, 1.0);
    // 0.2 s later: rejected, lastOnset stays.
    b.feed(0, 1.1);
    EXPECT_FALSE(b.feed(0.9, 1.2));
    EXPECT_EQ(b.lastOnset, 1.0);

    // A series of (time, level) frames and the folded gaps it must leave.
    struct Row {
        const char* name;
        std::vector<double> onsetTimes;
        std::vector<double> gaps;
        std::optional<double> beat;
    };
    const Row rows[] = {
        {"quarter-second beats fold to 0.5", {0, 0.25, 0.5}, {0.5, 0.5}, std::nullopt},
        {"1.7 s folds to 0.425", {0, 1.7}, {0.425}, std::nullopt},
        {"2.5 s adds no gap", {0, 2.5}, {}, std::nullopt},
        {"three gaps give a beat", {0, 0.6, 1.2, 1.75}, {0.6, 0.6, 0.55}, 0.6},
    };
    for (const Row& r : rows) {
        BeatTracker t;
        for (double at : r.onsetTimes) {
            for (int k = 11; k >= 1; --k) t.feed(0, at - 0.01 * k); // a quiet spell before each hit
            EXPECT_TRUE(t.feed(0.8, at)) << r.name << " at " << at;
        }
        ASSERT_EQ(t.gaps.size(), r.gaps.size()) << r.name;
        for (std::size_t i = 0; i < r.gaps.size(); ++i) EXPECT_NEAR(t.gaps[i], r.gaps[i], 1e-9) << r.name;
        EXPECT_EQ(t.beat.has_value(), r.beat.has_value()) << r.name;
        if (r.beat) {
            EXPECT_NEAR(*t.beat, *r.beat, 1e-9) << r.name;
        }
    }
}

TEST(DanceCueTest, StepsAndOneIdlePerSilence) {
    EXPECT_EQ(DanceSteps::at(0), DanceStep::bob);
    EXPECT_EQ(DanceSteps::at(1), DanceStep::swayLeft);
    EXPECT_EQ(DanceSteps::at(2), DanceStep::bob);
    EXPECT_EQ(DanceSteps::at(3), DanceStep::swayRight);
    EXPECT_EQ(DanceSteps::at(-1), DanceStep::swayRight);
    EXPECT_DOUBLE_EQ(DanceSteps::duration(0.4), 0.34);
    EXPECT_DOUBLE_EQ(DanceSteps::duration(0.6), 0.42);
    EXPECT_DOUBLE_EQ(DanceSteps::duration(std::nullopt), 0.42);

    using K = DanceCue::Kind;
    DanceCue c;
    EXPECT_EQ(c.frame(false, 0).kind, K::idle);
    EXPECT_EQ(c.frame(false, 0.1).kind, K::none);
    EXPECT_EQ(c.frame(true, 1), (DanceCue::Cue{K::step, DanceStep::bob}));
    EXPECT_EQ(c.frame(true, 1.5), (DanceCue::Cue{K::step, DanceStep::swayLeft}));
    EXPECT_EQ(c.frame(false, 2.9).kind, K::none);
    EXPECT_EQ(c.frame(false, 3.0).kind, K::idle);
    EXPECT_EQ(c.frame(false, 9).kind, K::none);
    EXPECT_EQ(beats(DanceMove::hop), 2);
    EXPECT_EQ(beats(DanceMove::sway), 4);
}

TEST(CoverReadTest, DominantColourAndContentSquare) {
    std::vector<std::uint8_t> px;
    EXPECT_FALSE(CoverRead::dominant(px.data(), 0));
    px = {0, 0, 0, 255, 128, 128, 128, 255};
    EXPECT_FALSE(CoverRead::dominant(px.data(), px.size()));
    // Half red, half blue, equally bright and saturated: the lower hue bin (red) wins.
    px = {200, 0, 0, 255, 0, 0, 200, 255, 1}; // a trailing partial pixel is ignored
    const auto red = CoverRead::dominant(px.data(), px.size());
    ASSERT_TRUE(red);
    EXPECT_NEAR(red->r, 200 / 255.0, 1e-12);
    EXPECT_DOUBLE_EQ(red->b, 0);

    std::vector<double> rows(32, 0.5), cols(32, 0.5);
    for (int i = 0; i < 4; ++i) rows[std::size_t(i)] = rows[std::size_t(31 - i)] = 0;
    EXPECT_EQ(CoverRead::square(100, 100, rows, cols), (CoverRead::Square{0.125, 0.125, 0.75, 0.75}));
    EXPECT_EQ(CoverRead::square(0, 100, rows, cols), (CoverRead::Square{0, 0, 1, 1}));
    const auto whole = CoverRead::square(200, 100, {1, 1}, {1});
    EXPECT_DOUBLE_EQ(whole.w, 0.5);
    EXPECT_DOUBLE_EQ(whole.x, 0.25);
    EXPECT_DOUBLE_EQ(whole.h, 1);
}

} // namespace
} // namespace vetra
