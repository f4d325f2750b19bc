#include "VetraCore/Theme/LiquidGlass.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraCore/Theme/TileInk.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
} // namespace

TEST(SkinSpec, ResolveKeepsDarkOnlyForDarkSkins) {
    EXPECT_EQ(resolve(Skin::aqua, ThemeName::dark), ThemeName::light);
    EXPECT_EQ(resolve(Skin::eink, ThemeName::dark), ThemeName::light);
    EXPECT_EQ(resolve(Skin::og, ThemeName::dark), ThemeName::dark);
    EXPECT_EQ(resolve(Skin::apple, ThemeName::dark), ThemeName::dark);
}

TEST(SkinSpec, SpecFieldsOfTheFourSkins) {
    EXPECT_EQ(spec(Skin::og).motion, MotionProfile::spring());
    EXPECT_EQ(spec(Skin::og).glass, SkinSpec::GlassUse::all());
    EXPECT_TRUE(spec(Skin::og).colors.isEmpty());
    EXPECT_EQ(spec(Skin::og).fonts.mono, SkinSpec::Face::bundled(S("Geist Mono")));
    EXPECT_EQ(spec(Skin::apple).fonts.figures.kind, SkinSpec::Face::Kind::rounded);
    EXPECT_DOUBLE_EQ(spec(Skin::apple).radii.panel, 40);
    EXPECT_TRUE(spec(Skin::apple).symbolMascot);
    EXPECT_EQ(spec(Skin::aqua).controls, SkinSpec::Controls::gel);
    EXPECT_EQ(spec(Skin::aqua).motion.kind, MotionProfile::Kind::genie);
    EXPECT_DOUBLE_EQ(spec(Skin::aqua).motion.tallLag, 0.1);
    EXPECT_FALSE(spec(Skin::aqua).glass.tiles);
    EXPECT_TRUE(spec(Skin::aqua).glass.peek);
    EXPECT_EQ(spec(Skin::eink).fonts.mono, SkinSpec::Face::bundled(S("IBM Plex Mono")));
    EXPECT_DOUBLE_EQ(spec(Skin::eink).outline, 1.4);
    EXPECT_EQ(spec(Skin::eink).motion.barsTick, 0.5);
    EXPECT_EQ(spec(Skin::eink).motion.frames, 3);
    EXPECT_FALSE(spec(Skin::eink).motion.animatesPanel);
    EXPECT_FALSE(spec(Skin::eink).glass.any());
    EXPECT_DOUBLE_EQ(spec(Skin::apple).radii.travelled(0.2), 0.6 + 0 * 0.2);
    EXPECT_DOUBLE_EQ(spec(Skin::apple).radii.travelled(0.5), 1.0);
    EXPECT_DOUBLE_EQ(spec(Skin::og).radii.travelled(0.5), 0.5);
}

TEST(SkinSpec, EqualityCoversTheOverlays) {
    SkinSpec a = spec(Skin::apple);
    EXPECT_EQ(a, spec(Skin::apple));
    a.colors[ThemeName::dark].insert(S("ink"), S("#000000"));
    EXPECT_NE(a, spec(Skin::apple));
    SkinSpec b = spec(Skin::aqua);
    b.shadows[ThemeName::light].remove(S("sh-1"));
    EXPECT_NE(b, spec(Skin::aqua));
}

TEST(SkinSpec, OverlaysAreWrittenInOrder) {
    using N = ThemeName;
    using St = ThemeStyle;
    EXPECT_EQ(ThemeTokens::colors(N::light, St::colourful, Skin::og), ThemeTokens::light());

    const auto& eink = ThemeTokens::colors(N::light, St::colourful, Skin::eink);
    EXPECT_EQ(eink.value(S("tone-mint")), S("#E2E2DD"));
    EXPECT_EQ(eink.value(S("ink-blue")), S("#141414"));
    EXPECT_EQ(eink.value(S("pill-ground")), S("#000000"));
    EXPECT_EQ(eink.value(S("heat-2")), ThemeTokens::monoLight().value(S("heat-2")));
    EXPECT_EQ(eink.value(S("panel-tint")), S("#E2E2DD"));

    EXPECT_EQ(ThemeTokens::colors(N::dark, St::colourful, Skin::eink), ThemeTokens::monoDark());

    const auto& appleDark = ThemeTokens::colors(N::dark, St::mono, Skin::apple);
    EXPECT_EQ(appleDark.value(S("blue")), ThemeTokens::accentToken);
    EXPECT_EQ(appleDark.value(S("heat-4")), ThemeTokens::monoDark().value(S("heat-4")));
    EXPECT_EQ(appleDark.value(S("green")), S("#FFFFFF14"));
    EXPECT_EQ(appleDark.size(), 74);

    const auto& aqua = ThemeTokens::colors(N::light, St::colourful, Skin::aqua);
    EXPECT_EQ(aqua.value(S("tone-sky")), S("#FFFFFFC7"));
    EXPECT_EQ(aqua.value(S("ink-blue")), S("#1C5FC4"));

    EXPECT_EQ(ThemeTokens::shadows(N::light, St::colourful, Skin::aqua).value(S("sh-tab-on")), S("none"));
    EXPECT_EQ(ThemeTokens::shadows(N::light, St::colourful, Skin::eink).value(S("sh-1")), S("none"));
    EXPECT_EQ(ThemeTokens::shadows(N::dark, St::colourful, Skin::og), ThemeTokens::darkShadows());
    EXPECT_EQ(ThemeTokens::shadows(N::light, St::colourful, Skin::eink).size(), 6);
    EXPECT_EQ(ThemeTokens::shadows(N::light, St::colourful, Skin::eink).value(S("sh-knob")), S("none"));
}

TEST(LiquidGlass, OnNeedsAllFourConditions) {
    EXPECT_FALSE(LiquidGlass::on(true, true, false, Skin::eink));
    EXPECT_TRUE(LiquidGlass::on(true, true, false, Skin::aqua));
    EXPECT_FALSE(LiquidGlass::on(true, true, true, Skin::og));
    EXPECT_FALSE(LiquidGlass::on(true, false, false, Skin::og));
    for (auto skin : allSkins)
        for (bool sys : {false, true})
            for (bool rt : {false, true}) EXPECT_FALSE(LiquidGlass::on(false, sys, rt, skin));
}

TEST(LiquidGlass, NoteOrder) {
    EXPECT_EQ(LiquidGlass::note(false, true, Skin::og), LiquidGlass::unavailableNote);
    EXPECT_TRUE(LiquidGlass::note(true, true, Skin::og).startsWith(S("Off while the desktop\u2019s accessibility settings")));
    EXPECT_EQ(LiquidGlass::note(true, false, Skin::eink),
              S("Paper takes no glass: E-ink stays opaque, ink on the page, whatever this says."));
    EXPECT_EQ(LiquidGlass::note(true, false, Skin::apple), SkinSpec::GlassUse::all().note);
}

TEST(TileInk, ToneToInk) {
    const std::pair<const char*, const char*> cases[] = {
        {"tone-violet", "ink-violet"}, {"tone-lilac", "ink-violet"}, {"tone-mint", "ink-green"},
        {"tone-mist", "ink-teal"},     {"tone-sky", "ink-blue"},     {"tone-apricot", "ink-pink"},
        {"tone-sand", "ink-amber"},    {"Tone-Violet", "ink"},       {"", "ink"},
        {"tone-unknown", "ink"},
    };
    for (const auto& [tone, ink] : cases) EXPECT_EQ(TileInk::token(S(tone)), S(ink)) << tone;
}
