// The pill's clock travels into the open panel's bar and stays there, on every frame, where the
// bar shows its time at rest, and the weekday slides in beside it once it has landed. Through
// the end of the open the island draws a picture of the panel, taken while the travelling
// clock stood in for the bar's own text and the weekday was out; the time must not drop out of
// that picture, nor stand anywhere but where the bar puts it, and the weekday must not wait
// for the live panel to come back. The whole app on a
// private X server with openbox, another program's terminal holding the keys first, the panel
// opened by its shortcut through XTest; each frame read from the root window's framebuffer
// with the layers' clock held still and stepped by hand, so no frame is missed however loaded
// the machine is. The first open of the run: the bar has never shown before it.
#include "VetraNative/App/AppDelegate.h"

#include "SampleSessionsApp.h"
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLineF>
#include <X11/keysym.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// The text's pixels in `area` of `image`: those far from the ground at the area's top edge, and
// the columns they span.
struct Ink {
    int count = 0;
    int left = -1, right = -1;
    // How far from the ground all of the area's pixels are, summed: the same text drawn twice
    // over itself darkens its edges.
    qint64 weight = 0;
};

Ink inkIn(const QImage& image, const QRect& area) {
    const QRgb ground = image.pixel(area.center().x(), area.top());
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int d = std::max({std::abs(qRed(c) - qRed(ground)), std::abs(qGreen(c) - qGreen(ground)),
                                    std::abs(qBlue(c) - qBlue(ground))});
            ink.weight += d;
            if (d <= 100) continue;
            ++ink.count;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

} // namespace

using BarClockOnScreen = vetra::test::AppBehindTerminal<0>;

