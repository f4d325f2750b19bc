#pragma once

#include "VetraNative/Layers/Layer.h"

namespace vetra {

// A layer that fills and strokes a path given in its own coordinates. strokeStart and
// strokeEnd (fractions of the path's length) trim the stroke, not the fill.
class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> create() { return std::make_shared<ShapeLayer>(); }

    VETRA_LAYER_PROPERTY(QPainterPath, path, setPath)
    VETRA_LAYER_PROPERTY(QColor, fillColor, setFillColor)
    VETRA_LAYER_PROPERTY(QColor, strokeColor, setStrokeColor)
    VETRA_LAYER_PROPERTY(double, lineWidth, setLineWidth)
    VETRA_LAYER_PROPERTY(double, strokeStart, setStrokeStart)
    VETRA_LAYER_PROPERTY(double, strokeEnd, setStrokeEnd)
    VETRA_LAYER_PROPERTY(LineCap, lineCap, setLineCap)
    VETRA_LAYER_PROPERTY(LineJoin, lineJoin, setLineJoin)
    VETRA_LAYER_PROPERTY(double, miterLimit, setMiterLimit)
    VETRA_LAYER_PROPERTY(QList<double>, lineDashPattern, setLineDashPattern)
    VETRA_LAYER_PROPERTY(double, lineDashPhase, setLineDashPhase)
    VETRA_LAYER_PROPERTY(bool, evenOddFill, setEvenOddFill)

    bool drawsOnlyItsPath() const override { return true; }
    void drawContent(QPainter& painter, const LayerProperties& p,
                     const RenderContext& context) const override;

    // The part of `path` between two fractions of its length (as straight segments).
    static QPainterPath trimmed(const QPainterPath& path, double start, double end);
};

// A layer filled with a linear gradient from startPoint to endPoint (unit coordinates of
// the bounds) through `colors` at `locations` (spread evenly when not given). The
// gradient follows the corner radius.
class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> create() { return std::make_shared<GradientLayer>(); }

    VETRA_LAYER_PROPERTY(QList<QColor>, colors, setColors)
    VETRA_LAYER_PROPERTY(QList<double>, locations, setLocations)
    VETRA_LAYER_PROPERTY(QPointF, startPoint, setStartPoint)
    VETRA_LAYER_PROPERTY(QPointF, endPoint, setEndPoint)

    void drawContent(QPainter& painter, const LayerProperties& p,
                     const RenderContext& context) const override;
};

} // namespace vetra
