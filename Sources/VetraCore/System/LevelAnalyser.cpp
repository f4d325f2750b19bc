#include "VetraCore/System/LevelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vetra {

RealFFT1024::RealFFT1024() {
    for (int k = 0; k < half / 2; ++k) {
        const double a = -2.0 * std::numbers::pi * k / half;
        twiddle_[std::size_t(k)] = {float(std::cos(a)), float(std::sin(a))};
    }
    for (int k = 0; k < half; ++k) {
        const double a = -2.0 * std::numbers::pi * k / size;
        untangle_[std::size_t(k)] = {float(std::cos(a)), float(std::sin(a))};
    }
    for (int i = 0; i < half; ++i) {
        int r = 0;
        for (int b = 0, v = i; b < 9; ++b, v >>= 1) r = (r << 1) | (v & 1);
        reversed_[std::size_t(i)] = r;
    }
}

namespace {
// Written out: std::complex's operator* checks for infinities on every call.
inline std::complex<float> fftTimes(std::complex<float> a, std::complex<float> b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
} // namespace

void RealFFT1024::forward(const float* in) {
    for (int i = 0; i < half; ++i) work_[std::size_t(reversed_[std::size_t(i)])] = {in[2 * i], in[2 * i + 1]};
    for (int len = 2; len <= half; len <<= 1) {
        const int h = len / 2;
        const int step = half / len;
        for (int start = 0; start < half; start += len) {
            for (int j = 0; j < h; ++j) {
                const std::complex<float> t = fftTimes(twiddle_[std::size_t(j * step)], work_[std::size_t(start + j + h)]);
                const std::complex<float> u = work_[std::size_t(start + j)];
                work_[std::size_t(start + j)] = u + t;
                work_[std::size_t(start + j + h)] = u - t;
            }
        }
    }
    // X_k = E_k + e^(-2πik/N) O_k, with E and O the spectra of the even and odd samples:
    // E_k = (Z_k + conj Z_(M-k)) / 2, O_k = (Z_k - conj Z_(M-k)) / 2i.
    for (int k = 0; k < half; ++k) {
        const std::complex<float> z = work_[std::size_t(k)];
        const std::complex<float> zc = std::conj(work_[std::size_t((half - k) % half)]);
        const std::complex<float> even = (z + zc) * 0.5f;
        const std::complex<float> d = (z - zc) * 0.5f;
        const std::complex<float> odd(d.imag(), -d.real()); // d / i
        spectrum_[std::size_t(k)] = even + fftTimes(untangle_[std::size_t(k)], odd);
    }
}

float RealFFT1024::magnitude(int k) const {
    if (k == 0) return std::abs(spectrum_[0].real()) * 2.0f / 512.0f;
    return std::abs(spectrum_[std::size_t(k)]) * 2.0f / 512.0f;
}

int LevelAnalyser::hopFor(double sampleRate) { return std::max(int(sampleRate / 12) - 64, 512); }

LevelAnalyser::LevelAnalyser(double sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : 48000), hop_(hopFor(sampleRate_)), power_(bands, -120.0),
      bandsOut_(bands, 0.0), gain_(bands) {
    for (int n = 0; n < ringSize; ++n)
        window_[std::size_t(n)] = float(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / ringSize)));
}

void LevelAnalyser::reset() {
    fill_ = 0;
    sinceFFT_ = 0;
    quietFrames_ = 0;
    quiet_ = true;
    std::fill(gain_.reference.begin(), gain_.reference.end(), BarGain::floorDb);
    levelsOut_.fill(0);
}

LevelAnalyser::Outcome LevelAnalyser::consume(const float* in, int frames, int channels) {
    if (!in || frames <= 0) return Outcome::nothing;
    const int ch = std::max(channels, 1);
    float peak = 0;
    for (int j = 0; j < frames; ++j) {
        const float* f = in + std::size_t(j) * std::size_t(ch);
        const float mono = ch >= 2 ? (f[0] + f[1]) * 0.5f : f[0];
        ring_[std::size_t(fill_ % ringSize)] = mono;
        ++fill_;
        peak = std::max(peak, std::abs(mono));
    }
    if (fill_ > 1'024'000'000) fill_ = ringSize + fill_ % ringSize;
    Outcome outcome = Outcome::nothing;
    if (peak > 0) {
        quietFrames_ = 0;
        quiet_ = false;
    } else if (!quiet_) {
        quietFrames_ += frames;
        if (double(quietFrames_) > 0.8 * sampleRate_) {
            quiet_ = true;
            // Forget the learned loudness in place: the audio path never allocates.
            std::fill(gain_.reference.begin(), gain_.reference.end(), BarGain::floorDb);
            outcome = Outcome::wentQuiet;
        }
    }
    sinceFFT_ += frames;
    if (!quiet_ && fill_ >= ringSize && sinceFFT_ >= hop_) {
        const double dt = double(sinceFFT_) / sampleRate_;
        sinceFFT_ = 0;
        analyse(dt);
        outcome = Outcome::analysed;
    }
    return outcome;
}

void LevelAnalyser::analyse(double dt) {
    for (int i = 0; i < ringSize; ++i)
        frame_[std::size_t(i)] = ring_[std::size_t((fill_ + i) % ringSize)] * window_[std::size_t(i)];
    fft_.forward(frame_.data());
    for (int k = 0; k < ringSize / 2; ++k) mags_[std::size_t(k)] = fft_.magnitude(k);
    Spectrum::power(mags_.data(), int(mags_.size()), sampleRate_, ringSize, power_, Spectrum::edges.data(),
                    int(Spectrum::edges.size()));
    gain_.levels(power_, dt, bandsOut_);
    for (int b = 0; b < bands; ++b) levelsOut_[std::size_t(b)] = bandsOut_[std::size_t(b)];
    ++analyses_;
}

} // namespace vetra
