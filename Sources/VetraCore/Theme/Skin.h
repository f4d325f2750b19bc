#pragma once

#include "VetraCore/Theme/ThemeName.h"

#include <QString>
#include <array>
#include <optional>

namespace vetra {

// One whole look of the application. Stored as its raw value under the settings key
// "skin"; the running app always draws with og whatever is stored.
enum class Skin { og, apple, aqua, eink };

inline constexpr std::array<Skin, 4> allSkins{Skin::og, Skin::apple, Skin::aqua, Skin::eink};
inline constexpr Skin defaultSkin = Skin::og;
inline const QString skinStoreKey = QStringLiteral("skin");

QString rawValue(Skin skin);
// Exact, case-sensitive match of the four raw values.
std::optional<Skin> parseSkin(const QString& raw);
// A stored value: missing or unknown text gives og.
Skin storedSkin(const std::optional<QString>& stored);

QString label(Skin skin);
QString blurb(Skin skin);

} // namespace vetra
