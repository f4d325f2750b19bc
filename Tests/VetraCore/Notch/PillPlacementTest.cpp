#include "VetraCore/Notch/PillPlacement.h"

#include <gtest/gtest.h>

using namespace vetra;
using Side = PillPlacement::Side;

TEST(PillPlacement, RawValuesRoundTripAndParseIsExact) {
    for (NotchStyle s : {NotchStyle::alwaysOn, NotchStyle::minimal})
        EXPECT_EQ(parseNotchStyle(rawValue(s)), s);
    for (PillWidth w : {PillWidth::compact, PillWidth::standard, PillWidth::wide})
        EXPECT_EQ(parsePillWidth(rawValue(w)), w);
    EXPECT_EQ(rawValue(NotchStyle::alwaysOn), "alwaysOn");
    EXPECT_EQ(parseNotchStyle("AlwaysOn"), std::nullopt);
    EXPECT_EQ(parsePillWidth("Wide"), std::nullopt);
    EXPECT_EQ(parseSide("left"), Side::left);
    EXPECT_EQ(parseSide("LEFT"), std::nullopt);
}

TEST(PillPlacement, WingsAndRestStyle) {
    EXPECT_EQ(wing(PillWidth::compact), 44.0);
    EXPECT_EQ(wing(PillWidth::standard), 52.0);
    EXPECT_EQ(wing(PillWidth::wide), std::nullopt);
    EXPECT_EQ(restStyle(NotchStyle::minimal, false), NotchStyle::minimal);
    EXPECT_EQ(restStyle(NotchStyle::minimal, true), NotchStyle::alwaysOn);
    EXPECT_EQ(restStyle(NotchStyle::alwaysOn, false), NotchStyle::alwaysOn);
}

TEST(PillPlacement, StandardAndMascotWing) {
    const PillPlacement p = PillPlacement::standard();
    EXPECT_EQ(p.faces, Side::right);
    EXPECT_EQ(p.bars, Side::right);
    EXPECT_TRUE(p.barsOuter);
    EXPECT_EQ(p.vetra(), Side::left);
    EXPECT_EQ((PillPlacement{Side::left, Side::right, false}).vetra(), Side::right);
}

TEST(PillPlacement, CodedFormNeedsAllKeysWhileStoredReadForgives) {
    const PillPlacement p{Side::left, Side::right, false};
    EXPECT_EQ(PillPlacement::fromJson(p.toJson()), p);
    QJsonObject partial{{"faces", "left"}, {"bars", "left"}};
    EXPECT_EQ(PillPlacement::fromJson(partial), std::nullopt);
    EXPECT_EQ(PillPlacement::fromStored(partial), (PillPlacement{Side::left, Side::left, true}));
    QJsonObject odd{{"faces", "Left"}, {"bars", 3}, {"barsOuter", "no"}};
    EXPECT_EQ(PillPlacement::fromJson(odd), std::nullopt);
    EXPECT_EQ(PillPlacement::fromStored(odd), PillPlacement::standard());
    EXPECT_EQ(PillPlacement::fromStored(QJsonObject{}), PillPlacement::standard());
}
