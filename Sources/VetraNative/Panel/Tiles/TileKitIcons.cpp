#include "VetraNative/Panel/Tiles/TileKitIcons.h"

#include <cmath>
#include <initializer_list>
#include <QPainter>

namespace vetra {

namespace {

struct Units {
    QRectF r;
    double u;
    QPointF pt(double x, double y) const { return {r.left() + x * u, r.top() + y * u}; }
    QRectF box(double x, double y, double w, double h) const { return {pt(x, y), QSizeF(w * u, h * u)}; }
};

void polyline(QPainterPath& p, const Units& g, std::initializer_list<QPointF> pts, bool closed = false) {
    bool first = true;
    for (const QPointF& q : pts) {
        if (first) p.moveTo(g.pt(q.x(), q.y()));
        else p.lineTo(g.pt(q.x(), q.y()));
        first = false;
    }
    if (closed) p.closeSubpath();
}

void rounded(QPainterPath& p, const Units& g, double x, double y, double w, double h, double r) {
    p.addRoundedRect(g.box(x, y, w, h), r * g.u, r * g.u);
}

void circleIn(QPainterPath& p, const Units& g, double x, double y, double side) {
    p.addEllipse(g.box(x, y, side, side));
}

// An arc around `c` of radius r from angle a0 sweeping `sweep` radians (y grows down).
void arc(QPainterPath& p, const Units& g, QPointF c, double r, double a0Deg, double sweepDeg, bool move) {
    const QRectF box = g.box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt's angles grow anticlockwise on screen: negate ours.
    if (move) p.arcMoveTo(box, -a0Deg);
    p.arcTo(box, -a0Deg, -sweepDeg);
}

} // namespace

double PanelIconShape::strokeUnits(PanelIcon::Kind kind) {
    if (kind == PanelIcon::Kind::setup) return 1.4;
    if (kind == PanelIcon::Kind::close) return 1.6;
    return 1.5;
}

double PanelIconShape::strokeWidth(PanelIcon::Kind kind, double size) { return strokeUnits(kind) * size / 16; }

QPainterPath PanelIconShape::path(PanelIcon::Kind kind, Part part, const QRectF& rect) {
    const Units g{rect, rect.width() / 16};
    QPainterPath p;
    using K = PanelIcon::Kind;
    const bool stroke = part == Part::stroke;
    switch (kind) {
    case K::mic:
        if (!stroke) break;
        rounded(p, g, 6, 2, 4, 7.5, 2);
        // From the left through the bottom to the right: a half turn clockwise on screen.
        arc(p, g, {8, 7.6}, 4.4, 180, -180, true);
        polyline(p, g, {{8, 12}, {8, 14}});
        break;
    case K::focus:
        if (!stroke) break;
        circleIn(p, g, 2.8, 3.8, 10.4);
        polyline(p, g, {{8, 6.2}, {8, 9}, {10.2, 9}});
        polyline(p, g, {{6.2, 2}, {9.8, 2}});
        break;
    case K::workspace:
        if (!stroke) break;
        for (const QPointF at : {QPointF(2.4, 2.4), QPointF(9, 2.4), QPointF(2.4, 9), QPointF(9, 9)})
            rounded(p, g, at.x(), at.y(), 4.6, 4.6, 1.3);
        break;
    case K::agents:
        if (!stroke) break;
        rounded(p, g, 1.8, 2.6, 12.4, 10.8, 2.6);
        polyline(p, g, {{4.8, 6.3}, {6.9, 8}, {4.8, 9.7}});
        polyline(p, g, {{8.8, 10.2}, {11.2, 10.2}});
        break;
    case K::bots:
        if (stroke) {
            rounded(p, g, 2.4, 5, 11.2, 8.6, 2.8);
            polyline(p, g, {{8, 5}, {8, 2.6}});
        } else {
            circleIn(p, g, 5, 8.3, 2);
            circleIn(p, g, 9, 8.3, 2);
        }
        break;
    case K::play:
        if (!stroke) polyline(p, g, {{4.5, 2.6}, {13, 8}, {4.5, 13.4}}, true);
        break;
    case K::pause:
        if (stroke) break;
        p.addRect(g.box(4.4, 2.8, 2.8, 10.4));
        p.addRect(g.box(8.8, 2.8, 2.8, 10.4));
        break;
    case K::setup: {
        if (!stroke) break;
        bool first = true;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            for (const auto& [dt, r] : {std::pair{-0.27, 4.9}, {-0.15, 6.5}, {0.15, 6.5}, {0.27, 4.9}}) {
                const QPointF q = g.pt(8 + r * std::cos(a + dt), 8 + r * std::sin(a + dt));
                if (first) p.moveTo(q);
                else p.lineTo(q);
                first = false;
            }
        }
        p.closeSubpath();
        circleIn(p, g, 5.9, 5.9, 4.2);
        break;
    }
    case K::pin:
        if (!stroke) break;
        polyline(p, g,
                 {{9.6, 1.8}, {14.2, 6.4}, {12.2, 6.9}, {9.6, 9.5}, {9.9, 11.9}, {8.6, 13.2}, {2.6, 7.2}, {3.9, 5.9},
                  {6.3, 6.2}, {8.9, 3.8}},
                 true);
        polyline(p, g, {{4.4, 11.6}, {2, 14}});
        break;
    case K::close:
        if (!stroke) break;
        polyline(p, g, {{4.4, 4.4}, {11.6, 11.6}});
        polyline(p, g, {{11.6, 4.4}, {4.4, 11.6}});
        break;
    case K::theme:
        if (stroke) {
            circleIn(p, g, 2.4, 2.4, 11.2);
        } else {
            // From the top through the right to the bottom, closed back to the top.
            arc(p, g, {8, 8}, 5.6, -90, 180, true);
            p.closeSubpath();
        }
        break;
    }
    return p;
}

void paintPanelIcon(QPainter& painter, PanelIcon::Kind kind, const QPointF& topLeft, double size, const QColor& colour) {
    const QRectF square(topLeft, QSizeF(size, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, PanelIconShape::strokeWidth(kind, size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(PanelIconShape::path(kind, PanelIconShape::Part::stroke, square));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(PanelIconShape::path(kind, PanelIconShape::Part::fill, square));
    painter.restore();
}

} // namespace vetra
