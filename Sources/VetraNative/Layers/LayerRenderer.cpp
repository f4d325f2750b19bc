#include "VetraNative/Layers/LayerRenderer.h"

#include "VetraNative/Layers/PaintBands.h"

#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Layers/PathBuilder.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/TextLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <vector>

namespace vetra {

namespace {

struct Ctx {
    RenderContext rc;
    QRectF area; // visible part of the device, device-independent pixels
    double dpr = 1;
    // The part of `area` the painter lets through (its clip); nothing drawn outside it shows.
    // None: all of `area`.
    std::optional<QRectF> shown;
    QRectF visible() const { return shown ? shown->intersected(area) : area; }
    // The area a picture cut down to what shows would have had uncut, in its own pixels:
    // shadows are laid out over it, so they come out the same whichever part is drawn.
    std::optional<QRectF> uncut;
    QRectF layoutArea() const { return uncut ? *uncut : area; }
};

constexpr auto kHints = QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing;

bool rectilinear(const QTransform& m) { return m.type() <= QTransform::TxScale; }

void drawTree(QPainter& p, const Layer& layer, const QTransform& parentSpace, const LayerProperties* parent,
              double parentOpacity, const Ctx& ctx);
void drawLayer(QPainter& p, const Layer& layer, const LayerProperties& props, const QTransform& space,
               double opacity, const Ctx& ctx);

// An offscreen picture covering `deviceRect` of the painter's device.
struct Offscreen {
    ScratchImage scratch;
    QImage& image;
    QPointF origin; // device-independent position of the picture on the device
    QTransform shift;
    Ctx ctx;

