#include "VetraCore/Play/Flappy.h"

#include <algorithm>
#include <cmath>
#include <Qt>

namespace vetra {

namespace {
// Time left over below this counts as a whole sub-step: sums of frame times carry
// rounding errors far smaller than it.
constexpr double flappyGrain = 1e-9;
} // namespace

Flappy::Flappy() { pipes.reserve(8); }

double Flappy::speed(int score) { return std::min(84.0 + 1.5 * score, 128.0); }

void Flappy::flap() {
    if (!alive) return;
    started = true;
    vy = -205;
}

void Flappy::step(double dt, const GameRand& rand) {
    if (!started) {
        idle += std::min(dt, 0.1);
        y = 102 + 4 * std::sin(5 * idle);
        return;
    }
    dt = std::min(dt, 0.1);
    if (!(dt > 0) || !alive) return;
    carry += dt;
    while (alive && carry + flappyGrain >= subStep) {
        subStepOnce(rand);
        carry = std::max(0.0, carry - subStep);
    }
}

void Flappy::subStepOnce(const GameRand& rand) {
    const double h = subStep;
    vy = std::min(vy + 620 * h, 190.0);
    y += h * vy;
    if (y < 12) {
        y = 12;
        vy = 0;
    }
    const double d = h * speed(score);
    dist += d;
    for (Pipe& p : pipes) p.x -= d;
    std::erase_if(pipes, [](const Pipe& p) { return p.x + pipeW <= -4; });
    if (pipes.empty()) {
        pipes.push_back({324, 26 + 72 * rand(), false});
    } else if (pipes.back().x < 140) {
        const double last = pipes.back().gapY;
        pipes.push_back({324, std::max(last - 56, std::min(26 + 72 * rand(), last + 56)), false});
    }
    for (Pipe& p : pipes) {
        if (!p.passed && p.x + pipeW < birdX - birdR) {
            p.passed = true;
            score += 1;
        }
    }
    if (y + birdR >= worldH || hits()) alive = false;
}

bool Flappy::hits() const {
    constexpr double reach = 8.5;
    for (const Pipe& p : pipes) {
        const double ex = std::clamp(birdX, p.x, p.x + pipeW) - birdX;
        if (std::abs(ex) > reach) continue;
        const double upper = std::clamp(y, -100.0, p.gapY) - y;
        if (ex * ex + upper * upper < reach * reach) return true;
        const double lower = std::clamp(y, p.gapY + gap, 324.0) - y;
        if (ex * ex + lower * lower < reach * reach) return true;
    }
    return false;
}

std::optional<GameMove> GameMoves::of(int key, const QString& chars) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Space:
    case Qt::Key_Enter: return GameMove::primary;
    case Qt::Key_Left: return GameMove::left;
    case Qt::Key_Right: return GameMove::right;
    case Qt::Key_Down: return GameMove::down;
    case Qt::Key_Up: return GameMove::up;
    default: break;
    }
    const QString c = chars.toLower();
    if (c == QLatin1String("w")) return GameMove::up;
    if (c == QLatin1String("a")) return GameMove::left;
    if (c == QLatin1String("s")) return GameMove::down;
    if (c == QLatin1String("d")) return GameMove::right;
    if (c == QLatin1String("p")) return GameMove::pause;
    return std::nullopt;
}

} // namespace vetra
