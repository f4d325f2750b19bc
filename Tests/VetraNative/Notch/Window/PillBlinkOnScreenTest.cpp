// The pill's mascot blinking on a private X server: each frame of a blink repaints the mascot's
// part of the pill, never its clock, and the screen shows the pill as it was once the eyes are
// open again.
#include "OnScreenNotch.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Mascot/VetraMoments.h"
#include "VetraNative/Notch/WingMascot.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EventLoop.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWindow>
#include <xcb/xcb.h>

using namespace vetra;
using test::waitFor;

namespace {

// The root window's pixels over `rect` (root coordinates), as the X server holds them.
QImage blinkRootPixels(X11Connection& x, const QRect& rect) {
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(x.xcb(),
                            xcb_get_image(x.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), int16_t(rect.x()),
                                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
                            nullptr);
    if (!reply) return {};
    const int bytes = xcb_get_image_data_length(reply);
    QImage image;
    if (bytes == rect.width() * rect.height() * 4)
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), QImage::Format_RGB32).copy();
    free(reply);
    return image;
}

// Every region the island is painted with.
struct BlinkPaints : QObject {
    QList<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) regions.append(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
};

class PillBlinkOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        look = ThemeController::shared().mascot();
        ThemeController::shared().chooseMascot(MascotMode::vetra);
        MascotMotion::overrideForTesting(false, true);
    }
    void TearDown() override {
        MascotMotion::overrideForTesting(std::nullopt, std::nullopt);
        ThemeController::shared().chooseMascot(look);
    }
    MascotMode look = MascotMode::vetra;
};

// A layer's drawing in the island's widget coordinates (the island's layer space grows up).
QRect blinkInWidget(const IslandView& island, const Layer& layer) {
    const std::optional<QRectF> r = LayerRenderer::drawnRect(layer, currentMediaTime());
    if (!r) return {};
    return QRectF(r->x(), island.height() - r->bottom(), r->width(), r->height()).toAlignedRect();
}

bool blinkAtRest() { return !FrameClock::shared().isTicking() && !FrameClock::shared().isScheduled(); }

} // namespace

// Pixels of two pictures of one size that differ by more than a step of rounding (a part
// repainted scales an image from another first pixel, which can round a channel the other way).
int blinkStrayPixels(const QImage& a, const QImage& b) {
    int stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int gap = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q))});
            stray += gap > 2;
        }
    return stray;
}

// Qt's own requests to the X server have all been carried out.
void blinkSyncQt() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

