#include "VetraNative/Panel/Agents/StageArt.h"

#include "VetraNative/Mascot/Atlas.h"

#include <QPainter>

namespace vetra::StageArt {

namespace {
QHash<QString, Cut>& cache() {
    static QHash<QString, Cut> kept;
    return kept;
}
bool working(const QString& state) { return state == QLatin1String("working") || state == QLatin1String("tool"); }
} // namespace

QList<QRectF> spots(const QString& state) {
    if (state == QLatin1String("thinking")) return {QRectF(79, 20, 4, 5), QRectF(82, 13, 7, 7), QRectF(87, 5, 9, 9)};
    if (state == QLatin1String("sleepy")) return {QRectF(88, 7, 8, 9), QRectF(86, 16, 8, 7)};
    return {};
}

std::optional<Screen> screen(const QImage& cell) {
    const QPoint at(22, 76);
    if (!cell.valid(at)) return std::nullopt;
    const QColor pixel = cell.pixelColor(at).toRgb();
    if (pixel.alpha() <= 200) return std::nullopt;
    const double r = pixel.red() / 255.0, g = pixel.green() / 255.0, b = pixel.blue() / 255.0;
    auto lift = [](double c) { return c + (1 - c) * 0.62; };
    return Screen{QColor::fromRgbF(float(r), float(g), float(b), 1.0f),
                  QColor::fromRgbF(float(lift(r)), float(lift(g)), float(lift(b)), 0.95f)};
}

std::optional<Cut> cut(const QString& set, const QString& state, const SheetFacts& sheet) {
    const int cell = sheet.cell;
    if (cell <= 0) return std::nullopt;
    const qsizetype found = sheet.states.indexOf(state);
    const int row = found < 0 ? 0 : int(found);
    const QRect crop(cell * sheet.rest, cell * row, cell, cell);
    if (!sheet.image.rect().contains(crop)) return std::nullopt;
    const QImage plain = sheet.image.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double dpr = sheet.scale > 0 ? sheet.scale : 1;
    Cut out;
    const bool sibling = cell == 112 && set.startsWith(QLatin1String("sibling-"));
    const QList<QRectF> holes = sibling ? spots(state) : QList<QRectF>{};
    if (holes.isEmpty()) {
        out.body = plain;
    } else {
        QImage body = plain;
        QPainter p(&body);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const QRectF& r : holes)
            p.fillRect(r, Qt::transparent);
        p.end();
        out.body = body;
        for (const QRectF& r : holes) {
            if (!plain.rect().contains(r.toRect())) continue;
            QImage piece = plain.copy(r.toRect());
            piece.setDevicePixelRatio(dpr);
            out.props.append(Prop{piece, r, cell});
        }
    }
    out.body.setDevicePixelRatio(dpr);
    if (sibling && working(state)) out.screen = screen(plain);
    return out;
}

std::optional<Cut> art(const QString& set, const QString& state) {
    const bool mono = Atlas::monochrome();
    const QString key = set + QLatin1Char('|') + state + QLatin1Char('|') +
                        (mono ? QStringLiteral("true") : QStringLiteral("false"));
    if (auto it = cache().constFind(key); it != cache().constEnd()) return *it;
    const std::optional<AtlasSet> s = Atlas::shared().set(set, mono);
    if (!s) return std::nullopt;
    std::optional<Cut> made = cut(set, state, SheetFacts{s->image, s->cell, s->rest, s->scale, s->states});
    if (!made) return std::nullopt;
    cache().insert(key, *made);
    return made;
}

int cachedCount() { return int(cache().size()); }

} // namespace vetra::StageArt
