#pragma once

#include "VetraCore/Play/GameDice.h"

#include <array>
#include <limits>
#include <optional>
#include <QList>

namespace vetra {

// The sliding-tiles game on a 4 by 4 board. Tiles keep their ids across moves, so a board
// view can move each tile from its old cell to its new one.
class Twenty48 {
public:
    static constexpr int size = 4;

    struct Tile {
        int id = 0;
        int v = 0; // 2, 4, 8, ...
        int r = 0; // row, 0 at the top
        int c = 0; // column, 0 at the left
        bool operator==(const Tile&) const = default;
    };
    enum class Dir { up, down, left, right };
    struct Slide {
        bool moved = false;
        int gained = 0;
        QList<Tile> gone;   // swallowed tiles: their old value, on the cell of their partner
        QList<int> merged;  // ids of the tiles that doubled, in merge order
        bool operator==(const Slide&) const = default;
    };

    // A new game: two tiles placed with `rand`.
    explicit Twenty48(const GameRand& rand = GameDice::roll);
    // A board from rows of values (0 = empty), ids 1, 2, 3... in row-major order.
    static Twenty48 fromRows(const std::array<std::array<int, 4>, 4>& rows);

    QList<Tile> tiles;
    int score = 0;
    int nextId = 1;

    // A new 2 (nine times in ten) or 4 on a free cell; none (without calling `rand`) when
    // the board is full.
    std::optional<Tile> addTile(const GameRand& rand = GameDice::roll);
    // Slides and merges every line towards `dir`; adds no tile.
    Slide slide(Dir dir);
    bool canMove() const;
    std::array<std::array<int, 4>, 4> grid() const;
    bool won() const;

    bool operator==(const Twenty48&) const = default;

private:
    struct Empty {};
    explicit Twenty48(Empty) {}
};

// Turns a stream of scroll deltas into at most one 2048 move per swipe. Times in seconds.
struct SwipeReader {
    static constexpr double threshold = 24;
    static constexpr double cooldown = 0.22;
    static constexpr double rest = 0.18;

    double dx = 0;
    double dy = 0;
    bool spent = false;
    double lastEvent = -std::numeric_limits<double>::infinity();
    double lastSlide = -std::numeric_limits<double>::infinity();

    // The platform's deltas as finger motion: unchanged under natural scrolling, else
    // reversed.
    struct Finger {
        double dx = 0;
        double dy = 0;
    };
    static Finger finger(double dx, double dy, bool natural);
    // Deltas in finger direction (positive dx: right, positive dy: down).
    std::optional<Twenty48::Dir> feed(double dx, double dy, double at, bool began);
};

} // namespace vetra
