#include "VetraNative/Panel/Tiles/TileKitShadow.h"

#include "VetraNative/Layers/PaintBands.h"

#include "VetraCore/Support/Text.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace vetra {

namespace {

// Nearest multiple of 0.5, halves away from zero.
double roundHalf(double v) { return std::round(v * 2) / 2; }

QString shapeName(ShadowShape::Kind kind) {
    switch (kind) {
    case ShadowShape::Kind::roundedRect: return QStringLiteral("RoundedRectangle");
    case ShadowShape::Kind::capsule: return QStringLiteral("Capsule");
    case ShadowShape::Kind::circle: return QStringLiteral("Circle");
    }
    return {};
}

struct Geometry {
    double r = -1;
    QSizeF m;
    double sigma = 0, pad = 0, cap = 0;
};

Geometry geometryOf(const ThemeShadow& layer, const ShadowShape& shape, QSizeF size) {
    Geometry g;
    const double w = size.width(), h = size.height();
    g.sigma = layer.blur / 2;
    if (shape.kind == ShadowShape::Kind::circle) {
        g.m = QSizeF(roundHalf(w), roundHalf(h));
    } else {
        g.r = shape.kind == ShadowShape::Kind::capsule ? std::min(w, h) / 2 : std::min({shape.radius, w / 2, h / 2});
        const double c = roundHalf(2 * (3 * g.sigma + std::abs(layer.spread) + g.r) + 2);
        g.m = QSizeF(std::min(roundHalf(w), c), std::min(roundHalf(h), c));
    }
    g.pad = std::ceil(3 * g.sigma + std::max(layer.spread, 0.0) + std::max(std::abs(layer.x), std::abs(layer.y))) + 1;
    g.cap = shape.kind == ShadowShape::Kind::circle
                ? 0
                : std::max(std::min(g.m.width(), g.m.height()) / 2 - 1, 0.0) + g.pad;
    return g;
}

QString colourText(const QColor& c) {
    return ShadowImage::number(c.redF()) + QLatin1Char(',') + ShadowImage::number(c.greenF()) + QLatin1Char(',')
           + ShadowImage::number(c.blueF()) + QLatin1Char(',') + ShadowImage::number(c.alphaF());
}

int& shadowRenderCount() {
    static int n = 0;
    return n;
}

} // namespace

QPainterPath ShadowShape::path(const QRectF& rect) const {
    // Rounded rectangles and capsules bend with continuous corners (a capsule's ends stay
    // half circles: its corners have no room for the longer bend).
    switch (kind) {
    case Kind::roundedRect: return LayerRenderer::roundedRect(rect, radius, allCorners(), true);
    case Kind::capsule: return LayerRenderer::roundedRect(rect, std::min(rect.width(), rect.height()) / 2, allCorners(), true);
    case Kind::circle: break;
    }
    QPainterPath p;
    p.addEllipse(rect);
    return p;
}

