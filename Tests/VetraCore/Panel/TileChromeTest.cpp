#include "VetraCore/Panel/TileGlow.h"
#include "VetraCore/Panel/TileParts.h"
#include "VetraCore/Panel/TileScrollFit.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

using Heights = QList<std::optional<double>>;
constexpr auto none = std::nullopt;

struct FitCase {
    const char* name;
    Heights heights;
    double spacing, room, offset;
    TileScrollFit::Result want;
};

TEST(TileScrollFit, Table) {
    const FitCase cases[] = {
        {"no rows", {}, 2, 50, 0, {}},
        {"no room yet", {20, 20}, 2, 0, 0, {}},
        {"a row not measured yet", {20, none, 20}, 2, 30, 0, {}},
        {"all fit", {20, 20}, 2, 42, 0, {}},
        {"fits within half a point", {20, 20}, 2, 41.5, 0, {}},
        {"first row too tall scrolls", {60, 20}, 2, 50, 0, {none, 0, true}},
        {"cut after the second row", {20, 20, 20}, 2, 50, 0, {42, 1, false}},
        {"scrolled to the end", {20, 20, 20}, 2, 50, 22, {42, 0, false}},
        {"overscroll counts as zero", {20, 20, 20}, 2, 50, -10, {42, 1, false}},
        {"next row of 64 still clips", {20, 64}, 2, 50, 0, {20, 1, false}},
        {"next row of 64.5 scrolls", {20, 64.5}, 2, 50, 0, {none, 0, true}},
        // A measured empty row is a row like any other: the rows after it still fit.
        {"empty row in the middle", {20, 0, 20, 20}, 2, 50, 0, {44, 1, false}},
        {"empty first row", {0, 30, 30}, 2, 40, 0, {32, 1, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileScrollFit::fit(c.heights, c.spacing, c.room, c.offset), c.want) << c.name;
}

TEST(TileGlow, LevelFollowsKeyTimesAndEases) {
    struct Case {
        double t;
        bool reduced;
        double want;
    };
    const Case cases[] = {
        {0, false, 0},       {0.077, false, 0.75},  {0.308, false, 0.925}, {0.462, false, 0.85},
        {0.781, false, 0.425}, {1.1, false, 0},     {2, false, 0},         {-0.1, false, 0},
        {0, true, 0.75},     {0.308, true, 0.675},  {0.462, true, 0.6},    {0.781, true, 0.3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TileGlow::level(c.t, c.reduced), c.want, 1e-9) << c.t << (c.reduced ? " reduced" : "");
}

TEST(TileParts, InitialsAndTints) {
    struct Case {
        const char* name;
        const char* want;
    };
    const Case initials[] = {{"build bot", "BB"}, {"42 labs", "4L"},      {"release-notes team", "RN"},
                             {"--", "?"},         {"", "?"},              {"élan vital", "ÉV"},
                             {"solo", "S"},       {"ann bea cid", "AB"}};
    for (const auto& c : initials)
        EXPECT_EQ(TileParts::initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.want)) << c.name;

    EXPECT_EQ(TileParts::fnv1a("abc"), 440920331u);
    EXPECT_EQ(TileParts::avatarTint(QStringLiteral("x"), QStringLiteral("abc")), "ink-blue");
    // The key wins over the name, letter case does not matter, the empty seed is the basis.
    EXPECT_EQ(TileParts::avatarTint(QStringLiteral("Someone"), QStringLiteral("ABC")), "ink-blue");
    EXPECT_EQ(TileParts::avatarTint(QStringLiteral("abc"), QString()), "ink-blue");
    EXPECT_EQ(TileParts::avatarTint(QString(), QString()), "ink-blue");
    EXPECT_EQ(TileParts::fnv1a(QByteArray()), 2166136261u);
    EXPECT_EQ(TileParts::avatarTint(QStringLiteral("a"), QString()),
              TileParts::avatarTint(QStringLiteral("Other"), QStringLiteral("A")));
}

} // namespace
