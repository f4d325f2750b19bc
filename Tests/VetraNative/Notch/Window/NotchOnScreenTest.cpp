// The notch controller with the real window on a private X server: clicks through XTest,
// another window going full screen, a desktop switch.
#include "OnScreenNotch.h"
#include "OtherTerminal.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Notch/DesktopWatch.h"
#include "VetraNative/Notch/OutOfTheWayWatch.h"
#include "VetraNative/Platform/WindowServer.h"

#include "Support/EndsWithProgram.h"
#include "Support/EventLoop.h"
#include "Support/StderrCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QWindow>

using namespace vetra;
using test::click;
using test::pointTo;
using test::waitFor;

namespace {

// Only clicks open this notch, and the real click-away watch closes it.
struct Notch : test::OnScreenNotch {
    Notch()
        : OnScreenNotch([](OnScreenNotch& n, NotchController::Deps& d) {
              d.motion = [] {
                  MotionSettings m;
                  m.openWith = MotionSettings::OpenWith::click;
                  return m;
              };
              n.watchClicksAway(d);
          }) {}
};

bool mapped(X11Connection& x, xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(x.xcb(), xcb_get_window_attributes(x.xcb(), window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

// What holds the pill out, for a failure's message.
std::string awayState(const NotchController::Away& a) {
    return "pointer " + std::to_string(a.pointer) + ", open " + std::to_string(a.open) + ", shown by hand " +
           std::to_string(a.shownByHand) + ", full screen " + std::to_string(a.fullscreen) + ", meeting " +
           std::to_string(a.meetingByHand);
}

// Another window, shown and made the active one, as the user's own program would be.
void activate(Notch& n, QWidget& app) {
    app.resize(400, 300);
    app.show();
    const auto window = xcb_window_t(app.winId());
    ASSERT_TRUE(waitFor([&] { return n.x->clientList().contains(window); }));
    n.x->raise(window);
    ASSERT_TRUE(waitFor([&] { return n.x->activeWindow() == window; }));
    test::turnTheLoop();
}

} // namespace

TEST(NotchOnScreen, AClickOnThePillOpensThePanelAndAClickElsewhereClosesIt) {
    Notch n;
    ASSERT_TRUE(n.x->hasXTest());
    ASSERT_TRUE(waitFor([&] { return n.managed() && n.panel->windowHandle()->isExposed(); }));
    const QPoint origin = n.panel->geometry().topLeft();
    const Shape pill = n.panel->outline();
    click(*n.x, origin + QPoint(int(pill.mid()), int(pill.height / 2)));
    ASSERT_TRUE(waitFor([&] { return n.island->mode() == IslandMode::expanded && !n.island->isMoving(); }));
    EXPECT_TRUE(n.ctx.panelOpen());
    EXPECT_TRUE(n.clickAway.watching());
    // The open outline takes clicks: one inside the panel keeps it open.
    const Shape open = n.panel->outline();
    EXPECT_GT(open.height, pill.height);
    click(*n.x, origin + QPoint(int(open.mid()), int(open.height / 2)));
    test::turnTheLoop();
    EXPECT_EQ(n.island->mode(), IslandMode::expanded);
    // A click on the desktop far below closes it, and the watch ends with it.
    click(*n.x, QPoint(20, n.screen->geometry().bottom() - 20));
    ASSERT_TRUE(waitFor([&] { return n.island->mode() == IslandMode::collapsed && !n.island->isMoving(); }));
    EXPECT_FALSE(n.clickAway.watching());
    EXPECT_FALSE(n.ctx.panelOpen());
    EXPECT_EQ(n.panel->outline(), n.island->geometry().shape(IslandMode::collapsed));
}

TEST(NotchOnScreen, AFullScreenWindowHidesThePillAndLeavingItShowsItAgain) {
    Notch n;
    OutOfTheWayWatch watch;
    watch.ignore(n.window());
    watch.onFullscreen = [&](bool on) { n.c->setFullscreen(on); };
    watch.start(n.screen->geometry());
    ASSERT_TRUE(waitFor([&] { return n.managed(); }));
    EXPECT_TRUE(n.panel->isVisible());

    QWidget app;
    ASSERT_NO_FATAL_FAILURE(activate(n, app));
    EXPECT_TRUE(n.panel->isVisible());

    // Full screen tucks the pill: the window stays, with an outline of no depth.
    const Shape pill = n.panel->outline();
    app.showFullScreen();
    EXPECT_TRUE(waitFor([&] { return watch.fullscreen(); })) << "the watch never saw full screen";
    EXPECT_TRUE(waitFor([&] { return n.panel->outline().height == 0; })) << "the pill never tucked";
    EXPECT_TRUE(n.c->pillHidden());
    EXPECT_TRUE(n.panel->isVisible());
    EXPECT_TRUE(mapped(*n.x, n.window()));

    app.showNormal();
    EXPECT_TRUE(waitFor([&] { return !watch.fullscreen(); }));
    EXPECT_TRUE(waitFor([&] { return n.panel->outline() == pill; })) << "the pill never came back";
    EXPECT_FALSE(n.c->pillHidden());
}

// With the log on, the watch says each time a window comes to fill the pill's screen and
// each time it leaves it, once per change.
TEST(NotchOnScreen, TheFullScreenWatchLogsEachChange) {
    qputenv("VETRA_LOG", "1");
    Env::resetForTesting();
    Notch n;
    OutOfTheWayWatch watch;
    watch.ignore(n.window());
    watch.start(n.screen->geometry());
    ASSERT_TRUE(waitFor([&] { return n.managed(); }));
    QWidget app;
    ASSERT_NO_FATAL_FAILURE(activate(n, app));

    QByteArray said;
    {
        test::StderrCapture err;
        app.showFullScreen();
        EXPECT_TRUE(waitFor([&] { return watch.fullscreen(); })) << "the watch never saw full screen";
        app.showNormal();
        EXPECT_TRUE(waitFor([&] { return !watch.fullscreen(); })) << "the watch never saw it leave";
        test::turnTheLoop();
        said = err.text();
    }
    qunsetenv("VETRA_LOG");
    Env::resetForTesting();
    EXPECT_EQ(said.count("[vetra] out of the way: fullscreen true\n"), 1) << said.constData();
    EXPECT_EQ(said.count("[vetra] out of the way: fullscreen false\n"), 1) << said.constData();
    EXPECT_LT(said.indexOf("fullscreen true"), said.indexOf("fullscreen false"));
}

// Another program's window goes full screen and the pill tucks; the pointer at the top edge
// brings the pill out; the full-screen window closes while the pointer is still there, and
// the pointer leaves. Nothing of that is left holding the pill out: meeting mode, turned on
// after, tucks it.
TEST(NotchOnScreen, MeetingModeTucksThePillAfterAFullScreenWindowClosedUnderThePointer) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    test::TempDir dir;
    test::OtherTerminal term(dir.file(QStringLiteral("terminal.txt")));
    ASSERT_TRUE(term.start()) << "no terminal came up";
    Notch n;
    n.island->onHover = [&](std::optional<IslandHover> part) { n.c->hover(part); };
    OutOfTheWayWatch watch;
    watch.ignore(n.window());
    watch.onFullscreen = [&](bool on) { n.c->setFullscreen(on); };
    watch.start(n.screen->geometry());
    ASSERT_TRUE(waitFor([&] { return n.managed() && n.panel->windowHandle()->isExposed(); }));
    ASSERT_TRUE(term.takeKeys()) << "the terminal has the keys first";
    const QRect screen = n.screen->geometry();
    pointTo(*n.x, QPoint(40, screen.bottom() - 40));
    ASSERT_TRUE(waitFor([&] { return !n.island->isMoving(); }));
    const Shape pill = n.panel->outline();
    ASSERT_GT(pill.height, 0);
    const int middle = n.panel->frame().left() + int(pill.mid());

    QProcess full;
    test::endsWithProgram(full);
    full.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("full screen"), QStringLiteral("-fullscreen"),
                                         QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(full.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return watch.fullscreen(); }, 30000)) << "the watch never saw the window full screen";
    ASSERT_TRUE(waitFor([&] { return n.panel->outline().height == 0 && !n.island->isMoving(); }, 30000))
        << "the pill never tucked";