    Offscreen(const QRectF& deviceRect, const Ctx& outer)
        : scratch(pixels(deviceRect, outer.dpr).size(), outer.dpr), image(scratch.image) {
        const QRect px = pixels(deviceRect, outer.dpr);
        origin = QPointF(px.x() / outer.dpr, px.y() / outer.dpr);
        shift = QTransform::fromTranslate(-origin.x(), -origin.y());
        ctx = outer;
        ctx.area = QRectF(0, 0, px.width() / outer.dpr, px.height() / outer.dpr);
        // All of the picture counts: a blur or a mix of it reads pixels beyond the painter's
        // clip. An isolated layer narrows it for its own picture, where every pixel stands alone.
        ctx.shown.reset();
        ctx.uncut.reset();
    }
    // The picture stands for the part of a larger one (`whole`, device-independent pixels of
    // the painter's device) that shows.
    void cutFrom(const QRectF& whole) {
        const QRect px = pixels(whole, ctx.dpr);
        ctx.uncut = shift.mapRect(QRectF(px.x() / ctx.dpr, px.y() / ctx.dpr, px.width() / ctx.dpr, px.height() / ctx.dpr));
    }
    bool isNull() const { return image.isNull() || image.width() == 0 || image.height() == 0; }

private:
    static QRect pixels(const QRectF& r, double dpr) {
        return QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr).toAlignedRect();
    }
};

void drawImageParts(QPainter& p, const LayerProperties& P, const QImage& img, const QRectF& full, const QRectF& src,
                    const QRectF& dest, double scale, bool yUp);

// Whether the outermost rows and columns of `part` of the picture are all clear; kept per
// picture and part, since a mascot's figure asks on every frame.
bool clearRim(const QImage& img, const QRect& part) {
    static QHash<QPair<qint64, QRect>, bool> known;
    const QRect r = part & img.rect();
    if (r.width() < 2 || r.height() < 2) return false;
    const auto key = qMakePair(img.cacheKey(), r);
    if (auto it = known.constFind(key); it != known.constEnd()) return *it;
    if (known.size() > 256) known.clear();
    bool clear = img.hasAlphaChannel();
    for (int x = r.left(); clear && x <= r.right(); ++x)
        clear = qAlpha(img.pixel(x, r.top())) == 0 && qAlpha(img.pixel(x, r.bottom())) == 0;
    for (int y = r.top(); clear && y <= r.bottom(); ++y)
        clear = qAlpha(img.pixel(r.left(), y)) == 0 && qAlpha(img.pixel(r.right(), y)) == 0;
    known.insert(key, clear);
    return clear;
}

// The box of the pixels of `part` that are not clear; kept per picture and part like
// `clearRim`. All of `part` for a picture without alpha.
QRect inkIn(const QImage& img, const QRect& part) {
    static QHash<QPair<qint64, QRect>, QRect> known;
    const QRect r = part & img.rect();
    if (r.isEmpty() || !img.hasAlphaChannel()) return r;
    const auto key = qMakePair(img.cacheKey(), r);
    if (auto it = known.constFind(key); it != known.constEnd()) return *it;
    if (known.size() > 256) known.clear();
    // Only the part's own pixels are read: a sprite sheet converted whole for each cell it
    // shows cost more than drawing the cell, and the first one lay before the first frame.
    int left = r.right() + 1, right = r.left() - 1, top = r.bottom() + 1, bottom = r.top() - 1;
    const auto scan = [&](auto alpha) { // alpha(x, y) of the pixel of `img`
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int first = r.left();
            while (first <= r.right() && alpha(first, y) == 0)
                ++first;
            if (first > r.right()) continue;
            int last = r.right();
            while (alpha(last, y) == 0)
                --last;
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
    };
    const uchar* bits = img.constBits();
    const qsizetype stride = img.bytesPerLine();
    if (img.format() == QImage::Format_ARGB32_Premultiplied || img.format() == QImage::Format_ARGB32) {
        scan([&](int x, int y) { return qAlpha(reinterpret_cast<const QRgb*>(bits + y * stride)[x]); });
    } else if (img.format() == QImage::Format_Indexed8) {
        const QList<QRgb> colours = img.colorTable();
        scan([&](int x, int y) {
            const uchar index = bits[y * stride + x];
            return index < colours.size() ? qAlpha(colours[index]) : 0;
        });
    } else {
        const QImage part = img.copy(r).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const uchar* partBits = part.constBits();
        const qsizetype partStride = part.bytesPerLine();
        scan([&](int x, int y) {
            return qAlpha(reinterpret_cast<const QRgb*>(partBits + (y - r.top()) * partStride)[x - r.left()]);
        });
    }
    const QRect ink = right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    known.insert(key, ink);
    return ink;
}

// Where a layer's picture goes: the part of the image it shows (`full`, which may reach past
// the image), the part of that inside the image (`src`), and where `full` lands in the
// layer's bounds as seen on screen (`dest`: "top" is the visual top).
struct ContentsPlace {
    QRectF full, src, dest;
};

std::optional<ContentsPlace> placeContents(const LayerProperties& P, bool yUp) {
    const QImage& img = P.contents;
    const double W = img.width(), H = img.height();
    const QRectF& cr = P.contentsRect;
    const QRectF full =
        QRectF(cr.x() * W, (yUp ? 1 - cr.y() - cr.height() : cr.y()) * H, cr.width() * W, cr.height() * H)
            .normalized();
    const QRectF src = full.intersected(QRectF(0, 0, W, H));
    if (src.isEmpty() || P.bounds.isEmpty()) return std::nullopt;
    const double scale = P.contentsScale > 0 ? P.contentsScale : 1;
    const QSizeF natural(full.width() / scale, full.height() / scale);
    const QRectF b = P.bounds;

    QRectF dest;
    auto centredIn = [&](QSizeF s) {
        return QRectF(b.center().x() - s.width() / 2, b.center().y() - s.height() / 2, s.width(), s.height());
    };
    switch (P.contentsGravity) {
    case ContentsGravity::Resize:
        dest = b;
        break;
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
        const double sx = b.width() / natural.width(), sy = b.height() / natural.height();
        const double s =
            P.contentsGravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        dest = centredIn(natural * s);
        break;
    }
    default: {
        dest = centredIn(natural);
        const auto g = P.contentsGravity;
        if (g == ContentsGravity::Left || g == ContentsGravity::TopLeft || g == ContentsGravity::BottomLeft)
            dest.moveLeft(b.left());
        if (g == ContentsGravity::Right || g == ContentsGravity::TopRight ||
            g == ContentsGravity::BottomRight)
            dest.moveRight(b.right());
        if (g == ContentsGravity::Top || g == ContentsGravity::TopLeft || g == ContentsGravity::TopRight)
            dest.moveTop(b.top());
        if (g == ContentsGravity::Bottom || g == ContentsGravity::BottomLeft ||
            g == ContentsGravity::BottomRight)
            dest.moveBottom(b.bottom());
        break;
    }
    }
    ContentsPlace place{full, src, dest};
    // A whole picture (not sliced, not reaching past the image) is drawn only over its ink and
    // a clear margin: a sprite in its cell, turned, costs its figure's pixels instead of its
    // cell's, and its damage is as small. Two clear pixels stay on each side, so a filtered
    // sample at the edge reads the same clear pixels it read before.
    const bool sliced = P.contentsGravity == ContentsGravity::Resize && P.contentsCenter != QRectF(0, 0, 1, 1);
    if (!sliced && src == full) {
        const QRect cell = src.toAlignedRect() & img.rect();
        const QRect ink = inkIn(img, cell);
        if (ink.isEmpty()) return std::nullopt;
        const QRectF kept = QRectF(ink.adjusted(-2, -2, 2, 2) & cell) & src;
        if (kept != src) {
            const double kx = dest.width() / src.width(), ky = dest.height() / src.height();
            place.dest = QRectF(dest.x() + (kept.x() - src.x()) * kx, dest.y() + (kept.y() - src.y()) * ky,
                                kept.width() * kx, kept.height() * ky);
            place.full = place.src = kept;
        }
    }
    return place;
}

// Where a layer's picture can draw, in the layer's coordinates, whichever way up its host
// draws: empty when it draws nothing.
QRectF contentsExtent(const LayerProperties& P) {
    const auto upright = [&](QRectF d) {
        d.moveTop(P.bounds.top() + P.bounds.bottom() - d.bottom());
        return d;
    };
    const std::optional<ContentsPlace> down = placeContents(P, false);
    // A part of the image as high above its middle as below it (all of it, mostly) is the same
    // part either way up, and lands in the same place drawn upright.
    const QRectF& cr = P.contentsRect;
    if (std::abs(cr.y() - (1 - cr.y() - cr.height())) < 1e-9) return down ? down->dest | upright(down->dest) : QRectF();
    const std::optional<ContentsPlace> up = placeContents(P, true);
    return (down ? down->dest : QRectF()) | (up ? upright(up->dest) : QRectF());
}

