#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>

namespace vetra {

// The microphone level the control bar draws, from audio blocks: the first channel's RMS in
// decibels mapped so -50 dBFS and below read 0 and -10 dBFS and above read 1, smoothed, and
// told at most every `gap` seconds. Fed on the audio thread; its numbers sit under its lock.
class LevelMeter {
public:
    static constexpr double gap = 0.08;

    void reset();
    // `samples` interleaved with `channels` channels; `now` in seconds on any steady clock.
    std::optional<double> feed(const float* samples, int frames, int channels, double now);
    // The 0-to-1 level of one block, unsmoothed.
    static double level(const float* samples, int frames, int channels);

private:
    std::mutex lock_;
    double last_ = 0;
    double smoothed_ = 0;
    bool told_ = false;
};

} // namespace vetra
