#pragma once

#include "VetraCore/Play/Tetris.h"

#include <array>
#include <QPointF>
#include <QSizeF>

namespace vetra {

// The sizes and small curves of the Play boards, as plain numbers.
namespace PlayGeometry {

// The 2048 board in a box: the square's side, the gap, the cell and the board's size.
struct Board48 {
    double side = 0;
    double gap = 0;
    double cell = 0;
    double board = 0;
    bool operator==(const Board48&) const = default;
};
Board48 board48(QSizeF box);
// The top left corner of the cell at a row and column.
QPointF cell48(const Board48& g, int row, int column);
// The value's size in points: 22 for one or two digits, 18 for three, 14 for more.
double digits48(int value);

// The largest half-point cell at which a Snake board fits its box (0 when none does).
double snakeCell(QSizeF box, int columns, int rows);
// The largest half-point cell of the Tetris well beside its 96-point side column.
double tetrisCell(QSizeF box, int columns, int rows);
// The flapping-bird world's scale in its box, not rounded.
double flappyScale(QSizeF box);

// The food's size as it appears: an ease-out from 40 % to 100 % over pop 0...1.
double foodScale(double pop);
// The bird's turn in radians for its vertical speed (clockwise positive on a y-up stage):
// -clamp(vy / 320, -0.35, 0.6).
double birdTurn(double vy);

// Where the preview draws the cells of a kind's first rotation on a 4 by 2 grid of
// 14-point cells: the top left corner of each cell.
std::array<QPointF, 4> nextPieceCells(Tetris::Kind kind);

// The board's sideways shake when a game ends, t seconds in: to -4 pt (0.064 s), +3 pt
// (0.08 s), -1.5 pt (0.08 s), linear, then an ease back to 0 over 0.1 s.
double shake(double t);
// How long the shake lasts.
inline constexpr double shakeSeconds = 0.324;

// The letter spacing factor of display text at a size: -0.04 from 40 pt, -0.03 from 24 pt,
// -0.02 below (multiplied by the size and the skin's tracking).
double displayTracking(double size);

// The luminance of straight sRGB components (no linearisation).
double luminance(double red, double green, double blue);

} // namespace PlayGeometry

} // namespace vetra
