#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Notch/IslandParts.h"
#include "VetraNative/Mascot/MusicViz.h"

#include <functional>

namespace vetra {

class Visibility;

// The wing's music bars: the five bars of MusicViz while the island runs them, and resting
// otherwise. Running, they rest too while the screens are off or the window is hidden, breathe
// in low-power mode, and follow the system-audio levels when they may tap them and capture is
// not denied (`audioDenied`), breathing otherwise (the off-screen mode never taps). Without a
// visibility they count as seen and not saving energy. A change of the visibility applies at
// once; whoever owns the permission calls reconsider() when it changes.
class WingMusicBars : public IslandMusicBars {
public:
    explicit WingMusicBars(AudioLevels* audio = nullptr, std::optional<bool> mayTap = std::nullopt,
                           Visibility* visibility = nullptr, std::function<bool()> audioDenied = {});
    LayerPtr layer() const override { return viz_.layer(); }
    void setRunning(bool running) override;
    // Takes a new answer of `audioDenied` into account.
    void reconsider() { apply(); }
    void setDancer(std::weak_ptr<DanceRig> dancer) override { viz_.setDancer(std::move(dancer)); }
    MusicViz& viz() { return viz_; }

private:
    void apply();

    MusicViz viz_;
    Visibility* visibility_;
    std::function<bool()> audioDenied_;
    Subscription seenChanges_;
    bool running_ = false;
};

} // namespace vetra
