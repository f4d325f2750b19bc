#include "VetraNative/Shell/AppIcon.h"

#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Support/FirstFrame.h"

#include <QApplication>
#include <QImageReader>
#include <QHash>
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

const QColor tileTop(0xF4, 0xF1, 0xFB);
const QColor tileBottom(0xD9, 0xD2, 0xEE);
const QColor tileEdge(0x9A, 0x8F, 0xC0, 140);

QRectF tileRect(int size) {
    const double margin = std::max(0.0, std::floor(size * appIconTileMargin));
    return {margin, margin, size - 2 * margin, size - 2 * margin};
}

double edgeWidth(int size) { return std::max(1.0, size / 128.0); }

// Where the figure goes at `size` and how many icon pixels each art pixel takes (a whole
// number when large); `bounds` is the figure's part of its frame.
struct Placement {
    QRect target;
    int factor = 0; // 0 when the figure is filtered down
};

Placement place(const QRect& bounds, int size) {
    const double wanted = size * appIconFigureShare;
    const double fit = std::min(wanted / bounds.height(), wanted / bounds.width());
    int w = 0, h = 0, factor = 0;
    if (fit >= 2) {
        // Whole multiples keep every art pixel square and sharp.
        factor = int(std::floor(fit));
        w = bounds.width() * factor;
        h = bounds.height() * factor;
    } else {
        w = std::max(1, int(std::lround(bounds.width() * fit)));
        h = std::max(1, int(std::lround(bounds.height() * fit)));
    }
    // Centred on whole pixels, nudged down a little: the antenna is light at the top.
    const int x = (size - w) / 2;
    const int y = (size - h + size / 32) / 2;
    return {QRect(x, y, w, h), factor};
}

void paintAppIconTile(QPainter& p, int size) {
    const QRectF tile = tileRect(size);
    const double radius = tile.width() * appIconTileRadius;
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, tileTop);
    fill.setColorAt(1, tileBottom);
    QPainterPath path;
    path.addRoundedRect(tile, radius, radius);
    p.fillPath(path, fill);
    // A hairline a shade darker keeps the tile's edge on light panels.
    if (size >= 32) {
        p.setPen(QPen(tileEdge, edgeWidth(size)));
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
    const Placement at = place(bounds, size);
    const QImage scaled = figure.scaled(at.target.size(), Qt::IgnoreAspectRatio,
                                        at.factor ? Qt::FastTransformation : Qt::SmoothTransformation);
    const int x = at.target.x();
    const int y = at.target.y();
    p.drawImage(x, y, scaled);
    return out;
}

QByteArray svg(const QImage& frame) {
    const int size = svgSize;
    const auto number = [](double v) { return QByteArray::number(v, 'g', 6); };
    const auto colour = [](const QColor& c) { return c.name(QColor::HexRgb).toLatin1(); };
    const QRectF tile = tileRect(size);
    const double radius = tile.width() * appIconTileRadius;
    const double inset = edgeWidth(size) / 2;
    QByteArray out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(size) + "\" height=\"" + number(size) +
           "\" viewBox=\"0 0 " + number(size) + ' ' + number(size) + "\">\n";
    out += "  <defs>\n    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n";
    out += "      <stop offset=\"0\" stop-color=\"" + colour(tileTop) + "\"/>\n";
    out += "      <stop offset=\"1\" stop-color=\"" + colour(tileBottom) + "\"/>\n";
    out += "    </linearGradient>\n  </defs>\n";
    out += "  <rect x=\"" + number(tile.x()) + "\" y=\"" + number(tile.y()) + "\" width=\"" + number(tile.width()) +
           "\" height=\"" + number(tile.height()) + "\" rx=\"" + number(radius) + "\" fill=\"url(#tile)\"/>\n";
    const QRectF edge = tile.adjusted(inset, inset, -inset, -inset);
    out += "  <rect x=\"" + number(edge.x()) + "\" y=\"" + number(edge.y()) + "\" width=\"" + number(edge.width()) +
           "\" height=\"" + number(edge.height()) + "\" rx=\"" + number(radius) + "\" fill=\"none\" stroke=\"" +
           colour(tileEdge) + "\" stroke-opacity=\"" + number(tileEdge.alphaF()) + "\" stroke-width=\"" +
           number(edgeWidth(size)) + "\"/>\n";
    const QRect bounds = opaqueBounds(frame);
    if (!bounds.isEmpty()) {
        // The art's pixels of one colour are one path of row runs: a single fill has no
        // seams between its rows when a desktop draws the icon at a size between pixels.
        const Placement at = place(bounds, size);
        const double step = at.factor ? at.factor : double(at.target.width()) / bounds.width();
        const QImage art = frame.copy(bounds).convertToFormat(QImage::Format_ARGB32);
        QList<QRgb> colours;
        QHash<QRgb, QByteArray> runs;
        for (int row = 0; row < art.height(); ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(art.constScanLine(row));
            for (int col = 0; col < art.width();) {
                const QRgb px = line[col];
                int end = col + 1;
                while (end < art.width() && line[end] == px) ++end;
                if (qAlpha(px) > 0) {
                    if (!runs.contains(px)) colours << px;
                    runs[px] += 'M' + number(at.target.x() + col * step) + ' ' + number(at.target.y() + row * step) +
                                'h' + number((end - col) * step) + 'v' + number(step) + 'h' +
                                number(-(end - col) * step) + 'z';
                }
                col = end;
            }
        }
        out += "  <g>\n";
        for (const QRgb px : colours) {
            out += "    <path fill=\"" + colour(QColor::fromRgb(px)) + '"';
            if (qAlpha(px) < 255) out += " fill-opacity=\"" + number(qAlpha(px) / 255.0) + '"';
            out += " d=\"" + runs.value(px) + "\"/>\n";
        }
        out += "  </g>\n";
    }
    out += "</svg>\n";
    return out;
}

QIcon fromFiles(const QString& folder) {
    QIcon result;
    for (int size : sizes) {
        if (size > windowIconLargest) continue;
        // Told its format, the reader goes straight to the PNG decoder: asked to guess (as
        // QIcon::addFile does), it would first ask every image plug-in installed.
        QImageReader reader(QStringLiteral("%1/%2.png").arg(folder).arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.size() != QSize(size, size)) return {};
        result.addPixmap(QPixmap::fromImage(picture));
    }
    return result;
}

QIcon drawnFromSheet() {
    QIcon result;
    const std::optional<AtlasSet> set = Atlas::shared().set(QStringLiteral("vetra-panel"), false);
    const QImage frame = set ? frameOf(set->image, set->cell, set->rest) : QImage();
    // Every size goes into each window's _NET_WM_ICON: the largest are left to the
    // installed icons, which the desktop finds through the desktop entry.
    for (int size : sizes)
        if (size <= windowIconLargest) result.addPixmap(QPixmap::fromImage(draw(frame, size)));
    return result;
}

QIcon icon() {
    static const QIcon made = [] {
        // Drawn at the start, the icon would first decode the whole panel sheet (a
        // megabyte of pixels) for one frame of it.
        QIcon drawn = fromFiles(QString::fromLatin1(drawnFolder));
        return drawn.isNull() ? drawnFromSheet() : drawn;
    }();
    return made;
}

void setAfterFirstPaint() {
    FirstFrame::after(qApp, [] { QApplication::setWindowIcon(icon()); });
}

} // namespace vetra::AppIcon
