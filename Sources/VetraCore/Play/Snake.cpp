#include "VetraCore/Play/Snake.h"

#include <algorithm>
#include <cmath>

namespace vetra {

Snake::Cell Snake::delta(Dir d) {
    switch (d) {
    case Dir::up: return {0, -1};
    case Dir::down: return {0, 1};
    case Dir::left: return {-1, 0};
    case Dir::right: return {1, 0};
    }
    return {};
}

Snake::Dir Snake::opposite(Dir d) {
    switch (d) {
    case Dir::up: return Dir::down;
    case Dir::down: return Dir::up;
    case Dir::left: return Dir::right;
    case Dir::right: return Dir::left;
    }
    return d;
}

Snake::Snake(int w, int h, const GameRand& rand) : width(w), height(h) {
    const size_t room = size_t(std::max(0, w) * std::max(0, h)) + 4;
    body.reserve(room);
    prev.reserve(room);
    body = {{w / 3, h / 2}, {w / 3 - 1, h / 2}, {w / 3 - 2, h / 2}};
    prev.assign(body.begin(), body.end());
    food = placeFood(body, width, height, rand);
}

bool Snake::steer(Dir d) {
    const Dir last = queued_ > 0 ? queue_[size_t(queued_ - 1)] : dir;
    if (d == last || d == opposite(last) || queued_ >= 2) return false;
    queue_[size_t(queued_++)] = d;
    return true;
}

Snake::Step Snake::step(const GameRand& rand) {
    if (!alive) return Step::dead;
    if (queued_ > 0) {
        dir = queue_[0];
        queue_[0] = queue_[1];
        --queued_;
    }
    const Cell d = delta(dir);
    const Cell head{body.front().x + d.x, body.front().y + d.y};
    const bool eats = food && *food == head;
    prev.assign(body.begin(), body.end());
    if (head.x < 0 || head.y < 0 || head.x >= width || head.y >= height) {
        alive = false;
        return Step::dead;
    }
    // The tail leaves its cell in the same step unless the snake grows.
    const auto end = eats ? body.end() : body.end() - 1;
    if (std::find(body.begin(), end, head) != end) {
        alive = false;
        return Step::dead;
    }
    if (!eats) body.pop_back();
    body.insert(body.begin(), head);
    if (!eats) return Step::move;
    eaten += 1;
    score += 10;
    food = placeFood(body, width, height, rand);
    if (!food) alive = false;
    return Step::eat;
}

double Snake::stepMs(int eaten) { return std::max(140.0 - 3.0 * eaten, 70.0); }

std::optional<Snake::Cell> Snake::placeFood(const std::vector<Cell>& body, int width, int height,
                                            const GameRand& rand) {
    // Counted without a set: the boards are small, and a step must not allocate.
    const auto onBoard = [&](const Cell& c) { return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height; };
    long distinct = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (!onBoard(body[i])) continue;
        if (std::find(body.begin(), body.begin() + long(i), body[i]) == body.begin() + long(i)) ++distinct;
    }
    const long free = long(width) * long(height) - distinct;
    if (free <= 0) return std::nullopt;
    const long k = std::clamp(long(std::floor(rand() * double(free))), 0L, free - 1);
    long seen = 0;
    for (long i = 0; i < long(width) * long(height); ++i) {
        const Cell c{int(i % width), int(i / width)};
        if (std::find(body.begin(), body.end(), c) != body.end()) continue;
        if (seen == k) return c;
        ++seen;
    }
    return std::nullopt;
}

} // namespace vetra
