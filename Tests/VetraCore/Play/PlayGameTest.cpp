#include "VetraCore/Play/PlayGame.h"
#include "VetraCore/Play/PlayGeometry.h"

#include <gmock/gmock.h>

using namespace vetra;

namespace {

std::optional<JSONValue> json(const char* text) { return JSONValue::parse(QByteArray(text)); }

TEST(PlayGames, RawValuesAndLabels) {
    EXPECT_EQ(PlayGames::all(), (QList<PlayGame>{PlayGame::snake, PlayGame::tetris, PlayGame::twenty48, PlayGame::flappy}));
    EXPECT_EQ(PlayGames::rawValue(PlayGame::twenty48), QStringLiteral("2048"));
    EXPECT_EQ(PlayGames::caseName(PlayGame::twenty48), QStringLiteral("twenty48"));
    EXPECT_EQ(PlayGames::label(PlayGame::flappy), QStringLiteral("Flappy"));
    EXPECT_EQ(PlayGames::parse(QStringLiteral("2048")), PlayGame::twenty48);
    EXPECT_EQ(PlayGames::parse(QStringLiteral("twenty48")), std::nullopt);
    EXPECT_EQ(PlayGames::parse(QStringLiteral("Snake")), std::nullopt);
    EXPECT_EQ(PlayGames::keys(PlayGame::tetris).size(), 3);
    EXPECT_EQ(PlayGames::keys(PlayGame::snake)[0].key, QString::fromUtf8("\u2190\u2191\u2193\u2192"));
    EXPECT_EQ(PlayGames::accessibleLabel(PlayGame::snake), QStringLiteral("Snake. Arrow keys or WASD to steer"));
}

TEST(PlayGames, StoredBestsTable) {
    using Bests = PlayGames::Bests;
    struct Case {
        const char* name;
        const char* playBest; // nullptr: missing
        const char* legacy;
        Bests expected;
    };
    const Case cases[] = {
        {"nothing stored", nullptr, nullptr, {}},
        {"legacy raises snake, zero tetris ignored", R"({"snake": 80, "tetris": 0})", "120", {{PlayGame::snake, 120}}},
        {"legacy lower than the entry", R"({"snake": 80})", "30", {{PlayGame::snake, 80}}},
        {"legacy alone", nullptr, "45.9", {{PlayGame::snake, 45}}},
        {"legacy zero alone", nullptr, "0", {}},
        {"wrong kinds and names", R"({"snake": "80", "2048": 512, "twenty48": 9, "flappy": -3, "tetris": 1e30})", "true",
         {{PlayGame::twenty48, 512}}},
        {"not an object", "[1, 2]", nullptr, {}},
        {"fractions truncate", R"({"flappy": 7.9})", nullptr, {{PlayGame::flappy, 7}}},
    };
    for (const auto& c : cases) {
        const auto best = c.playBest ? json(c.playBest) : std::nullopt;
        const auto legacy = c.legacy ? json(c.legacy) : std::nullopt;
        EXPECT_EQ(PlayGames::readBest(best, legacy), c.expected) << c.name;
    }
}

TEST(PlayGames, BestJSONNamesEveryGameWithAnEntry) {
    const auto out = PlayGames::bestJSON({{PlayGame::snake, 120}, {PlayGame::tetris, 340}});
    EXPECT_EQ(JSONValue(out), *json(R"({"snake": 120, "tetris": 340})"));
}

TEST(PlayGeometry, Board48Table) {
    struct Case {
        QSizeF box;
        PlayGeometry::Board48 expected;
    };
    const Case cases[] = {
        {{400, 240}, {240, 7, 51, 239}},
        {{200, 300}, {96, 4, 19, 96}},
        {{100, 20}, {-4, 4, -6, -4}}, // too small: the views must cope
    };
    for (const auto& c : cases) EXPECT_EQ(PlayGeometry::board48(c.box), c.expected) << c.box.width();
    const auto g = PlayGeometry::board48({400, 240});
    EXPECT_EQ(PlayGeometry::cell48(g, 0, 0), QPointF(7, 7));
    EXPECT_EQ(PlayGeometry::cell48(g, 3, 1), QPointF(65, 181));
}

TEST(PlayGeometry, DigitSizes) {
    const std::pair<int, double> cases[] = {{2, 22}, {64, 22}, {128, 18}, {1024, 14}, {131072, 14}};
    for (const auto& [v, size] : cases) EXPECT_EQ(PlayGeometry::digits48(v), size) << v;
}

TEST(PlayGeometry, BoardScalesTable) {
    EXPECT_EQ(PlayGeometry::snakeCell({340, 250}, 14, 10), 24.0);
    EXPECT_EQ(PlayGeometry::snakeCell({100, 75}, 14, 10), 7.0); // 7.14 down to the half point
    EXPECT_EQ(PlayGeometry::snakeCell({0.4, 10}, 14, 10), 0.0);
    EXPECT_EQ(PlayGeometry::tetrisCell({340, 250}, 10, 20), 12.0);  // (250 - 10) / 20
    EXPECT_EQ(PlayGeometry::tetrisCell({200, 400}, 10, 20), 7.0);   // (200 - 126) / 10 = 7.4
    EXPECT_EQ(PlayGeometry::tetrisCell({100, 400}, 10, 20), 0.0);
    EXPECT_NEAR(PlayGeometry::flappyScale({640, 300}), 300.0 / 224, 1e-12);
    EXPECT_EQ(PlayGeometry::flappyScale({0, 0}), 0.0);
}

TEST(PlayGeometry, FoodPopAndBirdTurnTables) {
    const std::pair<double, double> pops[] = {{-0.5, 0.4}, {0, 0.4}, {0.5, 0.925}, {1, 1}, {3, 1}};
    for (const auto& [pop, scale] : pops) EXPECT_NEAR(PlayGeometry::foodScale(pop), scale, 1e-12) << pop;
    const std::pair<double, double> turns[] = {{0, 0}, {160, -0.5}, {190, -0.59375}, {400, -0.6}, {-112, 0.35}, {-300, 0.35}};
    for (const auto& [vy, turn] : turns) EXPECT_NEAR(PlayGeometry::birdTurn(vy), turn, 1e-12) << vy;
}

TEST(PlayGeometry, NextPieceIsCentredOnItsGrid) {
    using K = Tetris::Kind;
    EXPECT_EQ(PlayGeometry::nextPieceCells(K::I), (std::array<QPointF, 4>{{{0, 7}, {14, 7}, {28, 7}, {42, 7}}}));
    EXPECT_EQ(PlayGeometry::nextPieceCells(K::O), (std::array<QPointF, 4>{{{14, 0}, {28, 0}, {14, 14}, {28, 14}}}));
    EXPECT_EQ(PlayGeometry::nextPieceCells(K::T), (std::array<QPointF, 4>{{{21, 0}, {7, 14}, {21, 14}, {35, 14}}}));
}

TEST(PlayGeometry, ShakeTable) {
    const std::pair<double, double> cases[] = {{-1, 0},    {0, 0},      {0.032, -2}, {0.064, -4}, {0.104, -0.5},
                                               {0.144, 3}, {0.224, -1.5}, {0.274, -0.1875}, {0.324, 0}, {1, 0}};
    for (const auto& [t, x] : cases) EXPECT_NEAR(PlayGeometry::shake(t), x, 1e-9) << t;
}

TEST(PlayGeometry, TrackingAndLuminance) {
    EXPECT_EQ(PlayGeometry::displayTracking(56), -0.04);
    EXPECT_EQ(PlayGeometry::displayTracking(24), -0.03);
    EXPECT_EQ(PlayGeometry::displayTracking(18), -0.02);
    EXPECT_NEAR(PlayGeometry::luminance(1, 1, 1), 1, 1e-12);
    EXPECT_NEAR(PlayGeometry::luminance(0, 1, 0), 0.7152, 1e-12);
}

} // namespace
