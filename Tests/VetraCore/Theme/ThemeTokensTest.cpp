#include "VetraCore/Theme/ThemeTokens.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
QString utf8(const char* s) { return QString::fromUtf8(s); }
} // namespace

TEST(ThemeTokens, FourTablesShareTheSeventyThreeTokens) {
    const auto& names = ThemeTokens::tokenNames();
    ASSERT_EQ(names.size(), 73);
    EXPECT_EQ(names.front(), utf8("ground"));
    EXPECT_EQ(names.back(), utf8("focus"));
    for (const auto* t : {&ThemeTokens::light(), &ThemeTokens::monoLight(), &ThemeTokens::dark(),
                          &ThemeTokens::monoDark()}) {
        EXPECT_EQ(t->size(), 73);
        for (const auto& n : names) EXPECT_TRUE(t->contains(n)) << n.toStdString();
    }
    EXPECT_EQ(ThemeTokens::dark().value(utf8("ink")), utf8("#F5F6F9"));
    EXPECT_EQ(ThemeTokens::monoDark().value(utf8("sh-glyph")), utf8("#00000073"));
    EXPECT_EQ(ThemeTokens::light().value(utf8("wash-1")), utf8("#1113200D"));
}

TEST(ThemeTokens, TablesByNameAndStyle) {
    using N = ThemeName;
    using St = ThemeStyle;
    EXPECT_EQ(&ThemeTokens::colors(N::light, St::colourful), &ThemeTokens::light());
    EXPECT_EQ(&ThemeTokens::colors(N::light, St::mono), &ThemeTokens::monoLight());
    EXPECT_EQ(&ThemeTokens::colors(N::dark, St::colourful), &ThemeTokens::dark());
    EXPECT_EQ(&ThemeTokens::colors(N::dark, St::mono), &ThemeTokens::monoDark());
    EXPECT_EQ(&ThemeTokens::shadows(N::light, St::colourful), &ThemeTokens::lightShadows());
    EXPECT_EQ(&ThemeTokens::shadows(N::light, St::mono), &ThemeTokens::monoLightShadows());
    EXPECT_EQ(&ThemeTokens::shadows(N::dark, St::mono), &ThemeTokens::darkShadows());
    EXPECT_EQ(&ThemeTokens::shadows(N::dark, St::colourful), &ThemeTokens::darkShadows());
    EXPECT_EQ(ThemeTokens::lightShadows().value(utf8("sh-tab-on")), utf8("none"));
    EXPECT_EQ(ThemeTokens::darkShadows().size(), 6);
}

TEST(ThemeTokens, RgbaReadsHexOrGivesOpaqueBlack) {
    struct Case {
        const char* text;
        RGBA want;
    };
    const Case cases[] = {
        {"#FBFBFD", {251 / 255.0, 251 / 255.0, 253 / 255.0, 1}},
        {" \tfbfbfd  ", {251 / 255.0, 251 / 255.0, 253 / 255.0, 1}},
        {"#1113200D", {0x11 / 255.0, 0x13 / 255.0, 0x20 / 255.0, 13 / 255.0}},
        {"#12345", {0, 0, 0, 1}},
        {"#GGGGGG", {0, 0, 0, 1}},
        {"", {0, 0, 0, 1}},
        {"##FFFFFF", {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const RGBA got = ThemeTokens::rgba(utf8(c.text));
        EXPECT_DOUBLE_EQ(got.r, c.want.r);
        EXPECT_DOUBLE_EQ(got.g, c.want.g);
        EXPECT_DOUBLE_EQ(got.b, c.want.b);
        EXPECT_DOUBLE_EQ(got.a, c.want.a);
    }
}

TEST(ThemeTokens, GreyKeepsAlphaAndRounds) {
    const std::pair<const char*, const char*> cases[] = {
        {"#6D9EF0", "#9E9E9E"}, {"#1113200D", "#1414140D"}, {"#FFFFFF", "#FFFFFF"},
        {"nonsense", "#000000"}, {"#00000000", "#00000000"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ThemeTokens::grey(utf8(in)), utf8(out)) << in;
}

TEST(ThemeTokens, NormalizeCssColours) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"  RGBA(40, 50, 90, 0.06) ", utf8("#28325A0F")},
        {"rgba(0, 0, 0, 0.5)", utf8("#00000080")},
        {"#abc", utf8("#ABC")},
        {"rgba(1,,2,3,1)", utf8("#010203FF")},
        {"rgba(1, 2, 3)", std::nullopt},
        {"rgba(1.5, 2, 3, 1)", std::nullopt},
        {"rgba(1, 2, 3, nan)", std::nullopt},
        {"rgb(1, 2, 3)", std::nullopt},
        {"red", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ThemeTokens::normalize(utf8(in)), out) << in;
}

TEST(ThemeShadow, ParsesListsWithTheirQuirks) {
    const auto sh1 = ThemeShadow::parse(ThemeTokens::lightShadows().value(utf8("sh-1")));
    ASSERT_EQ(sh1.size(), 2);
    EXPECT_EQ(sh1[0], (ThemeShadow{false, 0, 1, 2, 0, utf8("#28325A0F")}));
    EXPECT_EQ(sh1[1], (ThemeShadow{false, 0, 12, 40, -18, utf8("#28325A38")}));

    const auto inset = ThemeShadow::parse(utf8("inset 0 0 0 1px rgba(0, 0, 0, 0.07)"));
    ASSERT_EQ(inset.size(), 1);
    EXPECT_EQ(inset[0], (ThemeShadow{true, 0, 0, 0, 1, utf8("#00000012")}));

    const auto em = ThemeShadow::parse(utf8("0 1em 2px #112233"));
    ASSERT_EQ(em.size(), 1);
    EXPECT_EQ(em[0], (ThemeShadow{false, 0, 0, 2, 0, utf8("#112233")}));

    // Words that read as infinity or not-a-number count as 0 like any other non-number,
    // so no shadow ever carries a non-finite offset or blur.
    const auto odd = ThemeShadow::parse(utf8("inf 1e999px nan -infinity #112233"));
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd[0], (ThemeShadow{false, 0, 0, 0, 0, utf8("#112233")}));

    for (const char* empty : {"none", "  ", "", "0 1px 2px", "2px #000000", "0 1px 2px rgba(0, 0, 0, 0.5",
                              "0 1px 2px RGBA(0, 0, 0, 0.5)"})
        EXPECT_TRUE(ThemeShadow::parse(utf8(empty)).isEmpty()) << empty;

    // A bad part is dropped and the others keep their order; a trailing comma adds nothing.
    const auto mixed = ThemeShadow::parse(utf8("0 2px #000000, 0 1px, 1px 3px rgba(1, 2, 3, 1),"));
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_DOUBLE_EQ(mixed[0].y, 2);
    EXPECT_EQ(mixed[1].color, utf8("#010203FF"));
}

TEST(ThemeShadow, EveryShippedShadowParses) {
    for (const auto* t : {&ThemeTokens::lightShadows(), &ThemeTokens::monoLightShadows(),
                          &ThemeTokens::darkShadows()})
        for (auto it = t->begin(); it != t->end(); ++it) {
            const auto parts = it.value().split(u',').size();
            if (it.value() == utf8("none")) continue;
            // Each shadow's rgba holds three commas.
            EXPECT_EQ(ThemeShadow::parse(it.value()).size(), parts / 4) << it.key().toStdString();
        }
}
