#include "VetraNative/Notch/WingMascot.h"

#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotLayer.h"

namespace vetra {

namespace {
const QString setName = QStringLiteral("vetra-wing");
} // namespace

WingMascot::WingMascot() : layer_(MascotLayer::create(setName, 34)) {}

void WingMascot::prefetch() { Atlas::shared().prefetch({setName}); }

void WingMascot::settle() { Atlas::shared().settle(); }

LayerPtr WingMascot::layer() const { return layer_; }

void WingMascot::show(Mood mood, bool animated) { layer_->show(mood, animated, 0.14); }

std::shared_ptr<MascotLayer> WingMascot::sprite() const {
    return Atlas::shared().hasSets() ? layer_ : nullptr;
}

} // namespace vetra
