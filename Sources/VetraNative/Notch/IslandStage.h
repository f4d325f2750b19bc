#pragma once

#include "VetraCore/Notch/IslandMotion.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/WidgetLayer.h"
#include "VetraNative/Notch/IslandPlace.h"
#include "VetraNative/Notch/NoticeGlow.h"

#include <functional>
#include <optional>
#include <QColor>
#include <QObject>
#include <QPainterPath>

class QWidget;

namespace vetra {

// The island's stage: the layer tree the other parts hang their layers in, and the morphs
// that carry the outline from one mode to another on a spring. It owns the root, the clip
// masked by the outline (a rounded rectangle hanging from the top edge, or the genie skin's
// pinched path), the stage's grounds, face, pets and chip layers, the rim and the e-paper
// flash, the hosted panel above them under the same mask, and the notice glow around it.
//
// A morph is one batch of keyframe animations; it lands when the mask's "bounds" animation
// completes, and the stage then calls `onLand` for the island to settle. The island hands in
// the geometry with every call: the stage keeps no copy of what the other parts lay out.
class IslandStage : public QObject, public IslandMorphState {
public:
    IslandStage(const QSizeF& size, const IslandGeometry& geometry);
    ~IslandStage() override;

    // A morph landed (its outline animation completed for the latest plan).
    std::function<void()> onLand;

    // ---- layers
    const LayerPtr& root() const { return root_; }
    const LayerPtr& clip() const { return clip_; }
    const LayerPtr& faceLayer() const { return faceLayer_; }
    const LayerPtr& petsLayer() const { return petsLayer_; }
    const LayerPtr& chipLayer() const { return chipLayer_; }
    const LayerPtr& maskLayer() const { return maskLayer_; }
    const LayerPtr& flashLayer() const { return flashLayer_; }
    const LayerPtr& panelGround() const { return panelGround_; }
    const std::shared_ptr<WidgetLayer>& contentLayer() const { return contentLayer_; }
    const std::shared_ptr<ShapeLayer>& genieMask() const { return genieMask_; }
    NoticeGlow::Glow& glow() { return glow_; }
    const NoticeGlow::Glow& glow() const { return glow_; }

    // ---- skin
    void paintSkin();
    // The genie skin masks the clip with its path; the others with the rounded mask.
    void chooseMask();
    // The corner radius of an outline, from the pill's to the skin's panel radius.
    double radius(const Shape& shape, const IslandGeometry& geometry) const;
    // The outline of a shape part-way (0...1) through a genie morph: the top pinches toward
    // the pill's width at mid-morph.
    QPainterPath genieOutline(const Shape& shape, double progress, const IslandGeometry& geometry) const;
    // The opaque colour of the outline at rest (the pill's black, the open panel's ground);
    // none while it moves or where the ground lets the desktop through.
    std::optional<QColor> restingGround() const;
    // The outline as the mask draws it at a media time, a morph's frames included (the genie
    // skin's pinched path lies within it).
    struct Outline {
        Shape shape;
        double radius = 0;
        bool operator==(const Outline&) const = default;
    };
    Outline outlineAt(double mediaTime) const;
    // The opaque colour the outline's ground shows at a media time: the pill's black and the
    // panel's ground as they blend then; none where the ground lets the desktop through.
    std::optional<QColor> groundAt(double mediaTime) const;

    // ---- the hosted panel
    // Puts `view` on the panel rectangle (live while the island rests open); a replaced one
    // is hidden and handed back without a parent.
    void setContent(QWidget* view, const IslandGeometry& geometry);
    QWidget* content() const;

    // ---- mode and morph
    IslandMode mode() const override { return mode_; }
    bool moving() const override { return moving_; }
    int token() const override { return planToken_; }
    std::optional<double> morphTime(double at) const override;
    // The chip shows in the looks from now on (a peek began).
    void setMode(IslandMode mode) { mode_ = mode; }
    void showChip() { chipOn_ = true; }
    // Draws the outline and the looks of a shape at once.
    void apply(const Shape& shape, const Look& look, const IslandGeometry& geometry);
    // Draws again where the spring stands now (after the skin changed).
    void reapply(const IslandGeometry& geometry);
    // Plans the morph from `from` to the stage's mode, towards `goal`, and plays it. `bare`:
    // the pill rests without its face (bare or tucked), so the face fades from what shows.
    // `done` runs once, true when this plan landed. The plan is returned for the parts that
    // run beside it.
    MorphPlan plan(IslandMode from, const Shape& goal, const IslandGeometry& geometry, bool bare,
                   std::function<void(bool landed)> done);
    // Jumps to `goal` without a morph (a new plan that lands at once).
    void jump(const Shape& goal);
    // Ends every morph on `goal` with the looks at rest.
    void settle(const Shape& goal, const IslandGeometry& geometry, bool bare);

private:
    void build(const QSizeF& size, const IslandGeometry& geometry);
    void play(const MorphPlan& plan, const IslandGeometry& geometry, std::function<void(bool)> done);
    void resyncSpring();
    Look currentLook(const IslandGeometry& geometry);
    static double nowMs();
    static QColor panelGroundColor();

    LayerPtr root_, clip_, stageRoot_, blackGround_, panelGround_, faceLayer_, petsLayer_, chipLayer_, rim_,
        flashLayer_, maskLayer_;
    std::shared_ptr<ShapeLayer> genieMask_;
    std::shared_ptr<WidgetLayer> contentLayer_;
    NoticeGlow::Glow glow_;

    IslandMode mode_ = IslandMode::collapsed;
    ShapeSpring spring_;
    bool springSynced_ = true;
    bool chipOn_ = false;
    double closing_ = 0, closingGoal_ = 0;
    int planToken_ = 0;
    bool moving_ = false;
};

} // namespace vetra