    pointTo(*n.x, QPoint(middle, 1));
    ASSERT_TRUE(waitFor([&] { return n.panel->outline() == pill && !n.island->isMoving(); }, 30000))
        << "pointing at the tucked pill did not bring it out";
    full.terminate(); // the full-screen window closes under the pointer
    ASSERT_TRUE(full.waitForFinished(10000));
    ASSERT_TRUE(waitFor([&] { return !watch.fullscreen(); }, 30000)) << "the watch never saw the window go";
    pointTo(*n.x, QPoint(40, screen.bottom() - 40));
    ASSERT_TRUE(waitFor([&] { return !n.c->away().pointer; }, 30000)) << "the pointer still holds the pill out";

    n.c->toggleMeeting();
    EXPECT_TRUE(waitFor([&] { return n.panel->outline().height == 0 && !n.island->isMoving(); }, 30000))
        << "meeting mode left the pill out: " << awayState(n.c->away());
    EXPECT_TRUE(n.c->pillHidden());
    n.c->toggleMeeting();
    EXPECT_TRUE(waitFor([&] { return n.panel->outline() == pill && !n.island->isMoving(); }, 30000));
}

// The pointer brings the tucked pill out and is gone again before the pill's grown outline
// reaches it, so the window may never see it enter or leave: the watch of the pill at rest
// sees it go, and that is enough for the pill to tuck again.
TEST(NotchOnScreen, APointerThatBroughtTheTuckedPillOutAndLeftAtOnceLetsItTuckAgain) {
    Notch n;
    n.island->onHover = [&](std::optional<IslandHover> part) { n.c->hover(part); };
    ASSERT_TRUE(waitFor([&] { return n.managed() && n.panel->windowHandle()->isExposed(); }));
    const QRect screen = n.screen->geometry();
    pointTo(*n.x, QPoint(40, screen.bottom() - 40));
    ASSERT_TRUE(waitFor([&] { return !n.island->isMoving(); }));
    const Shape pill = n.panel->outline();
    const int middle = n.panel->frame().left() + int(pill.mid());
    n.c->toggleMeeting();
    ASSERT_TRUE(waitFor([&] { return n.panel->outline().height == 0 && !n.island->isMoving(); }));

    for (int round = 0; round < 3; ++round) {
        pointTo(*n.x, QPoint(middle, 1));
        ASSERT_TRUE(waitFor([&] { return n.c->away().pointer; })) << "pointing at the tucked pill did nothing";
        // Away at once: no turn of the loop between the pill coming out and the pointer going.
        pointTo(*n.x, QPoint(40, screen.bottom() - 40));
        EXPECT_TRUE(waitFor([&] { return !n.c->away().pointer && n.c->pillHidden(); }))
            << "round " << round << ": the pill stayed out after the pointer had left it: " << awayState(n.c->away());
        ASSERT_TRUE(waitFor([&] { return n.panel->outline().height == 0 && !n.island->isMoving(); }));
    }
}