namespace ShadowImage {

QString number(double v) {
    if (!std::isfinite(v)) return QStringLiteral("nan");
    // The shortest text that reads back the same double.
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

const QList<ThemeShadow>& layers(const QString& token, ThemeName theme) {
    static QHash<QString, QList<ThemeShadow>> parsed;
    const QString key = rawValue(theme) + QLatin1Char('|') + rawValue(Theme::style()) + QLatin1Char('|')
                        + rawValue(Theme::skin()) + QLatin1Char('|') + token;
    auto it = parsed.constFind(key);
    if (it != parsed.cend()) return *it;
    const auto& table = ThemeTokens::shadows(resolve(Theme::skin(), theme), Theme::style(), Theme::skin());
    return *parsed.insert(key, ThemeShadow::parse(table.value(token, QStringLiteral("none"))));
}

QColor drawnColour(const ThemeShadow& layer, ThemeName theme) {
    const bool mono = Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome;
    const RGBA c = Theme::rgba(mono ? ThemeTokens::grey(layer.color) : layer.color, theme);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

QString sliceKey(const ThemeShadow& layer, const ShadowShape& shape, QSizeF size, ThemeName theme) {
    const Geometry g = geometryOf(layer, shape, size);
    return shapeName(shape.kind) + QLatin1Char('|') + number(g.r) + QLatin1Char('|') + number(g.m.width())
           + QLatin1Char('x') + number(g.m.height()) + QLatin1Char('|') + number(layer.x) + QLatin1Char(',')
           + number(layer.y) + QLatin1Char(',') + number(layer.blur) + QLatin1Char(',') + number(layer.spread)
           + QLatin1Char(',') + colourText(drawnColour(layer, theme));
}

std::optional<Slice> slice(const ThemeShadow& layer, const ShadowShape& shape, QSizeF size, ThemeName theme) {
    if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    static QHash<QString, Slice> cache;
    const QString key = sliceKey(layer, shape, size, theme);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    const Geometry g = geometryOf(layer, shape, size);
    const double q = g.sigma >= 10 ? 0.5 : (g.sigma >= 3 ? 1 : 2);
    const double wPx = std::ceil(q * (g.m.width() + 2 * g.pad));
    const double hPx = std::ceil(q * (g.m.height() + 2 * g.pad));
    if (!std::isfinite(wPx) || !std::isfinite(hPx) || wPx < 1 || hPx < 1 || wPx > 16384 || hPx > 16384)
        return std::nullopt;
    QImage image{int(wPx), int(hPx), QImage::Format_ARGB32_Premultiplied};
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(q, q);
        const QRectF box = QRectF(QPointF(g.pad, g.pad), g.m).adjusted(-layer.spread, -layer.spread, layer.spread,
                                                                       layer.spread);
        ShadowShape grown = shape;
        grown.radius = std::max(0.0, g.r + layer.spread);
        p.setPen(Qt::NoPen);
        p.setBrush(drawnColour(layer, theme));
        if (box.width() > 0 && box.height() > 0) p.drawPath(grown.path(box.translated(layer.x, layer.y)));
    }
    if (g.sigma > 0) image = gaussianBlur(image, g.sigma * q);
    ++shadowRenderCount();
    const Slice s{image, q, g.pad, g.cap};
    cache.insert(key, s);
    return s;
}

std::optional<QImage> light(const QColor& colour, double diameter, double sigma) {
    static QHash<QString, QImage> lights;
    const QString key = colourText(colour) + QLatin1Char('|') + number(diameter) + QLatin1Char('|') + number(sigma);
    if (auto it = lights.constFind(key); it != lights.cend()) return *it;
    const double side = diameter + 6 * sigma;
    const double px = std::ceil(side / 4);
    if (!std::isfinite(px) || px < 1 || px > 16384) return std::nullopt;
    QImage image{int(px), int(px), QImage::Format_ARGB32_Premultiplied};
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(0.25, 0.25);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(3 * sigma, 3 * sigma, diameter, diameter));
    }
    image = gaussianBlur(image, sigma / 4);
    ++shadowRenderCount();
    if (lights.size() > 32) lights.clear();
    lights.insert(key, image);
    return image;
}

int renders() { return shadowRenderCount(); }

} // namespace ShadowImage