void drawImageContents(QPainter& p, const LayerProperties& P, bool yUp) {
    const QImage& img = P.contents;
    const std::optional<ContentsPlace> place = placeContents(P, yUp);
    if (!place) return;
    const QRectF &full = place->full, &src = place->src, &dest = place->dest;
    const double scale = P.contentsScale > 0 ? P.contentsScale : 1;
    const QRectF b = P.bounds;

    p.save();
    if (yUp) {
        // Pictures stay upright in y-up geometry.
        p.translate(0, b.top() + b.bottom());
        p.scale(1, -1);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, P.smoothMagnification);
    // A turned picture is filled as a shape, and with smoothed edges every row is cut into so
    // many runs that the engine hands even a few rows to its pool and waits, waking its
    // threads on every frame of a mascot rocking. A picture whose outermost pixels are clear
    // (a sprite in its cell) shows nothing along those edges: it is drawn unsmoothed there, a
    // run a row, the same pixels.
    if (p.deviceTransform().type() > QTransform::TxScale && clearRim(img, src.toAlignedRect()))
        p.setRenderHint(QPainter::Antialiasing, false);
    // A tall picture, scaled and filtered on its way, in bands: in one draw the engine hands
    // its rows to its pool and waits, which woke several threads on every frame of a mascot.
    drawInDeviceBands(p, dest, [&] { drawImageParts(p, P, img, full, src, dest, scale, yUp); });
    p.restore();
}

// The picture's parts into `dest`: nine slices, the whole, or a rectangle reaching past it.
void drawImageParts(QPainter& p, const LayerProperties& P, const QImage& img, const QRectF& full, const QRectF& src,
                    const QRectF& dest, double scale, bool yUp) {
    const double W = img.width(), H = img.height();
    const QRectF cc = P.contentsCenter;
    if (P.contentsGravity == ContentsGravity::Resize && cc != QRectF(0, 0, 1, 1)) {
        // Nine slices: the corners keep their size, the middle stretches.
        const QRectF c(cc.x(), yUp ? 1 - cc.y() - cc.height() : cc.y(), cc.width(), cc.height());
        const double sx[4] = {src.left(), src.left() + c.left() * src.width(),
                              src.left() + c.right() * src.width(), src.right()};
        const double sy[4] = {src.top(), src.top() + c.top() * src.height(),
                              src.top() + c.bottom() * src.height(), src.bottom()};
        auto edges = [&](const double* s, double from, double to, double* d) {
            double first = (s[1] - s[0]) / scale, last = (s[3] - s[2]) / scale;
            const double room = to - from;
            if (first + last > room && first + last > 0) {
                const double k = room / (first + last);
                first *= k;
                last *= k;
            }
            d[0] = from;
            d[1] = from + first;
            d[2] = to - last;
            d[3] = to;
        };
        double dx[4], dy[4];
        edges(sx, dest.left(), dest.right(), dx);
        edges(sy, dest.top(), dest.bottom(), dy);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                const QRectF s(QPointF(sx[i], sy[j]), QPointF(sx[i + 1], sy[j + 1]));
                const QRectF d(QPointF(dx[i], dy[j]), QPointF(dx[i + 1], dy[j + 1]));
                if (s.width() > 0 && s.height() > 0 && d.width() > 0 && d.height() > 0)
                    p.drawImage(d, img, s);
            }
        }
    } else if (src == full) {
        p.drawImage(dest, img, src);
    } else {
        // A rectangle reaching past the image keeps the image's scale and place, and the
        // outermost pixels carry on beyond its edges.
        struct Span {
            double from, to, destFrom, destTo;
        };
        auto spans = [](double from, double to, double size, double destFrom, double destTo) {
            auto map = [&](double v) { return destFrom + (v - from) / (to - from) * (destTo - destFrom); };
            const double in0 = std::clamp(from, 0.0, size), in1 = std::clamp(to, 0.0, size);
            std::vector<Span> out;
            if (from < 0) out.push_back({0, std::min(1.0, size), map(from), map(in0)});
            if (in1 > in0) out.push_back({in0, in1, map(in0), map(in1)});
            if (to > size) out.push_back({std::max(size - 1, 0.0), size, map(in1), map(to)});
            return out;
        };
        const auto xs = spans(full.left(), full.right(), W, dest.left(), dest.right());
        const auto ys = spans(full.top(), full.bottom(), H, dest.top(), dest.bottom());
        for (const auto& y : ys) {
            for (const auto& x : xs) {
                const QRectF d(QPointF(x.destFrom, y.destFrom), QPointF(x.destTo, y.destTo));
                if (d.width() > 0 && d.height() > 0)
                    p.drawImage(d, img, QRectF(QPointF(x.from, y.from), QPointF(x.to, y.to)));
            }
        }
    }
}

// The layer's own drawing: background, image contents, and what its kind draws.
void drawOwn(QPainter& p, const Layer& layer, const LayerProperties& P, const Ctx& ctx) {
    if (P.backgroundColor.isValid() && P.backgroundColor.alpha() > 0) {
        if (P.cornerRadius > 0) {
            fillSolidPath(
                p, LayerRenderer::roundedRect(P.bounds, P.cornerRadius, P.maskedCorners, P.continuousCorners),
                P.backgroundColor);
        } else {
            if (P.backgroundColor.alpha() < 255 || p.opacity() < 1)
                fillRectInBands(p, P.bounds, P.backgroundColor);
            else
                p.fillRect(P.bounds, P.backgroundColor);
        }
    }
    if (!P.contents.isNull()) drawImageContents(p, P, ctx.rc.yUp);
    layer.drawContent(p, P, ctx.rc);
}

