#pragma once

#include "VetraCore/Play/GameDice.h"

#include <array>
#include <optional>
#include <QtGlobal>
#include <vector>

namespace vetra {

// The falling-blocks game as a value: the well, the falling piece, the preview, the 7-bag
// and the score. No clock: its owner runs gravity and the lock delay with the constants
// and functions here. Every list is sized at creation, so moves, locks and line clears
// never allocate.
class Tetris {
public:
    enum class Kind { I, O, T, S, Z, J, L };
    static constexpr std::array<Kind, 7> allKinds{Kind::I, Kind::O, Kind::T, Kind::S, Kind::Z, Kind::J, Kind::L};

    struct Piece {
        Kind kind = Kind::I;
        int rot = 0; // 0-3, clockwise
        int x = 0;   // the top-left corner of the piece's box
        int y = 0;
        bool operator==(const Piece&) const = default;
    };
    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };
    using Cells = std::array<Point, 4>;

    static constexpr int cols = 10;
    static constexpr int rows = 20;
    static constexpr double lockMs = 450;
    static constexpr int maxResets = 15;

    explicit Tetris(const GameRand& rand = GameDice::roll, int cols = Tetris::cols, int rows = Tetris::rows);

    int width = 0;
    int height = 0;
    std::optional<Piece> piece; // absent only after a lock-out
    Kind next = Kind::I;
    int score = 0;
    int lines = 0;
    bool alive = true;

    // The settled block at a cell (row 0 at the top), or nothing; nothing off the board.
    std::optional<Kind> at(int x, int y) const;
    void put(int x, int y, std::optional<Kind> kind);
    // The rest of the current bag, next draw first.
    std::vector<Kind> bag() const;

    // The shape cells of a kind in a rotation state, in ascending y.
    static const Cells& shape(Kind kind, int rot);
    // The board cells of a piece.
    static Cells cells(const Piece& piece);
    // Whether a piece would overlap a wall, the floor or a settled block (cells above the top
    // never collide).
    bool collides(const Piece& piece) const;
    bool shift(int dx, int dy);
    // A clockwise turn, tried at (0,0), (-1,0), (+1,0), (0,-1), (-2,0), (+2,0).
    bool rotate();
    // The row the falling piece comes to rest on (0 without a piece).
    int landingY() const;
    // Settles the piece, clears full rows, scores and spawns; the cleared rows, ascending.
    std::vector<int> lock(const GameRand& rand = GameDice::roll);
    // Drops the piece to its landing row for 2 points a row, then locks.
    std::vector<int> hardDrop(const GameRand& rand = GameDice::roll);
    // The soft-drop point.
    void softPoint() { score += 1; }

    // The rows cleared by the last lock (the same as lock returned), without allocating.
    const std::vector<int>& cleared() const { return cleared_; }
    // Lock and hard drop without making a list.
    void lockInPlace(const GameRand& rand = GameDice::roll);
    void hardDropInPlace(const GameRand& rand = GameDice::roll);

    static int level(int lines) { return lines / 10 + 1; }
    static double gravityMs(int level);
    // Points for n rows cleared at once (more than 4 count as 4).
    static int clearPoints(int n);

    // Equal games: the same well, piece, preview, bag, score, lines and state.
    bool operator==(const Tetris& other) const;

private:
    void fillBag(const GameRand& rand);
    Kind draw(const GameRand& rand);
    void spawn(const GameRand& rand);

    std::vector<qint8> grid_; // row-major, -1 for an empty cell
    std::array<Kind, 7> bag_{};
    int bagCount_ = 0;
    std::vector<int> cleared_; // reserved for every row
};

} // namespace vetra
