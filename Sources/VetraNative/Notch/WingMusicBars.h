#pragma once

#include "VetraNative/Notch/IslandParts.h"
#include "VetraNative/Mascot/MusicViz.h"

namespace vetra {

// The wing's music bars: the five bars of MusicViz, run on the system-audio levels when they
// may tap them and breathing otherwise (the off-screen mode never taps), resting while the
// island stops them.
class WingMusicBars : public IslandMusicBars {
public:
    explicit WingMusicBars(AudioLevels* audio = nullptr, std::optional<bool> mayTap = std::nullopt);
    LayerPtr layer() const override { return viz_.layer(); }
    void setRunning(bool running) override;
    void setDancer(std::weak_ptr<DanceRig> dancer) override { viz_.setDancer(std::move(dancer)); }
    MusicViz& viz() { return viz_; }

private:
    MusicViz viz_;
};

} // namespace vetra
