#pragma once

#include "VetraCore/Theme/ThemeName.h"

#include <functional>
#include <QWidget>

namespace vetra {

// A drawing that is painted once and then shown as a picture: the closure runs once per key,
// colour scheme, style, skin, size and display scale, and every later paint shows the cached
// image. For still art (hero pictures, a night sky) that would be costly to draw each frame.
// The cache is process-wide and main-thread only; it is emptied whole when it holds more
// than 24 pictures and a new one arrives.
class StillCanvas : public QWidget {
public:
    // Draws into a clear canvas of `size` points for `scheme`.
    using Draw = std::function<void(QPainter&, QSizeF size, ThemeName scheme)>;

    StillCanvas(QString key, Draw draw, QWidget* parent = nullptr);
    // Callers change the key whenever what the closure draws changes.
    void setKey(const QString& key);
    QString key() const { return key_; }

    // "weather-stars|dark|colourful|og|320.0x180.0@2.0" under the current style and skin.
    static QString cacheKey(const QString& key, ThemeName scheme, QSizeF size, double scale);
    // How many drawings have been rendered so far (for checks of the cache).
    static int renders();
    // Lets every cached picture go, so each key draws anew at its next paint (a check that
    // counts draws starts from here, whatever ran before it in the process).
    static void clearCache();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString key_;
    Draw draw_;
};

} // namespace vetra
