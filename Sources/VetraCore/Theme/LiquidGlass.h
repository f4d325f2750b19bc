#pragma once

#include "VetraCore/Theme/Skin.h"

#include <QString>

namespace vetra::LiquidGlass {

// Settings key of the user's glass choice.
inline const QString storeKey = QStringLiteral("liquidGlass");

// Shown wherever the glass choice is explained on a desktop without a system glass
// material (every Linux desktop).
inline const QString unavailableNote = QStringLiteral("Unavailable on Linux: the desktop has no glass material.");

// Glass is drawn only when chosen, offered by the desktop, not refused by the accessibility
// setting to reduce transparency, and used somewhere by the skin.
bool on(bool chosen, bool systemHasGlass, bool reduceTransparency, Skin skin);

// The sentence that explains the glass state of a skin (the user's choice does not enter).
QString note(bool systemHasGlass, bool reduceTransparency, Skin skin);

} // namespace vetra::LiquidGlass
