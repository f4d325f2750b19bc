#include "VetraNative/Theme/BrandPictures.h"

#include "VetraNative/Theme/SvgPicture.h"
#include "VetraNative/Theme/Theme.h"

#include <QHash>
#include <QPainter>
#include <QFile>

namespace vetra::BrandPictures {

QImage image(BrandMark::Kind kind, int pixels) {
    static QHash<QString, QImage> cache;
    const QString key = rawValue(kind) + u'@' + QString::number(pixels);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    Theme::ensureResources();
    QFile file(QStringLiteral(":/Brand/") + rawValue(kind) + QStringLiteral(".svg"));
    if (pixels <= 0 || !file.open(QIODevice::ReadOnly)) return {};
    const QImage out = SvgPicture::draw(file.readAll(), pixels, {.keepAspect = true});
    if (out.isNull()) return {};
    cache.insert(key, out);
    return out;
}

} // namespace vetra::BrandPictures