// Where a layer's own drawing can reach, in its coordinates: its bounds, and a path,
// which a shape layer draws wherever it lies (shape layers and masks are often given
// only a path). A shape layer with nothing else to draw reaches only as far as its path,
// however large its bounds (a glow's outline in a layer the size of the view).
QRectF ownExtent(const Layer& layer, const LayerProperties& P) {
    const bool filled = (P.backgroundColor.isValid() && P.backgroundColor.alpha() > 0) || P.borderWidth > 0;
    const bool boundsDrawn = filled || !P.contents.isNull();
    // A plain layer with no ground, border or picture only holds its sublayers (a stage the
    // size of the window with a small face in it): it draws nowhere itself, so a fade of it
    // repaints where its sublayers are, not the whole window. One that clips them still
    // reaches to its bounds, as the clip does.
    const bool holderOnly = !boundsDrawn && !P.masksToBounds && typeid(layer) == typeid(Layer);
    QRectF extent = (layer.drawsOnlyItsPath() && !boundsDrawn) || holderOnly ? QRectF() : P.bounds;
    // A plain layer draws nothing of its own but its ground and its picture: one showing only a
    // picture reaches as far as the picture's ink.
    if (!filled && !P.contents.isNull() && typeid(layer) == typeid(Layer)) extent = contentsExtent(P);
    if (!P.path.isEmpty()) {
        const double w = std::max(P.lineWidth, 0.0) * std::max(P.miterLimit, 1.0) / 2 + 1;
        extent |= P.path.controlPointRect().adjusted(-w, -w, w, w);
    }
    return extent;
}

// A text layer draws nowhere but inside its bounds and a shape layer nowhere past its path and
// stroke, so one whose drawing lies wholly outside what shows is passed over. A small repaint
// (a mascot's step) would otherwise lay out the key of every label and fill every path of the
// tree under a clip that lets none of it through. Other layers (pictures placed past their
// bounds, widgets, drawings of their own) are always drawn.
bool ownMayShow(const Layer& layer, const LayerProperties& P, const QTransform& space, const Ctx& ctx) {
    if (!P.contents.isNull()) return true;
    if (typeid(layer) != typeid(TextLayer) && typeid(layer) != typeid(ShapeLayer)) return true;
    // A pixel round it for the antialiased edge.
    return space.mapRect(ownExtent(layer, P)).adjusted(-1, -1, 1, 1).intersects(ctx.visible());
}

bool castsShadow(const LayerProperties& P);
QRectF shadowCast(const QRectF& shape, const LayerProperties& P, double unit);

// A sublayer's tree as far as it draws, its own shadow included, in its coordinates. The
// shadow reaches a whole point past its blur: the scale it is drawn at is not known here.
QRectF withOwnShadow(const QRectF& tree, const LayerProperties& S) {
    if (!castsShadow(S)) return tree;
    return tree | shadowCast(S.shadowPath ? S.shadowPath->boundingRect() : tree, S, 1);
}

// Where a layer's tree can draw, in its coordinates: its own drawing and its sublayers, with
// the shadows they cast.
QRectF treeExtent(const Layer& layer, const LayerProperties& P, double time) {
    QRectF extent = ownExtent(layer, P);
    if (!P.masksToBounds) {
        for (const auto& sub : layer.sublayers()) {
            const auto shown = sub->presented(time);
            const LayerProperties& S = *shown;
            if (!S.hidden && S.opacity > 0)
                extent |= Layer::toSuperlayer(S, &P).mapRect(withOwnShadow(treeExtent(*sub, S, time), S));
        }
    }
    return extent;
}

// `treeExtent` that gives up after looking at `budget` layers.
bool boundedTreeExtent(const Layer& layer, const LayerProperties& P, double time, int& budget, QRectF& out) {
    if (--budget < 0) return false;
    QRectF extent = ownExtent(layer, P);
    if (!P.masksToBounds) {
        for (const auto& sub : layer.sublayers()) {
            const auto shown = sub->presented(time);
            const LayerProperties& S = *shown;
            // Drawn as nothing (a live line faded out): the tree beneath cannot show either.
            if (S.hidden || S.opacity <= 0) continue;
            QRectF below;
            if (!boundedTreeExtent(*sub, S, time, budget, below)) return false;
            extent |= Layer::toSuperlayer(S, &P).mapRect(withOwnShadow(below, S));
        }
    }
    out = extent;
    return true;
}

bool castsShadow(const LayerProperties& P) {
    return P.shadowOpacity > 0 && P.shadowColor.isValid() && P.shadowColor.alpha() > 0;
}

// Where a shadow of `shape` (layer coordinates) lands, as `drawShadow` lays it out: moved by
// the offset and widened by three blurs and two device pixels, at `unit` points per layer
// unit, and a pixel more for rounding.
QRectF shadowCast(const QRectF& shape, const LayerProperties& P, double unit) {
    const double reach = 3 * std::max(P.shadowRadius, 0.0) + 3 / std::max(unit, 1e-3);
    return shape.translated(P.shadowOffset).adjusted(-reach, -reach, reach, reach);
}

// Mixes the premultiplied pixels of two pictures of one size: old × (1 − t) + new × t,
// into `now`.
void mixPictures(QImage& now, const QImage& old, double progress) {
    const int t = int(std::lround(std::clamp(progress, 0.0, 1.0) * 256));
    for (int y = 0; y < now.height(); ++y) {
        auto* dst = reinterpret_cast<quint32*>(now.scanLine(y));
        const auto* src = reinterpret_cast<const quint32*>(old.constScanLine(y));
        for (int x = 0; x < now.width(); ++x) {
            quint32 mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = int((src[x] >> shift) & 0xff), b = int((dst[x] >> shift) & 0xff);
                mixed |= quint32((a * (256 - t) + b * t) >> 8) << shift;
            }
            dst[x] = mixed;
        }
    }
}

