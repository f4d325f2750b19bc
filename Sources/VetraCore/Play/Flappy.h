#pragma once

#include "VetraCore/Play/GameDice.h"

#include <optional>
#include <QString>
#include <vector>

namespace vetra {

// The flapping-bird game as a value its owner steps once per frame with the time that
// passed. The world is 320 by 224 points, y downwards. Physics runs in sub-steps of
// exactly 1/240 s on one grid of time: time a frame leaves over waits for the next frame,
// so the same flaps at the same moments give the same game at any frame rate.
class Flappy {
public:
    static constexpr double worldW = 320;
    static constexpr double worldH = 224;
    static constexpr double birdX = 84;
    static constexpr double birdR = 12;
    static constexpr double pipeW = 38;
    static constexpr double gap = 100;
    static constexpr double subStep = 1.0 / 240;

    struct Pipe {
        double x = 0;    // left edge
        double gapY = 0; // top of the opening
        bool passed = false;
        bool operator==(const Pipe&) const = default;
    };

    Flappy();

    double y = 102;
    double vy = 0; // points per second, positive downwards
    std::vector<Pipe> pipes; // oldest (leftmost) first
    int score = 0;
    bool alive = true;
    double dist = 0;
    bool started = false;
    double idle = 0;  // seconds of bobbing before the first flap
    double carry = 0; // seconds not yet integrated (less than one sub-step)

    // Scroll speed in points per second: 84, 1.5 faster per point, at most 128.
    static double speed(int score);
    void flap();
    void step(double dt, const GameRand& rand = GameDice::roll);
    // Whether the bird touches a pipe (a contact radius of 8.5).
    bool hits() const;

    bool operator==(const Flappy&) const = default;

private:
    void subStepOnce(const GameRand& rand);
};

// The player's intents, shared by the four games.
enum class GameMove { up, down, left, right, primary, pause };

namespace GameMoves {
// The move of a key press: Return, Space and keypad Enter are primary, the arrows their
// direction; other keys by their text (lower-cased, exactly one of w a s d p); else none.
// `key` is a Qt::Key value.
std::optional<GameMove> of(int key, const QString& chars);
} // namespace GameMoves

} // namespace vetra
