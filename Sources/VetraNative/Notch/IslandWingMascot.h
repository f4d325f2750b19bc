#pragma once

#include "VetraCore/Panel/Mood.h"
#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Notch/IslandParts.h"
#include "VetraNative/Notch/IslandPlace.h"

#include <memory>

namespace vetra {

class DanceRig;
class VetraMoments;

// The mascot in its wing: the mascot component's layer in its cell of the face layer, or, for
// a sprite mascot, the dance rig carrying it and the moments player that brings it to life;
// and the skin's crown symbol that may stand in for it. The professional look shows no face.
class IslandWingMascot {
public:
    explicit IslandWingMascot(const LayerPtr& face);

    // Takes the mascot; false without one (the wing then shows no mascot).
    bool set(std::shared_ptr<IslandMascot> mascot);
    // The crown symbol of skins that draw one.
    void paintSkin();
    // The look: a face, or none; `crowned` when the skin's crown stands in for it.
    void applyLook(bool face, bool crowned);
    // Places the mascot in its cell; `animated` slides the rig there on a spring.
    void layout(const IslandPlace& place, bool animated);
    // Fades the mascot (or the crown) in or out of its wing.
    void show(bool on);

    // How the wing lies now: what the rig wears and whether it dances, and whether the
    // moments player's mascot shows, the panel is open and which way the faces lie.
    struct Stage {
        bool wears = false;
        bool dances = false;
        bool shown = false;
        bool open = false;
        double toward = 1;
    };
    void update(const Stage& stage);
    // The mood it shows (`animated` for a change while it shows).
    void setMood(Mood mood, bool animated = true);
    Mood mood() const { return mood_; }
    // A bubble was dropped into a wing: the mascot answers.
    void dropped();

    // The dance rig and moments player of a sprite mascot; both absent otherwise.
    const std::shared_ptr<DanceRig>& rig() const { return rig_; }
    VetraMoments* moments() const { return moments_.get(); }
    const LayerPtr& crown() const { return crown_; }

private:
    // The layer that places and fades the mascot: the rig's when there is one.
    LayerPtr host() const;

    LayerPtr face_, crown_;
    std::shared_ptr<IslandMascot> mascot_;
    std::shared_ptr<DanceRig> rig_;
    std::shared_ptr<VetraMoments> moments_;
    Mood mood_ = Mood::idle;
};

} // namespace vetra
