#include "VetraNative/Music/Views/MusicBake.h"

#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Support/CoverPixels.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Theme/Theme.h"

#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vetra::MusicBake {

namespace {
QHash<QString, QImage>& bakes() {
    static QHash<QString, QImage> cache;
    return cache;
}
constexpr int kMostKept = 40;
constexpr double kPi = 3.14159265358979323846;

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

void strokeCircle(QPainter& p, QPointF centre, double radius, const QColor& colour, double width) {
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}
} // namespace

QString sizeText(double size) {
    if (std::isfinite(size) && std::floor(size) == size && std::fabs(size) < 1e15)
        return QString::number(qint64(size)) + QStringLiteral(".0");
    return QString::number(size, 'g', QLocale::FloatingPointShortest);
}

int cachedCount() { return int(bakes().size()); }
void clearForTesting() { bakes().clear(); }
void clear() { bakes().clear(); }

QImage image(const QString& key, QSizeF size, const std::function<void(QPainter&)>& draw) {
    auto& cache = bakes();
    if (const auto hit = cache.constFind(key); hit != cache.constEnd()) return *hit;
    const QSize pixels(int(std::ceil(2 * size.width())), int(std::ceil(2 * size.height())));
    if (pixels.isEmpty()) return {};
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        // Points, growing upwards from the bottom left.
        p.translate(0, pixels.height());
        p.scale(2, -2);
        draw(p);
    }
    if (cache.size() > kMostKept) cache.clear();
    cache.insert(key, out);
    return out;
}

QImage record(double x) {
    return image(QStringLiteral("record-") + sizeText(x), QSizeF(x, x), [x](QPainter& p) {
        const double r = x / 2;
        const QPointF c(r, r);
        QPainterPath disc;
        disc.addEllipse(c, r, r);
        p.setClipPath(disc);
        QRadialGradient body(c, r);
        body.setColorAt(0, rgb(0.12, 0.12, 0.14));
        body.setColorAt(1, rgb(0.04, 0.04, 0.05));
        p.fillRect(QRectF(0, 0, x, x), body);
        const double a = 0.4 * r, b = 0.965 * r, m = b - a;
        const double gaps[3] = {a + 0.5 * m, a + 0.68 * m, a + 0.84 * m};
        const double step = std::max(x / 160, 0.7);
        int i = 0;
        for (double rho = a; rho < b; rho += step, ++i) {
            const double shade = std::cos(0.19 * i) * (0.5 * std::sin(0.73 * i)) + 0.5;
            bool nearGap = false;
            for (double g : gaps) nearGap = nearGap || std::fabs(rho - g) <= 0.9;
            const double alpha = nearGap ? 0 : 0.03 + 0.055 * shade;
            if (alpha > 0) strokeCircle(p, c, rho, white(alpha), 0.5);
        }
        for (double g : gaps) strokeCircle(p, c, g, QColor::fromRgbF(0, 0, 0, 0.55f), 1.2);
        strokeCircle(p, c, 0.38 * r, white(0.07), 0.04 * r);
        p.setPen(QPen(white(0.16), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(0.5, 0.5, x - 1, x - 1));
    });
}

QList<Speck> specks(double x) {
    const double r = x / 2, a = 0.4 * r, b = 0.965 * r, m = b - a;
    QList<Speck> out;
    for (int j = 0; j < 9; ++j) {
        const double angle = 2.39996 * j;
        const double d = a + m * (0.8 * (0.5 * std::sin(1.7 * j) + 0.5) + 0.15);
        out.append({QPointF(r + std::cos(angle) * d, r + std::sin(angle) * d), 0.5 + 0.3 * (j % 3)});
    }
    return out;
}

QImage sheen(double x) {
    return image(QStringLiteral("sheen-") + sizeText(x), QSizeF(x, x), [x](QPainter& p) {
        const double r = x / 2;
        const QPointF c(r, r);
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addEllipse(c, r, r);
        ring.addEllipse(c, 0.37 * r, 0.37 * r);
        p.setClipPath(ring);
        p.setPen(Qt::NoPen);
        const auto at = [&](double angle) { return QPointF(r + r * std::cos(angle), r + r * std::sin(angle)); };
        for (int k = 0; k < 180; ++k) {
            const double a0 = 2 * kPi * k / 180, a1 = 2 * kPi * (k + 1) / 180;
            const double l = std::sin((a0 + a1) / 2 - 0.7);
            const double alpha = 0.2 * std::exp(-14 * l * l);
            // The small overlap hides the seams between wedges.
            const double end = a1 + 0.004;
            QPainterPath wedge(c);
            wedge.lineTo(at(a0));
            wedge.lineTo(at((a0 + end) / 2));
            wedge.lineTo(at(end));
            wedge.closeSubpath();
            p.fillPath(wedge, white(alpha));
        }
    });
}

QImage placeholder(double x, bool dark) {
    const bool mono = monochromeLook();
    const QString key = QStringLiteral("ph-%1-%2-%3")
                            .arg(sizeText(x), dark ? QStringLiteral("true") : QStringLiteral("false"),
                                 mono ? QStringLiteral("true") : QStringLiteral("false"));
    return image(key, QSizeF(x, x), [x, dark, mono](QPainter& p) {
        QLinearGradient g(QPointF(0, x), QPointF(x, 0));
        if (mono) {
            const double first = dark ? 0.2 : 0.29;
            g.setColorAt(0, rgb(first, first, first));
            g.setColorAt(1, rgb(0.04, 0.04, 0.04));
        } else {
            const ThemeName set = dark ? ThemeName::dark : ThemeName::light;
            g.setColorAt(0, Theme::ns(QStringLiteral("pink"), set));
            g.setColorAt(1, Theme::ns(QStringLiteral("blue"), set));
        }
        p.fillRect(QRectF(0, 0, x, x), g);
    });
}

QImage cut(const QImage& art, const QRectF& crop, QSizeF size, double radius) {
    if (art.isNull()) return {};
    const QString key = QStringLiteral("cut-%1-%2,%3,%4,%5-%6x%7-%8")
                            .arg(art.cacheKey())
                            .arg(crop.x())
                            .arg(crop.y())
                            .arg(crop.width())
                            .arg(crop.height())
                            .arg(sizeText(size.width()), sizeText(size.height()), sizeText(radius));
    return image(key, size, [&art, crop, size, radius](QPainter& p) {
        // Upright again: the picture's rows run downwards.
        p.translate(0, size.height());
        p.scale(1, -1);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
        p.setClipPath(shape);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF part(crop.x() * art.width(), (1 - crop.y() - crop.height()) * art.height(), crop.width() * art.width(),
                          crop.height() * art.height());
        const QSizeF fill = part.size().scaled(size, Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((size.width() - fill.width()) / 2, (size.height() - fill.height()) / 2), fill), art, part);
    });
}

