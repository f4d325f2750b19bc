// The system-audio tap's analysis: one 1,024-point FFT, and one tap buffer (4,000 stereo
// frames at 48 kHz, a twelfth of a second) consumed with its analysis. At 12 buffers a
// second the analysis costs 12 × the buffer time of CPU a second while music plays.
#include "VetraCore/System/LevelAnalyser.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

using namespace vetra;

static void BM_FFT1024(benchmark::State& state) {
    RealFFT1024 fft;
    std::vector<float> x(1024);
    for (int n = 0; n < 1024; ++n) x[std::size_t(n)] = float(std::sin(n * 0.37) + 0.3 * std::sin(n * 1.9));
    for (auto _ : state) {
        fft.forward(x.data());
        benchmark::DoNotOptimize(fft.magnitude(40));
    }
}
BENCHMARK(BM_FFT1024);

static void BM_TapBuffer(benchmark::State& state) {
    LevelAnalyser analyser;
    std::vector<float> buffer(4000 * 2);
    for (int j = 0; j < 4000; ++j)
        buffer[std::size_t(j) * 2] = buffer[std::size_t(j) * 2 + 1] =
            float(0.4 * std::sin(2 * std::numbers::pi * 440 * j / 48000.0) + 0.2 * std::sin(2 * std::numbers::pi * 90 * j / 48000.0));
    long long analysed = 0;
    for (auto _ : state) {
        if (analyser.consume(buffer.data(), 4000, 2) == LevelAnalyser::Outcome::analysed) ++analysed;
    }
    state.counters["analyses_per_buffer"] = benchmark::Counter(double(analysed) / double(state.iterations()));
}
BENCHMARK(BM_TapBuffer);

static void BM_SilentBuffer(benchmark::State& state) {
    LevelAnalyser analyser;
    const std::vector<float> zeros(4000 * 2, 0.0f);
    for (auto _ : state) benchmark::DoNotOptimize(analyser.consume(zeros.data(), 4000, 2));
    state.counters["analyses"] = double(analyser.analyses());
}
BENCHMARK(BM_SilentBuffer);

BENCHMARK_MAIN();
