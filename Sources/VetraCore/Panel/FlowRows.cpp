#include "VetraCore/Panel/FlowRows.h"

#include <algorithm>

namespace vetra {

namespace {
bool breaks(double x, double w, double width) { return x > 0 && x + w > width; }
} // namespace

QSizeF FlowRows::measure(const QList<QSizeF>& sizes, double width, double spacing) {
    double x = 0, y = 0, lineHeight = 0;
    for (const auto& s : sizes) {
        if (breaks(x, s.width(), width)) {
            y += lineHeight + spacing;
            lineHeight = 0;
            x = 0;
        }
        lineHeight = std::max(lineHeight, s.height());
        x += s.width() + spacing;
    }
    return {width, y + lineHeight};
}

QList<QPointF> FlowRows::place(const QList<QSizeF>& sizes, double width, double spacing, bool centred) {
    QList<QList<qsizetype>> lines{{}};
    double x = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        if (breaks(x, sizes[i].width(), width)) {
            lines.append(QList<qsizetype>());
            x = 0;
        }
        lines.last().append(i);
        x += sizes[i].width() + spacing;
    }
    QList<QPointF> out(sizes.size());
    double y = 0;
    for (const auto& line : lines) {
        double lineWidth = 0, lineHeight = 0;
        for (auto i : line)
            lineWidth += sizes[i].width();
        const auto n = double(line.size());
        const double inset = centred ? std::max(0.0, (width - (lineWidth + std::max(n - 1, 0.0) * spacing)) / 2) : 0;
        double cx = inset;
        for (auto i : line) {
            out[i] = QPointF(cx, y);
            lineHeight = std::max(lineHeight, sizes[i].height());
            cx += sizes[i].width() + spacing;
        }
        y += lineHeight + spacing;
    }
    return out;
}

} // namespace vetra
