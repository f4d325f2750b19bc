#include "VetraCore/Panel/WheelRouter.h"

#include "VetraCore/Panel/WheelTrace.h"

namespace vetra::WheelDeltas {

WheelDelta of(const WheelInput& input) {
    if (!input.pixelDelta.isNull())
        return {-input.pixelDelta.x(), -input.pixelDelta.y(), 1};
    return {-input.angleDelta.x() / 120.0, -input.angleDelta.y() / 120.0, lineUnit};
}

QString rawText(double raw) { return WheelTrace::doubleText(raw); }

} // namespace vetra::WheelDeltas
