#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace vetra {

// The art of the mascot stage, cut once per set, state and colour style from the sprite
// atlas and then kept for the process: the body, the pieces cut out of it that move on
// their own (thought bubbles, sleep letters) and the colours of the little work screen.
namespace StageArt {

// A piece cut out of the body: its picture and where it sits in the cell (pixels, origin
// top left), with the cell's side.
struct Prop {
    QImage image;
    QRectF rect;
    int cell = 0;
};

struct Screen {
    QColor ground;
    QColor code;
};

struct Cut {
    QImage body;
    QList<Prop> props;
    std::optional<Screen> screen;
};

// Where the pieces of a state are cut, in the 112-pixel cell of the "sibling-" sets.
QList<QRectF> spots(const QString& state);

// The art of a set's state, in grey when the look draws sprites grey; nothing when the
// atlas lacks the set or its sheet cannot be cut (then nothing is kept, so the next call
// tries again). A state the set does not list uses its first row.
std::optional<Cut> art(const QString& set, const QString& state);
// Cuts the art from a set's sheet (no cache).
struct SheetFacts {
    QImage image;
    int cell = 0;
    int rest = 0;
    int scale = 2;
    QStringList states;
};
std::optional<Cut> cut(const QString& set, const QString& state, const SheetFacts& sheet);

// The work screen's colours from the pixel at (22, 76) of a working cell: its colour as
// the ground and the same moved 62 % of the way to white, at 0.95, for the code. Nothing
// when that pixel is missing or too transparent (alpha 200 or less).
std::optional<Screen> screen(const QImage& cell);

// Arts kept so far (for tests).
int cachedCount();

} // namespace StageArt
} // namespace vetra
