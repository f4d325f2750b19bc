#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vetra {

// The theme a view draws with, after the preference and the skin are resolved.
enum class ThemeName { light, dark };

// The colour style the user picked; the order is the style picker's order.
enum class ThemeStyle { colourful, mono };

// The appearance the user picked; the order is the appearance picker's order.
enum class ThemePref { light, dark, system };

inline constexpr std::array<ThemeName, 2> allThemeNames{ThemeName::light, ThemeName::dark};
inline constexpr std::array<ThemeStyle, 2> allThemeStyles{ThemeStyle::colourful, ThemeStyle::mono};
inline constexpr std::array<ThemePref, 3> allThemePrefs{ThemePref::light, ThemePref::dark, ThemePref::system};

QString rawValue(ThemeName name);
QString rawValue(ThemeStyle style);
QString rawValue(ThemePref pref);

// Exact, case-sensitive matches of the raw texts; anything else gives nothing.
std::optional<ThemeName> parseThemeName(const QString& raw);
std::optional<ThemeStyle> parseThemeStyle(const QString& raw);
std::optional<ThemePref> parseThemePref(const QString& raw);

// Lenient readers of a stored setting: `stored` is the value when it is text, nothing for
// a missing value or one of another kind. Only "dark" and "system" move the preference
// off light, and only "mono" moves the style off colourful.
ThemePref storedThemePref(const std::optional<QString>& stored);
ThemeStyle storedThemeStyle(const std::optional<QString>& stored);

// Words the pickers show.
QString label(ThemeStyle style);
QString label(ThemePref pref);

} // namespace vetra
