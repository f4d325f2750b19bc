#pragma once

// Pictures of widgets drawn offscreen at twice their size, kept where the reviewers look when
// asked to (the folder in VETRA_SHOTS), and a quick measure of whether one drew anything.
#include <QDir>
#include <QImage>
#include <QSet>
#include <QString>
#include <QWidget>

namespace vetra::test {

inline QImage shotOf(QWidget& w) {
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline void keepShot(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("VETRA_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
}

// How many distinct colours a picture has: a card that drew nothing has one or two.
inline int colourCount(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) seen.insert(image.pixel(x, y));
    return int(seen.size());
}

} // namespace vetra::test
