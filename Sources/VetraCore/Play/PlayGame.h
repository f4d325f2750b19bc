#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QList>
#include <QMap>
#include <QString>

namespace vetra {

// The Play tile's four games and what the tile says about each, and the stored best scores.
enum class PlayGame { snake, tetris, twenty48, flappy };

namespace PlayGames {

// Every game, in picker order.
QList<PlayGame> all();
// "snake", "tetris", "2048", "flappy": store values and keys.
QString rawValue(PlayGame game);
std::optional<PlayGame> parse(const QString& raw);
// The case name ("snake", "tetris", "twenty48", "flappy"), for picture keys.
QString caseName(PlayGame game);
// "Snake", "Tetris", "2048", "Flappy": the picker's pills and the veil's title.
QString label(PlayGame game);
// The one-line hint while a new game runs untouched.
QString hint(PlayGame game);

struct KeyHint {
    QString key;
    QString label;
    bool operator==(const KeyHint&) const = default;
};
// The key caps the ready veil lists.
QList<KeyHint> keys(PlayGame game);

// The title the play area reads out: the game's title, ". ", its hint.
QString accessibleLabel(PlayGame game);

using Bests = QMap<PlayGame, qint64>;
// The best scores of "playBest" (positive whole numbers within the 64-bit range, other
// entries ignored) merged with the older "play.snake.best" (taken when larger, or when
// there is no Snake entry and it is positive). Either may be absent.
Bests readBest(const std::optional<JSONValue>& playBest, const std::optional<JSONValue>& legacySnake);
// {raw value: best} for every game with an entry.
JSONObject bestJSON(const Bests& bests);

} // namespace PlayGames

} // namespace vetra
