#include "VetraNative/Panel/Tiles/StillCanvas.h"

#include "VetraCore/Theme/Skin.h"
#include "VetraNative/Panel/Kit/Decorative.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace vetra {

namespace {

QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> pictures;
    return pictures;
}

int& renderCount() {
    static int count = 0;
    return count;
}

} // namespace

StillCanvas::StillCanvas(QString key, Draw draw, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), draw_(std::move(draw)) {
    // A picture only: what it shows is said by the view around it.
    markDecorative(this);
}

void StillCanvas::setKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    update();
}

QString StillCanvas::cacheKey(const QString& key, ThemeName scheme, QSizeF size, double scale) {
    using ShadowImage::number;
    return key + QLatin1Char('|') + rawValue(scheme) + QLatin1Char('|') + rawValue(Theme::style()) + QLatin1Char('|')
           + rawValue(Theme::skin()) + QLatin1Char('|') + number(size.width()) + QLatin1Char('x')
           + number(size.height()) + QLatin1Char('@') + number(scale);
}

int StillCanvas::renders() { return renderCount(); }

void StillCanvas::clearCache() { cache().clear(); }

void StillCanvas::paintEvent(QPaintEvent*) {
    const QSizeF size(width(), height());
    if (!(size.width() > 0) || !(size.height() > 0) || !draw_) return;
    const ThemeName scheme = tileScheme(this);
    const double scale = devicePixelRatioF();
    const QString key = cacheKey(key_, scheme, size, scale);
    auto it = cache().constFind(key);
    if (it == cache().cend()) {
        // A picture that cannot be made shows nothing and is tried again at the next paint.
        QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return;
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            draw_(p, size, scheme);
        }
        ++renderCount();
        if (cache().size() > 24) cache().clear();
        it = cache().insert(key, image);
    }
    QPainter(this).drawImage(QPointF(0, 0), *it);
}

} // namespace vetra