// A fade transition: the old and the new look mixed in proportion, pixel by pixel, so
// that two opaque looks stay opaque all the way through.
void drawCrossfade(QPainter& p, const Layer& layer, const LayerProperties& before, const LayerProperties& P,
                   double progress, const QTransform& space, double opacity, const Ctx& ctx) {
    const QRectF device = space.mapRect(ownExtent(layer, P).united(ownExtent(layer, before))).intersected(ctx.area);
    if (device.isEmpty()) return;
    Offscreen off(device, ctx);
    if (off.isNull()) return;
    ScratchImage oldPicture(off.image.size(), ctx.dpr);
    QImage& old = oldPicture.image;
    auto paintLook = [&](QImage& target, const LayerProperties& look) {
        QPainter q(&target);
        q.setRenderHints(kHints);
        q.setWorldTransform(space * off.shift);
        drawOwn(q, layer, look, off.ctx);
    };
    paintLook(old, before);
    paintLook(off.image, P);
    mixPictures(off.image, old, progress);
    p.save();
    p.resetTransform();
    p.setOpacity(opacity);
    p.drawImage(off.origin, off.image);
    p.restore();
    p.setWorldTransform(space);
    p.setOpacity(opacity);
}

void drawBody(QPainter& p, const Layer& layer, const LayerProperties& P, const QTransform& space,
              double opacity, const Ctx& ctx, bool clipToBounds) {
    p.setWorldTransform(space);
    p.setOpacity(opacity);

    const bool clip = clipToBounds;
    if (clip) {
        p.save();
        p.setClipRect(P.bounds, Qt::IntersectClip);
    }
    auto fade = layer.fadeAt(ctx.rc.mediaTime);
    if (fade && !fade->transition->wholeTree) {
        drawCrossfade(p, layer, *fade->before, P, fade->progress, space, opacity, ctx);
    } else if (ownMayShow(layer, P, space, ctx)) {
        drawOwn(p, layer, P, ctx);
    }
    for (const auto& sub : layer.sublayers())
        drawTree(p, *sub, space, &P, opacity, ctx);
    if (clip) p.restore();

    if (P.borderWidth > 0 && P.borderColor.isValid() && P.borderColor.alpha() > 0) {
        // The border lies inside the bounds, over the sublayers.
        p.setWorldTransform(space);
        p.setOpacity(opacity);
        const double w = P.borderWidth;
        const QRectF inner = P.bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        QPen pen(P.borderColor, w);
        pen.setJoinStyle(Qt::MiterJoin);
        strokeSolidPath(p,
                        LayerRenderer::roundedRect(inner, std::max(P.cornerRadius - w / 2, 0.0), P.maskedCorners,
                                                   P.continuousCorners),
                        pen);
    }
}

// Soft shadows are blurred at a reduced size: they have no detail finer than their blur,
// and a wide blur at full size costs far more than it shows.
QImage softened(const QImage& sharp, double sigma) {
    if (sigma <= 3) return gaussianBlur(sharp, sigma);
    const int factor = std::min(8, int(sigma / 2));
    const QSize small(std::max(1, sharp.width() / factor), std::max(1, sharp.height() / factor));
    QImage reduced = sharp.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double k = double(sharp.width()) / small.width();
    QImage blurred = gaussianBlur(reduced, sigma / k);
    QImage out = blurred.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.setDevicePixelRatio(sharp.devicePixelRatio());
    return out;
}

} // namespace

// The blurred shadow of a layer's shadow path, kept between frames: a glow that only
// breathes (its opacity changes) is blurred once.
struct LayerRenderCache {
    QPainterPath path;
    double sigma = -1;
    QRgb color = 0;
    double m11 = 0, m12 = 0, m21 = 0, m22 = 0, dpr = 0;
    QPointF subpixel;
    QImage image;
    QRectF placed; // where the picture goes, relative to the layer's origin on the device

    bool matches(const LayerProperties& P, double sigma_, const QTransform& space, double dpr_,
                 const QPointF& subpixel_) const {
        return sigma == sigma_ && color == P.shadowColor.rgba() && m11 == space.m11() && m12 == space.m12() &&
               m21 == space.m21() && m22 == space.m22() && dpr == dpr_ &&
               std::abs(subpixel.x() - subpixel_.x()) < 1e-3 &&
               std::abs(subpixel.y() - subpixel_.y()) < 1e-3 && path == *P.shadowPath;
    }
};

