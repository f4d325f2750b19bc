#include "VetraCore/Theme/ThemeName.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<ThemeName> kNames[] = {{ThemeName::light, "light"}, {ThemeName::dark, "dark"}};
constexpr EnumRow<ThemeStyle> kStyles[] = {{ThemeStyle::colourful, "colourful"}, {ThemeStyle::mono, "mono"}};
constexpr EnumRow<ThemePref> kPrefs[] = {
    {ThemePref::light, "light"}, {ThemePref::dark, "dark"}, {ThemePref::system, "system"}};
constexpr EnumRow<ThemeStyle> kStyleLabels[] = {{ThemeStyle::colourful, "Colourful"},
                                                {ThemeStyle::mono, "Black & white"}};
constexpr EnumRow<ThemePref> kPrefLabels[] = {
    {ThemePref::light, "Light"}, {ThemePref::dark, "Dark"}, {ThemePref::system, "System"}};
} // namespace

QString rawValue(ThemeName name) { return rawText(kNames, name); }
QString rawValue(ThemeStyle style) { return rawText(kStyles, style); }
QString rawValue(ThemePref pref) { return rawText(kPrefs, pref); }

std::optional<ThemeName> parseThemeName(const QString& raw) { return parseText(kNames, raw); }
std::optional<ThemeStyle> parseThemeStyle(const QString& raw) { return parseText(kStyles, raw); }
std::optional<ThemePref> parseThemePref(const QString& raw) { return parseText(kPrefs, raw); }

ThemePref storedThemePref(const std::optional<QString>& stored) {
    return stored ? parseThemePref(*stored).value_or(ThemePref::light) : ThemePref::light;
}

ThemeStyle storedThemeStyle(const std::optional<QString>& stored) {
    return stored ? parseThemeStyle(*stored).value_or(ThemeStyle::colourful) : ThemeStyle::colourful;
}

QString label(ThemeStyle style) { return rawText(kStyleLabels, style); }
QString label(ThemePref pref) { return rawText(kPrefLabels, pref); }

} // namespace vetra
