#pragma once

#include "VetraCore/Notch/IslandMotion.h"
#include "VetraCore/Notch/MotionSettings.h"
#include "VetraNative/Layers/WidgetLayer.h"
#include "VetraNative/Notch/BlurSnapshots.h"
#include "VetraNative/Notch/IslandPlace.h"

#include <array>
#include <functional>
#include <optional>
#include <QObject>
#include <QTimer>

namespace vetra {

// The blurred fades of a change of mode: the open panel and the chip dissolve into blur
// (or sharpen out of it) along the morph, their opacity shared out among the live layer and
// two blurred pictures of it. The panel's picture is taken 0.6 s after it rests open (an
// owned single-shot timer) and feeds the next closing morph; the chip's is taken and blurred
// as the morph begins, and its tracks are back-dated to the morph's start.
//
// It lays its four picture layers in the clip under the clock's traveller, and fades the
// stage's chip and panel layers, handed in; the morph's own state comes through
// `IslandMorphState`, so late pictures of a replaced plan are dropped.
class IslandFades : public QObject {
public:
    IslandFades(const IslandMorphState& morph, const LayerPtr& clip, const LayerPtr& under, LayerPtr chip,
                std::shared_ptr<WidgetLayer> content, std::function<MotionSettings::Blur()> blur);

    // The fades of a morph from `from` to `to`, begun as the morph begins.
    void morph(const MorphPlan& plan, IslandMode from, IslandMode to, const IslandGeometry& geometry, double scale);
    // The morph landed: every picture goes.
    void end();
    // Takes the open panel's picture (and its blurred pair) when the panel rests open.
    void takePanelShot();
    void schedulePanelShot() { panelShotTimer_.start(); }
    const std::optional<BlurSnapshots::Shots>& panelShots() const { return panelShots_; }
    bool panelShotPending() const { return panelShotTimer_.isActive(); }
    // The pictures over the panel and the chip while they fade (hidden at rest).
    std::array<LayerPtr, 4> pictures() const { return {fadeFar_, fadeNear_, chipFar_, chipNear_}; }

private:
    void between(const MorphPlan& plan, IslandMode from, IslandMode to, const IslandGeometry& geometry, double scale);
    void fadeChip(const MorphPlan& plan, bool arriving, const QList<double>& keyTimes, double from,
                  const IslandGeometry& geometry, double scale);

    const IslandMorphState& morph_;
    LayerPtr chip_;
    std::shared_ptr<WidgetLayer> content_;
    std::function<MotionSettings::Blur()> blur_;
    LayerPtr fadeFar_, fadeNear_, chipFar_, chipNear_;
    std::optional<BlurSnapshots::Shots> panelShots_;
    QTimer panelShotTimer_;
    bool chipArriving_ = false;
};

} // namespace vetra
