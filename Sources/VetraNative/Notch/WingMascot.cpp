#include "VetraNative/Notch/WingMascot.h"

#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotLayer.h"

namespace vetra {

WingMascot::WingMascot() : layer_(MascotLayer::create(QStringLiteral("vetra-wing"), 34)) {}

LayerPtr WingMascot::layer() const { return layer_; }

void WingMascot::show(Mood mood, bool animated) { layer_->show(mood, animated, 0.14); }

std::shared_ptr<MascotLayer> WingMascot::sprite() const {
    return Atlas::shared().hasSets() ? layer_ : nullptr;
}

} // namespace vetra
