// The music card after a line led by a session's mascot, as a user sees it: the app the
// start-up builds, on a private X server with openbox and a terminal active first; meeting
// mode switched on and off with its real shortcut (its "Meeting mode off" line is led by the
// pink mascot), then the pointer on the pill's music bars. The card that opens shows its cover
// alone: the pet of the line before is not drawn over it. Read from the root framebuffer.
#include "VetraNative/App/AppDelegate.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "Support/TestEnv.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Music/NowPlaying.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <X11/keysym.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

std::shared_ptr<X11Connection> chipX() { return X11Connection::shared(); }

// The pixels of a screen area in the pink of the session colour the line's mascot wears.
int pinkIn(const QImage& shot) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += c.hsvSaturation() > 60 && c.red() > 120 && c.red() > c.green() + 40;
        }
    return n;
}

class ChipPetOnScreen : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        NotchNowPlaying::dropFake();
        ThemeController::shared().chooseMascot(look);
        Env::resetForTesting();
        terminal.kill();
        terminal.waitForFinished(10000);
    }

    void pressMeeting() {
        const auto key = Shortcuts::x11Key(
            Shortcuts::normalizeConfig(AppSettings(VetraStore::shared()).shortcuts()).value(ShortcutId::meeting));
        ASSERT_TRUE(key);
        QList<quint32> keys;
        if (key->modifiers & Shortcuts::controlMask) keys << XK_Control_L;
        if (key->modifiers & Shortcuts::altMask) keys << XK_Alt_L;
        if (key->modifiers & Shortcuts::shiftMask) keys << XK_Shift_L;
        if (key->modifiers & Shortcuts::superMask) keys << XK_Super_L;
        keys << key->keysym;
        test::chord(*chipX(), keys);
    }
    // Where a part of the island is on the screen, found by asking the island what is under
    // each point of the pill's middle row (the pill at the widget's top).
    std::optional<QPoint> spotOf(IslandView& island, IslandHover::Kind kind) {
        const double y = island.geometry().pill.height / 2;
        for (int x = 0; x < island.width(); ++x)
            if (const auto part = island.hoverTarget(QPointF(x, y)); part && part->kind == kind)
                return island.mapToGlobal(QPoint(x, int(y)));
        return std::nullopt;
    }
    // The pet's square on the screen, in the screen's pixels.
    QRect petSquare(IslandView& island) {
        const QRectF f = island.chip().pet()->frame();
        const QPoint topLeft = island.mapToGlobal(QPointF(f.left(), island.height() - f.bottom()).toPoint());
        const double dpr = island.devicePixelRatioF();
        return QRect(QPoint(int(topLeft.x() * dpr), int(topLeft.y() * dpr)), QSize(int(f.width() * dpr), int(f.height() * dpr)));
    }

    test::AppOnScreenEnv env;
    QProcess terminal;
    MascotMode look = ThemeController::shared().mascot();
    std::unique_ptr<AppDelegate> app;
};

TEST_F(ChipPetOnScreen, TheMusicCardAfterAMascotLedLineShowsNoPetOverItsCover) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !chipX()->available() || !chipX()->hasXTest())
        GTEST_SKIP() << "no X display with XTest";
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("80x20+40+420")});
    if (!terminal.waitForStarted(10000)) GTEST_SKIP() << "no xterm here";
    ASSERT_TRUE(waitFor([&] {
        const auto active = chipX()->activeWindow();
        return active && chipX()->windowPid(*active) == quint32(terminal.processId());
    }, 30000)) << "the terminal never became active";
    ThemeController::shared().chooseMascot(MascotMode::vetra);
    Env::resetForTesting();
    app = std::make_unique<AppDelegate>();
    app->applicationDidFinishLaunching();
    NotchPanel* panel = app->notchPanel();
    ASSERT_NE(panel, nullptr);
    IslandView* island = panel->island();
    ASSERT_TRUE(waitFor([&] { return panel->isVisible() && !island->isMoving(); }, 30000));
    // A song plays: the pill shows its music bars.
    NotchNowPlaying::useFake(MusicPeek::uptimeNow());
    island->setMusic(true, QImage());
    test::turnTheLoop();

    // Meeting mode on, then off with the same keys: the pill says so, led by the pink pet.
    pressMeeting();
    ASSERT_TRUE(waitFor([&] { return app->notch()->away().meetingOn(); }, 30000)) << "the shortcut never reached the app";
    pressMeeting();
    ASSERT_TRUE(waitFor([&] { return app->notch()->peekingId() == QStringLiteral("line"); }, 30000));
    ASSERT_TRUE(waitFor([&] { return island->mode() == IslandMode::peek && !island->isMoving(); }, 30000));
    ASSERT_TRUE(island->chip().pet());
    const QRect square = petSquare(*island);
    ASSERT_GT(pinkIn(test::settledFramebuffer(square)), 40) << "the line's pet is not on the screen to begin with";

    // The line ends; the pointer goes onto the music bars and the card opens.
    ASSERT_TRUE(waitFor([&] { return !app->notch()->peekingId() && island->mode() == IslandMode::collapsed && !island->isMoving(); },
                        30000));
    const auto bars = spotOf(*island, IslandHover::Kind::music);
    ASSERT_TRUE(bars) << "no music bars on the pill";
    test::pointTo(*chipX(), *bars);
    ASSERT_TRUE(waitFor([&] { return app->notch()->peekingId() == QStringLiteral("music"); }, 30000))
        << "the music card never opened";
    ASSERT_TRUE(waitFor([&] { return island->mode() == IslandMode::peek && !island->isMoving(); }, 30000));
    const QImage card = test::settledFramebuffer(square);
    EXPECT_LT(pinkIn(card), 10) << "the pet of the line before stands over the music card";
    if (const auto dir = qEnvironmentVariable("VETRA_SHOTS_DIR"); !dir.isEmpty())
        test::rootFramebuffer().save(dir + QStringLiteral("/music-card-after-a-line.png"));
    test::pointTo(*chipX(), QPoint(640, 780));
}

} // namespace
