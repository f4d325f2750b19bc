#include "VetraNative/Theme/BrandPictures.h"

#include "VetraNative/Theme/Theme.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace vetra::BrandPictures {

QImage image(BrandMark::Kind kind, int pixels) {
    static QHash<QString, QImage> cache;
    const QString key = rawValue(kind) + u'@' + QString::number(pixels);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    Theme::ensureResources();
    QSvgRenderer svg(QStringLiteral(":/Brand/") + rawValue(kind) + QStringLiteral(".svg"));
    if (!svg.isValid() || pixels <= 0) return {};
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    QSizeF natural = svg.defaultSize();
    natural.scale(pixels, pixels, Qt::KeepAspectRatio);
    svg.render(&p, QRectF((pixels - natural.width()) / 2, (pixels - natural.height()) / 2, natural.width(),
                          natural.height()));
    p.end();
    cache.insert(key, out);
    return out;
}

} // namespace vetra::BrandPictures
