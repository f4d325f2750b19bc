#include "VetraNative/System/AudioLevels.h"

namespace vetra {

namespace {
AudioLevels* installedLevels = nullptr;
}

AudioLevels& AudioLevels::shared() {
    // Capturing system audio (the sound server's monitor with our own FFT) belongs to the
    // system-status feature, which installs it at boot; without it the tap never starts.
    static AudioLevels fallback;
    return installedLevels ? *installedLevels : fallback;
}

void AudioLevels::install(AudioLevels* levels) { installedLevels = levels; }

} // namespace vetra
