#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/AquaProgress.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QPainter>

using namespace vetra;

namespace {
QString aquaText(const char* s) { return QString::fromUtf8(s); }

QImage render(const std::function<void(QPainter&)>& draw, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    draw(p);
    return img;
}
} // namespace

TEST(Gel, RawValuesAreExact) {
    EXPECT_EQ(parseGel(aquaText("Blue")), std::nullopt);
    EXPECT_EQ(parseGel(aquaText("blueBright")), Gel::blueBright);
    EXPECT_EQ(rawValue(Gel::graphite), aquaText("graphite"));
}

TEST(Gel, ShapeSizesAndKeys) {
    EXPECT_EQ(GelArt::shapeSize(2.4, std::nullopt), (GelArt::ShapeSize{4, 2, 8}));
    EXPECT_EQ(GelArt::shapeSize(21.6, std::nullopt), (GelArt::ShapeSize{22, 11, 26}));
    EXPECT_EQ(GelArt::shapeSize(20, 6.0), (GelArt::ShapeSize{20, 6, 20}));
    EXPECT_EQ(GelArt::key(Gel::blue, 26, 22, std::nullopt, false), aquaText("blue|26.0x22.0|11.0|false"));
    EXPECT_EQ(GelArt::key(Gel::red, 20, 20, 6.0, true), aquaText("red|20.0x20.0|6.0|true"));
    EXPECT_EQ(GelArt::key(Gel::white, 10.5, 0.1, 3.5, false), aquaText("white|10.5x0.1|3.5|false"));
}

TEST(Gel, ImagesAreCachedByKeyAndPressedDiffers) {
    GelArt::clearCache();
    const int before = GelArt::cacheSize();
    const QImage a = GelArt::image(Gel::blue, 26, 22, std::nullopt, false);
    const QImage again = GelArt::image(Gel::blue, 26, 22, 11.0, false);
    EXPECT_EQ(a.cacheKey(), again.cacheKey());
    const QImage pressed = GelArt::image(Gel::blue, 26, 22, std::nullopt, true);
    EXPECT_NE(a.cacheKey(), pressed.cacheKey());
    EXPECT_EQ(GelArt::cacheSize(), before + 2);
    ASSERT_EQ(a.size(), QSize(26, 22));

    // Outside the rounded body nothing is drawn; inside the body is blue, darker on top.
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0);
    const QColor upper = a.pixelColor(13, 3);
    const QColor lower = a.pixelColor(2, 11);
    EXPECT_EQ(upper.alpha(), 255);
    EXPECT_GT(lower.blue(), lower.red());
    // The pressed gel is darker in its body.
    const QColor side = a.pixelColor(3, 16);
    const QColor sidePressed = pressed.pixelColor(3, 16);
    EXPECT_LT(sidePressed.blue(), side.blue());
    EXPECT_LT(sidePressed.green(), side.green());
    // The rim runs along the edge: the left edge at mid height is the rim colour.
    const QColor rim = a.pixelColor(0, 11);
    EXPECT_NEAR(rim.red(), 0x1A, 30);
    EXPECT_NEAR(rim.blue(), 0x8F, 40);
}

TEST(Gel, NoPainterDrawsNothing) {
    EXPECT_FALSE(GelArt::draw(nullptr, QRectF(0, 0, 10, 10), Gel::blue, 5, false));
    QPainter idle;
    EXPECT_FALSE(GelArt::draw(&idle, QRectF(0, 0, 10, 10), Gel::blue, 5, false));
}

TEST(Gel, ShapeStretchesBetweenEndCaps) {
    const QImage wide = render([](QPainter& p) { paintGelShape(p, QRectF(0, 0, 120, 22), Gel::green, false); }, 120,
                               24);
    // The middle is stretched from the image's middle column; the ends keep their caps.
    EXPECT_EQ(qAlpha(wide.pixel(0, 0)), 0);
    EXPECT_EQ(wide.pixelColor(60, 8).alpha(), 255);
    EXPECT_EQ(wide.pixelColor(60, 8), wide.pixelColor(40, 8));
    EXPECT_GT(wide.pixelColor(60, 16).green(), wide.pixelColor(60, 16).red());
}

TEST(AquaCheck, RadioDotAndCheckBox) {
    const QImage off = render([](QPainter& p) { paintAquaCheck(p, QRectF(0, 0, 14, 14), false, true); }, 14, 15);
    const QImage on = render([](QPainter& p) { paintAquaCheck(p, QRectF(0, 0, 14, 14), true, true); }, 14, 15);
    EXPECT_GT(off.pixelColor(7, 7).lightness(), 200);
    EXPECT_LT(on.pixelColor(7, 7).lightness(), 60);
    EXPECT_EQ(qAlpha(off.pixel(0, 0)), 0); // a circle: the corner is empty
    const QImage box = render([](QPainter& p) { paintAquaCheck(p, QRectF(0, 0, 14, 14), false, false); }, 14, 15);
    EXPECT_GT(qAlpha(box.pixel(1, 1)), 0); // a box with 3.5 corners covers more of the corner
}

TEST(TrafficLights, PinnedAndHover) {
    int pins = 0;
    TrafficLights lights(true, {}, {}, [&] { ++pins; });
    const auto buttons = lights.buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->toolTip(), aquaText("Close"));
    EXPECT_EQ(buttons[1]->accessibleName(), aquaText("Tuck into the pill"));
    EXPECT_EQ(buttons[2]->toolTip(), aquaText("Stop keeping open"));
    EXPECT_FALSE(lights.hover());
    lights.setPinned(false);
    EXPECT_EQ(buttons[2]->accessibleName(), aquaText("Keep open"));
    buttons[2]->click();
    EXPECT_EQ(pins, 1);
    EXPECT_EQ(lights.sizeHint(), QSize(58, 14));
}

