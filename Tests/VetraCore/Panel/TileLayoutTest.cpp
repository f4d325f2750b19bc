#include "VetraCore/Panel/TileLayout.h"

#include <gmock/gmock.h>

using namespace vetra;

namespace {

QStringList L(std::initializer_list<const char*> ids) {
    QStringList out;
    for (auto* id : ids)
        out.append(QString::fromLatin1(id));
    return out;
}

TEST(TileLayout, ArrangedTable) {
    struct Case {
        QStringList defaults, order, expected;
    };
    const Case cases[] = {
        {L({"a", "b", "c", "d"}), L({"c", "x", "a", "c"}), L({"c", "d", "a", "b"})},
        {L({"a", "b"}), L({"b"}), L({"a", "b"})},
        {L({"a", "b"}), L({"b", "z"}), L({"a", "b"})},
        {L({"a", "b", "c"}), {}, L({"a", "b", "c"})},
        {{}, L({"a", "b"}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ((TileLayout{c.order, {}}.arranged(c.defaults)), c.expected) << c.order.join(',').toStdString();
}

TEST(TileLayout, SettingsCanNeverBeHidden) {
    const TileLayout layout{{}, L({"settings", "mail"})};
    EXPECT_EQ(layout.visible(L({"mail", "today", "settings"})), L({"today", "settings"}));
    EXPECT_FALSE(layout.isHidden(QStringLiteral("settings")));
    EXPECT_EQ(layout.setting(QStringLiteral("settings"), true).hidden, L({"mail"}));
    const auto twice = TileLayout{}.setting(QStringLiteral("mail"), true).setting(QStringLiteral("x"), true).setting(
        QStringLiteral("mail"), true);
    EXPECT_EQ(twice.hidden, L({"x", "mail"}));
    EXPECT_EQ(twice.setting(QStringLiteral("mail"), false).hidden, L({"x"}));
}

TEST(TileLayout, MovingClampsAndKeepsUnknownIdsOut) {
    const auto defaults = L({"today", "time", "mail"});
    const TileLayout layout{L({"zzz"}), {}};
    EXPECT_EQ(layout.moving(QStringLiteral("today"), 99, defaults).order, L({"time", "mail", "today"}));
    EXPECT_EQ(layout.moving(QStringLiteral("mail"), -3, defaults).order, L({"mail", "today", "time"}));
    EXPECT_EQ(layout.moving(QStringLiteral("nope"), 0, defaults), layout);
    // A tile registered after the move lands after its nearest earlier default neighbour.
    const auto moved = layout.moving(QStringLiteral("today"), 99, defaults);
    EXPECT_EQ(moved.arranged(L({"today", "news", "time", "mail"})), L({"time", "mail", "today", "news"}));
}

TEST(TileLayout, StoredFormNeedsBothKeys) {
    auto json = toJSON(TileLayout{L({"a"}), L({"b"})});
    ASSERT_TRUE(json);
    EXPECT_EQ(fromJSON<TileLayout>(*json), (TileLayout{L({"a"}), L({"b"})}));
    EXPECT_FALSE(fromJSON<TileLayout>(*JSONValue::parse(QByteArray(R"({"order":["a"]})"))));
    EXPECT_FALSE(fromJSON<TileLayout>(*JSONValue::parse(QByteArray(R"({"order":"a","hidden":[]})"))));
}

} // namespace
