#include "VetraNative/Panel/Tiles/SoftLight.h"
#include "VetraNative/Panel/Tiles/StillCanvas.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>

using namespace vetra;

namespace {

QImage renderAt2x(QWidget& w) {
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(StillCanvas, KeyNamesDrawingSchemeLookSizeAndScale) {
    ThemeController::shared().choose(ThemePref::light);
    EXPECT_EQ(StillCanvas::cacheKey("weather-stars", ThemeName::dark, {320, 180}, 2),
              "weather-stars|dark|colourful|og|320.0x180.0@2.0");
    EXPECT_NE(StillCanvas::cacheKey("a", ThemeName::light, {10, 10}, 1),
              StillCanvas::cacheKey("a", ThemeName::dark, {10, 10}, 1));
}

TEST(StillCanvas, DrawsOncePerKeyAndSizeThenShowsThePicture) {
    StillCanvas::clearCache(); // what another case or an earlier repeat drew is not counted here
    int calls = 0;
    QWidget ground;
    ground.resize(120, 80);
    auto* canvas = new StillCanvas(
        "test-still-1",
        [&](QPainter& p, QSizeF size, ThemeName) {
            ++calls;
            p.fillRect(QRectF(QPointF(0, 0), size / 2), Qt::blue);
        },
        &ground);
    canvas->setGeometry(10, 10, 100, 60);
    ground.show();
    QApplication::processEvents();
    const QImage first = renderAt2x(ground);
    const QImage again = renderAt2x(ground);
    EXPECT_EQ(calls, 1) << "the second paint shows the cached picture";
    EXPECT_EQ(first, again);
    EXPECT_EQ(again.pixelColor(2 * 20, 2 * 20), QColor(Qt::blue));
    EXPECT_EQ(again.pixelColor(2 * 100, 2 * 60), QColor(Qt::white)) << "the clear half lets the ground through";
    canvas->resize(90, 60);
    renderAt2x(ground);
    EXPECT_EQ(calls, 2) << "a new size draws anew";
    canvas->setKey("test-still-2");
    renderAt2x(ground);
    EXPECT_EQ(calls, 3) << "a new key draws anew";
    canvas->resize(0, 60);
    renderAt2x(ground);
    EXPECT_EQ(calls, 3) << "an empty canvas draws nothing";
}

TEST(StillCanvas, CacheIsEmptiedWholeWhenFull) {
    StillCanvas::clearCache();
    int calls = 0;
    QWidget ground;
    ground.resize(20, 20);
    auto* canvas = new StillCanvas(
        "cap-0", [&](QPainter&, QSizeF, ThemeName) { ++calls; }, &ground);
    canvas->resize(20, 20);
    ground.show();
    QApplication::processEvents();
    for (int i = 0; i < 40; ++i) {
        canvas->setKey(QStringLiteral("cap-%1").arg(i));
        renderAt2x(ground);
    }
    EXPECT_EQ(calls, 40);
    canvas->setKey("cap-39");
    renderAt2x(ground);
    EXPECT_EQ(calls, 40) << "the newest picture is kept";
    canvas->setKey("cap-0");
    renderAt2x(ground);
    EXPECT_EQ(calls, 41) << "an old picture went when the cache was emptied";
}

TEST(SoftLight, GlowsBrightestInTheMiddleAndSpillsPastItsFrame) {
    QWidget ground;
    ground.resize(200, 200);
    auto* light = new SoftLight(QColor(Qt::red), 40, 8, &ground);
    light->placeFrame({80, 80});
    EXPECT_EQ(light->frame(), QRectF(80, 80, 40, 40));
    EXPECT_EQ(light->size(), QSize(88, 88));
    EXPECT_TRUE(light->testAttribute(Qt::WA_TransparentForMouseEvents));
    ground.show();
    QApplication::processEvents();
    const QImage image = renderAt2x(ground);
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); };
    const QColor middle = at(100, 100);
    EXPECT_GT(middle.red(), 240);
    EXPECT_LT(middle.green(), 60) << "nearly solid red in the middle";
    const QColor edge = at(120, 100);
    EXPECT_GT(edge.green(), middle.green() + 40) << "softer at the frame's edge";
    EXPECT_LT(edge.green(), 230);
    EXPECT_LT(at(125, 100).green(), 255) << "spills past the frame";
    EXPECT_EQ(at(100, 140), QColor(Qt::white)) << "nothing beyond the spill";
    EXPECT_EQ(at(30, 30), QColor(Qt::white));
}

} // namespace
