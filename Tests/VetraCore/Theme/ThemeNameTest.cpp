#include "VetraCore/Theme/Skin.h"
#include "VetraCore/Theme/ThemeName.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(ThemeName, RawValuesRoundTripExactly) {
    for (auto p : allThemePrefs) EXPECT_EQ(parseThemePref(rawValue(p)), p);
    for (auto s : allThemeStyles) EXPECT_EQ(parseThemeStyle(rawValue(s)), s);
    for (auto n : allThemeNames) EXPECT_EQ(parseThemeName(rawValue(n)), n);
    for (auto k : allSkins) EXPECT_EQ(parseSkin(rawValue(k)), k);
    EXPECT_EQ(parseThemePref(QStringLiteral("Dark")), std::nullopt);
    EXPECT_EQ(parseThemeStyle(QStringLiteral("Mono")), std::nullopt);
    EXPECT_EQ(parseSkin(QStringLiteral("Aqua")), std::nullopt);
    EXPECT_EQ(parseSkin(QString()), std::nullopt);
}

TEST(ThemeName, StoredValuesFallBackToTheirDefaults) {
    struct Case {
        std::optional<QString> stored;
        ThemePref pref;
        ThemeStyle style;
        Skin skin;
    };
    const Case cases[] = {
        {std::nullopt, ThemePref::light, ThemeStyle::colourful, Skin::og},
        {QStringLiteral("dark"), ThemePref::dark, ThemeStyle::colourful, Skin::og},
        {QStringLiteral("Dark"), ThemePref::light, ThemeStyle::colourful, Skin::og},
        {QStringLiteral("system"), ThemePref::system, ThemeStyle::colourful, Skin::og},
        {QStringLiteral("mono"), ThemePref::light, ThemeStyle::mono, Skin::og},
        {QStringLiteral("Mono"), ThemePref::light, ThemeStyle::colourful, Skin::og},
        {QStringLiteral("aqua"), ThemePref::light, ThemeStyle::colourful, Skin::aqua},
        {QStringLiteral(""), ThemePref::light, ThemeStyle::colourful, Skin::og},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(storedThemePref(c.stored), c.pref);
        EXPECT_EQ(storedThemeStyle(c.stored), c.style);
        EXPECT_EQ(storedSkin(c.stored), c.skin);
    }
}

TEST(ThemeName, LabelsFollowPickerOrder) {
    EXPECT_EQ(label(allThemePrefs[0]), QStringLiteral("Light"));
    EXPECT_EQ(label(allThemePrefs[2]), QStringLiteral("System"));
    EXPECT_EQ(label(allThemeStyles[1]), QStringLiteral("Black & white"));
    EXPECT_EQ(label(Skin::apple), QStringLiteral("Pure Apple"));
    EXPECT_EQ(label(Skin::eink), QStringLiteral("E-ink"));
}
