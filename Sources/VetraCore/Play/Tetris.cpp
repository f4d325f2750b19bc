#include "VetraCore/Play/Tetris.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

using TetrisShapeTable = std::array<std::array<Tetris::Cells, 4>, 7>;

// Clockwise from state 0; the cells of each state in ascending y.
constexpr TetrisShapeTable tetrisShapes{{
    // I
    {{{{{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {{{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
      {{{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
      {{{1, 0}, {1, 1}, {1, 2}, {1, 3}}}}},
    // O
    {{{{{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
      {{{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
      {{{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
      {{{1, 0}, {2, 0}, {1, 1}, {2, 1}}}}},
    // T
    {{{{{1, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {{{1, 0}, {1, 1}, {2, 1}, {1, 2}}},
      {{{0, 1}, {1, 1}, {2, 1}, {1, 2}}},
      {{{1, 0}, {0, 1}, {1, 1}, {1, 2}}}}},
    // S
    {{{{{1, 0}, {2, 0}, {0, 1}, {1, 1}}},
      {{{1, 0}, {1, 1}, {2, 1}, {2, 2}}},
      {{{1, 1}, {2, 1}, {0, 2}, {1, 2}}},
      {{{0, 0}, {0, 1}, {1, 1}, {1, 2}}}}},
    // Z
    {{{{{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
      {{{2, 0}, {1, 1}, {2, 1}, {1, 2}}},
      {{{0, 1}, {1, 1}, {1, 2}, {2, 2}}},
      {{{1, 0}, {0, 1}, {1, 1}, {0, 2}}}}},
    // J
    {{{{{0, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {{{1, 0}, {2, 0}, {1, 1}, {1, 2}}},
      {{{0, 1}, {1, 1}, {2, 1}, {2, 2}}},
      {{{1, 0}, {1, 1}, {0, 2}, {1, 2}}}}},
    // L
    {{{{{2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {{{1, 0}, {1, 1}, {1, 2}, {2, 2}}},
      {{{0, 1}, {1, 1}, {2, 1}, {0, 2}}},
      {{{0, 0}, {1, 0}, {1, 1}, {1, 2}}}}},
}};

constexpr std::array<Tetris::Point, 6> tetrisKicks{{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {-2, 0}, {2, 0}}};

} // namespace

Tetris::Tetris(const GameRand& rand, int cols, int rows) : width(cols), height(rows) {
    grid_.assign(size_t(std::max(0, cols) * std::max(0, rows)), qint8(-1));
    cleared_.reserve(size_t(std::max(0, rows)));
    fillBag(rand);
    next = draw(rand);
    spawn(rand);
}

bool Tetris::operator==(const Tetris& o) const {
    return width == o.width && height == o.height && grid_ == o.grid_ && piece == o.piece && next == o.next &&
           bag() == o.bag() && score == o.score && lines == o.lines && alive == o.alive;
}

std::optional<Tetris::Kind> Tetris::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    const qint8 v = grid_[size_t(y * width + x)];
    if (v < 0) return std::nullopt;
    return Kind(v);
}

void Tetris::put(int x, int y, std::optional<Kind> kind) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    grid_[size_t(y * width + x)] = kind ? qint8(*kind) : qint8(-1);
}

std::vector<Tetris::Kind> Tetris::bag() const { return {bag_.begin() + (7 - bagCount_), bag_.end()}; }

const Tetris::Cells& Tetris::shape(Kind kind, int rot) { return tetrisShapes[size_t(kind)][size_t(((rot % 4) + 4) % 4)]; }

Tetris::Cells Tetris::cells(const Piece& piece) {
    Cells out = shape(piece.kind, piece.rot);
    for (auto& c : out) {
        c.x += piece.x;
        c.y += piece.y;
    }
    return out;
}

void Tetris::fillBag(const GameRand& rand) {
    std::array<Kind, 7> kinds = allKinds;
    for (int k = 6; k >= 1; --k) {
        const int j = int(std::floor(rand() * double(k + 1)));
        if (j < k && j >= 0) std::swap(kinds[size_t(k)], kinds[size_t(j)]);
    }
    bag_ = kinds;
    bagCount_ = 7;
}

Tetris::Kind Tetris::draw(const GameRand& rand) {
    if (bagCount_ == 0) fillBag(rand);
    const Kind k = bag_[size_t(7 - bagCount_)];
    --bagCount_;
    return k;
}

void Tetris::spawn(const GameRand& rand) {
    const Kind kind = next;
    next = draw(rand);
    piece = Piece{kind, 0, (width - 4) / 2, kind == Kind::I ? -1 : 0};
    if (collides(*piece)) alive = false;
}

bool Tetris::collides(const Piece& p) const {
    for (const Point& c : cells(p)) {
        if (c.x < 0 || c.x >= width || c.y >= height) return true;
        if (c.y >= 0 && grid_[size_t(c.y * width + c.x)] >= 0) return true;
    }
    return false;
}

bool Tetris::shift(int dx, int dy) {
    if (!piece || !alive) return false;
    Piece moved = *piece;
    moved.x += dx;
    moved.y += dy;
    if (collides(moved)) return false;
    piece = moved;
    return true;
}

bool Tetris::rotate() {
    if (!piece || !alive) return false;
    Piece turned = *piece;
    turned.rot = (turned.rot + 1) % 4;
    for (const Point& k : tetrisKicks) {
        Piece tried = turned;
        tried.x += k.x;
        tried.y += k.y;
        if (!collides(tried)) {
            piece = tried;
            return true;
        }
    }
    return false;
}

int Tetris::landingY() const {
    if (!piece) return 0;
    Piece p = *piece;
    while (true) {
        Piece below = p;
        below.y += 1;
        if (collides(below)) return p.y;
        p = below;
    }
}

void Tetris::lockInPlace(const GameRand& rand) {
    cleared_.clear();
    if (!piece) return;
    const Cells at = cells(*piece);
    for (const Point& c : at) {
        if (c.y < 0) {
            // Lock-out: part of the piece would rest above the well.
            alive = false;
            piece.reset();
            return;
        }
    }
    for (const Point& c : at) put(c.x, c.y, piece->kind);
    for (int y = 0; y < height; ++y) {
        bool full = true;
        for (int x = 0; x < width && full; ++x) full = grid_[size_t(y * width + x)] >= 0;
        if (full) cleared_.push_back(y);
    }
    const int n = int(cleared_.size());
    if (n > 0) {
        // Compacted from the bottom up: kept rows sink, the top fills with empty rows.
        int write = height - 1;
        for (int y = height - 1; y >= 0; --y) {
            if (std::binary_search(cleared_.begin(), cleared_.end(), y)) continue;
            if (write != y)
                std::copy_n(grid_.begin() + long(y * width), width, grid_.begin() + long(write * width));
            --write;
        }
        for (; write >= 0; --write) std::fill_n(grid_.begin() + long(write * width), width, qint8(-1));
        score += clearPoints(n) * (lines / 10 + 1);
        lines += n;
    }
    spawn(rand);
}

std::vector<int> Tetris::lock(const GameRand& rand) {
    lockInPlace(rand);
    return cleared_;
}

void Tetris::hardDropInPlace(const GameRand& rand) {
    cleared_.clear();
    if (!piece || !alive) return;
    const int landing = landingY();
    score += 2 * (landing - piece->y);
    piece->y = landing;
    lockInPlace(rand);
}

std::vector<int> Tetris::hardDrop(const GameRand& rand) {
    hardDropInPlace(rand);
    return cleared_;
}

double Tetris::gravityMs(int level) {
    const double at = std::round(800.0 * std::pow(0.82, double(level - 1)));
    return std::max(at, 60.0);
}

int Tetris::clearPoints(int n) {
    static constexpr std::array<int, 5> points{0, 100, 300, 500, 800};
    return points[size_t(std::clamp(n, 0, 4))];
}

} // namespace vetra