TEST(NotchOnScreen, ADesktopSwitchIsSeen) {
    auto x = X11Connection::shared();
    DesktopWatch watch;
    int changes = 0;
    watch.onChange = [&] { ++changes; };
    watch.start();
    ASSERT_TRUE(waitFor([&] { return watch.count() >= 2; })) << watch.count();
    const quint32 from = watch.current().value_or(0);
    const quint32 to = from == 0 ? 1 : 0;
    xcb_ewmh_request_change_current_desktop(x->ewmh(), x->screenNumber(), to, XCB_CURRENT_TIME);
    x->flush();
    EXPECT_TRUE(waitFor([&] { return watch.current() == to; }));
    EXPECT_GE(changes, 1);
    xcb_ewmh_request_change_current_desktop(x->ewmh(), x->screenNumber(), from, XCB_CURRENT_TIME);
    x->flush();
    EXPECT_TRUE(waitFor([&] { return watch.current() == from; }));
}

TEST(NotchOnScreen, TheNotchLeavesTheDesktopsTheUserDidNotChoose) {
    auto x = X11Connection::shared();
    DesktopWatch watch;
    watch.start();
    ASSERT_TRUE(waitFor([&] { return watch.count() >= 2; })) << watch.count();
    const quint32 from = watch.current().value_or(0);
    const quint32 to = from == 0 ? 1 : 0;

    // The app's wiring: the watch's desktops as the window server describes them, the notch
    // chosen for the current desktop only.
    Notch n;
    ASSERT_TRUE(waitFor([&] { return n.managed(); }));
    const auto displays = [&] { return Desktops::parse(WindowServer::spaces(watch.count(), watch.names(), watch.current())); };
    const Desktops::Display here = displays().first();
    const DesktopChoice choice = DesktopChoice{DesktopChoice::Mode::only, {}}.setting(int(from), true, here).setting(int(to), false, here);
    NotchController::Deps d;
    d.ctx = &n.ctx;
    d.keys = &n.keys;
    d.displays = displays;
    d.notchDisplay = [&] { return WindowServer::displayUUID(n.screen); };
    d.desktopChoice = [&] { return choice; };
    n.c = std::make_unique<NotchController>(std::move(d));
    n.c->setIsland(n.adapter.get());
    QObject::connect(n.c.get(), &NotchController::desktopShown, n.panel, [&](bool shown) { n.panel->setVisible(shown); });
    watch.onChange = [&] { n.c->desktopsChanged(); };
    n.c->desktopsChanged();
    EXPECT_TRUE(n.panel->isVisible());

    xcb_ewmh_request_change_current_desktop(x->ewmh(), x->screenNumber(), to, XCB_CURRENT_TIME);
    x->flush();
    EXPECT_TRUE(waitFor([&] { return !n.panel->isVisible(); })) << "the notch stayed on an unchosen desktop";
    EXPECT_TRUE(n.c->offDesktop());

    xcb_ewmh_request_change_current_desktop(x->ewmh(), x->screenNumber(), from, XCB_CURRENT_TIME);
    x->flush();
    EXPECT_TRUE(waitFor([&] { return n.panel->isVisible(); }));
    EXPECT_FALSE(n.c->offDesktop());
    watch.onChange = {};
}

