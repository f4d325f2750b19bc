#include "VetraNative/Mascot/MascotMotion.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraNative/Theme/ThemeController.h"

namespace vetra::MascotMotion {

namespace {
std::optional<bool>& systemOverride() {
    static std::optional<bool> value;
    return value;
}
std::optional<bool>& momentsOverride() {
    static std::optional<bool> value;
    return value;
}
} // namespace

bool systemReduces() {
    if (systemOverride()) return *systemOverride();
    return ThemeController::shared().reduceMotion();
}

bool momentsAllowed() {
    if (momentsOverride()) return *momentsOverride();
    switch (AppSettings().motion().reduceMotion) {
    case MotionSettings::ReduceMotion::off: return true;
    case MotionSettings::ReduceMotion::on: return false;
    case MotionSettings::ReduceMotion::system: return !systemReduces();
    }
    return true;
}

void overrideForTesting(std::optional<bool> system, std::optional<bool> moments) {
    systemOverride() = system;
    momentsOverride() = moments;
}

} // namespace vetra::MascotMotion
