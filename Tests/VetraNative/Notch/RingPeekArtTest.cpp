#include "VetraNative/Notch/RingPeekArt.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

// The pixel on the ring at the left middle of a 36-point badge (the stroke is centred
// 4.3 points in, 2.6 wide).
QColor ring(const QImage& image) { return image.pixelColor(int(4.3 * 2), 36); }

// The symbol's pixels: opaque pixels inside the disc, as a set of positions.
QList<QPoint> symbolPixels(const QImage& image) {
    QList<QPoint> out;
    for (int y = 24; y < 48; ++y)
        for (int x = 24; x < 48; ++x)
            if (image.pixelColor(x, y).alphaF() > 0.6) out << QPoint(x, y);
    return out;
}

TEST(RingPeekArt, EachKindWearsItsClockColourAndAnAlarmRingsABell) {
    using K = IslandLive::Kind;
    struct Case {
        K kind;
        const char* token;
    } cases[] = {
        {K::ringing, "pink"},  {K::call, "blue"},      {K::meeting, "blue"},    {K::focus, "ink-violet"},
        {K::break_, "ink-green"}, {K::timer, "ink-amber"}, {K::stopwatch, "ink-teal"},
    };
    const QList<QPoint> check = symbolPixels(RingPeekArt::image(K::timer, 36));
    ASSERT_FALSE(check.isEmpty());
    for (const Case& c : cases) {
        const QImage badge = RingPeekArt::image(c.kind, 36);
        ASSERT_EQ(badge.size(), QSize(72, 72));
        const QColor want = Theme::ns(c.token, ThemeName::dark);
        const QColor got = ring(badge);
        EXPECT_NEAR(got.red(), want.red(), 2) << c.token;
        EXPECT_NEAR(got.green(), want.green(), 2) << c.token;
        EXPECT_NEAR(got.blue(), want.blue(), 2) << c.token;
        EXPECT_EQ(badge.pixelColor(1, 1).alpha(), 0) << "outside the oval";
        EXPECT_EQ(symbolPixels(badge) == check, c.kind != K::ringing) << c.token << ": bell or checkmark";
    }
}

TEST(RingPeekArt, TheMonoStyleAndMonochromeSkinsKeepTheColour) {
    const QImage colour = RingPeekArt::image(IslandLive::Kind::focus, 36);
    const ThemeStyle was = Theme::style();
    Theme::setStyle(ThemeStyle::mono);
    const QImage mono = RingPeekArt::image(IslandLive::Kind::focus, 36);
    Theme::setStyle(was);
    const Skin skin = Theme::skin();
    Theme::setSkin(Skin::eink);
    const QImage eink = RingPeekArt::image(IslandLive::Kind::focus, 36);
    Theme::setSkin(skin);
    EXPECT_EQ(ring(mono), ring(colour));
    EXPECT_EQ(ring(eink), ring(colour));
    EXPECT_GT(ring(colour).hsvSaturation(), 60);
}

} // namespace
} // namespace vetra