TEST(NotchOnScreen, ThePillRegionShowsThePillOnTheScreen) {
    // A white window under the notch, so what the pill leaves uncovered shows.
    test::WhiteBelow below;
    ASSERT_TRUE(waitFor([&] { return below.windowHandle()->isExposed(); }));
    Notch n;
    ASSERT_TRUE(waitFor([&] { return n.managed() && n.panel->windowHandle()->isExposed(); }));
    test::turnTheLoop();
    const QPoint origin = n.panel->geometry().topLeft();
    const Shape pill = n.panel->outline();
    const QImage shot = n.screen->grabWindow(0).toImage();
    // The middle of the pill is the island's black; far beside it the root shows through.
    const QColor middle = shot.pixelColor(origin + QPoint(int(pill.mid()), int(pill.height / 2)));
    EXPECT_LT(middle.lightness(), 40);
    // Beside the pill, inside the window's rectangle but outside its shape, and below it.
    EXPECT_GT(shot.pixelColor(origin.x() + int(pill.left) - 30, int(pill.height / 2)).lightness(), 200);
    EXPECT_GT(shot.pixelColor(origin + QPoint(int(pill.mid()), int(pill.height) + 30)).lightness(), 200);
}

// A white window under the notch that counts the presses it gets.
class Below : public QWidget {
public:
    Below() {
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        setAutoFillBackground(true);
        setGeometry(NotchScreen::screen()->geometry());
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(NotchOnScreen, TheTuckedPillKeepsItsWindowShowsNothingAndComesBack) {
    Below below;
    below.show();
    ASSERT_TRUE(waitFor([&] { return below.windowHandle()->isExposed(); }));
    Notch n;
    n.island->onHover = [&](std::optional<IslandHover> part) { n.c->hover(part); };
    ASSERT_TRUE(waitFor([&] { return n.managed() && n.panel->windowHandle()->isExposed(); }));
    test::turnTheLoop();
    const QPoint origin = n.panel->geometry().topLeft();
    const Shape pill = n.panel->outline();
    ASSERT_GT(pill.height, 0);
    const QPoint middle = origin + QPoint(int(pill.mid()), int(pill.height / 2));
    const QPoint corner = origin + QPoint(int(pill.left) + 2, 2); // the top corners are square
    const auto lightness = [&](QPoint at) { return n.screen->grabWindow(0).toImage().pixelColor(at).lightness(); };
    ASSERT_LT(lightness(middle), 40);
    // Far from the pill, so the pointer neither reveals it nor opens it.
    pointTo(*n.x, QPoint(40, n.screen->geometry().bottom() - 40));

    n.c->toggleMeeting();
    ASSERT_TRUE(waitFor([&] { return n.panel->outline().height == 0 && !n.island->isMoving(); }));
    EXPECT_TRUE(n.island->tucked());
    EXPECT_TRUE(n.island->bareWatching()) << "nothing watches the pointer that brings the pill back";
    test::turnTheLoop();
    // The window is still there, but the pill's place shows the window below and takes no clicks.
    EXPECT_TRUE(n.panel->isVisible());
    EXPECT_TRUE(mapped(*n.x, n.window()));
    EXPECT_GT(lightness(middle), 200);
    EXPECT_GT(lightness(corner), 200);
    click(*n.x, middle);
    EXPECT_TRUE(waitFor([&] { return below.presses == 1; })) << "the click never reached the window below";
    EXPECT_EQ(n.island->mode(), IslandMode::collapsed);
    pointTo(*n.x, QPoint(40, n.screen->geometry().bottom() - 40));
    test::turnTheLoop();

    // The pointer at the top edge over the pill brings it out; it tucks again after it left.
    pointTo(*n.x, QPoint(middle.x(), 1));
    ASSERT_TRUE(waitFor([&] { return n.panel->outline() == pill && !n.island->isMoving(); }))
        << "pointing at the tucked pill did not bring it out: tucked " << n.island->tucked() << ", outline "
        << n.panel->outline().height << ", watching " << n.island->bareWatching() << ", pointer "
        << QCursor::pos().x() << "," << QCursor::pos().y() << ", window at " << n.panel->geometry().x();
    test::turnTheLoop();
    EXPECT_LT(lightness(middle), 40);
    EXPECT_EQ(n.island->mode(), IslandMode::collapsed);
    pointTo(*n.x, QPoint(40, n.screen->geometry().bottom() - 40));
    EXPECT_TRUE(waitFor([&] { return n.panel->outline().height == 0 && !n.island->isMoving(); }));

    // Meeting mode off: the pill is back for good.
    n.c->toggleMeeting();
    ASSERT_TRUE(waitFor([&] { return n.panel->outline() == pill && !n.island->isMoving(); }));
    EXPECT_FALSE(n.island->tucked());
    test::turnTheLoop();
    EXPECT_LT(lightness(middle), 40);
    EXPECT_LT(lightness(corner), 40);
}
