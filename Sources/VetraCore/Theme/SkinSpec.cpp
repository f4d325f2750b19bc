#include "VetraCore/Theme/SkinSpec.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Theme/ThemeTables.h"

#include <array>

namespace vetra {

namespace {

const QStringList kToneTokens{
    QStringLiteral("tone-blossom"), QStringLiteral("tone-apricot"), QStringLiteral("tone-sand"),
    QStringLiteral("tone-butter"),  QStringLiteral("tone-mint"),    QStringLiteral("tone-mist"),
    QStringLiteral("tone-sky"),     QStringLiteral("tone-lilac"),   QStringLiteral("tone-mauve"),
    QStringLiteral("tone-violet"),  QStringLiteral("green"),        QStringLiteral("lavender"),
    QStringLiteral("yellow"),       QStringLiteral("peach")};

const QStringList kInkTokens{QStringLiteral("ink-pink"),  QStringLiteral("ink-blue"),
                             QStringLiteral("ink-violet"), QStringLiteral("ink-amber"),
                             QStringLiteral("ink-green"), QStringLiteral("ink-teal")};

// Own pairs first, then every tone token set to one value, then (e-ink) every ink black.
TokenTable overlay(const std::vector<ThemeTables::Pair>& own, const QString& tone, bool blackInks) {
    TokenTable t;
    for (const auto& [k, v] : own) t.insert(k, v);
    for (const auto& k : kToneTokens) t.insert(k, tone);
    if (blackInks)
        for (const auto& k : kInkTokens) t.insert(k, SkinSpec::inkBlack);
    return t;
}

TokenTable pairs(const std::vector<ThemeTables::Pair>& rows) {
    TokenTable t;
    for (const auto& [k, v] : rows) t.insert(k, v);
    return t;
}

SkinSpec::Fonts fonts(SkinSpec::Face text, SkinSpec::Face mono, SkinSpec::Face figures, double tracking) {
    return {text, text, mono, figures, tracking};
}

SkinSpec makeOg() {
    SkinSpec s;
    s.dark = true;
    s.monochrome = false;
    s.material = SkinSpec::Material::solid;
    s.controls = SkinSpec::Controls::og;
    s.glyphs = SkinSpec::Glyphs::drawn;
    const auto geist = SkinSpec::Face::bundled(QStringLiteral("Geist"));
    s.fonts = fonts(geist, SkinSpec::Face::bundled(QStringLiteral("Geist Mono")), geist, 1.0);
    s.radii = {22, 12, 22, 1};
    s.spacing = {16, 16};
    s.outline = 0;
    s.symbolMascot = false;
    s.motion = MotionProfile::spring();
    s.glass = SkinSpec::GlassUse::all();
    return s;
}

SkinSpec makeApple() {
    SkinSpec s;
    s.dark = true;
    s.material = SkinSpec::Material::vibrancy;
    s.controls = SkinSpec::Controls::native;
    s.glyphs = SkinSpec::Glyphs::symbols;
    s.fonts = {SkinSpec::Face::system(), SkinSpec::Face::system(), SkinSpec::Face::systemMono(),
               SkinSpec::Face::rounded(), 0};
    s.radii = {26, 10, 40, 3};
    s.spacing = {16, 12};
    s.symbolMascot = true;
    s.motion.damping = 0.08;
    s.motion.response = 0.04;
    s.glass = SkinSpec::GlassUse::all();
    s.colors.insert(ThemeName::light,
                    overlay(ThemeTables::appleLightRows(), QStringLiteral("#FFFFFF9E"), false));
    s.colors.insert(ThemeName::dark, overlay(ThemeTables::appleDarkRows(), QStringLiteral("#FFFFFF14"), false));
    s.shadows.insert(ThemeName::light, pairs(ThemeTables::appleLightShadowRows()));
    s.shadows.insert(ThemeName::dark, pairs(ThemeTables::appleDarkShadowRows()));
    return s;
}

SkinSpec makeAqua() {
    SkinSpec s;
    s.dark = false;
    s.material = SkinSpec::Material::pinstripe;
    s.controls = SkinSpec::Controls::gel;
    s.glyphs = SkinSpec::Glyphs::symbols;
    const auto lucida = SkinSpec::Face::installed(QStringLiteral("Lucida Grande"));
    s.fonts = fonts(lucida, SkinSpec::Face::installed(QStringLiteral("Monaco")), lucida, 0);
    s.radii = {8, 6, 12, 2};
    s.spacing = {14, 12};
    s.motion.kind = MotionProfile::Kind::genie;
    s.motion.damping = 1.0;
    s.motion.response = 0.08;
    s.motion.tallLag = 0.1;
    s.motion.blur = false;
    s.glass = {true, true, false, false,
               QStringLiteral("Aqua keeps its gel and pinstriped tiles; the glass takes its window and its "
                              "sheets (the peeks).")};
    s.colors.insert(ThemeName::light, overlay(ThemeTables::aquaLightRows(), QStringLiteral("#FFFFFFC7"), false));
    s.shadows.insert(ThemeName::light, pairs(ThemeTables::aquaShadowRows()));
    return s;
}

SkinSpec makeEink() {
    SkinSpec s;
    s.dark = false;
    s.monochrome = true;
    s.material = SkinSpec::Material::paper;
    s.controls = SkinSpec::Controls::outline;
    s.glyphs = SkinSpec::Glyphs::line;
    const auto literata = SkinSpec::Face::bundled(QStringLiteral("Literata"));
    s.fonts = fonts(literata, SkinSpec::Face::bundled(QStringLiteral("IBM Plex Mono")), literata, 0.5);
    s.radii = {14, 8, 24, 2};
    s.spacing = {16, 12};
    s.outline = 1.4;
    s.motion.kind = MotionProfile::Kind::refresh;
    s.motion.blur = false;
    s.motion.frames = 3;
    s.motion.refreshMs = 340;
    s.motion.barsTick = 0.5;
    s.motion.animatesPanel = false;
    s.glass = {false, false, false, false,
               QStringLiteral("Paper takes no glass: E-ink stays opaque, ink on the page, whatever this says.")};
    s.colors.insert(ThemeName::light, overlay(ThemeTables::einkLightRows(), SkinSpec::paper, true));
    s.shadows.insert(ThemeName::light, pairs(ThemeTables::einkShadowRows()));
    return s;
}

const TokenTable& baseShadows(ThemeName name, bool mono) {
    if (name == ThemeName::dark) return mono ? ThemeTokens::monoDarkShadows() : ThemeTokens::darkShadows();
    return mono ? ThemeTokens::monoLightShadows() : ThemeTokens::lightShadows();
}

TokenTable merged(const TokenTable& base, const QHash<ThemeName, TokenTable>& overlays, ThemeName name) {
    const auto it = overlays.constFind(name);
    if (it == overlays.constEnd() || it->isEmpty()) return base;
    TokenTable out = base;
    for (auto o = it->constBegin(); o != it->constEnd(); ++o) out.insert(o.key(), o.value());
    return out;
}

// Every (name, style, skin) table, merged once: 2 × 2 × 4 small tables.
struct MergedTables {
    TokenTable colors[2][2][4];
    TokenTable shadows[2][2][4];
};

const MergedTables& mergedTables() {
    static const MergedTables tables = [] {
        MergedTables t;
        for (auto name : allThemeNames)
            for (auto style : allThemeStyles)
                for (auto skin : allSkins) {
                    const SkinSpec& sp = spec(skin);
                    const bool mono = style == ThemeStyle::mono || sp.monochrome;
                    const auto n = int(name), st = int(style), sk = int(skin);
                    t.colors[n][st][sk] = merged(
                        ThemeTokens::colors(name, mono ? ThemeStyle::mono : ThemeStyle::colourful), sp.colors,
                        name);
                    t.shadows[n][st][sk] = merged(baseShadows(name, mono), sp.shadows, name);
                }
        return t;
    }();
    return tables;
}

} // namespace

SkinSpec::GlassUse SkinSpec::GlassUse::all() {
    return {true, true, true, true,
            QStringLiteral("Liquid Glass on the open panel, its tiles and buttons, and the peeks.")};
}

const SkinSpec& SkinSpec::og() {
    static const SkinSpec s = makeOg();
    return s;
}
const SkinSpec& SkinSpec::apple() {
    static const SkinSpec s = makeApple();
    return s;
}
const SkinSpec& SkinSpec::aqua() {
    static const SkinSpec s = makeAqua();
    return s;
}
const SkinSpec& SkinSpec::eink() {
    static const SkinSpec s = makeEink();
    return s;
}

const SkinSpec& spec(Skin skin) {
    switch (skin) {
    case Skin::og: return SkinSpec::og();
    case Skin::apple: return SkinSpec::apple();
    case Skin::aqua: return SkinSpec::aqua();
    case Skin::eink: return SkinSpec::eink();
    }
    return SkinSpec::og();
}

ThemeName resolve(Skin skin, ThemeName name) { return spec(skin).dark ? name : ThemeName::light; }

namespace {
using SS = SkinSpec;
constexpr EnumRow<SS::Material> kMaterials[] = {{SS::Material::solid, "solid"},
                                                {SS::Material::vibrancy, "vibrancy"},
                                                {SS::Material::glass, "glass"},
                                                {SS::Material::pinstripe, "pinstripe"},
                                                {SS::Material::paper, "paper"}};
constexpr EnumRow<SS::Controls> kControls[] = {{SS::Controls::og, "og"},
                                               {SS::Controls::native, "native"},
                                               {SS::Controls::outline, "outline"},
                                               {SS::Controls::gel, "gel"}};
constexpr EnumRow<SS::Glyphs> kGlyphs[] = {
    {SS::Glyphs::drawn, "drawn"}, {SS::Glyphs::symbols, "symbols"}, {SS::Glyphs::line, "line"}};
} // namespace

QString rawValue(SkinSpec::Material m) { return rawText(kMaterials, m); }
QString rawValue(SkinSpec::Controls c) { return rawText(kControls, c); }
QString rawValue(SkinSpec::Glyphs g) { return rawText(kGlyphs, g); }

namespace ThemeTokens {

const TokenTable& colors(ThemeName name, ThemeStyle style, Skin skin) {
    return mergedTables().colors[int(name)][int(style)][int(skin)];
}

const TokenTable& shadows(ThemeName name, ThemeStyle style, Skin skin) {
    return mergedTables().shadows[int(name)][int(style)][int(skin)];
}

} // namespace ThemeTokens

} // namespace vetra
