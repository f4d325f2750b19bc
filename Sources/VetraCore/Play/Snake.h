#pragma once

#include "VetraCore/Play/GameDice.h"

#include <array>
#include <optional>
#include <vector>

namespace vetra {

// The snake game as a value its owner steps: no timer, no drawing, no input of its own.
// Cells count from the top left (x to the right, y downwards). The body is kept in
// vectors reserved for a full board at creation, so steps never allocate.
class Snake {
public:
    struct Cell {
        int x = 0;
        int y = 0;
        bool operator==(const Cell&) const = default;
    };
    enum class Dir { up, down, left, right };
    enum class Step { move, eat, dead };

    // A board the model declares; the Play tile uses its own 14 by 10.
    static constexpr int cols = 20;
    static constexpr int rows = 14;

    // A new game: three cells lying to the right at (w/3, h/2), food placed with `rand`.
    Snake(int width, int height, const GameRand& rand = GameDice::roll);

    int width = 0;
    int height = 0;
    std::vector<Cell> body; // head first, never empty
    std::vector<Cell> prev; // the body before the latest step
    Dir dir = Dir::right;
    std::optional<Cell> food;
    int score = 0;
    int eaten = 0;
    bool alive = true;

    bool over() const { return !alive; }
    // The pending turns, oldest first (at most two).
    int queued() const { return queued_; }
    Dir queuedTurn(int i) const { return queue_[size_t(i)]; }

    // Queues a turn: refused when it repeats or reverses the last queued heading (or the
    // current one), or when two turns wait already.
    bool steer(Dir d);
    // One cell forward; a dead snake stays as it is.
    Step step(const GameRand& rand = GameDice::roll);

    // Milliseconds between steps after `eaten` foods: 140, 3 less per food, at least 70.
    static double stepMs(int eaten);
    // A free cell for the food, the k-th free cell in row-major order for k drawn with one
    // call of `rand`; none (and no call) when the body covers the board.
    static std::optional<Cell> placeFood(const std::vector<Cell>& body, int width, int height, const GameRand& rand);

    static Cell delta(Dir d);
    static Dir opposite(Dir d);

private:
    std::array<Dir, 2> queue_{};
    int queued_ = 0;
};

} // namespace vetra
