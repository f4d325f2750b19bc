#pragma once

#include "VetraNative/Layers/LayerValue.h"

#include <optional>
#include <QFlags>
#include <QFont>

namespace vetra {

// Which corners a corner radius rounds, named by the layer's own coordinates.
enum class Corner {
    MinXMinY = 1,
    MaxXMinY = 2,
    MinXMaxY = 4,
    MaxXMaxY = 8,
};
Q_DECLARE_FLAGS(Corners, Corner)
Q_DECLARE_OPERATORS_FOR_FLAGS(Corners)
inline constexpr Corners allCorners() {
    return Corners(Corner::MinXMinY) | Corner::MaxXMinY | Corner::MinXMaxY | Corner::MaxXMaxY;
}

// How image contents fit the layer's bounds. Top and bottom are as seen on screen.
enum class ContentsGravity {
    Resize,
    ResizeAspect,
    ResizeAspectFill,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// Every animatable property of every kind of layer, in one value so that a presentation
// is one copy with the running animations laid over it. Colours that are not valid mean
// "no colour".
struct LayerProperties {
    // Geometry
    QRectF bounds;
    QPointF position;
    QPointF anchorPoint{0.5, 0.5};
    Transform transform;
    Transform sublayerTransform;

    // Look
    double opacity = 1;
    bool hidden = false;
    bool masksToBounds = false;
    QColor backgroundColor;
    QColor borderColor = Qt::black;
    double borderWidth = 0;
    double cornerRadius = 0;
    Corners maskedCorners = allCorners();
    bool continuousCorners = false;

    // Shadow
    QColor shadowColor = Qt::black;
    double shadowOpacity = 0;
    double shadowRadius = 3;
    QPointF shadowOffset{0, -3};
    std::optional<QPainterPath> shadowPath;

    // Image contents
    QImage contents;
    QRectF contentsRect{0, 0, 1, 1};
    QRectF contentsCenter{0, 0, 1, 1};
    ContentsGravity contentsGravity = ContentsGravity::Resize;
    double contentsScale = 1;
    bool smoothMagnification = true;

    // Shape layers
    QPainterPath path;
    QColor fillColor = Qt::black;
    QColor strokeColor;
    double lineWidth = 1;
    double strokeStart = 0;
    double strokeEnd = 1;
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;
    double miterLimit = 10;
    QList<double> lineDashPattern;
    double lineDashPhase = 0;
    bool evenOddFill = false;

    // Gradient layers
    QList<QColor> colors;
    QList<double> locations;
    QPointF startPoint{0.5, 0};
    QPointF endPoint{0.5, 1};
};

} // namespace vetra