namespace {

void drawShadow(QPainter& p, const Layer& layer, const LayerProperties& P, const QTransform& space,
                double opacity, const Ctx& ctx) {
    const double unit = std::sqrt(std::abs(space.determinant()));
    const double sigma = std::max(P.shadowRadius, 0.0) * unit;
    const double margin = std::ceil(3 * sigma) + 2;
    const QRectF shape = P.shadowPath ? P.shadowPath->boundingRect() : treeExtent(layer, P, ctx.rc.mediaTime);
    const QPointF offset = space.map(P.shadowOffset) - space.map(QPointF(0, 0));
    const QRectF cast = space.mapRect(shape).adjusted(-margin, -margin, margin, margin).translated(offset);
    if (cast.intersected(ctx.area).isEmpty()) return;
    const double alpha = opacity * std::clamp(P.shadowOpacity, 0.0, 1.0);

    // A path shadow is drawn whole and kept while it does not change.
    const QPointF anchor = space.map(QPointF(0, 0));
    const QPointF devAnchor = anchor * ctx.dpr;
    const QPointF subpixel(devAnchor.x() - std::floor(devAnchor.x()),
                           devAnchor.y() - std::floor(devAnchor.y()));
    auto& cache = layer.renderCache();
    // Keep whole only shadows of a sensible size; a huge one is drawn where it shows.
    const QRectF& laid = ctx.layoutArea();
    const bool keep = P.shadowPath && cast.width() * cast.height() <= 4 * laid.width() * laid.height();
    if (P.shadowPath) {
        // Drawn straight into a picture reduced to the blur: a soft shadow has no detail finer
        // than its blur, and a morph changes the path, so redraws the shadow, on every frame.
        const double deviceSigma = sigma * ctx.dpr;
        const int factor = deviceSigma > 3 ? std::min(8, int(deviceSigma / 2)) : 1;
        const QPointF phase = factor > 1 ? QPointF() : subpixel;
        auto paint = [&](const QImage& image, const QRectF& placed) {
            p.save();
            p.resetTransform();
            p.setOpacity(alpha);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(placed.translated(offset), image);
            p.restore();
        };
        if (keep && cache && cache->matches(P, sigma, space, ctx.dpr, phase)) {
            paint(cache->image, cache->placed.translated(anchor));
            return;
        }
        const QRectF region =
            keep ? cast.translated(-offset)
                 : cast.intersected(laid.adjusted(-margin, -margin, margin, margin)).translated(-offset);
        const double px = ctx.dpr / factor; // picture pixels per point
        const QRect pixels =
            QRectF(region.x() * px, region.y() * px, region.width() * px, region.height() * px).toAlignedRect();
        if (pixels.isEmpty()) return;
        QImage small(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::transparent);
        {
            QPainter q(&small);
            q.setRenderHints(kHints);
            q.setWorldTransform(space * QTransform::fromScale(px, px) *
                                QTransform::fromTranslate(-pixels.x(), -pixels.y()));
            q.fillPath(*P.shadowPath, P.shadowColor);
        }
        const QImage blurred = gaussianBlur(small, deviceSigma / factor);
        const QRectF placed(pixels.x() / px, pixels.y() / px, pixels.width() / px, pixels.height() / px);
        if (keep) {
            if (!cache) cache = std::make_shared<LayerRenderCache>();
            *cache = LayerRenderCache{*P.shadowPath, sigma,       P.shadowColor.rgba(), space.m11(),
                                      space.m12(),   space.m21(), space.m22(),          ctx.dpr,
                                      phase,         blurred,     placed.translated(-anchor)};
        }
        paint(blurred, placed);
        return;
    }

    // Any other shadow follows the layer's drawing where it shows.
    const QRectF region =
        cast.intersected(laid.adjusted(-margin, -margin, margin, margin)).translated(-offset);
    Offscreen off(region, ctx);
    if (off.isNull()) return;
    {
        QPainter q(&off.image);
        q.setRenderHints(kHints);
        LayerProperties silhouette = P;
        silhouette.shadowOpacity = 0;
        drawBody(q, layer, silhouette, space * off.shift, 1.0, off.ctx, P.masksToBounds);
        q.resetTransform();
        q.setOpacity(1);
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        q.fillRect(off.ctx.area, P.shadowColor);
    }
    const QImage blurred = softened(off.image, sigma * ctx.dpr);
    p.save();
    p.resetTransform();
    p.setOpacity(alpha);
    p.drawImage(off.origin + offset, blurred);
    p.restore();
}

void drawIsolated(QPainter& p, const Layer& layer, const LayerProperties& P, const QTransform& space,
                  double opacity, const Ctx& ctx, bool roundedClip) {
    QRectF region = P.bounds;
    LayerProperties maskProps;
    const Layer* mask = layer.mask().get();
    if (mask) {
        maskProps = mask->presentation(ctx.rc.mediaTime);
        const QRectF maskFrame =
            Layer::toSuperlayer(maskProps, nullptr).mapRect(treeExtent(*mask, maskProps, ctx.rc.mediaTime));
        // Only where the layer draws and the mask lets it through: a mask as large as the
        // view over a thin outline costs the outline's size, not the view's.
        region = (P.masksToBounds ? region : treeExtent(layer, P, ctx.rc.mediaTime)).intersected(maskFrame);
    }
    const QRectF device = space.mapRect(region).intersected(ctx.area);
    if (device.isEmpty()) return;
    // Only the part that shows where the painter draws: none of it costs nothing. The picture
    // lies on the same device pixels as a whole one, so each of its pixels comes out the same.
    const QRectF shows = device.intersected(ctx.visible());
    if (shows.isEmpty()) return;
    // A shape cut at a picture's edge is smoothed a little differently there: the picture
    // reaches a few points past what shows.
    constexpr double kEdge = 3;
    const QRectF part = shows.adjusted(-kEdge, -kEdge, kEdge, kEdge).intersected(device);
    Offscreen off(part, ctx);
    if (off.isNull()) return;
    if (part != device) off.cutFrom(device);
    const QTransform local = space * off.shift;
    {
        QPainter q(&off.image);
        q.setRenderHints(kHints);
        drawBody(q, layer, P, local, 1.0, off.ctx, P.masksToBounds && !roundedClip);
        q.setOpacity(1);
        if (roundedClip) {
            // Clear everything outside the rounded bounds (antialiased along the curve).
            bool invertible = false;
            const QTransform back = local.inverted(&invertible);
            if (invertible) {
                QPainterPath outside;
                outside.addRect(back.mapRect(off.ctx.area).adjusted(-1, -1, 1, 1));
                outside = outside.subtracted(LayerRenderer::roundedRect(
                    P.bounds, P.cornerRadius, P.maskedCorners, P.continuousCorners));
                q.setCompositionMode(QPainter::CompositionMode_Clear);
                q.setWorldTransform(local);
                q.fillPath(outside, Qt::black);
            }
        }
        if (mask) {
            ScratchImage maskPicture(off.image.size(), ctx.dpr);
            QImage& m = maskPicture.image;
            {
                QPainter mq(&m);
                mq.setRenderHints(kHints);
                if (!maskProps.hidden) {
                    drawLayer(mq, *mask, maskProps, Layer::toSuperlayer(maskProps, nullptr) * local,
                              std::clamp(maskProps.opacity, 0.0, 1.0), off.ctx);
                }
            }
            q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            q.resetTransform();
            drawImageInBands(q, QPointF(0, 0), m);
        }
    }
    p.save();
    p.resetTransform();
    p.setOpacity(opacity);
    // A masked panel ground under a column of small repaints is as tall as the column.
    drawImageInBands(p, off.origin, off.image);
    p.restore();
}

void drawLayerNow(QPainter& p, const Layer& layer, const LayerProperties& P, const QTransform& space,
                  double opacity, const Ctx& ctx);

// A whole-tree fade: the tree's old picture and the tree as it is now, each drawn into a
// picture of its own and mixed pixel by pixel.
void drawTreeFade(QPainter& p, const Layer& layer, const LayerProperties& P, const FadeTransition& fade,
                  double progress, const QTransform& space, double opacity, const Ctx& ctx) {
    const QRectF device =
        space.mapRect(treeExtent(layer, P, ctx.rc.mediaTime).united(fade.beforeRect)).intersected(ctx.area);
    if (device.isEmpty()) return;
    Offscreen off(device, ctx);
    if (off.isNull()) return;
    ScratchImage oldPicture(off.image.size(), ctx.dpr);
    QImage& old = oldPicture.image;
    {
        QPainter q(&old);
        q.setRenderHints(kHints);
        q.setWorldTransform(space * off.shift);
        q.drawImage(fade.beforeRect, fade.beforeTree);
    }
    {
        QPainter q(&off.image);
        q.setRenderHints(kHints);
        drawLayerNow(q, layer, P, space * off.shift, 1.0, off.ctx);
    }
    mixPictures(off.image, old, progress);
    p.save();
    p.resetTransform();
    p.setOpacity(opacity);
    p.drawImage(off.origin, off.image);
    p.restore();
}

void drawLayer(QPainter& p, const Layer& layer, const LayerProperties& P, const QTransform& space,
               double opacity, const Ctx& ctx) {
    if (auto fade = layer.fadeAt(ctx.rc.mediaTime); fade && fade->transition->wholeTree) {
        drawTreeFade(p, layer, P, *fade->transition, fade->progress, space, opacity, ctx);
        return;
    }
    drawLayerNow(p, layer, P, space, opacity, ctx);
}

void drawLayerNow(QPainter& p, const Layer& layer, const LayerProperties& P, const QTransform& space,
                  double opacity, const Ctx& ctx) {
    if (P.shadowOpacity > 0 && P.shadowColor.isValid() && P.shadowColor.alpha() > 0) {
        drawShadow(p, layer, P, space, opacity, ctx);
    }
    const bool roundedClip = P.masksToBounds && (P.cornerRadius > 0 || !rectilinear(space));
    if (layer.mask() || roundedClip) {
        drawIsolated(p, layer, P, space, opacity, ctx, roundedClip);
    } else {
        drawBody(p, layer, P, space, opacity, ctx, P.masksToBounds);
    }
}

void drawTree(QPainter& p, const Layer& layer, const QTransform& parentSpace, const LayerProperties* parent,
              double parentOpacity, const Ctx& ctx) {
    const auto shown = layer.presented(ctx.rc.mediaTime);
    const LayerProperties& P = *shown;
    if (P.hidden) return;
    const double opacity = parentOpacity * std::clamp(P.opacity, 0.0, 1.0);
    if (opacity <= 0) return;
    const QTransform space = Layer::toSuperlayer(P, parent) * parentSpace;
    if (!space.isInvertible()) return;
    drawLayer(p, layer, P, space, opacity, ctx);
}

} // namespace

