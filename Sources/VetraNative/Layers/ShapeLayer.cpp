#include "VetraNative/Layers/ShapeLayer.h"

#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Layers/PaintBands.h"

#include <algorithm>
#include <cmath>
#include <QLinearGradient>
#include <QPainter>

namespace vetra {

QPainterPath ShapeLayer::trimmed(const QPainterPath& path, double start, double end) {
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    if (start <= 0 && end >= 1) return path;
    QPainterPath out;
    if (end <= start) return out;
    const QList<QPolygonF> polys = path.toSubpathPolygons();
    double total = 0;
    for (const auto& poly : polys) {
        for (qsizetype i = 1; i < poly.size(); ++i)
            total += QLineF(poly[i - 1], poly[i]).length();
    }
    if (total <= 0) return out;
    const double from = start * total, to = end * total;
    double walked = 0;
    for (const auto& poly : polys) {
        bool drawing = false;
        for (qsizetype i = 1; i < poly.size(); ++i) {
            const QLineF seg(poly[i - 1], poly[i]);
            const double len = seg.length();
            const double a = walked, b = walked + len;
            walked = b;
            if (b < from || a > to || len <= 0) {
                drawing = false;
                continue;
            }
            const QPointF p0 = seg.pointAt(std::max(0.0, (from - a) / len));
            const QPointF p1 = seg.pointAt(std::min(1.0, (to - a) / len));
            if (!drawing) out.moveTo(p0);
            out.lineTo(p1);
            drawing = true;
        }
    }
    return out;
}

void ShapeLayer::drawContent(QPainter& p, const LayerProperties& P, const RenderContext&) const {
    if (P.path.isEmpty()) return;
    if (P.fillColor.isValid() && P.fillColor.alpha() > 0) {
        QPainterPath fill = P.path;
        fill.setFillRule(P.evenOddFill ? Qt::OddEvenFill : Qt::WindingFill);
        fillSolidPath(p, fill, P.fillColor);
    }
    if (!P.strokeColor.isValid() || P.strokeColor.alpha() == 0 || P.lineWidth <= 0) return;
    const QPainterPath stroke = trimmed(P.path, P.strokeStart, P.strokeEnd);
    if (stroke.isEmpty()) return;
    QPen pen(P.strokeColor, P.lineWidth);
    pen.setCapStyle(P.lineCap == LineCap::Round    ? Qt::RoundCap
                    : P.lineCap == LineCap::Square ? Qt::SquareCap
                                                   : Qt::FlatCap);
    pen.setJoinStyle(P.lineJoin == LineJoin::Round   ? Qt::RoundJoin
                     : P.lineJoin == LineJoin::Bevel ? Qt::BevelJoin
                                                     : Qt::MiterJoin);
    pen.setMiterLimit(P.miterLimit);
    if (!P.lineDashPattern.isEmpty()) {
        // Qt measures dashes in line widths.
        QList<qreal> dashes;
        for (double d : P.lineDashPattern)
            dashes << std::max(d, 0.0) / P.lineWidth;
        if (dashes.size() % 2) dashes += dashes;
        pen.setDashPattern(dashes);
        pen.setDashOffset(P.lineDashPhase / P.lineWidth);
    }
    strokeSolidPath(p, stroke, pen);
}

void GradientLayer::drawContent(QPainter& p, const LayerProperties& P, const RenderContext&) const {
    if (P.colors.isEmpty() || P.bounds.isEmpty()) return;
    const QRectF b = P.bounds;
    auto at = [&](QPointF u) { return QPointF(b.x() + u.x() * b.width(), b.y() + u.y() * b.height()); };
    QLinearGradient g(at(P.startPoint), at(P.endPoint));
    const qsizetype n = P.colors.size();
    for (qsizetype i = 0; i < n; ++i) {
        double stop = P.locations.size() == n ? P.locations[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
        g.setColorAt(std::clamp(stop, 0.0, 1.0),
                     P.colors[i].isValid() ? P.colors[i] : QColor(Qt::transparent));
    }
    g.setSpread(QGradient::PadSpread);
    if (P.cornerRadius > 0) {
        p.fillPath(LayerRenderer::roundedRect(b, P.cornerRadius, P.maskedCorners, P.continuousCorners), g);
    } else {
        p.fillRect(b, g);
    }
}

} // namespace vetra
