#pragma once

#include <QList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vetra {

// The arithmetic of the notch's music bars: band powers of an FFT, an automatic gain,
// bar smoothing, the breathing loop, beat onsets, dance cues and what cover art says.
// Times are seconds passed in by the caller.
namespace Spectrum {
// Band edges in hertz: five bands, band 0 the bass.
inline constexpr std::array<double, 6> edges{40, 140, 400, 1200, 3600, 11000};
// The band each bar shows, left to right.
inline constexpr std::array<int, 5> order{3, 1, 0, 2, 4};
inline constexpr double floor = 0.14;

// One power in decibels per band into `into` (at most its size); untouched unless the
// FFT size and sample rate are positive and there are two edges or more.
void power(const float* magnitudes, int count, double sampleRate, int fftSize, std::vector<double>& into,
           const double* edges, int edgeCount);
std::vector<double> power(const std::vector<float>& magnitudes, double sampleRate, int fftSize,
                          const std::vector<double>& edges);

double tau(bool rising, int band);
double follow(double current, double target, double dt, int band);
double target(double level, int bar, double time);
} // namespace Spectrum

// Band powers to levels 0…1 against a reference per band that jumps up at once and sinks
// back slowly; quiet bands are measured against the loudest band's reference less 18 dB.
struct BarGain {
    static constexpr double range = 24;
    static constexpr double release = 4;
    static constexpr double floorDb = -50;
    static constexpr double link = 18;

    std::vector<double> reference;
    explicit BarGain(int bands) : reference(std::size_t(std::max(bands, 0)), floorDb) {}
    void levels(const std::vector<double>& power, double dt, std::vector<double>& into);
    std::vector<double> levels(const std::vector<double>& power, double dt);
};

// The bars' slow breath while nothing is heard.
namespace SyntheticBars {
inline constexpr double beat = 0.5;
inline constexpr double loop = 4;
std::vector<double> levels(double time, int count);
} // namespace SyntheticBars

// Beat onsets in the bass level and the beat period they suggest.
struct BeatTracker {
    std::optional<double> beat;
    std::optional<double> lastOnset;
    double previous = 0;
    std::vector<double> rises;
    std::vector<double> gaps;

    // True when this frame is an accepted onset.
    bool feed(double level, double time);
};

enum class DanceStep { bob, swayLeft, swayRight };

namespace DanceSteps {
DanceStep at(int index);
double duration(std::optional<double> beat);
} // namespace DanceSteps

// One step per onset (bob, sway left, bob, sway right …) and one idle cue per silence.
struct DanceCue {
    static constexpr double quiet = 1.5;
    enum class Kind { step, idle, none };
    struct Cue {
        Kind kind = Kind::none;
        DanceStep step = DanceStep::bob;
        bool operator==(const Cue&) const = default;
    };

    std::optional<double> last;
    int steps = 0;
    bool idling = false;

    Cue frame(bool onset, double time);
};

enum class DanceMove { bob, sway, sideStep, hop, nod };
int beats(DanceMove move);

namespace CoverRead {
struct RGB {
    double r, g, b;
};
// The colour of the heaviest of twelve hue bins of saturated, not dark pixels.
std::optional<RGB> dominant(const std::uint8_t* rgba, std::size_t bytes);
struct Square {
    double x, y, w, h;
    bool operator==(const Square&) const = default;
};
// The largest square centred on the picture inside dark borders, as fractions (y down).
Square square(double width, double height, const std::vector<double>& rows, const std::vector<double>& cols);
} // namespace CoverRead

} // namespace vetra
