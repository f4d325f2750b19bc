#pragma once

#include "VetraCore/Theme/Skin.h"
#include "VetraCore/Theme/ThemeName.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vetra {

// Token name (kebab case) to colour text ("#RRGGBB" or "#RRGGBBAA", upper case, alpha last),
// or shadow token to a CSS box-shadow list.
using TokenTable = QHash<QString, QString>;

// Colour components, each 0...1.
struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const RGBA&) const = default;
};

// One shadow of a box-shadow list.
struct ThemeShadow {
    bool inset = false;
    double x = 0, y = 0, blur = 0, spread = 0;
    QString color;

    bool operator==(const ThemeShadow&) const = default;

    // Parts that cannot be read are dropped; "none" and blank text give an empty list.
    static QList<ThemeShadow> parse(const QString& list);
};

namespace ThemeTokens {

// Stands in a skin overlay for the desktop's accent colour.
inline const QString accentToken = QStringLiteral("@accent");

// The 73 colour tokens in table order.
const QStringList& tokenNames();

const TokenTable& light();
const TokenTable& monoLight();
const TokenTable& dark();
const TokenTable& monoDark();
const TokenTable& lightShadows();
const TokenTable& monoLightShadows();
const TokenTable& darkShadows();
// Mono dark has no shadows of its own: it is the dark table.
const TokenTable& monoDarkShadows();

const TokenTable& colors(ThemeName name, ThemeStyle style);
const TokenTable& shadows(ThemeName name, ThemeStyle style);

// A theme's tables with the skin's overlay written over them (SkinSpec.cpp). The name is
// taken as given: callers resolve it through the skin first.
const TokenTable& colors(ThemeName name, ThemeStyle style, Skin skin);
const TokenTable& shadows(ThemeName name, ThemeStyle style, Skin skin);

// "#RRGGBB"/"#RRGGBBAA" (the "#" optional, spaces and tabs around ignored) to components;
// anything unreadable is opaque black.
RGBA rgba(const QString& colour);
// The colour text of the greyscale equivalent (relative luminance, sRGB encoded).
QString grey(const QString& colour);
// A CSS colour ("#..." or "rgba(r, g, b, a)") to colour text, or nothing.
std::optional<QString> normalize(const QString& css);

// Removes spaces and tabs at both ends (not line breaks).
QString trimBlanks(const QString& text);

} // namespace ThemeTokens

} // namespace vetra