TEST_F(BarClockOnScreen, TheTimeStandsWhereTheBarShowsItOnEveryFrameOfTheOpensEnd) {
    AppDelegate& app = *sample.app;
    IslandView* island = app.notchPanel()->island();
    ASSERT_TRUE(island->pillClockLaidOut()) << "the pill shows no clock to carry";
    const QRect strip(island->mapToGlobal(QPoint(0, 0)), QSize(island->width(), 64));

    // Each frame, whether the panel showed as its picture and whether the travelling clock had
    // come to its end (the frames from then on are judged).
    struct Frame {
        QImage image;
        bool picture, stands;
    };
    const auto stands = [&] {
        const LayerPtr& traveller = island->clock().traveller();
        if (traveller->hidden()) return false;
        const LayerValue shown = traveller->presentationValue("position");
        const QPointF* at = std::get_if<QPointF>(&shown);
        return at && QLineF(*at, traveller->position()).length() < 0.5;
    };
    std::vector<Frame> frames;
    double media = std::ceil(FrameClock::shared().now() * 10) / 10;
    FrameClock::shared().setTimeSource([&media] { return media; });
    vetra::test::chord(*x, {XK_Control_L, XK_Alt_L, XK_space});
    ASSERT_TRUE(waitFor([&] { return island->mode() == IslandMode::expanded && island->isMoving(); }, 30000))
        << "the shortcut set no open going";
    int live = 0;
    for (int step = 0; step < 240 && live < 3; ++step) {
        media += 1.0 / 60;
        FrameClock::shared().tick();
        QCoreApplication::processEvents();
        const bool picture = !app.panelView()->isVisible();
        frames.push_back({vetra::test::settledFramebuffer(strip), picture, stands()});
        if (!island->isMoving() && !picture) ++live;
    }
    FrameClock::shared().setTimeSource({});
    ControlBar* bar = app.panelView()->bar();
    ASSERT_TRUE(waitFor(
        [&] { return !island->isMoving() && app.panelView()->isVisible() && bar->dayShown() >= 1; }, 30000))
        << "the panel never came to rest with the weekday in";
    const QImage rest = vetra::test::settledFramebuffer(strip);

    // The bar's time text and weekday on screen, in the strip, and the room between the weekday
    // and the time's end, where a time standing away from its place would show.
    ASSERT_TRUE(app.barHooks().clockTimeFrame.has_value()) << "the bar never laid its clock out";
    ASSERT_TRUE(app.barHooks().clockDayFrame.has_value()) << "the bar laid out no weekday";
    const auto onStrip = [&](const QRectF& inPanel) {
        return QRect(app.panelView()->mapToGlobal(inPanel.topLeft().toPoint()), inPanel.size().toSize())
            .translated(-strip.topLeft());
    };
    const QRect time = onStrip(*app.barHooks().clockTimeFrame), day = onStrip(*app.barHooks().clockDayFrame);
    const QRect side(QPoint(day.right() + 1, time.top()), QPoint(time.right() + 3, time.bottom()));
    const Ink atRest = inkIn(rest, time), sideAtRest = inkIn(rest, side);
    ASSERT_GE(atRest.count, 15) << "the bar at rest shows no time at " << time.x() << "," << time.y();

    // From the frame the travelling time first stands at its end on, every frame shows it where
    // the bar does.
    size_t arrived = frames.size();
    for (size_t i = 0; i < frames.size() && arrived == frames.size(); ++i)
        if (frames[i].stands) arrived = i;
    ASSERT_LT(arrived, frames.size()) << "the travelling time never came to its end during the open";
    int pictures = 0;
    for (size_t i = arrived; i < frames.size(); ++i) {
        const Ink ink = inkIn(frames[i].image, time);
        EXPECT_GE(ink.count * 2, atRest.count)
            << "frame " << i << " of the open, " << (i - arrived) << " after the time reached the bar, shows "
            << ink.count << " of its " << atRest.count << " pixels"
            << (frames[i].picture ? " (the panel's picture)" : "");
        // Drawn once: the stand-in goes in the frame the live bar is back in.
        EXPECT_LT(std::abs(double(ink.weight) / double(atRest.weight) - 1), 0.1)
            << "frame " << i << " of the open draws the time " << double(ink.weight) / double(atRest.weight)
            << " times as dark as the bar at rest" << (frames[i].picture ? " (the panel's picture)" : "");
        if (!frames[i].picture) continue;
        ++pictures;
        // The leftmost ink after the weekday is the time's; its right end is the bar's too: both
        // draw the digits in cells of one width.
        const Ink beside = inkIn(frames[i].image, side);
        EXPECT_NEAR(beside.left, atRest.left, 1)
            << "frame " << i << " of the open shows the time away from where the bar shows it";
        EXPECT_NEAR(beside.right, sideAtRest.right, 1)
            << "frame " << i << " of the open shows the time wider or narrower than the bar does";
    }
    EXPECT_GT(pictures, 0) << "no frame after the time's arrival showed the panel's picture";

    // The weekday comes in while the panel is still its picture, and once in it stays.
    const Ink dayAtRest = inkIn(rest, day);
    ASSERT_GE(dayAtRest.count, 10) << "the bar at rest shows no weekday at " << day.x() << "," << day.y();
    size_t dayIn = frames.size();
    for (size_t i = 0; i < frames.size() && dayIn == frames.size(); ++i)
        if (inkIn(frames[i].image, day).count * 2 >= dayAtRest.count) dayIn = i;
    ASSERT_LT(dayIn, frames.size()) << "the weekday never came in during the open";
    EXPECT_TRUE(frames[dayIn].picture)
        << "the weekday came in only at frame " << dayIn << ", once the live panel was back";
    bool dayWhole = false;
    for (size_t i = dayIn; i < frames.size(); ++i) {
        const Ink ink = inkIn(frames[i].image, day);
        EXPECT_GE(ink.count * 2, dayAtRest.count) << "the weekday dropped out at frame " << i;
        // Once it has slid in whole, drawn once, as the time is.
        const double weight = double(ink.weight) / double(dayAtRest.weight);
        dayWhole = dayWhole || weight > 0.97;
        if (dayWhole) {
            EXPECT_LT(std::abs(weight - 1), 0.1) << "frame " << i << " of the open draws the weekday "
                                                 << weight << " times as dark as the bar at rest";
        }
    }
    EXPECT_TRUE(dayWhole) << "the weekday never slid in whole during the open";
}
