#pragma once

// A widget drawn offscreen at 2x as the panel draws it, how many colours the picture has (a
// card that drew nothing has one or two), and the picture kept under VETRA_SHOTS when set,
// for a look by eye.

#include <QDir>
#include <QImage>
#include <QSet>
#include <QWidget>

namespace vetra::test {

inline QImage drawAt2x(QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether anything of `image` is drawn: a pixel with some alpha.
inline bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

inline int colourCount(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) seen.insert(image.pixel(x, y));
    return int(seen.size());
}

inline void keepShot(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("VETRA_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace vetra::test
