#include "VetraNative/Shell/AppIcon.h"

#include "VetraNative/Mascot/Atlas.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vetra::AppIcon {

namespace {

// The tile takes the whole square less a small margin, as hicolor app icons do.
constexpr double appIconTileMargin = 0.06;
constexpr double appIconTileRadius = 0.22;
// The figure's height inside the tile.
constexpr double appIconFigureShare = 0.74;

void paintAppIconTile(QPainter& p, int size) {
    const double margin = std::max(0.0, std::floor(size * appIconTileMargin));
    const QRectF tile(margin, margin, size - 2 * margin, size - 2 * margin);
    const double radius = tile.width() * appIconTileRadius;
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0xF4, 0xF1, 0xFB));
    fill.setColorAt(1, QColor(0xD9, 0xD2, 0xEE));
    QPainterPath path;
    path.addRoundedRect(tile, radius, radius);
    p.fillPath(path, fill);
    // A hairline a shade darker keeps the tile's edge on light panels.
    if (size >= 32) {
        p.setPen(QPen(QColor(0x9A, 0x8F, 0xC0, 140), std::max(1.0, size / 128.0)));
        const double inset = p.pen().widthF() / 2;
        QPainterPath edge;
        edge.addRoundedRect(tile.adjusted(inset, inset, -inset, -inset), radius, radius);
        p.drawPath(edge);
    }
}

} // namespace

QRect opaqueBounds(const QImage& frame) {
    if (frame.isNull()) return {};
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage frameOf(const QImage& sheet, int cell, int column) {
    if (sheet.isNull() || cell <= 0 || column < 0 || (column + 1) * cell > sheet.width() || cell > sheet.height())
        return {};
    return sheet.copy(column * cell, 0, cell, cell);
}

QImage draw(const QImage& frame, int size) {
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (size <= 0) return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    paintAppIconTile(p, size);

    const QRect bounds = opaqueBounds(frame);
    if (bounds.isEmpty()) return out;
    const QImage figure = frame.copy(bounds).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double wanted = size * appIconFigureShare;
    const double fit = std::min(wanted / figure.height(), wanted / figure.width());
    QImage scaled;
    if (fit >= 2) {
        // Whole multiples keep every art pixel square and sharp.
        const int factor = int(std::floor(fit));
        scaled = figure.scaled(figure.width() * factor, figure.height() * factor, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    } else {
        const int w = std::max(1, int(std::lround(figure.width() * fit)));
        const int h = std::max(1, int(std::lround(figure.height() * fit)));
        scaled = figure.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Centred on whole pixels, nudged down a little: the antenna is light at the top.
    const int x = (size - scaled.width()) / 2;
    const int y = (size - scaled.height() + size / 32) / 2;
    p.drawImage(x, y, scaled);
    return out;
}

QIcon icon() {
    static const QIcon made = [] {
        QIcon result;
        const std::optional<AtlasSet> set = Atlas::shared().set(QStringLiteral("vetra-panel"), false);
        const QImage frame = set ? frameOf(set->image, set->cell, set->rest) : QImage();
        // Every size goes into each window's _NET_WM_ICON: the largest are left to the
        // installed icons, which the desktop finds through the desktop entry.
        for (int size : sizes)
            if (size <= windowIconLargest) result.addPixmap(QPixmap::fromImage(draw(frame, size)));
        return result;
    }();
    return made;
}

} // namespace vetra::AppIcon