namespace {

// The nine parts of every outer layer, stretched around `rect`.
void paintLayers(QPainter& painter, const QList<ThemeShadow>& all, const QRectF& rect, const ShadowShape& shape,
                 ThemeName theme) {
    for (const ThemeShadow& layer : all) {
        if (layer.inset) continue;
        const auto s = ShadowImage::slice(layer, shape, rect.size(), theme);
        if (!s) continue;
        // Nine parts: corners of `cap` points stay, edges and middle stretch.
        const QRectF target = rect.adjusted(-s->pad, -s->pad, s->pad, s->pad);
        const double iw = s->image.width(), ih = s->image.height();
        const double capPx = std::min({s->cap * s->scale, iw / 2, ih / 2});
        const double capPt = capPx / s->scale;
        const double xs[] = {0, capPx, iw - capPx, iw};
        const double ys[] = {0, capPx, ih - capPx, ih};
        const double tx[] = {target.left(), target.left() + capPt, target.right() - capPt, target.right()};
        const double ty[] = {target.top(), target.top() + capPt, target.bottom() - capPt, target.bottom()};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const QRectF src(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
                const QRectF dst(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
                if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0)
                    painter.drawImage(dst, s->image, src);
            }
    }
}

// The whole shadow of an opaque shape of one size, composed once at the device's scale, so
// a frame blits it pixel for pixel instead of stretching every slice again. Cards keep
// their size, so a rail of them shares a handful of these. Only the ring the card's fill
// leaves uncovered is kept (a band along each edge, the corners in the top and bottom ones):
// the rest lies under the card, and a large card's whole picture would be mostly that.
struct Composed {
    struct Piece {
        QImage image;   // device pixels, its scale set
        QPointF origin; // points from the shape's top-left to the piece's
    };
    QList<Piece> pieces;
};

// The smallest rectangle of `area` holding every pixel of `image` that is not clear.
QRect inkIn(const QImage& image, const QRect& area) {
    int top = area.bottom() + 1, bottom = area.top() - 1, left = area.right() + 1, right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = area.left();
        while (first <= area.right() && qAlpha(row[first]) == 0) ++first;
        if (first > area.right()) continue;
        int last = area.right();
        while (qAlpha(row[last]) == 0) --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top > bottom ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// `image`, drawn with its top-left at `origin` points from a shape whose corners reach
// `radius` points, cut into the bands the shape does not cover; whole where they would meet.
QList<Composed::Piece> ringOf(const QImage& image, QPointF origin, double pad, double radius, double scale) {
    const int w = image.width(), h = image.height();
    // The part under the shape that paintShadowBehind clips away starts 1 px inside a point
    // past the corner's reach (and past 1 point from the sides): each band reaches a point
    // beyond that.
    const int band = int(std::ceil((pad + radius + 2) * scale));
    const int side = int(std::ceil((pad + 3) * scale));
    if (2 * band >= h || 2 * side >= w) return {{image, origin}};
    QList<Composed::Piece> pieces;
    for (const QRect& r : {QRect(0, 0, w, band), QRect(0, h - band, w, band), QRect(0, band, side, h - 2 * band),
                           QRect(w - side, band, side, h - 2 * band)}) {
        // A soft shadow's reach is three of its blur's sigmas, the outer ones clear once in
        // 8 bits: only the part with ink is kept.
        const QRect inked = inkIn(image, r);
        if (inked.isEmpty()) continue;
        QImage part = image.copy(inked);
        part.setDevicePixelRatio(scale);
        pieces.append({part, origin + QPointF(inked.x() / scale, inked.y() / scale)});
    }
    return pieces;
}

// What a composed shadow's full key is made of, read cheaply: a rail asks again for the same
// few cards at every frame, and the full key costs a slice lookup per layer to build.
struct Quick {
    QString token;
    ThemeName theme;
    ThemeStyle style;
    Skin skin;
    QSizeF size;
    ShadowShape::Kind kind;
    double radius;
    double scale;
    bool operator==(const Quick& o) const {
        return token == o.token && theme == o.theme && style == o.style && skin == o.skin && size == o.size &&
               kind == o.kind && radius == o.radius && scale == o.scale;
    }
};

struct ComposedCache {
    QHash<QString, Composed> byKey;
    QList<std::pair<Quick, std::optional<Composed>>> recent;
};

ComposedCache& composedCache() {
    static ComposedCache one;
    return one;
}

std::optional<Composed> composed(const QList<ThemeShadow>& all, const QString& token, QSizeF size,
                                 const ShadowShape& shape, ThemeName theme, double scale) {
    QHash<QString, Composed>& cache = composedCache().byKey;
    QList<std::pair<Quick, std::optional<Composed>>>& recent = composedCache().recent;
    const Quick quick{token, theme, Theme::style(), Theme::skin(), size, shape.kind, shape.radius, scale};
    for (const auto& [k, c] : recent)
        if (k == quick) return c;
    const auto remember = [&](std::optional<Composed> c) {
        if (recent.size() >= 16) recent.removeFirst();
        recent.append({quick, c});
        return c;
    };
    // A slice key holds only the part of the size its nine parts keep (the corners), so cards
    // of different widths share slices; the composed picture is the whole shadow, its size is
    // part of its key.
    QString key = token + QLatin1Char('@') + ShadowImage::number(scale) + QLatin1Char('|')
                  + ShadowImage::number(size.width()) + QLatin1Char('x') + ShadowImage::number(size.height());
    double pad = 0;
    for (const ThemeShadow& layer : all) {
        if (layer.inset) continue;
        const auto s = ShadowImage::slice(layer, shape, size, theme);
        if (!s) continue;
        key += QLatin1Char('#') + ShadowImage::sliceKey(layer, shape, size, theme);
        pad = std::max(pad, s->pad);
    }
    if (auto it = cache.constFind(key); it != cache.cend()) return remember(*it);
    pad = std::ceil(pad);
    const QSizeF points(std::ceil(size.width()) + 2 * pad, std::ceil(size.height()) + 2 * pad);
    const QSize px(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)));
    if (px.width() < 1 || px.height() < 1 || px.width() > 8192 || px.height() > 8192) return remember(std::nullopt);
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return remember(std::nullopt);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paintLayers(p, all, QRectF(QPointF(pad, pad), size), shape, theme);
    }
    if (cache.size() >= 24) cache.clear();
    const double reach = shape.kind == ShadowShape::Kind::roundedRect ? shape.radius
                                                                      : std::min(size.width(), size.height()) / 2;
    const Composed c{ringOf(image, QPointF(-pad, -pad), pad, reach, scale)};
    cache.insert(key, c);
    return remember(c);
}

} // namespace

