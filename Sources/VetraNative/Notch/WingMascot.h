#pragma once

#include "VetraNative/Notch/IslandParts.h"

namespace vetra {

class MascotLayer;

// The wing's mascot: the "vetra-wing" set at 34 points, showing the island's mood.
class WingMascot : public IslandMascot {
public:
    WingMascot();
    LayerPtr layer() const override;
    void show(Mood mood, bool animated) override;
    std::shared_ptr<MascotLayer> sprite() const override;

private:
    std::shared_ptr<MascotLayer> layer_;
};

} // namespace vetra