TEST_F(PillBlinkOnScreen, ABlinkRepaintsTheMascotAloneAndEveryFrameShowsWhatAWholeRepaintShows) {
    test::OnScreenNotch n;
    n.island->setMascot(std::make_shared<WingMascot>());
    n.island->setClock(QStringLiteral("09:41"));
    ASSERT_TRUE(waitFor([&] { return n.managed() && n.panel->windowHandle()->isExposed() && !n.island->isMoving(); }));
    VetraMoments* moments = n.island->moments();
    ASSERT_NE(moments, nullptr);
    ASSERT_TRUE(waitFor([&] { return moments->live() && moments->blinkWork().armed(); }));
    // The hello wave of a pill that just showed, then a first blink that puts the eye
    // pictures on their layers (which repaints the pill once), all on the steady clock.
    for (int attempt = 0; attempt < 8 && moments->serial() < 2; ++attempt) {
        QElapsedTimer since;
        since.start();
        waitFor([&] { return since.elapsed() > 1100 && blinkAtRest(); });
        moments->blinkWork().fireNow();
    }
    ASSERT_GE(moments->serial(), 2);
    // The blinks looked at below are single ones: a blink is doubled now and then by chance,
    // drawn when the one before it ends, so the player draws from a seed whose next draws
    // are all single from the blink after this one on.
    std::uint64_t seed = 1;
    for (;; ++seed) {
        BlinkClock probe(seed);
        bool single = true;
        for (int i = 0; i < 4; ++i) single = single && !probe.next().twice;
        if (single) break;
    }
    moments->seedBlinks(seed);
    ASSERT_TRUE(waitFor(blinkAtRest));
    moments->blinkWork().fireNow();
    ASSERT_TRUE(waitFor(blinkAtRest));
    test::turnTheLoop();

    const QRect clock = blinkInWidget(*n.island, *n.island->clock().layer());
    const QRect stage = blinkInWidget(*n.island, *n.island->rig()->layer());
    ASSERT_FALSE(clock.isEmpty());
    ASSERT_FALSE(stage.isEmpty());
    ASSERT_FALSE(stage.intersects(clock)) << "the mascot and the clock sit apart in the pill";
    const QRect pill = QRect(n.island->mapToGlobal(QPoint(0, 0)), n.island->size()) & n.screen->geometry();

    // From here the media clock is stepped by hand, a frame at a time, so two blinks can be
    // compared frame by frame.
    double now = FrameClock::shared().now();
    FrameClock::shared().setTimeSource([&now] { return now; });
    // The frame's repaint is carried out at once (the blink's next frame, on the steady clock,
    // is seconds away), and the picture taken once the X server has it.
    const auto shown = [&] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        blinkSyncQt();
        return blinkRootPixels(*n.x, pill);
    };
    // One blink, a picture of the screen after each of its frames; `whole` repaints the whole
    // island on every frame as well.
    // The player's other moments and its next blink wait on real timers, which a loaded
    // machine may reach while the frames are stepped: they are held off while one blink is
    // looked at.
    const auto holdOthers = [&] {
        moments->dozeWork().cancel();
        moments->swapWork().cancel();
    };
    const auto blinkFrames = [&](bool whole) {
        QList<QImage> frames;
        now += 1.5; // past the blinks' cooldown
        const int serial = moments->serial();
        moments->dozeWork().cancel();
        moments->swapWork().cancel();
        moments->blinkWork().fireNow();
        holdOthers();
        EXPECT_EQ(moments->serial(), serial + 1) << "the blink starts";
        frames.append(shown());
        for (int frame = 0; frame < 16; ++frame) {
            now += 1.0 / 60;
            FrameClock::shared().tick();
            holdOthers();
            if (whole) n.island->update();
            frames.append(shown());
        }
        EXPECT_EQ(moments->serial(), serial + 1) << "no other blink came in between";
        return frames;
    };
    // The frames of a resting pill paint alone, without a paint event: the regions are read
    // from the repaints a frame asks for when it may not.
    ASSERT_TRUE(n.island->paintsFramesAlone());
    n.island->setPaintsFramesAlone(false);
    BlinkPaints paints;
    n.island->installEventFilter(&paints);
    const QList<QImage> partial = blinkFrames(false);
    n.island->removeEventFilter(&paints);
    const QList<QImage> whole = blinkFrames(true);
    // Painted alone over what the window painted beneath at its last repaint.
    n.island->setPaintsFramesAlone(true);
    n.panel->repaint();
    shown();
    const int aloneBefore = n.island->framesPaintedAlone();
    BlinkPaints alonePaints;
    n.panel->installEventFilter(&alonePaints);
    const QList<QImage> alone = blinkFrames(false);
    n.panel->removeEventFilter(&alonePaints);
    FrameClock::shared().setTimeSource({});
    EXPECT_GE(n.island->framesPaintedAlone() - aloneBefore, 5) << "the blink's frames did not paint alone";
    EXPECT_LE(alonePaints.regions.size(), 1) << "the window was repainted at the blink's frames";

    // The blink's ten frames or so each repaint where the mascot stands.
    EXPECT_GE(paints.regions.size(), 5);
    const QRect reach = stage.adjusted(-4, -4, 4, 4);
    for (const QRegion& region : std::as_const(paints.regions)) {
        const QRect box = region.boundingRect();
        EXPECT_TRUE(reach.contains(box)) << "repainted " << box.x() << "," << box.y() << " " << box.width() << "x"
                                         << box.height() << " beyond the mascot at " << stage.x() << "," << stage.y()
                                         << " " << stage.width() << "x" << stage.height();
        EXPECT_FALSE(region.intersects(clock)) << "a blink frame repainted the clock";
    }
    // What the X server shows after every frame is what a whole repaint shows: nothing of an
    // earlier pose is left where a frame did not repaint.
    ASSERT_EQ(partial.size(), whole.size());
    ASSERT_EQ(alone.size(), partial.size());
    int moved = 0;
    for (qsizetype i = 0; i < partial.size(); ++i) {
        ASSERT_FALSE(partial[i].isNull());
        ASSERT_EQ(partial[i].size(), whole[i].size());
        ASSERT_EQ(alone[i].size(), partial[i].size());
        EXPECT_EQ(blinkStrayPixels(partial[i], whole[i]), 0) << "frame " << i << " differs from the whole repaint";
        // Painted alone, a frame covers what its repaint covers, cut the same: pixel for pixel.
        EXPECT_TRUE(alone[i] == partial[i]) << "frame " << i << " painted alone differs from its repaint";
        moved += i > 0 && partial[i] != partial[i - 1];
    }
    EXPECT_GE(moved, 4) << "the eyes close and open on screen";
    EXPECT_EQ(blinkStrayPixels(partial.last(), partial.first()), 0) << "the pill is as it was once the eyes are open again";
}
