#include "VetraCore/Play/Twenty48.h"

#include <algorithm>
#include <cmath>

namespace vetra {

Twenty48::Twenty48(const GameRand& rand) {
    addTile(rand);
    addTile(rand);
}

Twenty48 Twenty48::fromRows(const std::array<std::array<int, 4>, 4>& rows) {
    Twenty48 board{Empty{}};
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            if (const int v = rows[size_t(r)][size_t(c)]; v != 0) board.tiles.append({board.nextId++, v, r, c});
    return board;
}

std::optional<Twenty48::Tile> Twenty48::addTile(const GameRand& rand) {
    std::array<std::pair<int, int>, 16> empty{};
    int count = 0;
    const auto g = grid();
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            if (g[size_t(r)][size_t(c)] == 0) empty[size_t(count++)] = {r, c};
    if (count == 0) return std::nullopt;
    const int k = std::clamp(int(std::floor(rand() * double(count))), 0, count - 1);
    const int v = rand() < 0.9 ? 2 : 4;
    const Tile t{nextId++, v, empty[size_t(k)].first, empty[size_t(k)].second};
    tiles.append(t);
    return t;
}

Twenty48::Slide Twenty48::slide(Dir dir) {
    Slide out;
    for (int l = 0; l < size; ++l) {
        // The cells of line l, leading edge first.
        std::array<std::pair<int, int>, 4> cells{};
        for (int i = 0; i < size; ++i) {
            switch (dir) {
            case Dir::left: cells[size_t(i)] = {l, i}; break;
            case Dir::right: cells[size_t(i)] = {l, size - 1 - i}; break;
            case Dir::up: cells[size_t(i)] = {i, l}; break;
            case Dir::down: cells[size_t(i)] = {size - 1 - i, l}; break;
            }
        }
        std::array<qsizetype, 4> line{};
        int n = 0;
        for (const auto& [r, c] : cells) {
            for (qsizetype i = 0; i < tiles.size(); ++i) {
                if (tiles[i].r == r && tiles[i].c == c) {
                    line[size_t(n++)] = i;
                    break;
                }
            }
        }
        int p = 0;
        qsizetype previous = -1;
        bool previousMerged = false;
        for (int k = 0; k < n; ++k) {
            Tile& t = tiles[line[size_t(k)]];
            if (previous >= 0 && !previousMerged && tiles[previous].v == t.v) {
                Tile& q = tiles[previous];
                q.v *= 2;
                out.gained += q.v;
                out.merged.append(q.id);
                Tile swallowed = t;
                swallowed.r = q.r;
                swallowed.c = q.c;
                t.r = q.r;
                t.c = q.c;
                out.gone.append(swallowed);
                previousMerged = true;
                out.moved = true;
                continue;
            }
            const auto& [r, c] = cells[size_t(p)];
            if (t.r != r || t.c != c) out.moved = true;
            t.r = r;
            t.c = c;
            ++p;
            previous = line[size_t(k)];
            previousMerged = false;
        }
    }
    if (!out.gone.isEmpty()) {
        tiles.removeIf([&](const Tile& t) {
            return std::any_of(out.gone.begin(), out.gone.end(), [&](const Tile& g) { return g.id == t.id; });
        });
    }
    score += out.gained;
    return out;
}

bool Twenty48::canMove() const {
    if (tiles.size() < size * size) return true;
    const auto g = grid();
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const int v = g[size_t(r)][size_t(c)];
            if (c + 1 < size && g[size_t(r)][size_t(c + 1)] == v) return true;
            if (r + 1 < size && g[size_t(r + 1)][size_t(c)] == v) return true;
        }
    }
    return false;
}

std::array<std::array<int, 4>, 4> Twenty48::grid() const {
    std::array<std::array<int, 4>, 4> g{};
    for (const Tile& t : tiles)
        if (t.r >= 0 && t.r < size && t.c >= 0 && t.c < size) g[size_t(t.r)][size_t(t.c)] = t.v;
    return g;
}

bool Twenty48::won() const {
    return std::any_of(tiles.begin(), tiles.end(), [](const Tile& t) { return t.v >= 2048; });
}

SwipeReader::Finger SwipeReader::finger(double dx, double dy, bool natural) {
    if (natural) return {dx, dy};
    return {-dx, -dy};
}

std::optional<Twenty48::Dir> SwipeReader::feed(double ddx, double ddy, double at, bool began) {
    if (began || at - lastEvent > rest) {
        dx = 0;
        dy = 0;
        spent = false;
        lastEvent = at;
    } else {
        lastEvent = at;
        if (spent) return std::nullopt;
    }
    dx += ddx;
    dy += ddy;
    if (std::max(std::abs(dx), std::abs(dy)) < threshold || at - lastSlide < cooldown) return std::nullopt;
    spent = true;
    lastSlide = at;
    if (std::abs(dx) > std::abs(dy)) return dx > 0 ? Twenty48::Dir::right : Twenty48::Dir::left;
    return dy > 0 ? Twenty48::Dir::down : Twenty48::Dir::up;
}

} // namespace vetra
