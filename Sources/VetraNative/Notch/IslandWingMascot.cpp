#include "VetraNative/Notch/IslandWingMascot.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Mascot/VetraMoments.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>

namespace vetra {

IslandWingMascot::IslandWingMascot(const LayerPtr& face) : face_(face) {
    crown_ = Layer::create();
    crown_->setName("crown");
    crown_->setContentsGravity(ContentsGravity::ResizeAspect);
    crown_->setContentsScale(2);
    crown_->setHidden(true);
    face_->addSublayer(crown_);
}

LayerPtr IslandWingMascot::host() const {
    if (rig_) return rig_->layer();
    return mascot_ ? mascot_->layer() : nullptr;
}

bool IslandWingMascot::set(std::shared_ptr<IslandMascot> mascot) {
    if (const LayerPtr old = host()) old->removeFromSuperlayer();
    moments_.reset();
    rig_.reset();
    mascot_ = std::move(mascot);
    if (!mascot_) return false;
    // A sprite mascot rides in the dance rig, which is also the stage its moments move.
    if (const std::shared_ptr<MascotLayer> sprite = mascot_->sprite()) {
        rig_ = std::make_shared<DanceRig>(sprite);
        moments_ = std::make_shared<VetraMoments>(sprite, rig_->layer(), rig_, [] {
            const EnergyState& e = Visibility::shared().state();
            return MascotEnergy{e.screensOn, e.windowVisible, e.lowPower};
        });
    }
    face_->addSublayer(host());
    return true;
}

void IslandWingMascot::paintSkin() {
    if (Theme::skinSpec().symbolMascot && crown_->contents().isNull())
        crown_->setContents(IslandLead::symbolImage(QStringLiteral("crown"), 22));
}

void IslandWingMascot::applyLook(bool face, bool crowned) {
    if (const LayerPtr layer = host()) layer->setHidden(!face || crowned);
    crown_->setHidden(!crowned);
}

void IslandWingMascot::layout(const IslandPlace& place, bool animated) {
    const double pillHeight = NotchLayout::pillHeight();
    const double cell = NotchLayout::vetraCell(pillHeight);
    const Shape& pill = place.geometry.pill;
    double x;
    if (place.wide()) {
        x = place.wideSlots.vetraX + (NotchLayout::vetraSize - cell) / 2;
    } else if (place.facesRight()) {
        x = pill.left + NotchLayout::endInset(pillHeight) - cell * 4 / 17;
    } else {
        x = pill.right - NotchLayout::endInset(pillHeight) - cell * 9 / 17 - cell * 4 / 17;
    }
    x = NotchLayout::snap(x, place.scale);
    const double y = place.top() - NotchLayout::snap(pillHeight / 2 - cell * 9 / 17, place.scale) - cell;
    if (rig_) {
        // The rig scales its 34-point stage to the cell and stands on the cell's foot.
        const Transform scaled = Transform::scale(cell / NotchLayout::vetraSize);
        if (rig_->layer()->sublayerTransform() != scaled) rig_->layer()->setSublayerTransform(scaled);
        const LayerPtr& rig = rig_->layer();
        const QPointF to(x + cell / 2, y + 0.16 * cell);
        if (rig->position() != to) {
            // From where it shows now, so a slide that is still under way turns smoothly.
            const LayerValue from = rig->presentationValue(QStringLiteral("position"));
            rig->setPosition(to);
            if (animated && !IslandMoves::reduced())
                rig->addAnimation(SpringAnimation(QStringLiteral("position"), from, to, 0.8, 210, 19), QStringLiteral("slide"));
        }
    } else if (mascot_) {
        mascot_->layer()->setFrame({x, y, cell, cell});
    }
    const double side = std::min(pillHeight - 8, 20.0) * 0.86;
    crown_->setFrame({x + (cell - side) / 2, y + (cell - side) / 2, side, side});
}

void IslandWingMascot::show(bool on) {
    if (!crown_->hidden()) crown_->setOpacity(on ? 1 : 0);
    const LayerPtr face = host();
    if (!face) return;
    IslandMoves::fadeTo(face, on ? 1 : 0, 0.2, QStringLiteral("show"));
}

void IslandWingMascot::update(const Stage& stage) {
    if (rig_) {
        rig_->wear(stage.wears, true);
        rig_->dance(stage.dances);
    }
    if (moments_) moments_->update(stage.shown, stage.open, stage.toward);
}

void IslandWingMascot::setMood(Mood mood, bool animated) {
    mood_ = mood;
    if (mascot_) mascot_->show(mood, animated);
    if (moments_) moments_->mood(mood);
}

void IslandWingMascot::dropped() {
    if (moments_) moments_->event(MomentEvent::dropped);
}

} // namespace vetra
