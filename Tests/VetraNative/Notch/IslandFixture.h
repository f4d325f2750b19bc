#pragma once

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandView.h"

#include <gtest/gtest.h>
#include <memory>
#include <QApplication>
#include <QMouseEvent>

namespace vetra {

// An island on a 1440-point screen without a notch, under a top panel of `menuBar` points,
// with the media clock stepped by the test. The pill height follows the panel (24 gives a
// 916 by 422 view whose collapsed pill runs from 358 to 558 and is 24 deep).
class IslandFixture : public ::testing::Test {
protected:
    explicit IslandFixture(double menuBar = 24, double start = 2000) : now(start), metrics{false, 0, menuBar, 1440} {}

    double now;
    NotchMetrics metrics;
    std::unique_ptr<IslandView> view;

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        NotchLayout::fit(metrics);
        view = std::make_unique<IslandView>(metrics);
    }
    void TearDown() override {
        view.reset();
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
        NotchLayout::fit(NotchMetrics{false, 0, 24, 1440});
    }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
    }
    // Runs the clock frame by frame until nothing moves.
    void land() {
        for (int i = 0; i < 200 && view->isMoving(); ++i)
            step(1.0 / 60);
        step(1.0 / 60);
    }
    static QColor pixel(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }
    static double presented(const LayerPtr& layer, const QString& keyPath) {
        return layervalue::toDouble(layer->presentationValue(keyPath));
    }
    // The widget point at the middle of a layer's frame (for layers framed in view space).
    QPointF middle(const LayerPtr& layer) const {
        const QRectF f = layer->frame();
        return {f.center().x(), view->height() - f.center().y()};
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button,
                      Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
};

} // namespace vetra
