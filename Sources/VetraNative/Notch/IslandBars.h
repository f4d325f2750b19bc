#pragma once

#include "VetraNative/Notch/IslandParts.h"
#include "VetraNative/Notch/IslandPlace.h"

#include <memory>

namespace vetra {

class DanceRig;

// The music bars in their wing: the bars component's layer (25 by 16) in the face layer,
// shown while music plays and running while they can be seen. The bars are the music's
// glyph the bubble may carry: out in the bubble the bubble frames them, and `home` brings
// them back.
class IslandBars {
public:
    explicit IslandBars(const LayerPtr& face) : face_(face) {}

    // Takes the bars component (none: no bars) and places it for the music now.
    void set(std::shared_ptr<IslandMusicBars> bars, std::weak_ptr<DanceRig> dancer, bool playing, bool running,
             const IslandPlace& place);
    void setDancer(std::weak_ptr<DanceRig> dancer);
    // Music started or stopped: the bars show and run, or go.
    void show(bool playing, bool running);
    void setRunning(bool running);
    void layout(const IslandPlace& place);
    // Back from the bubble into the wing, and placed there.
    void home(const IslandPlace& place);

    // The bars' layer; null without a bars component.
    LayerPtr layer() const { return bars_ ? bars_->layer() : nullptr; }
    // The bars show in their wing (not out in the bubble).
    bool inWing() const { return bars_ && bars_->layer()->superlayer() == face_.get(); }

private:
    LayerPtr face_;
    std::shared_ptr<IslandMusicBars> bars_;
};

} // namespace vetra