double shadeMargin(double sigma) { return std::ceil(3 * sigma) + 1; }

QImage shade(QSizeF shape, bool round, double sigma) {
    const double m = shadeMargin(sigma);
    const QSizeF size(shape.width() + 2 * m, shape.height() + 2 * m);
    const QString key = QStringLiteral("shade-%1-%2x%3-%4")
                            .arg(round ? QStringLiteral("disc") : QStringLiteral("rect"), sizeText(shape.width()),
                                 sizeText(shape.height()), sizeText(sigma));
    return image(key, size, [shape, round, sigma, m, size](QPainter& p) {
        QImage sharp(int(std::ceil(2 * size.width())), int(std::ceil(2 * size.height())), QImage::Format_ARGB32_Premultiplied);
        sharp.fill(Qt::transparent);
        {
            QPainter q(&sharp);
            q.setRenderHint(QPainter::Antialiasing);
            q.scale(2, 2);
            q.setPen(Qt::NoPen);
            q.setBrush(Qt::black);
            const QRectF body(m, m, shape.width(), shape.height());
            round ? q.drawEllipse(body) : q.drawRect(body);
        }
        p.drawImage(QRectF(QPointF(0, 0), size), gaussianBlur(sharp, 2 * sigma, BlurEdges::Transparent));
    });
}

QColor accent(const QImage& art) {
    if (monochromeLook()) return rgb(0.94, 0.94, 0.94);
    const QColor base = CoverPixels::dominant(art).value_or(Theme::ns(QStringLiteral("pink"), ThemeName::dark));
    float h = 0, s = 0, v = 0, a = 1;
    base.toRgb().getHsvF(&h, &s, &v, &a);
    return QColor::fromHsvF(std::max(0.0f, h), std::clamp(s, 0.38f, 0.6f), 1);
}

QColor deep(const QImage& art, bool dark) {
    const double b0 = dark ? 0.04 : 0.08;
    if (monochromeLook()) return rgb(b0, b0, b0);
    float h = 0.92f, s = 0.63f, v = 0.3f;
    if (const QImage halves = CoverPixels::rgba(art, 1, 2); !halves.isNull()) {
        // The second pixel is the mean of the lower half.
        const QColor lower = halves.pixelColor(0, 1);
        float a = 1;
        lower.getHsvF(&h, &s, &v, &a);
        if (h < 0) h = 0;
        s = 1.1f * s + 0.08f;
    }
    const double k = dark ? 0.5 : 0.6, cap = dark ? 0.16 : 0.26;
    return QColor::fromHsvF(h, std::min(s, 0.7f), float(std::min(v * k + b0, cap)));
}

QRectF square(const QImage& image) { return CoverPixels::square(image); }

} // namespace vetra::MusicBake
