#include "VetraCore/Theme/ThemeName.h"

namespace vetra {

QString rawValue(ThemeName name) {
    return name == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QString rawValue(ThemeStyle style) {
    return style == ThemeStyle::mono ? QStringLiteral("mono") : QStringLiteral("colourful");
}

QString rawValue(ThemePref pref) {
    switch (pref) {
    case ThemePref::light: return QStringLiteral("light");
    case ThemePref::dark: return QStringLiteral("dark");
    case ThemePref::system: return QStringLiteral("system");
    }
    return QStringLiteral("light");
}

std::optional<ThemeName> parseThemeName(const QString& raw) {
    for (auto n : allThemeNames)
        if (rawValue(n) == raw) return n;
    return std::nullopt;
}

std::optional<ThemeStyle> parseThemeStyle(const QString& raw) {
    for (auto s : allThemeStyles)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

std::optional<ThemePref> parseThemePref(const QString& raw) {
    for (auto p : allThemePrefs)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

ThemePref storedThemePref(const std::optional<QString>& stored) {
    if (stored == QStringLiteral("dark")) return ThemePref::dark;
    if (stored == QStringLiteral("system")) return ThemePref::system;
    return ThemePref::light;
}

ThemeStyle storedThemeStyle(const std::optional<QString>& stored) {
    return stored == QStringLiteral("mono") ? ThemeStyle::mono : ThemeStyle::colourful;
}

QString label(ThemeStyle style) {
    return style == ThemeStyle::mono ? QStringLiteral("Black & white") : QStringLiteral("Colourful");
}

QString label(ThemePref pref) {
    switch (pref) {
    case ThemePref::light: return QStringLiteral("Light");
    case ThemePref::dark: return QStringLiteral("Dark");
    case ThemePref::system: return QStringLiteral("System");
    }
    return QStringLiteral("Light");
}

} // namespace vetra
