#include "VetraCore/System/EnergyState.h"
#include "VetraCore/System/LevelAnalyser.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <vector>

using namespace vetra;

namespace {

// Interleaved stereo frames of a sine at `hz`.
std::vector<float> sine(double hz, int frames, double rate = 48000, float amplitude = 0.5f, int offset = 0) {
    std::vector<float> out(std::size_t(frames) * 2);
    for (int j = 0; j < frames; ++j) {
        const float v = amplitude * float(std::sin(2 * std::numbers::pi * hz * (j + offset) / rate));
        out[std::size_t(j) * 2] = v;
        out[std::size_t(j) * 2 + 1] = v;
    }
    return out;
}

int hottest(const std::array<double, 5>& levels) {
    return int(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

} // namespace

TEST(Energy, TapFrames) {
    EXPECT_EQ(Energy::tapFrames(48000), 4000u);
    EXPECT_EQ(Energy::tapFrames(44100), 3675u);
    EXPECT_EQ(Energy::tapFrames(0), 4000u);
    EXPECT_EQ(Energy::tapFrames(std::nan("")), 4000u);
    EXPECT_EQ(Energy::tapFrames(48000, std::make_pair(512.0, 2048.0)), 2048u);
    EXPECT_EQ(Energy::tapFrames(48000, std::make_pair(8000.0, 16000.0)), 8000u);
    EXPECT_EQ(Energy::tapFrames(6), 1u);
}

TEST(RealFFT, ASineLandsInItsBinWithPackedScaling) {
    RealFFT1024 fft;
    std::vector<float> x(1024);
    for (int n = 0; n < 1024; ++n) x[std::size_t(n)] = float(std::cos(2 * std::numbers::pi * 32 * n / 1024));
    fft.forward(x.data());
    // A unit cosine at bin 32: |X_32| = 512, so twice that over 512 is 2.
    EXPECT_NEAR(fft.magnitude(32), 2.0, 1e-3);
    EXPECT_NEAR(fft.magnitude(31), 0.0, 1e-3);
    EXPECT_NEAR(fft.magnitude(100), 0.0, 1e-3);
}

TEST(RealFFT, MatchesAPlainDFT) {
    RealFFT1024 fft;
    std::vector<float> x(1024);
    for (int n = 0; n < 1024; ++n) x[std::size_t(n)] = float(std::sin(n * 0.37) + 0.3 * std::cos(n * 1.9) + 0.05 * (n % 7));
    fft.forward(x.data());
    for (int k : {1, 5, 60, 255, 256, 400, 511}) {
        double re = 0, im = 0;
        for (int n = 0; n < 1024; ++n) {
            re += x[std::size_t(n)] * std::cos(2 * std::numbers::pi * k * n / 1024);
            im -= x[std::size_t(n)] * std::sin(2 * std::numbers::pi * k * n / 1024);
        }
        EXPECT_NEAR(fft.magnitude(k), std::hypot(re, im) * 2 / 512, 2e-3) << "bin " << k;
    }
}

TEST(LevelAnalyser, HopFollowsTheRate) {
    EXPECT_EQ(LevelAnalyser::hopFor(48000), 3936);
    EXPECT_EQ(LevelAnalyser::hopFor(44100), 3611);
    EXPECT_EQ(LevelAnalyser::hopFor(4096), 512);
}

TEST(LevelAnalyser, EachToneHeatsItsOwnBand) {
    // The bass band has two FFT bins only: a low tone's main lobe reaches the next band, so
    // there it is only the hottest, not the only hot one.
    struct Case {
        double hz;
        int band;
        bool alone;
    } cases[] = {{80, 0, false}, {250, 1, true}, {1000, 2, true}, {2000, 3, true}, {6000, 4, true}};
    for (const auto& c : cases) {
        LevelAnalyser a;
        const auto samples = sine(c.hz, 4000);
        EXPECT_EQ(a.consume(samples.data(), 4000, 2), LevelAnalyser::Outcome::analysed) << c.hz;
        EXPECT_EQ(hottest(a.levels()), c.band) << c.hz;
        EXPECT_GT(a.levels()[std::size_t(c.band)], 0.9) << c.hz;
        for (int b = 0; b < 5; ++b) {
            if (b == c.band || !c.alone) continue;
            EXPECT_LT(a.levels()[std::size_t(b)], 0.5) << c.hz << " band " << b;
        }
    }
}

TEST(LevelAnalyser, NoAnalysisBeforeAFullFrameNorBetweenHops) {
    LevelAnalyser a;
    const auto samples = sine(1000, 4000);
    EXPECT_EQ(a.consume(samples.data(), 1000, 2), LevelAnalyser::Outcome::nothing) << "fewer than 1,024 samples";
    EXPECT_EQ(a.consume(samples.data(), 2935, 2), LevelAnalyser::Outcome::nothing) << "3,935 frames: one short of a hop";
    EXPECT_EQ(a.consume(samples.data(), 1, 2), LevelAnalyser::Outcome::analysed);
    EXPECT_EQ(a.analyses(), 1);
}

TEST(LevelAnalyser, SilenceForMoreThanPointEightSecondsGoesQuietUntilASampleIsHeard) {
    LevelAnalyser a;
    const auto tone = sine(1000, 4000);
    a.consume(tone.data(), 4000, 2);
    const std::vector<float> zeros(4000 * 2, 0.0f);
    int quietAt = -1;
    for (int i = 0; i < 12 && quietAt < 0; ++i)
        if (a.consume(zeros.data(), 4000, 2) == LevelAnalyser::Outcome::wentQuiet) quietAt = i;
    // 38,400 frames is 0.8 s at 48 kHz: the tenth buffer of 4,000 passes it.
    EXPECT_EQ(quietAt, 9);
    EXPECT_TRUE(a.quiet());
    const long long before = a.analyses();
    EXPECT_EQ(a.consume(zeros.data(), 4000, 2), LevelAnalyser::Outcome::nothing);
    EXPECT_EQ(a.analyses(), before) << "no analysis while quiet";
    EXPECT_EQ(a.consume(tone.data(), 4000, 2), LevelAnalyser::Outcome::analysed);
    EXPECT_FALSE(a.quiet());
}

TEST(LevelAnalyser, MonoAndStereoOfTheSameSoundAgree) {
    LevelAnalyser stereo, mono;
    const auto s = sine(440, 4000);
    std::vector<float> m(4000);
    for (int j = 0; j < 4000; ++j) m[std::size_t(j)] = s[std::size_t(j) * 2];
    stereo.consume(s.data(), 4000, 2);
    mono.consume(m.data(), 4000, 1);
    EXPECT_EQ(stereo.levels(), mono.levels());
}
