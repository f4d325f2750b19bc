#pragma once

// One frame of a widget tree painted offscreen at a pixel scale, as the panel draws it. The
// first paint happens on construction, so fonts and cached shadows are warm before timing.

#include <benchmark/benchmark.h>
#include <QImage>
#include <QWidget>

namespace vetra::bench {

class WidgetFrame {
public:
    explicit WidgetFrame(QWidget& widget, double scale = 2)
        : widget_(widget), image_(widget.size() * scale, QImage::Format_ARGB32_Premultiplied) {
        image_.setDevicePixelRatio(scale);
        paint();
    }
    void paint() {
        image_.fill(Qt::transparent);
        widget_.render(&image_, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(image_.constBits());
    }
    const QImage& image() const { return image_; }

private:
    QWidget& widget_;
    QImage image_;
};

} // namespace vetra::bench
