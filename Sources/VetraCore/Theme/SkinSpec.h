#pragma once

#include "VetraCore/Theme/MotionProfile.h"
#include "VetraCore/Theme/Skin.h"
#include "VetraCore/Theme/ThemeName.h"
#include "VetraCore/Theme/ThemeTokens.h"

#include <QHash>
#include <QString>
#include <algorithm>

namespace vetra {

// Everything a view needs to know about one skin. Views ask the skin spec and never branch on
// a skin's name.
struct SkinSpec {
    enum class Material { solid, vibrancy, glass, pinstripe, paper };
    enum class Controls { og, native, outline, gel };
    enum class Glyphs { drawn, symbols, line };

    // The font of one role.
    struct Face {
        enum class Kind { bundled, installed, system, rounded, systemMono };
        Kind kind = Kind::system;
        QString family;

        static Face bundled(const QString& f) { return {Kind::bundled, f}; }
        static Face installed(const QString& f) { return {Kind::installed, f}; }
        static Face system() { return {Kind::system, {}}; }
        static Face rounded() { return {Kind::rounded, {}}; }
        static Face systemMono() { return {Kind::systemMono, {}}; }

        bool operator==(const Face&) const = default;
    };

    struct Fonts {
        Face display, text, mono, figures;
        // Factor applied to any letter spacing a view sets itself.
        double tracking = 1;
        bool operator==(const Fonts&) const = default;
    };

    struct Radii {
        double tile = 0, inner = 0, panel = 0, ramp = 1;
        // How much of the way from the pill's radius to `panel` the island's corner has
        // travelled at growth fraction e (0...1).
        double travelled(double e) const { return ramp == 1 ? e : std::min(e * ramp, 1.0); }
        bool operator==(const Radii&) const = default;
    };

    struct Spacing {
        double tilePadding = 0, tileGap = 0;
        bool operator==(const Spacing&) const = default;
    };

    struct GlassUse {
        bool ground = false, peek = false, tiles = false, controls = false;
        QString note;
        bool any() const { return ground || peek || tiles || controls; }
        static GlassUse all();
        bool operator==(const GlassUse&) const = default;
    };

    bool dark = true;
    bool monochrome = false;
    Material material = Material::solid;
    Controls controls = Controls::og;
    Glyphs glyphs = Glyphs::drawn;
    Fonts fonts;
    Radii radii;
    Spacing spacing;
    // Width of the stroke along the border of controls and cards; 0 is none.
    double outline = 0;
    // The island shows a symbol in place of its drawn mascot.
    bool symbolMascot = false;
    MotionProfile motion;
    GlassUse glass;
    // Colour and shadow overlays per theme name.
    QHash<ThemeName, TokenTable> colors;
    QHash<ThemeName, TokenTable> shadows;

    bool operator==(const SkinSpec&) const = default;

    static inline const QString aquaBlue = QStringLiteral("#3D8EF2");
    static inline const QString paper = QStringLiteral("#E2E2DD");
    static inline const QString inkBlack = QStringLiteral("#141414");

    static const SkinSpec& og();
    static const SkinSpec& apple();
    static const SkinSpec& aqua();
    static const SkinSpec& eink();
};

inline size_t qHash(ThemeName n, size_t seed = 0) noexcept { return ::qHash(int(n), seed); }

QString rawValue(SkinSpec::Material m);
QString rawValue(SkinSpec::Controls c);
QString rawValue(SkinSpec::Glyphs g);

// The skin's spec, built once.
const SkinSpec& spec(Skin skin);
// `name` when the skin has a dark look, else light.
ThemeName resolve(Skin skin, ThemeName name);

} // namespace vetra
