#pragma once

#include "VetraCore/Notch/NotchMusic.h"
#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Mascot/MascotLayer.h"

#include <optional>

namespace vetra {

// The mascot's dance rig: a 34-point container carrying the main mascot layer and a pair
// of drawn headphones. Headphones drop on and lift off; each beat plays one step (a bob or
// a sway) and a slow idle sway fills the quiet. Every motion is one animation on one
// layer. Main thread only.
class DanceRig {
public:
    // With a mascot layer, places it at (0, 0, 34, 34) in the container, under the phones.
    explicit DanceRig(std::shared_ptr<MascotLayer> vetra = nullptr);

    const LayerPtr& layer() const { return layer_; }
    const LayerPtr& phones() const { return phones_; }
    const std::shared_ptr<ShapeLayer>& band() const { return band_; }
    const std::vector<std::shared_ptr<ShapeLayer>>& cups() const { return cups_; }
    DanceCue& cue() { return cue_; }
    bool idling() const { return idling_; }
    bool wearing() const { return wearing_; }
    bool dancing() const { return dancing_; }
    double stepEnds() const { return stepEnds_; }

    void wear(bool on, bool animated);
    void dance(bool on);
    // One step; `beat` is the tracked beat period in seconds.
    void step(DanceStep step, std::optional<double> beat);
    void idle();
    // Repaints the cups for the current look (grey in a monochrome look).
    void restyle();

    static inline const QString danceKey = QStringLiteral("dance");
    static inline const QString idleKey = QStringLiteral("idle");
    static inline const QString homeKey = QStringLiteral("home");

private:
    Transform shownTransform() const;

    LayerPtr layer_;
    LayerPtr phones_;
    std::shared_ptr<ShapeLayer> band_;
    std::vector<std::shared_ptr<ShapeLayer>> cups_;
    std::shared_ptr<MascotLayer> vetra_;
    DanceCue cue_;
    bool idling_ = false;
    bool wearing_ = false;
    bool dancing_ = false;
    double stepEnds_ = 0;
};

} // namespace vetra
