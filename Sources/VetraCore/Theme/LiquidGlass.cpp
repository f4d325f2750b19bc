#include "VetraCore/Theme/LiquidGlass.h"

#include "VetraCore/Theme/SkinSpec.h"

namespace vetra::LiquidGlass {

bool on(bool chosen, bool systemHasGlass, bool reduceTransparency, Skin skin) {
    return chosen && systemHasGlass && !reduceTransparency && spec(skin).glass.any();
}

QString note(bool systemHasGlass, bool reduceTransparency, Skin skin) {
    if (!systemHasGlass) return unavailableNote;
    if (reduceTransparency)
        return QStringLiteral(
            "Off while Reduce Transparency is on in System Settings \u203a Accessibility \u203a Display.");
    return spec(skin).glass.note;
}

} // namespace vetra::LiquidGlass
