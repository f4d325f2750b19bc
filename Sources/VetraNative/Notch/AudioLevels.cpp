#include "VetraNative/Notch/AudioLevels.h"

namespace vetra {

AudioLevels& AudioLevels::shared() {
    // Capturing system audio (a PulseAudio monitor source with our own FFT) belongs to the
    // system-status feature; until it exists the tap never starts.
    static AudioLevels levels;
    return levels;
}

} // namespace vetra
