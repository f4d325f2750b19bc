#pragma once

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraCore/Theme/ThemeTokens.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <optional>

namespace vetra {

// The platform side of the theme: token colours as QColors, palettes, fonts, materials and
// greyscale pictures. Process-wide mirrors of the theme choice live here; only the theme
// controller writes them. Main thread only.
namespace Theme {

// The four font roles a view may ask for.
enum class Face { display, text, mono, figures };

// A timing curve and its length.
struct Animation {
    QEasingCurve curve;
    int ms = 0;
};

// --- mirrors written by the theme controller ---
ThemeStyle style();
Skin skin();
bool glassChosen();
// The theme name windows draw with now (what "dynamic" colours resolve for).
ThemeName appearance();
void setStyle(ThemeStyle style);
void setSkin(Skin skin);
void setGlassChosen(bool chosen);
void setAppearance(ThemeName name);
// The desktop's accent colour, or nothing for the fallback. A change forgets the colours
// made from "@accent".
void setAccent(std::optional<QColor> accent);
std::optional<QColor> accent();
// Whether the desktop asks for less transparency. Linux desktops have no such switch.
bool reduceTransparency();

// --- colours ---
// The colour table for a theme under the current style and skin.
const TokenTable& tokens(ThemeName name);
// Components of a colour text; "@accent" is the desktop accent (fallback 0.04, 0.52, 1.0).
RGBA rgba(const QString& value, ThemeName name);
// The fixed colour of a token for a theme; a token no table has is opaque magenta.
QColor ns(const QString& token, ThemeName name);
// The token's colour for the theme windows draw with now.
QColor ns(const QString& token);
// "dark.mono.og.ink": the cache key of a token under the current style and skin.
QString cacheKey(ThemeName name, const QString& token);
// Same hue, saturation and brightness scaled by s and b (each capped at 1), same alpha.
QColor vivid(const QColor& colour, double saturation, double brightness);
// A palette for widgets drawn in a theme.
QPalette palette(ThemeName name);
// The notch pill: black in both themes; its secondary text.
QColor pillBlack();
QColor pillMuted();
// Content that enters: cubic (0.23, 1), (0.32, 1) over 0.22 s.
Animation enter();

// --- materials ---
// Whether the system glass material is in use: never on a desktop without one.
bool glass();
SkinSpec::Material material();
// The open panel's ground in the current material (translucent for glass).
QColor panelGround();
// The current skin's spec.
const SkinSpec& skinSpec();

// A greyscale copy of a picture (fully transparent pixels untouched), or nothing when no
// bitmap can be made.
std::optional<QImage> greyImage(const QImage& image);

// Registers the app's bundled resources (fonts, icons) with Qt; safe to call often.
void ensureResources();

// --- fonts ---
// Registers every .ttf and .otf file of a folder (the app's bundled ":/Fonts" by default)
// for this process; returns how many registered. Failures of single files are not reported.
int registerFonts(const QString& folder = QStringLiteral(":/Fonts"));
// Starts fontconfig's load on its worker and registers the folder's fonts there right after
// it (the font database is thread-safe), so the main thread does neither: a later
// `registerFonts` of the same folder waits for that worker and registers nothing twice.
// Main thread, with the application made, before any font is used.
void beginRegisteringFonts(const QString& folder = QStringLiteral(":/Fonts"));
// The font of a role of a skin's font set (the current skin when none) at a size in
// points and a weight on the 100-900 scale.
QFont font(Face role, double size, double weight, std::optional<Skin> skin = std::nullopt);
// Whether the font for these arguments sits in the cache (a bundled face that is not
// registered yet is never cached, so a later call tries again).
bool fontCached(Face role, double size, double weight, std::optional<Skin> skin = std::nullopt);

// Forgets every cached colour and font and puts the mirrors back to their start values.
void resetForTesting();

} // namespace Theme

// Fills or strokes with the colour of a token for the surrounding theme. A token that the
// table lacks draws nothing (fully transparent).
struct TokenStyle {
    QString token;

    QColor resolve(ThemeName scheme) const { return resolved(token, scheme); }
    static QColor resolved(const QString& token, ThemeName name);
    bool operator==(const TokenStyle&) const = default;
};

// The primary accent of the current skin's controls, for a scheme and the surrounding
// tile's ink (the token "ink" outside any tile).
struct PrimaryStyle {
    static QColor resolve(ThemeName scheme, const TokenStyle& tileInk = TokenStyle{QStringLiteral("ink")});
};

// Whether pictures show in the monochrome look: the mono style, or a monochrome skin.
bool monochromeLook();

} // namespace vetra
