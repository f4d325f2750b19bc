#pragma once

#include "VetraCore/Notch/NotchMusic.h"

#include <array>
#include <complex>
#include <vector>

namespace vetra {

// A 1,024-point real FFT of our own (radix 2, tables built once) with the scaling of a
// packed real FFT: for k >= 1 the result is twice the DFT bin; magnitude(k) reads it.
class RealFFT1024 {
public:
    static constexpr int size = 1024;
    RealFFT1024();
    // Transforms `in` (1,024 samples); afterwards magnitude(k) for k in 0..511.
    void forward(const float* in);
    // |X_k| × 2 / 512 for k >= 1 (the magnitudes the band powers expect); DC for k = 0.
    float magnitude(int k) const;

private:
    // The 1,024 real samples run as 512 complex ones (even samples real, odd imaginary)
    // through a 512-point FFT, then are untangled into the real signal's half spectrum.
    static constexpr int half = size / 2;
    std::array<std::complex<float>, half> work_;
    std::array<std::complex<float>, half / 2> twiddle_; // e^(-2πik/512)
    std::array<std::complex<float>, half> untangle_;    // e^(-2πik/1024)
    std::array<std::complex<float>, half> spectrum_;    // X_k for k = 0..511
    std::array<int, half> reversed_;
};

// The system-audio tap's analysis, run on the capture thread: mono samples go into a ring,
// every `hop` frames the newest 1,024 are windowed (Hann), transformed and turned into five
// band levels 0…1 through the bars' automatic gain. More than 0.8 s of exact zeros makes it
// quiet (no analysis, gain forgotten) until a sample is heard again. Nothing here allocates
// after construction.
class LevelAnalyser {
public:
    static constexpr int bands = 5;
    static constexpr int ringSize = 1024;

    explicit LevelAnalyser(double sampleRate = 48000);

    // Frames between analyses for a rate: a twelfth of a second less 64, at least 512.
    static int hopFor(double sampleRate);

    // What one buffer did.
    enum class Outcome { nothing, analysed, wentQuiet };
    // Interleaved float frames with `channels` channels (the first two averaged).
    Outcome consume(const float* interleaved, int frames, int channels);
    // Forgets everything heard (a new stream).
    void reset();

    bool quiet() const { return quiet_; }
    const std::array<double, bands>& levels() const { return levelsOut_; }
    double sampleRate() const { return sampleRate_; }
    int hop() const { return hop_; }
    // How many analyses ran since construction (for measurements).
    long long analyses() const { return analyses_; }

private:
    void analyse(double dt);

    double sampleRate_;
    int hop_;
    std::array<float, ringSize> ring_{};
    long long fill_ = 0;
    long long sinceFFT_ = 0;
    long long quietFrames_ = 0;
    bool quiet_ = true;
    long long analyses_ = 0;
    std::array<float, ringSize> window_{};
    std::array<float, ringSize> frame_{};
    std::array<float, ringSize / 2> mags_{};
    RealFFT1024 fft_;
    std::vector<double> power_;
    std::vector<double> bandsOut_;
    std::array<double, bands> levelsOut_{};
    BarGain gain_;
};

} // namespace vetra
