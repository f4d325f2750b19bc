#include "VetraNative/Notch/WingMusicBars.h"

namespace vetra {

WingMusicBars::WingMusicBars(AudioLevels* audio, std::optional<bool> mayTap) : viz_(audio, mayTap) {}

void WingMusicBars::setRunning(bool running) {
    // Seam: the bars also rest while the screens sleep or the window is hidden, and breathe in
    // low-power mode or when system-audio capture is denied, once the system-status feature
    // reports those.
    if (!running) return viz_.run(Energy::Bars::off);
    viz_.run(viz_.mayTap() ? Energy::Bars::live : Energy::Bars::breath);
}

} // namespace vetra
