#include "VetraNative/Shell/TrayIconArt.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vetra::TrayIconArt {

namespace {

// Relative luminance (sRGB weights) in 0...1.
double luminance(const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Mid-grey's luminance: brighter than this reads as a light surface.
constexpr double kMidGrey = 0.18;

} // namespace

Ink inkFor(const PanelLook& look) {
    if (look.trayForeground) return luminance(*look.trayForeground) > kMidGrey ? Ink::light : Ink::dark;
    if (look.panel) return luminance(*look.panel) > kMidGrey ? Ink::dark : Ink::light;
    return look.desktopDark ? Ink::light : Ink::dark;
}

QColor inkColour(Ink ink) { return ink == Ink::light ? QColor(0xF5, 0xF5, 0xF5) : QColor(0x1C, 0x1C, 0x1E); }

QImage draw(int px, Ink ink) {
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (px < 8) return image;
    // Whole-pixel box: the long edges of the pill fall on pixel boundaries.
    const int width = int(std::lround(px * 0.875));
    const int height = std::max(4, int(std::lround(px * 0.4375)));
    const QRectF pill((px - width) / 2, (px - height) / 2, width, height);
    const double radius = height / 2.0;
    // The dot sits in the left cap, like the live pill's leading badge.
    const double dot = std::max(2.0, std::round(height * 0.45));
    const QPointF centre(pill.left() + radius, pill.top() + radius);

    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);
    QPainterPath hole;
    hole.addEllipse(centre, dot / 2, dot / 2);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(inkColour(ink));
    p.drawPath(shape.subtracted(hole));
    return image;
}

QIcon icon(Ink ink) {
    QIcon out;
    for (int px : sizes) {
        out.addPixmap(QPixmap::fromImage(draw(px, ink)));
        QImage dense = draw(px * 2, ink);
        dense.setDevicePixelRatio(2);
        out.addPixmap(QPixmap::fromImage(dense));
    }
    return out;
}

std::optional<QColor> panelColour(const QImage& shot, const QRect& icon, int band) {
    const QRect outer = icon.adjusted(-band, -band, band, band).intersected(shot.rect());
    QHash<QRgb, int> counts;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!icon.contains(x, y)) ++counts[shot.pixel(x, y) | 0xFF000000u];
    if (counts.isEmpty()) return std::nullopt;
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            best = it.key();
            most = it.value();
        }
    return QColor::fromRgb(best);
}

} // namespace vetra::TrayIconArt
