#pragma once

#include "VetraNative/Notch/IslandParts.h"

namespace vetra {

class MascotLayer;

// The wing's mascot: the "vetra-wing" set at 34 points, showing the island's mood.
class WingMascot : public IslandMascot {
public:
    WingMascot();
    // The sheet is read and decoded on a worker from the start of the process, so the pill's
    // first frame does not wait for it; `settle` ends that worker once the pill is up.
    static void prefetch();
    static void settle();
    LayerPtr layer() const override;
    void show(Mood mood, bool animated) override;
    std::shared_ptr<MascotLayer> sprite() const override;

private:
    std::shared_ptr<MascotLayer> layer_;
};

} // namespace vetra
