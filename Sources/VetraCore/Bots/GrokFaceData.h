#pragma once

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The catalogue of bot faces: outlines as SVG path data with the tuning of their eyes, the
// gradient colour pairs, the drawing constants, and the pick of a face for a bot. A bot that
// names no shape or colour (or one not in the tables) gets one picked from its id by a 32-bit
// FNV-1a hash over UTF-16 units, so the same bot has the same face everywhere.
namespace GrokFaceData {

// How the face view places the eyes on one outline.
struct Tune {
    double x = 0;   // shift of the eye pair to the right, view-box units
    double y = 0;   // shift downwards
    double sx = 1;  // spread: multiplies the eye gap
    double sy = 1;  // stretch: multiplies ry and the raise
    double eye = 1; // size: multiplies rx and ry
    bool operator==(const Tune&) const = default;
};

struct Shape {
    QString name;
    QString path; // M, L, C, Q and Z only, absolute coordinates
    Tune face;
    double tiltScale = 1; // multiplies the outline's 8-degree lean
    bool operator==(const Shape&) const = default;
};

struct Colour {
    QString name;
    QString from; // "#RRGGBB", top-leading end of the gradient
    QString to;   // bottom-trailing end
    QString solid;
    bool operator==(const Colour&) const = default;
};

struct ViewBox {
    double x, y, width, height;
};
inline constexpr ViewBox viewBox{-15, -15, 259, 259};
// Half the outline box's extent: the centre of every outline on both axes.
inline constexpr double he = 114.2705;
struct EyeMetrics {
    double gap, up, rx, ry;
};
inline constexpr EyeMetrics eye{22, 8, 7.2, 16.5};

// In table order: the order matters for the pick by id.
const QList<Shape>& shapes();
const QList<Colour>& colours();

std::optional<Shape> shape(const std::optional<QString>& name);
std::optional<Colour> colour(const std::optional<QString>& name);

struct Face {
    Shape shape;
    Colour colour;
    bool operator==(const Face&) const = default;
};
Face faceForId(const QString& id);
// A named shape or colour when the tables have it, else the pick of the id; "blob" in
// "violet" without an id.
Face face(const std::optional<QString>& shapeName, const std::optional<QString>& colourName,
          const std::optional<QString>& id);

// 32-bit FNV-1a over the UTF-16 code units of the text.
quint32 fnv1a(const QString& text);

} // namespace GrokFaceData

} // namespace vetra
