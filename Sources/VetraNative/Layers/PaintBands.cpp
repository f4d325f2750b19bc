#include "VetraNative/Layers/PaintBands.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>

namespace vetra {

namespace {

// What the painter may still draw, in its logical coordinates; everything when unclipped.
QRectF clipBounds(const QPainter& painter, const QRectF& fallback) {
    return painter.hasClipping() ? painter.clipBoundingRect() : fallback;
}

// Device rows per band. Under a clip of several parts (a widget's repaint region) each row of
// a blend is cut into up to one run per part, and the engine counts runs: the bands are the
// thinner the more parts there are. A whole multiple of `ratio`. The painter's own clip
// counts as one part more: asking it for its region would turn a clip path (a card's rounded
// outline) into a rectangle per row, dearer than the blend, and thinner bands for nothing.
int bandRows(QPainter& painter, double ratio) {
    qsizetype parts = 1;
    if (const QPaintEngine* engine = painter.paintEngine()) parts += engine->systemClip().rectCount();
    if (painter.hasClipping()) parts += 1;
    int rows = int(std::clamp<qsizetype>(90 / parts, 4, paintBandRows));
    const int step = std::max(1, int(std::lround(ratio)));
    return std::max(step, rows - rows % step);
}

// Free scratch buffers of this thread, the largest first.
class ScratchPool {
public:
    static ScratchPool& local() {
        thread_local ScratchPool pool;
        return pool;
    }
    std::vector<uchar> take(size_t bytes) {
        // The smallest free buffer that is large enough, else the largest grown.
        auto best = freeList_.end();
        for (auto it = freeList_.begin(); it != freeList_.end(); ++it) {
            if (it->size() >= bytes && (best == freeList_.end() || it->size() < best->size())) best = it;
        }
        if (best == freeList_.end() && !freeList_.empty()) best = freeList_.begin();
        std::vector<uchar> buffer;
        if (best != freeList_.end()) {
            buffer = std::move(*best);
            freeList_.erase(best);
        }
        if (buffer.size() < bytes) {
            buffer = std::vector<uchar>();
            buffer.resize(bytes);
        }
        return buffer;
    }
    void give(std::vector<uchar> buffer) {
        freeList_.push_back(std::move(buffer));
        std::sort(freeList_.begin(), freeList_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
        if (freeList_.size() > keep) freeList_.resize(keep);
    }
    static constexpr size_t keep = 4;
    size_t keptBytes() const {
        size_t bytes = 0;
        for (const auto& b : freeList_) bytes += b.size();
        return bytes;
    }
    void letGo() { std::vector<std::vector<uchar>>().swap(freeList_); }

private:
    std::vector<std::vector<uchar>> freeList_;
};

// Rows from which a see-through shape is drawn through a picture (below, its blend stays on
// the painting thread anyway), and the most pixels such a picture may have. The engine counts
// runs, not rows: a smoothed outline is cut into a run for every pixel of partial cover along
// it, so a ring a dozen rows high (a chip's pulse) already makes more than the pool takes.
constexpr int solidPictureRows = 8;
constexpr qint64 solidPicturePixels = 1 << 21;

// Draws `paint` (a solid-coloured shape, given the colour to use) at `alpha` through an
// opaque picture of the shape's device box; false when the shape is better drawn directly.
template <typename Paint>
bool throughPicture(QPainter& painter, const QRectF& logicalBox, const QColor& color, Paint&& paint) {
    const double alpha = color.alphaF() * painter.opacity();
    if (alpha >= 1 || alpha <= 0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QTransform toDevice = painter.deviceTransform();
    if (!toDevice.isAffine()) return false;
    // What the painter really draws into: a widget's painter draws into its window's picture,
    // and its device mapping places the widget there.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    if (!device) return false;
    // Which way is judged by the whole shape, not by the part the painter's clip lets
    // through: the two ways differ in the last step of rounding, and a part repainted must
    // come out as the whole did.
    const QRectF whole = toDevice.mapRect(logicalBox).adjusted(-2, -2, 2, 2) & QRectF(0, 0, device->width(), device->height());
    if (whole.height() < solidPictureRows) return false;
    if (whole.width() * whole.height() > double(solidPicturePixels)) return false;
    QRectF box = whole;
    if (painter.hasClipping()) box &= toDevice.mapRect(painter.clipBoundingRect()).adjusted(-1, -1, 1, 1);
    const QRect px = box.toAlignedRect();
    if (px.isEmpty()) return true; // none of it shows
    ScratchImage picture(px.size(), 1);
    {
        QPainter q(&picture.image);
        q.setRenderHints(painter.renderHints());
        q.setTransform(toDevice * QTransform::fromTranslate(-px.x(), -px.y()));
        QColor opaque = color;
        opaque.setAlpha(255);
        paint(q, opaque);
    }
    painter.save();
    painter.setOpacity(alpha);
    drawPixelsInBands(painter, px.topLeft(), picture.image);
    painter.restore();
    return true;
}

} // namespace

ScratchImage::ScratchImage(QSize px, double dpr) {
    const size_t bytes = size_t(std::max(px.width(), 0)) * size_t(std::max(px.height(), 0)) * 4;
    if (bytes == 0) return;
    buffer = ScratchPool::local().take(bytes);
    image = QImage(buffer.data(), px.width(), px.height(), px.width() * 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
}

ScratchImage::~ScratchImage() {
    image = QImage();
    if (!buffer.empty()) ScratchPool::local().give(std::move(buffer));
}

size_t ScratchImage::keptBytes() { return ScratchPool::local().keptBytes(); }

void ScratchImage::letGoKept() { ScratchPool::local().letGo(); }

void fillSolidPath(QPainter& painter, const QPainterPath& path, const QColor& color) {
    if (throughPicture(painter, path.controlPointRect(), color,
                       [&](QPainter& q, const QColor& opaque) { q.fillPath(path, opaque); }))
        return;
    painter.fillPath(path, color);
}

void strokeSolidPath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    // Round caps and joins reach half the width past the path, miters up to the miter limit.
    const double reach = std::max(pen.widthF(), 1.0) * std::max(pen.miterLimit(), 1.0) / 2 + 1;
    if (pen.brush().style() == Qt::SolidPattern && !pen.isCosmetic() &&
        throughPicture(painter, path.controlPointRect().adjusted(-reach, -reach, reach, reach), pen.color(),
                       [&](QPainter& q, const QColor& opaque) {
                           QPen solid = pen;
                           solid.setColor(opaque);
                           q.strokePath(path, solid);
                       }))
        return;
    painter.strokePath(path, pen);
}

void drawImageInBands(QPainter& painter, const QPointF& at, const QImage& image) {
    const double ratio = image.devicePixelRatio();
    // A picture drawn other than one pixel to one device pixel is filtered, and a band's edge
    // rows would then be smoothed from within the band alone: one draw then.
    const QTransform& device = painter.deviceTransform();
    const bool whole = image.height() <= 4 || ratio != 1 || !device.isAffine() || device.isRotating() ||
                       device.isScaling();
    const int band = whole ? 0 : bandRows(painter, ratio);
    if (whole || image.height() <= band) {
        painter.drawImage(at, image);
        return;
    }
    const QRectF shown(at, QSizeF(image.width() / ratio, image.height() / ratio));
    const QRectF clip = clipBounds(painter, shown).intersected(shown);
    if (clip.isEmpty()) return;
    for (int row = 0; row < image.height(); row += band) {
        const int rows = std::min(band, image.height() - row);
        const QRectF target(at.x(), at.y() + row / ratio, shown.width(), rows / ratio);
        if (!target.intersects(clip)) continue;
        painter.drawImage(target, image, QRectF(0, row, image.width(), rows));
    }
}

void drawPixelsInBands(QPainter& painter, const QPoint& devicePixel, const QImage& image) {
    if (image.isNull()) return;
    // The same pixels seen through an image of ratio 1 that does not own them.
    const QImage pixels(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    painter.save();
    // A world mapping that cancels everything the painter adds after it (its pixel ratio, a
    // child widget's place in a shared painter): device pixels one for one.
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
    drawImageInBands(painter, QPointF(devicePixel), pixels);
    painter.restore();
}

FlatCover FlatCover::of(const QImage& picture) {
    FlatCover cover;
    const QImage::Format format = picture.format();
    if (picture.isNull() || (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32 &&
                             format != QImage::Format_ARGB32))
        return cover;
    const int w = picture.width(), h = picture.height();
    const QRgb* row0 = reinterpret_cast<const QRgb*>(picture.constBits());
    const qsizetype stride = picture.bytesPerLine() / qsizetype(sizeof(QRgb));
    // The alpha byte of an RGB32 pixel is unused: read as opaque.
    const QRgb unused = format == QImage::Format_RGB32 ? 0xff000000u : 0u;
    const auto pixel = [&](int x, int y) { return row0[y * stride + x] | unused; };
    // The colour is the one most tiles' middles have; a pixel that is not opaque blends with
    // what lies under it, so it is never one.
    std::unordered_map<QRgb, int> seen;
    for (int y = flatTile / 2; y < h; y += flatTile)
        for (int x = flatTile / 2; x < w; x += flatTile)
            if (const QRgb v = pixel(x, y); qAlpha(v) == 255) ++seen[v];
    if (seen.empty()) return cover;
    cover.color = std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first;
    // Runs of flat tiles along each row of tiles; a row with the same runs as the one above
    // makes those taller, so the region has a rectangle per change of shape, not per row.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs, above;
    std::size_t aboveFirst = 0;
    for (int top = 0; top < h; top += flatTile) {
        const int rows = std::min(flatTile, h - top);
        runs.clear();
        for (int left = 0; left < w; left += flatTile) {
            const int cols = std::min(flatTile, w - left);
            bool flat = true;
            for (int y = top; flat && y < top + rows; ++y) {
                const QRgb* line = row0 + y * stride + left;
                for (int x = 0; x < cols; ++x)
                    if ((line[x] | unused) != cover.color) {
                        flat = false;
                        break;
                    }
            }
            if (!flat) continue;
            if (!runs.empty() && runs.back().second == left)
                runs.back().second = left + cols;
            else
                runs.emplace_back(left, left + cols);
        }
        if (!runs.empty() && runs == above) {
            for (std::size_t i = aboveFirst; i < rects.size(); ++i)
                rects[i].setBottom(top + rows - 1);
            continue;
        }
        aboveFirst = rects.size();
        for (const auto& [from, to] : runs)
            rects.emplace_back(from, top, to - from, rows);
        above = runs;
    }
    if (!rects.empty()) cover.region.setRects(rects.data(), int(rects.size()));
    return cover;
}

void drawPixelsInBands(QPainter& painter, const QPoint& devicePixel, const QImage& image, const FlatCover& cover) {
    // Filled or blended, an opaque pixel drawn over anything comes out as itself; drawn at an
    // opacity, or in another mode, it does not.
    if (image.isNull() || cover.region.isEmpty() || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        drawPixelsInBands(painter, devicePixel, image);
        return;
    }
    const QImage pixels(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    painter.save();
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
    // What this draw can reach, in device pixels: both the fill and the blends below stay
    // under the painter's real clip, so this only has to hold it.
    QRegion area(QRect(devicePixel, pixels.size()));
    if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        area &= engine->systemClip();
    if (painter.hasClipping()) area &= painter.clipBoundingRect().toAlignedRect();
    const QRegion flat = area & cover.region.translated(devicePixel);
    const QRegion rest = area - flat;
    // A part cut into many pieces (text on a card's face) costs more in draws than its blend.
    constexpr int mostPieces = 24;
    if (flat.isEmpty() || rest.rectCount() > mostPieces) {
        drawImageInBands(painter, QPointF(devicePixel), pixels);
        painter.restore();
        return;
    }
    const QBrush fill{QColor::fromRgba(cover.color)};
    for (const QRect& r : flat)
        fillRectInBands(painter, QRectF(r), fill);
    const int band = bandRows(painter, 1);
    for (const QRect& r : rest)
        for (int y = r.top(); y <= r.bottom(); y += band) {
            const QRect part(r.left(), y, r.width(), std::min(band, r.bottom() + 1 - y));
            painter.drawImage(part, pixels, part.translated(-devicePixel));
        }
    painter.restore();
}

void drawInDeviceBands(QPainter& painter, const QRectF& logicalBox, const std::function<void()>& draw) {
    const QTransform toDevice = painter.deviceTransform();
    QRectF shown = toDevice.mapRect(logicalBox);
    if (painter.hasClipping()) shown &= toDevice.mapRect(painter.clipBoundingRect());
    // Filtering and smoothed edges reach a pixel past the box.
    const QRect px = shown.adjusted(-1, -1, 1, 1).toAlignedRect();
    const int band = bandRows(painter, 1);
    if (px.isEmpty()) return;
    if (px.height() <= band || !toDevice.isInvertible()) {
        draw();
        return;
    }
    const QTransform world = painter.worldTransform();
    // A world mapping that cancels what the painter adds after it: the clip in device pixels.
    const QTransform devicePixels = toDevice.inverted() * world;
    for (int y = px.top(); y <= px.bottom(); y += band) {
        painter.save();
        painter.setWorldTransform(devicePixels);
        painter.setClipRect(QRect(px.left(), y, px.width(), std::min(band, px.bottom() + 1 - y)), Qt::IntersectClip);
        painter.setWorldTransform(world);
        draw();
        painter.restore();
    }
}

void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    const QTransform& t = painter.deviceTransform();
    const double scale = t.m22();
    const int band = bandRows(painter, scale);
    const double bandLogical = scale > 0 ? band / scale : 0;
    const double deviceTop = t.map(rect.topLeft()).y();
    if (rect.height() * scale <= band || t.isRotating() || !t.isAffine() || bandLogical <= 0 ||
        std::abs(bandLogical - std::round(bandLogical)) > 1e-9 || std::abs(deviceTop - std::round(deviceTop)) > 1e-9) {
        painter.fillRect(rect, brush);
        return;
    }
    const QRectF clip = clipBounds(painter, rect).intersected(rect);
    if (clip.isEmpty()) return;
    for (double y = rect.top(); y < rect.bottom(); y += bandLogical) {
        const QRectF band(rect.left(), y, rect.width(), std::min(bandLogical, rect.bottom() - y));
        if (band.intersects(clip)) painter.fillRect(band, brush);
    }
}

} // namespace vetra