int ShadowImage::composedHeld() { return int(composedCache().byKey.size()); }

qsizetype ShadowImage::composedBytes() {
    qsizetype bytes = 0;
    for (const Composed& c : std::as_const(composedCache().byKey))
        for (const Composed::Piece& piece : c.pieces)
            bytes += piece.image.sizeInBytes();
    return bytes;
}

void ShadowImage::clearComposed() {
    composedCache().byKey.clear();
    composedCache().recent.clear();
}

void paintShadowBehind(QPainter& painter, const QRectF& rect, const ShadowShape& shape, const QString& token,
                       ThemeName theme, bool opaque) {
    const auto& all = ShadowImage::layers(token, theme);
    if (all.isEmpty()) return;
    painter.save();
    if (opaque) {
        // The part of the shape its corners cannot reach is covered: leave it out.
        const double r = shape.kind == ShadowShape::Kind::roundedRect ? shape.radius
                                                                       : std::min(rect.width(), rect.height()) / 2;
        const QRect inner = rect.adjusted(r, 1, -r, -1).toAlignedRect().adjusted(1, 1, -1, -1);
        const QRect across = rect.adjusted(1, r, -1, -r).toAlignedRect().adjusted(1, 1, -1, -1);
        const QRect reach = rect.adjusted(-200, -200, 200, 200).toAlignedRect();
        QRegion keep(reach);
        if (!inner.isEmpty()) keep -= inner;
        if (!across.isEmpty()) keep -= across;
        painter.setClipRegion(keep, Qt::IntersectClip);
        // An opaque card's shadow is drawn from its composed picture when nothing but a
        // move stands between the painter and the device.
        const double scale = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
        if (painter.worldTransform().type() <= QTransform::TxTranslate && rect.topLeft() == rect.topLeft().toPoint())
            if (const auto c = composed(all, token, rect.size(), shape, theme, scale)) {
                // Under the ring clip a card's height of rows is several runs each.
                for (const Composed::Piece& piece : c->pieces)
                    drawImageInBands(painter, rect.topLeft() + piece.origin, piece.image);
                painter.restore();
                return;
            }
    }
    paintLayers(painter, all, rect, shape, theme);
    painter.restore();
}

void paintShadowOver(QPainter& painter, const QRectF& rect, const ShadowShape& shape, const QString& token,
                     ThemeName theme) {
    const QPainterPath path = shape.path(rect);
    for (const ThemeShadow& layer : ShadowImage::layers(token, theme)) {
        if (!layer.inset) continue;
        const QColor colour = ShadowImage::drawnColour(layer, theme);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(path, Qt::IntersectClip);
        if (layer.x == 0 && layer.y == 0) {
            // A stroke inside the edge: twice the width, half of it clipped away.
            painter.setPen(QPen(colour, 2 * std::max(layer.spread, 0.5)));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPath(path.subtracted(shape.path(rect.translated(layer.x, layer.y))));
        }
        painter.restore();
    }
}

} // namespace vetra