LayerRenderer::TreePicture LayerRenderer::pictureOfTree(const Layer& layer, double scale,
                                                        const RenderContext& context) {
    LayerProperties P = layer.presentation(context.mediaTime);
    P.opacity = 1;
    P.hidden = false;
    P.transform = Transform::identity();
    const QRectF rect = treeExtent(layer, P, context.mediaTime);
    const QSize px(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale)));
    if (px.isEmpty()) return {};
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter q(&image);
    q.setRenderHints(kHints);
    Ctx ctx{context, QRectF(0, 0, px.width() / scale, px.height() / scale), scale, {}, {}};
    drawLayerNow(q, layer, P, QTransform::fromTranslate(-rect.x(), -rect.y()), 1.0, ctx);
    q.end();
    return {image, QRectF(rect.topLeft(), QSizeF(px.width() / scale, px.height() / scale))};
}

std::optional<QRectF> LayerRenderer::drawnRect(const Layer& layer, double mediaTime, int budget) {
    // The layer and the layers it hangs from, up to the root, as they show at that time.
    struct Step {
        const Layer* layer;
        std::shared_ptr<const LayerProperties> shown;
        bool mask; // masks its owner (placed in the owner's coordinates, no superlayer)
        const LayerProperties& props() const { return *shown; }
    };
    std::vector<Step> chain;
    for (const Layer* l = &layer; l;) {
        const bool mask = !l->superlayer() && l->maskOwner();
        chain.push_back({l, l->presented(mediaTime), mask});
        if (chain.back().props().hidden || chain.back().props().opacity <= 0) return QRectF();
        if (--budget < 0) return std::nullopt;
        l = l->superlayer() ? l->superlayer() : l->maskOwner();
    }
    // Each step's coordinates to the host's layer space, from the top down.
    std::vector<QTransform> toHost(chain.size());
    QTransform m;
    for (size_t i = chain.size(); i-- > 0;) {
        const LayerProperties* parent = i + 1 < chain.size() && !chain[i].mask ? &chain[i + 1].props() : nullptr;
        m = Layer::toSuperlayer(chain[i].props(), parent) * m;
        toHost[i] = m;
    }
    const auto unit = [&](size_t i) { return std::sqrt(std::abs(toHost[i].determinant())); };

    const Step& self = chain.front();
    QRectF r;
    if (!boundedTreeExtent(layer, self.props(), mediaTime, budget, r)) return std::nullopt;
    if (auto fade = layer.fadeAt(mediaTime)) {
        // A fade mixes in the old look: its own drawing, or the old picture of the whole tree.
        r |= fade->transition->wholeTree ? fade->transition->beforeRect : ownExtent(layer, *fade->before);
    }
    if (castsShadow(self.props())) {
        const QRectF shape = self.props().shadowPath ? self.props().shadowPath->boundingRect() : r;
        r |= shadowCast(shape, self.props(), unit(0));
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        const Step& below = chain[i - 1];
        const Step& up = chain[i];
        r = Layer::toSuperlayer(below.props(), below.mask ? nullptr : &up.props()).mapRect(r);
        if (up.props().masksToBounds) r = r.intersected(up.props().bounds);
        // A shadow without a path follows the drawing of the whole tree, this part included.
        if (castsShadow(up.props()) && !up.props().shadowPath) r |= shadowCast(r, up.props(), unit(i));
    }
    return Layer::toSuperlayer(chain.back().props(), nullptr).mapRect(r);
}

