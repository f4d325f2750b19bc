// The desktop-spaces description, the stored notch-desktops choice and its rules.
#include "VetraCore/Notch/Desktops.h"

#include <gtest/gtest.h>

using namespace vetra;
using Desktops::Display;
using Desktops::Space;

namespace {

QVariantMap desk(const QString& uuid) { return {{"uuid", uuid}, {"type", 0}}; }

Display display(const QString& id, const QStringList& uuids, std::optional<QString> current) {
    Display d;
    d.display = id;
    for (const QString& u : uuids) d.spaces << Space{u, std::nullopt};
    d.current = current;
    return d;
}

DesktopChoice only(QList<DesktopChoice::Pick> picks) { return {DesktopChoice::Mode::only, std::move(picks)}; }

} // namespace

TEST(Desktops, ParsesDisplaysSpacesAndTheCurrentOne) {
    const QVariantMap fullscreen{{"uuid", "F"},
                                 {"type", 4},
                                 {"TileLayoutManager",
                                  QVariantMap{{"TileSpaces", QVariantList{QVariantMap{{"appName", "Safari"}},
                                                                          QVariantMap{{"appName", ""}},
                                                                          QVariantMap{{"appName", "Notes"}}}}}}};
    const QVariantList raw{
        QVariantMap{{"Display Identifier", "A"},
                    {"Spaces", QVariantList{desk("1"), fullscreen, QVariantMap{{"uuid", "x"}, {"type", 2}},
                                            QVariantMap{{"uuid", "y"}, {"type", "0"}},
                                            QVariantMap{{"type", 4}}, QVariantMap{{"type", 0}}}},
                    {"Current Space", QVariantMap{{"uuid", "F"}}}},
        QVariantMap{{"Spaces", QVariantList{desk("skipped")}}}, // no identifier
        QVariantMap{{"Display Identifier", "B"}, {"Spaces", "not a list"}},
        QVariant(7),
    };
    const QList<Display> got = Desktops::parse(raw);
    ASSERT_EQ(got.size(), 2);
    const Display& a = got[0];
    EXPECT_EQ(a.display, "A");
    ASSERT_EQ(a.spaces.size(), 4) << "types other than 0 and 4 and non-integer types are skipped";
    EXPECT_EQ(a.spaces[1].fullscreenApp, QStringLiteral("Safari and Notes"));
    EXPECT_EQ(a.spaces[2].fullscreenApp, QStringLiteral("Full-screen app"));
    EXPECT_EQ(a.spaces[3], (Space{QString(), std::nullopt})) << "a missing uuid reads as empty";
    EXPECT_EQ(a.current, QStringLiteral("F"));
    EXPECT_EQ(a.desktops().size(), 2);
    EXPECT_EQ(a.label(a.spaces[1]), "Safari and Notes");
    EXPECT_EQ(a.label(a.spaces[3]), "Desktop 2");
    EXPECT_EQ(a.label(Space{"elsewhere", std::nullopt}), "Desktop 1");
    EXPECT_EQ(got[1].display, "B");
    EXPECT_TRUE(got[1].spaces.isEmpty());
    EXPECT_FALSE(got[1].current);
}

TEST(Desktops, PicksTheNotchDisplay) {
    const Display a = display("A", {"1"}, "1"), b = display("B", {"2"}, "2");
    EXPECT_FALSE(Desktops::display("A", {}));
    EXPECT_EQ(Desktops::display("elsewhere", {a}), a) << "the only display whatever the key";
    EXPECT_EQ(Desktops::display(std::nullopt, {a}), a);
    EXPECT_EQ(Desktops::display("B", {a, b}), b);
    EXPECT_FALSE(Desktops::display("C", {a, b}));
    EXPECT_FALSE(Desktops::display(std::nullopt, {a, b}));
}

TEST(Desktops, TheChoiceDecidesWhereTheNotchShows) {
    const Display a = display("A", {"u1", "u2", "u3"}, "u2");
    struct Case {
        const char* name;
        DesktopChoice choice;
        std::optional<Display> on;
        QSet<int> chosen;
        bool shows;
    };
    const Case cases[] = {
        {"mode all", {DesktopChoice::Mode::all, {{"A", "u1", 0}}}, a, {0}, true},
        {"no picks for this display", only({{"B", "u2", 1}}), a, {0, 1, 2}, true},
        {"by uuid", only({{"A", "u1", 0}}), a, {0}, false},
        {"uuid wins over index", only({{"A", "u2", 0}}), a, {1}, true},
        {"uuid gone: by index", only({{"A", "old", 1}}), a, {1}, true},
        {"uuid gone, index past the end: all", only({{"A", "old", 7}}), a, {0, 1, 2}, true},
        {"no display", only({{"A", "u1", 0}}), std::nullopt, {}, true},
        {"no current space", only({{"A", "u1", 0}}), display("A", {"u1", "u2"}, std::nullopt), {0}, true},
        {"current not among spaces", only({{"A", "u1", 0}}), display("A", {"u1", "u2"}, "zz"), {0}, true},
    };
    for (const Case& k : cases) {
        if (k.on) {
            EXPECT_EQ(k.choice.chosen(*k.on), k.chosen) << k.name;
        }
        EXPECT_EQ(k.choice.shows(k.on), k.shows) << k.name;
    }
    // A full-screen space is no desktop: the notch stays.
    Display f = a;
    f.spaces << Space{"F", QStringLiteral("Safari")};
    f.current = "F";
    EXPECT_TRUE(only({{"A", "u1", 0}}).shows(f));
}

TEST(Desktops, SwitchingADesktopKeepsOtherDisplaysAndNeverLeavesNone) {
    const Display a = display("A", {"u1", "u2", "u3"}, "u1");
    const DesktopChoice start = only({{"A", "u1", 0}, {"B", "b1", 0}});
    const DesktopChoice on = start.setting(1, true, a);
    EXPECT_EQ(on, only({{"B", "b1", 0}, {"A", "u1", 0}, {"A", "u2", 1}}));
    EXPECT_EQ(on.setting(0, false, a), only({{"B", "b1", 0}, {"A", "u2", 1}}));
    EXPECT_EQ(start.setting(0, false, a), start) << "the last chosen desktop stays";
    EXPECT_EQ(start.setting(3, true, a), start);
    EXPECT_EQ(start.setting(-1, true, a), start);
    const Display one = display("C", {"c1"}, "c1");
    EXPECT_EQ(only({}).setting(0, false, one), only({}));
}

TEST(Desktops, TheChoiceIsStoredWithItsKeysAndUnreadableValuesAreRefused) {
    const DesktopChoice c = only({{"A", "u1", 0}});
    const auto json = toJSON(c);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->write(), QByteArray(R"({"mode":"only","picks":[{"display":"A","index":0,"uuid":"u1"}]})"));
    EXPECT_EQ(fromJSON<DesktopChoice>(*json), c);
    for (const char* bad : {R"({"mode":"some","picks":[]})", R"({"mode":"all"})",
                            R"({"mode":"only","picks":[{"display":"A","uuid":"u1"}]})", R"([])"}) {
        const auto v = JSONValue::parse(QByteArray(bad));
        ASSERT_TRUE(v) << bad;
        EXPECT_FALSE(fromJSON<DesktopChoice>(*v)) << bad;
    }
}
