#include "VetraNative/Theme/SymbolIcons.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Theme/SvgPicture.h"
#include "VetraNative/Theme/Theme.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <cmath>

namespace vetra::SymbolIcons {

namespace {

const QHash<QString, QString>& table() {
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        Theme::ensureResources();
        QFile f(QStringLiteral(":/Icons/symbols.txt"));
        if (!f.open(QIODevice::ReadOnly)) {
            vlog(QStringLiteral("icons: the symbol table is missing"));
            return m;
        }
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            const QStringList parts = line.split(u'\t', Qt::SkipEmptyParts);
            if (parts.size() == 2) m.insert(parts[0], QStringLiteral(":/Icons/tabler/") + parts[1] + QStringLiteral(".svg"));
        }
        return m;
    }();
    return map;
}

QSet<QString>& logged() {
    static QSet<QString> names;
    return names;
}

QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> images;
    return images;
}

} // namespace

bool has(const QString& name) { return table().contains(name); }

QString resourcePath(const QString& symbol) {
    const QString path = table().value(symbol);
    if (path.isEmpty() && !logged().contains(symbol)) {
        logged().insert(symbol);
        VLOG(QStringLiteral("icons: no icon for the symbol \"") + symbol + QStringLiteral("\""));
    }
    return path;
}

int unknownLogged() { return int(logged().size()); }

QString cacheKey(const QString& symbol, double size, const QColor& colour, double dpr) {
    return symbol + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
           colour.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(dpr);
}

QImage image(const QString& symbol, double size, const QColor& colour, double dpr) {
    const QString path = resourcePath(symbol);
    if (path.isEmpty() || !(size > 0) || !(dpr > 0)) return {};
    const QString key = cacheKey(symbol, size, colour, dpr);
    if (auto it = cache().constFind(key); it != cache().constEnd()) return *it;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = f.readAll();
    // The icons paint with currentColor; give them the wanted colour (alpha applied below).
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    const int px = std::max(1, int(std::lround(size * dpr)));
    QImage out = SvgPicture::draw(svg, px, {.opacity = colour.alphaF(), .antialias = true});
    if (out.isNull()) return {};
    out.setDevicePixelRatio(dpr);
    cache().insert(key, out);
    return out;
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& colour) {
    const double side = std::min(rect.width(), rect.height());
    if (!(side > 0)) return;
    // The picture is made at the pixels the painter draws to, which a widget rendered into a
    // picture of another scale than its screen's (a shot, a card's own picture) does not share
    // with its device.
    const QTransform device = painter.deviceTransform();
    const double dpr = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22()
                           ? device.m11()
                           : (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const QImage img = image(symbol, side, colour, dpr);
    if (img.isNull()) return;
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, img);
}

} // namespace vetra::SymbolIcons