QPainterPath LayerRenderer::roundedRect(const QRectF& rect, double radius, Corners corners, bool continuous) {
    const double half = std::min(rect.width(), rect.height()) / 2;
    const double r = std::clamp(radius, 0.0, std::max(half, 0.0));
    // A continuous corner starts 1.53 r before the corner and bends in three cubic pieces,
    // so the curvature grows smoothly from the straight edge. It needs that much room on
    // both edges; where there is none (capsules) the corner is a circular arc.
    constexpr double reach = 1.52866483;
    const bool smooth = continuous && r * reach <= half;
    const double x0 = rect.left(), x1 = rect.right(), y0 = rect.top(), y1 = rect.bottom();
    struct CornerWalk {
        Corner corner;
        QPointF at, in, out; // the corner, the direction along the edge into it and out of it
    };
    const CornerWalk walk[4] = {
        {Corner::MaxXMinY, {x1, y0}, {1, 0}, {0, 1}},
        {Corner::MaxXMaxY, {x1, y1}, {0, 1}, {-1, 0}},
        {Corner::MinXMaxY, {x0, y1}, {-1, 0}, {0, -1}},
        {Corner::MinXMinY, {x0, y0}, {0, -1}, {1, 0}},
    };
    constexpr double kappa = 0.5522847498; // quarter circle as one cubic
    PathBuilder path;
    bool first = true;
    for (const auto& w : walk) {
        const double cr = corners.testFlag(w.corner) ? r : 0.0;
        // A point `a` before the corner along the incoming edge and `b` along the outgoing one.
        auto pt = [&](double a, double b) { return w.at - w.in * (a * cr) + w.out * (b * cr); };
        const QPointF entry = cr <= 0 ? w.at : pt(smooth ? reach : 1, 0);
        if (first) {
            path.moveTo(entry);
            first = false;
        } else {
            path.lineTo(entry);
        }
        if (cr <= 0) {
            // Keep the same elements for every radius so paths of one shape blend.
            path.cubicTo(w.at, w.at, w.at);
            if (smooth) {
                path.cubicTo(w.at, w.at, w.at);
                path.cubicTo(w.at, w.at, w.at);
            }
        } else if (smooth) {
            path.cubicTo(pt(1.08849296, 0), pt(0.86840694, 0), pt(0.63149379, 0.07491139));
            path.cubicTo(pt(0.37282383, 0.16905956), pt(0.16905956, 0.37282383), pt(0.07491139, 0.63149379));
            path.cubicTo(pt(0, 0.86840694), pt(0, 1.08849296), pt(0, reach));
        } else {
            path.cubicTo(pt(1 - kappa, 0), pt(0, 1 - kappa), pt(0, 1));
        }
    }
    path.closeSubpath();
    return path.path();
}

void LayerRenderer::paint(QPainter& painter, const Layer& layer, const RenderContext& context,
                          const QRectF& area) {
    painter.save();
    painter.setRenderHints(kHints);
    Ctx ctx{context, area, painter.device() ? painter.device()->devicePixelRatioF() : 1.0, {}, {}};
    if (painter.hasClipping()) {
        // The clip in device-independent pixels, from the painter's own coordinates.
        ctx.shown = painter.worldTransform().mapRect(painter.clipBoundingRect()).intersected(area);
        if (ctx.shown->isEmpty()) {
            painter.restore();
            return;
        }
    }
    LayerProperties parent;
    const bool hasParent = layer.superlayer() != nullptr;
    if (hasParent) parent = layer.superlayer()->presentation(context.mediaTime);
    drawTree(painter, layer, painter.worldTransform(), hasParent ? &parent : nullptr, 1.0, ctx);
    painter.restore();
}

QImage LayerRenderer::renderImage(const Layer& layer, const QRectF& rect, double scale,
                                  const RenderContext& context) {
    const QSize px(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale)));
    if (px.isEmpty()) return {};
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHints(kHints);
    QTransform base = QTransform::fromTranslate(-rect.x(), -rect.y());
    if (context.yUp) base *= QTransform(1, 0, 0, -1, 0, rect.height());
    Ctx ctx{context, QRectF(0, 0, px.width() / scale, px.height() / scale), scale, {}, {}};
    LayerProperties P = layer.presentation(context.mediaTime);
    P.opacity = 1; // a picture of the layer's contents, whatever its own opacity
    P.hidden = false;
    drawLayer(p, layer, P, base, 1.0, ctx);
    p.end();
    return image;
}

} // namespace vetra
