#include "VetraCore/Theme/LiquidGlass.h"

#include "VetraCore/Theme/SkinSpec.h"

namespace vetra::LiquidGlass {

bool on(bool chosen, bool systemHasGlass, bool reduceTransparency, Skin skin) {
    return chosen && systemHasGlass && !reduceTransparency && spec(skin).glass.any();
}

QString note(bool systemHasGlass, bool reduceTransparency, Skin skin) {
    if (!systemHasGlass) return unavailableNote;
    if (reduceTransparency)
        return QStringLiteral("Off while the desktop\u2019s accessibility settings ask for less transparency.");
    return spec(skin).glass.note;
}

} // namespace vetra::LiquidGlass
