#include "VetraNative/Notch/WingMusicBars.h"

#include "VetraNative/System/Visibility.h"

namespace vetra {

WingMusicBars::WingMusicBars(AudioLevels* audio, std::optional<bool> mayTap, Visibility* visibility,
                             std::function<bool()> audioDenied)
    : viz_(audio, mayTap), visibility_(visibility), audioDenied_(std::move(audioDenied)) {
    if (visibility_) seenChanges_ = visibility_->addListener([this] { apply(); });
}

void WingMusicBars::setRunning(bool running) {
    running_ = running;
    apply();
}

void WingMusicBars::apply() {
    const EnergyState energy = visibility_ ? visibility_->state() : EnergyState{};
    if (!running_ || !energy.seen()) return viz_.run(Energy::Bars::off);
    if (energy.lowPower) return viz_.run(Energy::Bars::breath);
    const bool denied = audioDenied_ && audioDenied_();
    viz_.run(viz_.mayTap() && !denied ? Energy::Bars::live : Energy::Bars::breath);
}

} // namespace vetra
