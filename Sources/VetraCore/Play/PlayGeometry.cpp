#include "VetraCore/Play/PlayGeometry.h"

#include <algorithm>
#include <cmath>
#include <QString>

namespace vetra {

PlayGeometry::Board48 PlayGeometry::board48(QSizeF box) {
    Board48 g;
    g.side = std::floor(std::min(box.height(), box.width() - 104));
    g.gap = std::max(std::round(g.side * 0.03), 4.0);
    g.cell = std::floor((g.side - 5 * g.gap) / 4);
    g.board = 5 * g.gap + 4 * g.cell;
    return g;
}

QPointF PlayGeometry::cell48(const Board48& g, int row, int column) {
    return {(g.cell + g.gap) * column + g.gap, (g.cell + g.gap) * row + g.gap};
}

double PlayGeometry::digits48(int value) {
    const int digits = int(QString::number(value).size());
    if (digits <= 2) return 22;
    if (digits == 3) return 18;
    return 14;
}

double PlayGeometry::snakeCell(QSizeF box, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return 0;
    return std::max(0.0, std::floor(2 * std::min(box.width() / columns, box.height() / rows)) / 2);
}

double PlayGeometry::tetrisCell(QSizeF box, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return 0;
    const double fit = std::min((box.height() - 10) / rows, (box.width() - 96 - 20 - 10) / columns);
    return std::max(0.0, std::floor(2 * fit) / 2);
}

double PlayGeometry::flappyScale(QSizeF box) {
    return std::max(0.0, std::min(box.width() / 320.0, box.height() / 224.0));
}

double PlayGeometry::foodScale(double pop) {
    if (pop < 0) return 0.4;
    const double rest = 1 - std::min(pop, 1.0);
    return 0.4 + 0.6 * (1 - rest * rest * rest);
}

double PlayGeometry::birdTurn(double vy) { return -std::clamp(vy / 320, -0.35, 0.6); }

std::array<QPointF, 4> PlayGeometry::nextPieceCells(Tetris::Kind kind) {
    const auto& cells = Tetris::shape(kind, 0);
    int minX = 4, maxX = -1, minY = 4, maxY = -1;
    for (const auto& c : cells) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    std::array<QPointF, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const double a = ((4 - (maxX - minX + 1)) / 2.0 - minX + cells[i].x) * 14;
        const double b = ((2 - (maxY - minY + 1)) / 2.0 - minY + cells[i].y) * 14;
        out[i] = {a, b};
    }
    return out;
}

double PlayGeometry::shake(double t) {
    struct Leg {
        double end, from, to;
    };
    static constexpr Leg legs[] = {{0.064, 0, -4}, {0.144, -4, 3}, {0.224, 3, -1.5}};
    if (!(t > 0)) return 0;
    double start = 0;
    for (const Leg& leg : legs) {
        if (t < leg.end) return leg.from + (leg.to - leg.from) * (t - start) / (leg.end - start);
        start = leg.end;
    }
    if (t >= shakeSeconds) return 0;
    // The last leg settles like a spring without bounce: fast, then gently.
    const double u = (t - start) / (shakeSeconds - start);
    const double rest = 1 - u;
    return -1.5 * rest * rest * rest;
}

double PlayGeometry::displayTracking(double size) {
    if (size >= 40) return -0.04;
    if (size >= 24) return -0.03;
    return -0.02;
}

double PlayGeometry::luminance(double red, double green, double blue) {
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

} // namespace vetra
