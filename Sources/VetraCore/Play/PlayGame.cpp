#include "VetraCore/Play/PlayGame.h"

#include "VetraCore/Support/EnumQText.h"

#include <cmath>

namespace vetra {

namespace {

constexpr EnumRow<PlayGame> playGameRaw[] = {
    {PlayGame::snake, "snake"},
    {PlayGame::tetris, "tetris"},
    {PlayGame::twenty48, "2048"},
    {PlayGame::flappy, "flappy"},
};
constexpr EnumRow<PlayGame> playGameCase[] = {
    {PlayGame::snake, "snake"},
    {PlayGame::tetris, "tetris"},
    {PlayGame::twenty48, "twenty48"},
    {PlayGame::flappy, "flappy"},
};
constexpr EnumRow<PlayGame> playGameLabel[] = {
    {PlayGame::snake, "Snake"},
    {PlayGame::tetris, "Tetris"},
    {PlayGame::twenty48, "2048"},
    {PlayGame::flappy, "Flappy"},
};

// A stored number as a whole score: inside the 64-bit range, truncated.
std::optional<qint64> playWholeScore(const JSONValue& value) {
    const auto n = value.number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    // 2^63 is the first double past the range.
    if (*n >= 9223372036854775808.0 || *n < -9223372036854775808.0) return std::nullopt;
    return qint64(std::trunc(*n));
}

} // namespace

QList<PlayGame> PlayGames::all() { return enumCases(playGameRaw); }
QString PlayGames::rawValue(PlayGame game) { return rawText(playGameRaw, game); }
std::optional<PlayGame> PlayGames::parse(const QString& raw) { return parseText(playGameRaw, raw); }
QString PlayGames::caseName(PlayGame game) { return rawText(playGameCase, game); }
QString PlayGames::label(PlayGame game) { return rawText(playGameLabel, game); }

QString PlayGames::hint(PlayGame game) {
    switch (game) {
    case PlayGame::snake: return QStringLiteral("Arrow keys or WASD to steer");
    case PlayGame::tetris: return QString::fromUtf8("\u2190 \u2192 move, \u2191 turns, Space drops");
    case PlayGame::twenty48: return QStringLiteral("Swipe or use arrow keys to slide the tiles");
    case PlayGame::flappy: return QStringLiteral("Tap, click or Space to flap");
    }
    return {};
}

QList<PlayGames::KeyHint> PlayGames::keys(PlayGame game) {
    const QString arrows = QString::fromUtf8("\u2190\u2191\u2193\u2192");
    switch (game) {
    case PlayGame::snake: return {{arrows, QStringLiteral("steer")}, {QStringLiteral("Space"), QStringLiteral("pause")}};
    case PlayGame::tetris:
        return {{QString::fromUtf8("\u2190\u2192"), QStringLiteral("move")},
                {QString::fromUtf8("\u2191"), QStringLiteral("turn")},
                {QStringLiteral("Space"), QStringLiteral("drop")}};
    case PlayGame::twenty48: return {{arrows, QStringLiteral("slide")}, {QStringLiteral("Swipe"), QStringLiteral("slide")}};
    case PlayGame::flappy: return {{QStringLiteral("Space"), QStringLiteral("flap")}, {QStringLiteral("Click"), QStringLiteral("flap")}};
    }
    return {};
}

QString PlayGames::accessibleLabel(PlayGame game) { return label(game) + QStringLiteral(". ") + hint(game); }

PlayGames::Bests PlayGames::readBest(const std::optional<JSONValue>& playBest,
                                     const std::optional<JSONValue>& legacySnake) {
    Bests out;
    if (playBest && playBest->kind() == JSONValue::Kind::Object) {
        for (PlayGame game : all()) {
            const auto member = (*playBest)[rawValue(game)];
            if (!member) continue;
            const auto n = member->number();
            if (!n || !(*n > 0)) continue;
            if (const auto whole = playWholeScore(*member)) out[game] = *whole;
        }
    }
    if (legacySnake) {
        if (const auto n = playWholeScore(*legacySnake)) {
            const auto at = out.find(PlayGame::snake);
            if (at != out.end()) *at = std::max(*at, *n);
            else if (*n > 0) out[PlayGame::snake] = *n;
        }
    }
    return out;
}

JSONObject PlayGames::bestJSON(const Bests& bests) {
    JSONObject out;
    for (auto it = bests.begin(); it != bests.end(); ++it) out.insert(rawValue(it.key()), JSONValue(double(it.value())));
    return out;
}

} // namespace vetra