TEST(AquaScroller, ThumbGeometry) {
    EXPECT_EQ(AquaScroller::thumbRect(200, std::nullopt), QRectF(0, 0, 200, 15));
    EXPECT_DOUBLE_EQ(AquaScroller::barOpacity(std::nullopt), 0.5);
    const QRectF small = AquaScroller::thumbRect(200, ScrollThumb{1, 0.1});
    EXPECT_DOUBLE_EQ(small.width(), 30);
    EXPECT_DOUBLE_EQ(small.x(), 170);
    EXPECT_DOUBLE_EQ(AquaScroller::barOpacity(ScrollThumb{0, 0.5}), 1);
}

TEST(AquaProgress, FillAndAccessibleValue) {
    EXPECT_DOUBLE_EQ(AquaProgress::fillWidth(0, 200, 8), 0);
    EXPECT_DOUBLE_EQ(AquaProgress::fillWidth(0.01, 200, 8), 8);
    EXPECT_DOUBLE_EQ(AquaProgress::fillWidth(1.3, 200, 8), 200);
    EXPECT_DOUBLE_EQ(AquaProgress::fillWidth(0.5, 200, 8), 100);
    EXPECT_EQ(AquaProgress::accessibleValue(0.426), aquaText("43 percent"));
    EXPECT_EQ(AquaProgress::accessibleValue(0), aquaText("0 percent"));
    for (const double odd : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_EQ(AquaProgress::accessibleValue(odd), aquaText("0 percent")) << odd;
}

TEST(AquaProgress, RollsOnlyWhileThePanelCanBeSeen) {
    EXPECT_TRUE(stripesRoll({false, true, true, true}));
    EXPECT_FALSE(stripesRoll({true, true, true, true}));
    EXPECT_FALSE(stripesRoll({false, false, true, true}));
    EXPECT_FALSE(stripesRoll({false, true, false, true}));
    EXPECT_FALSE(stripesRoll({false, true, true, false}));

    AquaProgress bar;
    bar.resize(200, 8);
    bar.setFraction(0.5);
    EXPECT_FALSE(bar.rolling());
    bar.setRollInputs({false, true, true, true});
    ASSERT_TRUE(bar.rolling());
    const auto& stripes = bar.rollingHost()->rootLayer()->sublayers();
    ASSERT_EQ(stripes.size(), 1u);
    EXPECT_TRUE(stripes[0]->animation(AquaProgress::rollKey));
    EXPECT_DOUBLE_EQ(stripes[0]->frame().x(), -16);
    EXPECT_DOUBLE_EQ(stripes[0]->frame().width(), 100 + 32); // the fill is the rolling view
    bar.setRollInputs({true, true, true, true});
    EXPECT_FALSE(bar.rolling());
}

TEST(AquaProgress, StillRenderHasTrackAndStripedFill) {
    const QImage img = render([](QPainter& p) { AquaProgress::paint(p, QRectF(0, 0, 200, 8), 0.5, true); }, 200, 8);
    ASSERT_EQ(img.size(), QSize(200, 8));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);          // capsule corner
    EXPECT_GT(img.pixelColor(150, 4).lightness(), 200); // empty track is light grey
    // Inside the fill, a stripe band lifts some pixels above the track.
    int lighter = 0;
    for (int x = 20; x < 80; ++x) lighter += img.pixelColor(x, 4).lightness() > img.pixelColor(150, 4).lightness();
    EXPECT_GT(lighter, 0);
    const QImage empty = render([](QPainter& p) { AquaProgress::paint(p, QRectF(0, 0, 200, 8), 0, true); }, 200, 8);
    EXPECT_EQ(empty.pixelColor(40, 4), empty.pixelColor(150, 4));
}

TEST(AquaArt, TilesAreCachedPerParameter) {
    const QImage a = AquaArt::pinstripe(0.5);
    EXPECT_EQ(AquaArt::identity(a), AquaArt::identity(AquaArt::pinstripe(0.5)));
    EXPECT_NE(AquaArt::identity(a), AquaArt::identity(AquaArt::pinstripe(0.6)));
    EXPECT_EQ(a.size() / a.devicePixelRatio(), QSize(4, 4));
    const QImage opaque = AquaArt::pinstripe(1);
    EXPECT_EQ(opaque.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(opaque.pixelColor(0, opaque.height() - 1), QColor(236, 236, 239));

    // Height 8: bands start at x −16, 0, 16 on the bottom edge and −8, 8, 24 on the top.
    const QImage s = AquaArt::stripes(8);
    const double dpr = s.devicePixelRatio();
    EXPECT_EQ(s.size() / dpr, QSize(16, 8));
    auto alphaAt = [&](double x, double y) { return qAlpha(s.pixel(int(x * dpr), int(y * dpr))); };
    EXPECT_GT(alphaAt(2, 7.8), 0);   // band from 0 at the bottom
    EXPECT_EQ(alphaAt(10, 7.8), 0);  // gap from 8 to 16 at the bottom
    EXPECT_GT(alphaAt(10, 0.2), 0);  // band from 8 at the top
    EXPECT_EQ(alphaAt(4, 0.2), 0);   // gap from 0 (−8 + 8) to 8 at the top
    EXPECT_EQ(AquaArt::identity(s), AquaArt::identity(AquaArt::stripes(8)));

    const QImage metal = AquaArt::brushedMetal();
    EXPECT_EQ(metal.size() / metal.devicePixelRatio(), QSize(256, 64));
    const QColor c = metal.pixelColor(100, 50);
    EXPECT_NEAR(c.lightnessF(), 0.76, 0.08);
    EXPECT_EQ(AquaArt::identity(metal), AquaArt::identity(AquaArt::brushedMetal()));
}
