#include "VetraNative/Notch/RingPeekArt.h"

#include "VetraCore/Theme/ThemeTokens.h"

#include "VetraNative/Notch/NoticeGlow.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QPainter>

namespace vetra {

namespace RingPeekArt {

QImage image(IslandLive::Kind kind, double box) {
    if (box <= 0) return {};
    QImage out(int(2 * box), int(2 * box), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(2);
    // The clock colour of the dark colourful table: the badge keeps its colour in the mono
    // style and under monochrome skins, where the pill's own tokens turn grey.
    const QString token = NoticeGlow::clockToken(IslandLive::rawValue(kind));
    const RGBA c = ThemeTokens::rgba(ThemeTokens::colors(ThemeName::dark, ThemeStyle::colourful).value(token));
    const QColor colour = QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF oval = QRectF(0, 0, box, box).adjusted(4.3, 4.3, -4.3, -4.3);
    QColor disc = colour;
    disc.setAlphaF(0.2f);
    p.setBrush(disc);
    p.setPen(Qt::NoPen);
    p.drawEllipse(oval);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 2.6));
    p.drawEllipse(oval);
    // The symbol set at a third of the box, centred.
    const double side = 0.34 * box;
    const QString symbol = kind == IslandLive::Kind::ringing ? QStringLiteral("bell.fill") : QStringLiteral("checkmark");
    SymbolIcons::paint(p, QRectF((box - side) / 2, (box - side) / 2, side, side), symbol, colour);
    p.end();
    return out;
}

} // namespace RingPeekArt

} // namespace vetra
