// The app as a user sees it on an X desktop: the screen read back as a monitor shows it (the
// root window's framebuffer) and as xwd assembles it, with a window of one known colour under
// the top centre. Outside what the app's windows draw (the island, its cards, popovers,
// tooltips, the clipboard picker, menus, the welcome), the screen holds that colour; inside,
// their own pixels. The app is the one the start-up builds, on a private X server with
// openbox, with no compositor (its windows shaped and opaque), with xcompmgr (see-through),
// and under xcompmgr's and picom's shadows (picom with its usual exclusion of windows that draw
// their own frame), which fall around a window's whole rectangle; the
// pointer and keys come through XTest. The island's morphs are read frame by frame too, under
// picom with no settings and with Debian's sample settings as well.
#include "VetraNative/App/AppDelegate.h"
#include "VetraCore/Panel/TileContext.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/ColourWindow.h"
#include "Support/EventLoop.h"
#include "Support/ReadsInMotion.h"
#include "Support/RootScreen.h"
#include "Support/ShadeWithCard.h"
#include "Support/Shots.h"
#include "Support/TempDir.h"
#include "Support/TrayPanel.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchCardPanel.h"
#include "VetraNative/Notch/NotchCardView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupFlow.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Shell/MenuBar.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Theme/ToolTips.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QPainterPath>
#include <QProcess>
#include <QProcessEnvironment>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QMutex>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xtest.h>
#include <X11/keysym.h>

using namespace vetra;
using vetra::test::ScopedEnv;

namespace {

constexpr QRgb kBackdrop = 0xff2a9d5c;

std::shared_ptr<X11Connection> xconn() { return X11Connection::shared(); }

void pointTo(QPoint at) {
    xcb_test_fake_input(xconn()->xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, xconn()->root(), int16_t(at.x()),
                        int16_t(at.y()), 0);
    xconn()->flush();
}

void click(QPoint at, uint8_t button = 1) {
    pointTo(at);
    test::waitFor([] { return false; }, 80);
    xcb_test_fake_input(xconn()->xcb(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(xconn()->xcb(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xconn()->flush();
}

// Keys held in order and let go in reverse, as fingers do.
void chord(const QList<quint32>& keysyms) {
    for (const quint32 k : keysyms)
        xcb_test_fake_input(xconn()->xcb(), XCB_KEY_PRESS, xconn()->keycode(k), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        xcb_test_fake_input(xconn()->xcb(), XCB_KEY_RELEASE, xconn()->keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xconn()->flush();
}

QRect band() {
    const QRect screen = NotchScreen::screen()->geometry();
    return QRect(screen.left(), screen.top(), screen.width(), std::min(screen.height(), 700));
}

// A window of one colour under the top centre, active when the app starts, as another
// program's window would be. It stops short of the screen's bottom, so it never reads as a
// full-screen window, unless made full screen.
class Backdrop : public test::ColourWindow {
public:
    explicit Backdrop(bool fullScreen = false)
        : ColourWindow(fullScreen ? NotchScreen::screen()->geometry() : band().adjusted(0, 0, 0, 40), kBackdrop,
                       fullScreen) {}
};

// The compositing managers the table runs under: none, xcompmgr blending ARGB windows only,
// xcompmgr with its client-side shadows (-c, as most openbox and LXDE users run it) and picom
// with its shadows; for the frames in motion also picom with no settings at all but its
// shadows, and with Debian's sample settings; and the window manager's own compositor, where
// the run starts one that composites (xfwm4 --compositor=on), which shadows docks by default.
enum class Blend { none, xcompmgr, xcompmgrShadows, picomShadows, picomBare, picomSample, managers };

const char* blendName(Blend b) {
    switch (b) {
    case Blend::none: return "NoCompositor";
    case Blend::xcompmgr: return "WithXcompmgr";
    case Blend::xcompmgrShadows: return "WithXcompmgrShadows";
    case Blend::picomShadows: return "WithPicomShadows";
    case Blend::picomBare: return "WithPicomShadowsAndNoSettings";
    case Blend::picomSample: return "WithPicomSampleShadows";
    case Blend::managers: return "WithTheWindowManagersCompositor";
    }
    return "";
}

// A compositing manager for the run of a case, started and ended by its own pid.
struct Compositor {
    QProcess process;
    QTemporaryFile settings;
    // False when the program is not installed.
    bool start(Blend blend = Blend::xcompmgr) {
        const bool picom = blend == Blend::picomShadows || blend == Blend::picomBare || blend == Blend::picomSample;
        const QString program = QStandardPaths::findExecutable(picom ? QStringLiteral("picom") : QStringLiteral("xcompmgr"));
        if (program.isEmpty()) return false;
        QStringList args;
        if (blend == Blend::xcompmgrShadows) args << QStringLiteral("-c");
        if (picom && !settings.open()) return false;
        // Its shadows with the one exclusion of its sample settings that most users' copies
        // keep (windows that draw their own frame), nothing else of a user's settings; no
        // fades, so the screen comes to rest.
        if (blend == Blend::picomShadows) {
            settings.write("shadow-exclude = [ \"_GTK_FRAME_EXTENTS@:c\" ];\n");
            args << QStringLiteral("--shadow") << QStringLiteral("--no-fading-openclose");
        }
        // Nothing but its shadows: they fall around every window, docks too.
        if (blend == Blend::picomBare) args << QStringLiteral("--shadow");
        // The settings Debian ships as the example, as a user copies them, with no wait for a
        // vertical blank (a virtual screen has none to wait for).
        if (blend == Blend::picomSample) {
            QFile sample(QStringLiteral("/usr/share/doc/picom/examples/picom.sample.conf"));
            if (!sample.open(QIODevice::ReadOnly)) return false;
            settings.write(QString::fromUtf8(sample.readAll())
                               .replace(QRegularExpression(QStringLiteral("^vsync = true;"),
                                                          QRegularExpression::MultilineOption),
                                        QStringLiteral("vsync = false;"))
                               .toUtf8());
        }
        if (picom) {
            settings.flush();
            args << QStringLiteral("--config") << settings.fileName() << QStringLiteral("--backend")
                 << QStringLiteral("xrender");
        }
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, args);
        return process.waitForStarted() && test::waitFor([] { return xconn()->compositing(); }, 20000);
    }
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        process.waitForFinished(10000);
        test::waitFor([] { return !xconn()->compositing(); }, 20000);
    }
    ~Compositor() { stop(); }
};

// The root's children as the server stacks them, bottom first, for a failure's message.
std::string stacking() {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    if (!p.waitForFinished(5000)) return "(xwininfo did not answer)";
    return p.readAllStandardOutput().toStdString();
}

QRegion pathRegion(const QPainterPath& path) { return QRegion(path.toFillPolygon().toPolygon()); }

QRegion grown(const QRegion& region, int by) {
    QRegion out;
    for (const QRect& r : region) out += r.adjusted(-by, -by, by, by);
    return out;
}

QRegion shrunk(const QRegion& region, int by) {
    return region & region.translated(by, 0) & region.translated(-by, 0) & region.translated(0, by) &
           region.translated(0, -by);
}

// Reads the band until two reads 150 ms apart agree: whatever moved has come to rest.
QImage settledScreen() { return test::settledFramebuffer(band()); }

// Every request the app's windows sent has been carried out by the server: the frame, shape
// and place the app last gave them are what the server holds.
void serverHasTheApp() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::free(xcb_get_input_focus_reply(xconn()->xcb(), xcb_get_input_focus(xconn()->xcb()), nullptr));
}

// The screen as the app's last frame left it, read while the app is held still (this test runs
// on its thread): what the server holds of it, and under a compositor once two reads a moment
// apart agree, so the compositor has drawn that frame too.
QImage heldScreen(const QRect& area, bool composited) {
    serverHasTheApp();
    QImage last = test::rootFramebuffer(area);
    if (!composited) return last;
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(20);
        QImage now = test::rootFramebuffer(area);
        if (now == last) return now;
        last = now;
    }
    return last;
}

class ScreenApp {
public:
    vetra::test::AppOnScreenEnv env;
    const QString& socket = env.socket;
    std::unique_ptr<AppDelegate> app;

    ScreenApp() {
        Env::resetForTesting();
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
    }
    ~ScreenApp() {
        app.reset();
        Env::resetForTesting();
    }
    NotchPanel* panel() const { return app->notchPanel(); }
    IslandView* island() const { return panel()->island(); }
    IslandMode mode() const { return island()->mode(); }
    // What the island draws, in root coordinates: its outline and what hangs beside it.
    QRegion islandRegion() const {
        const Shape o = panel()->outline();
        QRegion r = pathRegion(NotchPanel::outlinePath(o, island()->radius(o)));
        r += island()->reach();
        return r.translated(panel()->frame().topLeft());
    }
    QRegion islandCore() const {
        const Shape o = panel()->outline();
        return shrunk(pathRegion(NotchPanel::outlinePath(o, island()->radius(o))), 4)
            .translated(panel()->frame().topLeft());
    }
    // The island moves no more and the frame it painted last is of the outline its window has
    // now: what the app means to show at rest is in the window. A machine that paints late
    // can show a kept frame's last picture, whole, a while after its outline changed, so a
    // screen judged as at rest waits for this first, however long the paint takes.
    bool paintedAtRest() const {
        if (island()->isMoving() || !island()->hasPainted()) return false;
        const auto mask = island()->stage().maskLayer()->presented(island()->paintedAt());
        const Shape o = panel()->outline();
        return std::abs(mask->position.x() - o.left) < 0.5 &&
               std::abs(mask->bounds.width() - o.width()) < 0.5 &&
               std::abs(mask->bounds.height() - o.height) < 0.5;
    }
    template <class W>
    static W* shownWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
        return nullptr;
    }
    static QAbstractButton* button(QWidget* within, const std::function<bool(QAbstractButton*)>& is) {
        if (!within) return nullptr;
        for (QAbstractButton* b : within->findChildren<QAbstractButton*>())
            if (b->isVisible() && is(b)) return b;
        return nullptr;
    }
    static QPoint centreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }
};

// The real hook tool asking, for an agent, to run a command: the app's ask comes over `socket`.
bool askThroughTheHookTool(QProcess& hook, const QString& socket) {
    const QString tool = test::builtProgram("PINDLE_APPROVE_BIN");
    if (tool.isEmpty()) return false;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), socket);
    hook.setProcessEnvironment(env);
    hook.start(tool, {QStringLiteral("claude")});
    if (!hook.waitForStarted()) return false;
    hook.write(R"({"tool_name":"Bash","tool_input":{"command":"make check"},"cwd":"/w/pindle","session_id":"s1"})");
    hook.closeWriteChannel();
    return true;
}

struct Drawn {
    QRegion allowed; // may differ from the backdrop (the drawn parts and their edges)
    QList<QPair<const char*, QRegion>> must; // must be drawn over
    // What the compositor left on the screen of its own, given the screen as it is read.
    std::function<QRegion(const QImage&)> leftByCompositor;
};

// Whether `pixel` is the backdrop under a black shadow: each channel the backdrop's, darkened
// by one share, within a step of rounding.
bool shadowedBackdrop(QRgb pixel) {
    const int channels[3][2] = {{qRed(pixel), qRed(kBackdrop)}, {qGreen(pixel), qGreen(kBackdrop)},
                                {qBlue(pixel), qBlue(kBackdrop)}};
    const double share = double(channels[1][0]) / channels[1][1];
    if (share >= 1) return false;
    for (const auto& [now, ground] : channels)
        if (std::abs(now - share * ground) > 3) return false;
    return true;
}

// xcompmgr (1.1.8, with -c) reads the kind of a window that is moved or sized before it is
// first shown from memory it has not set yet, and openbox sizes every frame before it maps it.
// So a managed see-through window, which it never shadows by its own rules, now and then
// gets the shadow of an opaque one while it shows, and when it goes xcompmgr repaints only
// its rectangle: the shadow's part beside it stays on the screen until something draws there.
// Those are the pixels around `window` (root coordinates) that showed the backdrop under a
// shadow while it was open (`open`, the band's picture then) and show the very same now.
QRegion staleShadowOf(const QRect& window, const QImage& open, const QImage& now) {
    const QPoint origin = band().topLeft();
    QRegion stale;
    for (const QRect& r : grown(QRegion(window), 24) - QRegion(window)) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int run = -1;
            for (int x = r.left(); x <= r.right() + 1; ++x) {
                const QPoint p = QPoint(x, y) - origin;
                const bool left = x <= r.right() && open.rect().contains(p) && now.rect().contains(p) &&
                                  now.pixel(p) == open.pixel(p) && shadowedBackdrop(open.pixel(p));
                if (left && run < 0) run = x;
                if (!left && run >= 0) {
                    stale += QRect(run, y, x - run, 1);
                    run = -1;
                }
            }
        }
    }
    return stale;
}

QRegion rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return pathRegion(path);
}

// Every window of the app on screen has the screen's own visual and its default colormap, as
// the server has them: a window of another colormap is read by xwd (and what reads the
// screen as it does) as its whole rectangle.
void expectTheScreensOwnVisual() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xconn()->xcb())).data;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowHandle()) continue;
        const auto id = xcb_window_t(w->windowHandle()->winId());
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(xconn()->xcb(), xcb_get_window_attributes(xconn()->xcb(), id), nullptr);
        if (!a) continue; // gone meanwhile
        EXPECT_EQ(a->visual, screen->root_visual) << w->metaObject()->className() << " has another visual";
        EXPECT_EQ(a->colormap, screen->default_colormap) << w->metaObject()->className() << " keeps a colormap of its own";
        std::free(a);
    }
}

// Checks one state once the app has painted it and the screen has come to rest, on the
// framebuffer and, where every
// window shares the root's visual (no compositor), on xwd's reading and the windows' own
// visuals. What is drawn is asked of the app after the rest, when the outlines have stopped
// moving too. The screen judged is handed back through `judged`, for a later state to
// compare with.
// A state that goes by itself (a tip after its ten seconds) comes with `held`: whether it
// still stands, and how the user brings it back; a read it did not stand through is taken
// again.
struct Held {
    std::function<bool()> stands;
    std::function<void()> bringBack;
};

void expectScreen(const ScreenApp& s, const char* state, const std::function<Drawn()>& what, bool checkXwd,
                  QImage* judged = nullptr, const Held& held = {}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(test::waitFor([&] { return s.paintedAtRest(); }))
        << "the island never painted the outline it rests in";
    const QRect area = band();
    QImage screen = settledScreen();
    for (int tries = 0; held.stands && !held.stands() && tries < 3; ++tries) {
        held.bringBack();
        screen = settledScreen();
    }
    if (held.stands) {
        ASSERT_TRUE(held.stands()) << "it never stood through a read of the screen";
    }
    ASSERT_FALSE(screen.isNull()) << "the root window's image could not be read";
    if (judged) *judged = screen;
    const Drawn drawn = what();
    const QRegion left = drawn.leftByCompositor ? drawn.leftByCompositor(screen) : QRegion();
    const test::Strays off = test::strays(screen, area.topLeft(), drawn.allowed + left, kBackdrop);
    EXPECT_EQ(off.count, 0) << "the framebuffer shows something beside what is drawn: "
                            << off.first.join(QStringLiteral("; ")).toStdString();
    for (const auto& [what, region] : drawn.must)
        EXPECT_GT(test::drawnShare(screen, area.topLeft(), region, kBackdrop), 0.9) << what << " is not on the screen";
    if (!checkXwd) return;
    expectTheScreensOwnVisual();
    const std::optional<QImage> read = test::xwdRoot(area);
    if (!read) {
        ADD_FAILURE() << "xwd could not read the screen (x11-apps)";
        return;
    }
    const test::Strays xwdOff = test::strays(*read, area.topLeft(), drawn.allowed, kBackdrop);
    EXPECT_EQ(xwdOff.count, 0) << "xwd reads a box beside what is drawn: "
                               << xwdOff.first.join(QStringLiteral("; ")).toStdString();
}

class ScreenTruth : public ::testing::TestWithParam<Blend> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
        if (GetParam() == Blend::managers) {
            if (!qEnvironmentVariable("VETRA_TEST_WM").contains(QLatin1String("--compositor=on")))
                GTEST_SKIP() << "the window manager runs no compositor of its own";
            ASSERT_TRUE(test::waitFor([] { return xconn()->compositing(); }, 20000))
                << "the window manager's compositor never took the screen";
            return;
        }
        if (composited() && !compositor.start(GetParam())) GTEST_SKIP() << "the compositor is not installed";
        if (!composited()) {
            ASSERT_FALSE(xconn()->compositing()) << "a compositor runs already";
        }
    }
    bool composited() const { return GetParam() != Blend::none; }
    // xfwm4's compositor casts the app's windows no shadow: the docks it shadows are unshaped.
    bool shadows() const {
        return GetParam() != Blend::none && GetParam() != Blend::xcompmgr && GetParam() != Blend::managers;
    }
    // What may differ from the backdrop beside what a window draws: its antialiased edge, and
    // under a shadowing compositor the shadow that what is drawn casts itself, not one of the
    // window's rectangle. Both draw theirs 15 points up and left of a window and 9 past its
    // other edges, blurred over 12 more; its faint tail reaches 24.
    QRegion near(const QRegion& drawn) const { return grown(drawn, shadows() ? 24 : 2); }
    Compositor compositor;
};

} // namespace

TEST_P(ScreenTruth, EveryWindowDrawsOnlyWhatItShows) {
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }))
        << "the backdrop window never became active";
    ScreenApp s;
    ASSERT_NE(s.panel(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return s.panel()->isVisible(); }));
    EXPECT_EQ(s.panel()->translucent(), composited());
    const bool xwdToo = !composited();
    // A compositor that has just come in paints the windows it takes over when it gets to them:
    // the pill's first frame is on the screen first.
    ASSERT_TRUE(test::waitFor([&] {
        return test::drawnShare(test::rootFramebuffer(band()), band().topLeft(), s.islandCore(), kBackdrop) > 0.9;
    })) << "the pill never came on the screen";

    expectScreen(
        s, "the pill at rest",
        [&] {
            return Drawn{near(s.islandRegion()), {{"the pill", s.islandCore()}}};
        },
        xwdToo);

    // The pointer at the top centre opens the panel.
    const QRect screen = NotchScreen::screen()->geometry();
    pointTo(QPoint(screen.center().x(), screen.top() + 2));
    ASSERT_TRUE(test::waitFor([&] { return s.mode() == IslandMode::expanded; })) << "the panel never opened";
    expectScreen(
        s, "the panel open",
        [&] {
            return Drawn{near(s.islandRegion()), {{"the panel", s.islandCore()}}};
        },
        xwdToo);

    // A tooltip: the pin button's, the pointer resting on it.
    QAbstractButton* keep = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        keep = ScreenApp::button(s.panel(), [](QAbstractButton* b) { return b->toolTip() == QStringLiteral("Keep open"); });
        return keep != nullptr;
    })) << "no \"Keep open\" button on the panel";
    const auto restOnKeep = [&] {
        pointTo(ScreenApp::centreOf(keep) + QPoint(0, 3));
        test::waitFor([] { return false; }, 100);
        pointTo(ScreenApp::centreOf(keep));
    };
    restOnKeep();
    ASSERT_TRUE(test::waitFor([] { return ToolTips::installed() && ToolTips::installed()->shown(); })) << "no tip came";
    // Where the tip stands, read as it shows. A tip goes after its ten seconds, which a slow
    // read of a settled screen on a busy machine can outlast: the hand then leaves the button
    // and comes back to it, and the screen is read again.
    const QRect tip = ToolTips::installed()->shown()->geometry();
    const auto tipStands = [&] {
        const QWidget* shown = ToolTips::installed()->shown();
        return shown && shown->isVisible() && shown->geometry() == tip;
    };
    const auto tipAgain = [&] {
        pointTo(ScreenApp::centreOf(keep) + QPoint(0, 40));
        test::waitFor([] { return !ToolTips::installed()->shown(); }, 5000);
        restOnKeep();
        test::waitFor(tipStands, 10000);
    };
    expectScreen(
        s, "a tooltip",
        [&] {
            return Drawn{near(s.islandRegion() + rounded(tip, 7)),
                         {{"the panel", s.islandCore()}, {"the tip", shrunk(rounded(tip, 7), 3)}}};
        },
        xwdToo, nullptr, Held{tipStands, tipAgain});

    // A popover on the panel: Sites' pin form, its tile brought into view by its tab.
    // The live panel stands in for its picture once the opening has landed.
    TabChip* sites = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        for (TabChip* chip : s.panel()->findChildren<TabChip*>())
            if (chip->isVisible() && chip->id() == QStringLiteral("sites")) sites = chip;
        return sites != nullptr;
    })) << "no Sites tab on the panel";
    click(ScreenApp::centreOf(sites));
    QAbstractButton* pin = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        pin = ScreenApp::button(s.panel(), [&](QAbstractButton* b) {
            return b->toolTip() == QStringLiteral("Pin a site") &&
                   s.panel()->rect().contains(b->mapTo(s.panel(), b->rect().center()));
        });
        return pin != nullptr;
    })) << "no \"Pin a site\" button in view on the panel";
    settledScreen();
    click(ScreenApp::centreOf(pin));
    ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<PopoverCard>() != nullptr; })) << "no popover";
    PopoverCard* card = ScreenApp::shownWindow<PopoverCard>();
    test::waitFor([&] { return card->shown() >= 1 && card->scale() >= 1; }, 3000);
    expectScreen(
        s, "a popover open",
        [&] {
            const QRegion round = rounded(card->geometry(), 16);
            return Drawn{near(s.islandRegion() + round),
                         {{"the panel", s.islandCore()}, {"the popover", shrunk(round, 4)}}};
        },
        xwdToo);
    chord({XK_Escape});
    ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<PopoverCard>() == nullptr; }));

    // The pointer leaves: the panel folds, and nothing of it stays behind.
    pointTo(QPoint(screen.center().x(), screen.top() + 600));
    ASSERT_TRUE(test::waitFor([&] { return s.mode() == IslandMode::collapsed; })) << "the panel never folded";
    expectScreen(
        s, "the panel just folded",
        [&] {
            return Drawn{near(s.islandRegion()), {{"the pill", s.islandCore()}}};
        },
        xwdToo);

    // An agent's question through the hook tool.
    QProcess hook;
    ASSERT_TRUE(askThroughTheHookTool(hook, s.socket)) << "the hook tool did not start (PINDLE_APPROVE_BIN)";
    ASSERT_TRUE(test::waitFor([&] { return s.app->notch()->asking().has_value(); })) << "the ask never came";
    expectScreen(
        s, "an ask on the pill",
        [&] {
            return Drawn{near(s.islandRegion()), {{"the ask", s.islandCore()}}};
        },
        xwdToo);
    s.app->notch()->asking()->deny();
    ASSERT_TRUE(test::waitFor([&] { return hook.state() == QProcess::NotRunning; }));
    s.app->notch()->dropAsk();
    ASSERT_TRUE(test::waitFor([&] { return !s.app->notch()->asking().has_value(); }));

    // The clipboard picker, as its shortcut opens it over the window the user works in.
    backdrop.activate();
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    chord({XK_Control_L, XK_Alt_L, XK_c});
    ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() != nullptr; })) << "no picker";
    ClipPicker* picker = ScreenApp::shownWindow<ClipPicker>();
    test::waitFor([&] { return picker->shownValue() >= 1; }, 3000);
    QImage pickerOpen;
    expectScreen(
        s, "the clipboard picker",
        [&] {
            const QRegion round = rounded(picker->cardRect().translated(picker->geometry().topLeft()), 18);
            return Drawn{near(s.islandRegion() + round), {{"the pill", s.islandCore()}, {"the picker", shrunk(round, 4)}}};
        },
        xwdToo, &pickerOpen);
    const QRect pickerWindow = picker->geometry();
    const bool pickerSeeThrough = TopWindows::seeThrough(picker);
    chord({XK_Escape});
    ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() == nullptr; })) << "the picker stayed";

    // A menu: the pill's own, as a right click opens it once the picker is off the screen.
    settledScreen();
    click(s.islandCore().boundingRect().center(), 3);
    QMenu* menu = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        menu = ScreenApp::shownWindow<QMenu>();
        return menu != nullptr;
    })) << "no menu";
    expectScreen(
        s, "the pill's menu",
        [&] {
            Drawn drawn{near(s.islandRegion() + QRegion(menu->geometry())),
                        {{"the pill", s.islandCore()}, {"the menu", shrunk(QRegion(menu->geometry()), 2)}}};
            if (GetParam() == Blend::xcompmgrShadows && pickerSeeThrough)
                drawn.leftByCompositor = [&](const QImage& now) { return staleShadowOf(pickerWindow, pickerOpen, now); };
            return drawn;
        },
        xwdToo);

    // The welcome, as the menu replays it.
    QAction* welcome = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Replay the welcome")) welcome = a;
    ASSERT_NE(welcome, nullptr) << "no \"Replay the welcome\" in the pill's menu";
    click(menu->mapToGlobal(menu->actionGeometry(welcome).center()));
    SetupWindow* setup = s.app->setupWindow();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(test::waitFor([&] {
        return setup->window() && setup->window()->isVisible() && setup->flow() && setup->flow()->arrived();
    })) << "the welcome never came";
    SetupFlow* flow = setup->window()->findChild<SetupFlow*>();
    ASSERT_NE(flow, nullptr);
    // Its card (its ground reaches 12 past it for a shadow it draws itself).
    const auto welcomeCard = [&] {
        const QRect ground(flow->card()->mapToGlobal(QPoint()), flow->card()->size());
        return rounded(QRectF(ground).adjusted(12, 12, -12, -12), Theme::skinSpec().radii.tile);
    };
    // The card comes in over a few frames, which a sanitized build paints far apart: the
    // screen is judged once it shows the card, as a user sees it come.
    ASSERT_TRUE(test::waitFor([&] {
        return test::drawnShare(test::rootFramebuffer(band()), band().topLeft(), shrunk(welcomeCard(), 16), kBackdrop) > 0.9;
    })) << "the welcome's card never came on the screen";
    expectScreen(
        s, "the welcome",
        [&] {
            // Its card and the mascot perched on it; where a compositor blends the screen, the
            // card's own shadow in the room its ground keeps for it.
            const QRegion cardArea = welcomeCard();
            const QRegion mascot(QRect(flow->mascot()->mapToGlobal(QPoint()), flow->mascot()->size()));
            const QRegion ownShadow = composited() ? grown(cardArea, 12) : QRegion();
            return Drawn{near(s.islandRegion() + cardArea + mascot) + ownShadow,
                         {{"the pill", s.islandCore()}, {"the welcome's card", shrunk(cardArea, 16)}}};
        },
        xwdToo);
    if (GetParam() == Blend::picomShadows) {
        // The mascot stands in a window of its own: where it draws nothing, over the card, the
        // card shows as it is, with no shadow of the mascot's rectangle over it. The pointer
        // leaves the menu's place first, so no panel lies over the card.
        pointTo(QPoint(NotchScreen::screen()->geometry().left() + 4, band().bottom() - 4));
        ASSERT_TRUE(test::waitFor([&] { return s.mode() == IslandMode::collapsed; })) << "the panel never folded";
        SetupMascot* mascot = flow->mascot();
        const QPoint at = mascot->mapToGlobal(QPoint());
        const QRect card(flow->card()->mapToGlobal(QPoint()), flow->card()->size());
        const QRegion clear = (QRegion(QRect(at, mascot->size())) & QRegion(card.adjusted(28, 28, -28, -28))) -
                              grown(TopWindows::pixelsOf(mascot->picture(), at, 1), 3);
        ASSERT_FALSE(clear.isEmpty()) << "the mascot stands off the card";
        const QImage screen = settledScreen();
        const QRect area = band();
        const QPoint ground = QPoint(card.left() + 40, card.bottom() - 40) - area.topLeft();
        ASSERT_TRUE(screen.rect().contains(ground));
        const QColor expected = screen.pixelColor(ground);
        int darker = 0;
        for (const QRect& r : clear)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QPoint p = QPoint(x, y) - area.topLeft();
                    if (!screen.rect().contains(p)) continue;
                    const QColor c = screen.pixelColor(p);
                    if (std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green()) +
                            std::abs(c.blue() - expected.blue()) > 6)
                        ++darker;
                }
        EXPECT_EQ(darker, 0) << "the mascot's rectangle is shadowed over the card";
        test::keepShot(screen, QStringLiteral("welcome-mascot-picom-shadows"));
    }
    QAbstractButton* skip = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        skip = ScreenApp::button(setup->window(), [](QAbstractButton* b) { return b->text() == QStringLiteral("Skip for now"); });
        return skip != nullptr;
    }));
    click(ScreenApp::centreOf(skip));
    ASSERT_TRUE(test::waitFor([&] { return !setup->window() || !setup->window()->isVisible(); })) << "the welcome stayed";

    // The tour, as "Replay the tour" starts it, clicked through to its practice ask.
    ShellActions::replayTour(s.app->ctx().shell);
    ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<NotchCardPanel>() != nullptr; })) << "no tour card";
    for (int step = 1; step <= 2; ++step) {
        SCOPED_TRACE(step);
        QAbstractButton* next = nullptr;
        ASSERT_TRUE(test::waitFor([&] {
            next = ScreenApp::button(ScreenApp::shownWindow<NotchCardPanel>(),
                                     [](QAbstractButton* b) { return b->text() == QStringLiteral("Next"); });
            return next != nullptr;
        }));
        settledScreen();
        click(ScreenApp::centreOf(next));
        if (step == 1) {
            ASSERT_TRUE(test::waitFor([&] { return s.mode() == IslandMode::expanded; }));
        }
    }
    ASSERT_TRUE(test::waitFor([&] { return s.app->notch()->asking().has_value(); })) << "no practice ask";
    NotchCardPanel* cards = ScreenApp::shownWindow<NotchCardPanel>();
    ASSERT_NE(cards, nullptr);
    const NotchCardView* view = cards->findChild<NotchCardView*>();
    ASSERT_NE(view, nullptr);
    expectScreen(
        s, "the tour's practice ask",
        [&] {
            const QRegion cardArea = view->outline(0).translated(cards->frame().topLeft());
            return Drawn{near(s.islandRegion() + cardArea),
                         {{"the practice ask", s.islandCore()}, {"the tour card", shrunk(cardArea, 6)}}};
        },
        xwdToo);
    // For a look beside a real approval's card (VETRA_SHOTS).
    const char* under[] = {"", "-xcompmgr", "-xcompmgr-shadows", "-picom-shadows"};
    test::keepShot(settledScreen(), QStringLiteral("tour-practice") + QLatin1String(under[int(GetParam())]));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenTruth,
                         ::testing::Values(Blend::none, Blend::xcompmgr, Blend::xcompmgrShadows, Blend::picomShadows),
                         [](const auto& info) { return std::string(blendName(info.param)); });

// A compositor that starts while the app runs makes the notch window see-through, and one that
// quits makes it shaped and opaque again: neither leaves anything beside the pill.
TEST(ScreenTruthCompositor, TheNotchWindowFollowsACompositorThatComesAndGoes) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) GTEST_SKIP() << "no xcompmgr";
    ASSERT_FALSE(xconn()->compositing());
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible(); }));
    EXPECT_FALSE(s.panel()->translucent());
    Compositor compositor;
    ASSERT_TRUE(compositor.start());
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->translucent() && s.panel()->isVisible(); }))
        << "the notch window stayed opaque under a compositor";
    expectScreen(
        s, "under the compositor that came",
        [&] {
            return Drawn{grown(s.islandRegion(), 30), {{"the pill", s.islandCore()}}};
        },
        false);
    compositor.stop();
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && !s.panel()->translucent() && s.panel()->isVisible(); }))
        << "the notch window stayed see-through after the compositor quit";
    expectScreen(
        s, "after the compositor went",
        [&] {
            return Drawn{grown(s.islandRegion(), 2), {{"the pill", s.islandCore()}}};
        },
        true);
}

namespace {

// The share of `region` (root coordinates) that `screen` (the band's picture) shows in the
// pill's black: where the clipboard picker lies over the pill, none of it.
double pillBlackIn(const QImage& screen, const QRegion& region) {
    const QColor black = Theme::pillBlack();
    int all = 0, pill = 0;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QPoint p = QPoint(x, y) - band().topLeft();
                if (!screen.rect().contains(p)) continue;
                const QColor c = screen.pixelColor(p);
                ++all;
                if (std::abs(c.red() - black.red()) + std::abs(c.green() - black.green()) +
                        std::abs(c.blue() - black.blue()) < 60)
                    ++pill;
            }
    return all ? double(pill) / all : 1;
}

// Opens the clipboard picker with its shortcut over the backdrop, as a user does.
ClipPicker* openPicker(Backdrop& backdrop) {
    backdrop.activate();
    if (!test::waitFor([&] { return backdrop.becameActive(); })) return nullptr;
    chord({XK_Control_L, XK_Alt_L, XK_c});
    if (!test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() != nullptr; })) return nullptr;
    ClipPicker* picker = ScreenApp::shownWindow<ClipPicker>();
    test::waitFor([&] { return picker->shownValue() >= 1; }, 3000);
    return picker;
}

QRegion pickerCard(const ClipPicker* picker) {
    return rounded(picker->cardRect().translated(picker->geometry().topLeft()), 18);
}

} // namespace

// The clipboard picker opens over the pill, its card a little way down from the top of the
// screen and stacked above it; a task bar along the bottom (tint2's, as icewm's own) takes
// nothing off the top and moves it nowhere. The suite runs it under openbox and under icewm,
// which keeps docks in a layer above the windows that ask to stay above.
TEST(ScreenTruthPicker, TheClipboardPickerOpensOverThePillWithOrWithoutATaskBarBelow) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    std::optional<int> top;
    for (const bool taskBar : {false, true}) {
        SCOPED_TRACE(taskBar ? "with tint2 along the bottom" : "as the desktop is");
        test::TrayPanel bar;
        if (taskBar) {
            ASSERT_TRUE(bar.start()) << "tint2 is not installed";
            ASSERT_TRUE(test::waitFor([] {
                const QScreen* screen = NotchScreen::screen();
                return screen->availableGeometry().bottom() < screen->geometry().bottom();
            })) << "the task bar never took its room along the bottom";
        }
        ScreenApp s;
        ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible(); }));
        settledScreen();
        ClipPicker* picker = openPicker(backdrop);
        ASSERT_NE(picker, nullptr) << "no picker";
        const QRegion over = shrunk(pickerCard(picker), 4) & s.islandCore();
        ASSERT_FALSE(over.isEmpty()) << "the picker's card stands at " << picker->geometry().top()
                                     << ", clear of the pill";
        const QImage screen = settledScreen();
        EXPECT_LT(pillBlackIn(screen, over), 0.05) << "the pill shows through the picker";
        if (!top) top = picker->geometry().top();
        EXPECT_EQ(picker->geometry().top(), *top) << "the task bar moved the picker";
        test::keepShot(screen, taskBar ? QStringLiteral("picker-task-bar") : QStringLiteral("picker"));
        chord({XK_Escape});
        ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() == nullptr; }));
    }
}

// The clipboard picker open while a compositor comes and goes: the pill's window is made again
// each time, and the picker stays over it, drawn for the desktop as it is (no black edge where
// a see-through window loses its compositor), the keys still its own.
TEST(ScreenTruthCompositor, AnOpenClipboardPickerStaysOverThePillAsTheCompositorComesAndGoes) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) GTEST_SKIP() << "no xcompmgr";
    ASSERT_FALSE(xconn()->compositing());
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible(); }));
    settledScreen();
    ClipPicker* picker = openPicker(backdrop);
    ASSERT_NE(picker, nullptr) << "no picker";
    Compositor compositor;
    const auto pickerOverThePill = [&](const char* state, bool composited) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(test::waitFor([&] {
            return s.panel() && s.panel()->translucent() == composited && s.panel()->isVisible() && picker->isVisible() &&
                   TopWindows::seeThrough(picker) == composited;
        })) << "the windows were not made for the desktop as it is";
        const QRegion over = shrunk(pickerCard(picker), 4) & s.islandCore();
        ASSERT_FALSE(over.isEmpty());
        expectScreen(
            s, state,
            [&] {
                return Drawn{grown(s.islandRegion() + pickerCard(picker), 2),
                             {{"the picker", shrunk(pickerCard(picker), 4)}}};
            },
            !composited);
        EXPECT_LT(pillBlackIn(settledScreen(), over), 0.05) << "the pill's new window stands over the picker\n"
                                                            << stacking();
        EXPECT_TRUE(picker->isActiveWindow()) << "the picker lost the keys";
    };
    ASSERT_TRUE(compositor.start());
    pickerOverThePill("a compositor came", true);
    compositor.stop();
    pickerOverThePill("the compositor went", false);
    chord({XK_Escape});
    EXPECT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() == nullptr; })) << "Escape left it open";
}

// The first clipboard picker after a compositor went is made for the desktop as it is now,
// opaque and cut to its card: in no read of the screen while it opens and closes does its
// card show a ground the app did not mean (the black of a window never painted, the rim of a
// card drawn smaller than its window).
TEST(ScreenTruthCompositor, TheFirstPickerAfterACompositorWentShowsNoGroundOfItsWindow) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) GTEST_SKIP() << "no xcompmgr";
    ASSERT_FALSE(xconn()->compositing());
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    Compositor compositor;
    ASSERT_TRUE(compositor.start());
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible() && s.panel()->translucent(); }));
    settledScreen();
    // Once under the compositor, so the picker's window is made see-through.
    ClipPicker* picker = openPicker(backdrop);
    ASSERT_NE(picker, nullptr) << "no picker";
    ASSERT_TRUE(TopWindows::seeThrough(picker));
    const QRegion card = pickerCard(picker);
    chord({XK_Escape});
    ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() == nullptr; }));
    compositor.stop();
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && !s.panel()->translucent() && s.panel()->isVisible(); }));
    settledScreen();
    const QColor surface = Theme::ns(QStringLiteral("surface"));
    ASSERT_GT(surface.lightness(), 128) << "the card's ground is read against black in the light look";
    // Black where the card draws none: along its rim, inside its hairline, and over a tenth of
    // it; the pill's own black, which shows there before the card does, aside.
    const QRegion inside = shrunk(card, 2) - grown(s.islandRegion(), 3);
    const QRegion rim = inside - shrunk(card, 14);
    ASSERT_FALSE(rim.isEmpty());
    const int all = [&] {
        int n = 0;
        for (const QRect& r : inside) n += r.width() * r.height();
        return n;
    }();
    test::ReadsInMotion reads(band(), [inside, rim, all](const QImage& read, const QPoint& origin) {
        const auto blackIn = [&](const QRegion& region) {
            int n = 0;
            for (const QRect& r : region)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const QPoint p = QPoint(x, y) - origin;
                        if (!read.rect().contains(p)) continue;
                        const QRgb c = read.pixel(p);
                        if (qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40) ++n;
                    }
            return n;
        };
        const int onRim = blackIn(rim), onCard = blackIn(inside);
        test::ReadJudged judged;
        judged.wrong = onRim + (onCard * 10 > all ? onCard : 0);
        if (judged.wrong) judged.what = QStringLiteral("%1 black on the rim, %2 on the card").arg(onRim).arg(onCard);
        return judged;
    });
    ClipPicker* again = openPicker(backdrop);
    ASSERT_NE(again, nullptr) << "no picker after the compositor went";
    EXPECT_FALSE(TopWindows::seeThrough(again));
    settledScreen();
    chord({XK_Escape});
    ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() == nullptr; }));
    settledScreen();
    const test::ReadsInMotion::Outcome seen = reads.stop();
    std::printf("[ reads  ] the picker after the compositor went: %d reads, %d wrong, the worst %d\n", seen.reads,
                seen.wrongReads, seen.worst);
    if (seen.wrongReads) test::keepShot(seen.worstRead, QStringLiteral("picker-after-compositor"));
    EXPECT_EQ(seen.wrongReads, 0) << seen.first.join(QStringLiteral("\n")).toStdString();
}

// Under picom's shadows with no settings at all, which fall around every window that does
// not say it casts none, docks too: the pill at rest and the clipboard picker over it have no
// shadow round them, as their windows have none; beside them the window beneath shows as it is.
class ScreenTruthNoShadow : public ScreenTruth {};

TEST_P(ScreenTruthNoShadow, ThePillAndTheClipboardPickerCastNoShadowAtRest) {
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible() && s.panel()->translucent(); }));
    ASSERT_TRUE(test::waitFor([&] { return !s.island()->isMoving(); }));
    expectScreen(
        s, "the pill at rest",
        [&] {
            return Drawn{grown(s.islandRegion(), 2), {{"the pill", s.islandCore()}}};
        },
        false);
    ClipPicker* picker = openPicker(backdrop);
    ASSERT_NE(picker, nullptr) << "no picker";
    expectScreen(
        s, "the clipboard picker",
        [&] {
            return Drawn{grown(s.islandRegion() + pickerCard(picker), 2),
                         {{"the picker", shrunk(pickerCard(picker), 4)}}};
        },
        false);
    chord({XK_Escape});
    EXPECT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() == nullptr; })) << "Escape left it open";
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenTruthNoShadow, ::testing::Values(Blend::picomBare),
                         [](const auto& info) { return std::string(blendName(info.param)); });

// Under the compositors that shadow windows, the clipboard picker's card and whatever shade a
// compositor lays round its window come and go together: in every read while it opens and
// closes, the shade beside the card is no darker than the shade at rest times how far the
// card shows then (its pixels' distance from the backdrop against theirs at rest), so no
// shadow stands round a card that has faded or not yet come.
class ScreenTruthFade : public ScreenTruth {};

TEST_P(ScreenTruthFade, TheClipboardPickersShadowComesAndGoesWithItsCard) {
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible() && s.panel()->translucent(); }));
    ASSERT_TRUE(test::waitFor([&] { return !s.island()->isMoving(); }));
    settledScreen();
    // Opened once to learn where the card stands and how it shows at rest.
    ClipPicker* picker = openPicker(backdrop);
    ASSERT_NE(picker, nullptr) << "no picker";
    ASSERT_TRUE(TopWindows::seeThrough(picker));
    test::ShadeWithCard judge;
    judge.backdrop = kBackdrop;
    const QRegion card = pickerCard(picker);
    const QRect box = card.boundingRect();
    const QRegion pill = grown(s.islandRegion(), 30);
    judge.inside = shrunk(card, 30) - pill;
    // Round the card, the room of a compositor's shadow.
    judge.beside = (QRegion(box.adjusted(-24, -24, 24, 24)) - QRegion(box.adjusted(-1, -1, 1, 1)) - pill) & band();
    ASSERT_TRUE(judge.atRest(settledScreen(), band().topLeft())) << "the card does not show at rest";
    std::printf("[ shade  ] %s: beside the picker at rest, up to %d of 255\n", blendName(GetParam()),
                judge.shadeAtRest());
    test::keepShot(judge.rest, QStringLiteral("picker-fade-rest-%1").arg(QLatin1String(blendName(GetParam()))));
    for (const char* motion : {"close", "open", "close again"}) {
        SCOPED_TRACE(motion);
        const bool closing = QLatin1String(motion) != QLatin1String("open");
        test::ReadsInMotion reads(band(), judge);
        ASSERT_TRUE(test::waitFor([&] { return reads.reads() > 2; }));
        if (closing) {
            chord({XK_Escape});
            ASSERT_TRUE(test::waitFor([] { return ScreenApp::shownWindow<ClipPicker>() == nullptr; }));
        } else {
            ASSERT_NE(openPicker(backdrop), nullptr) << "no picker";
        }
        settledScreen();
        const test::ReadsInMotion::Outcome seen = reads.stop();
        std::printf("[ reads  ] %s the picker's %s: %d reads, %d wrong, the worst %d\n", blendName(GetParam()), motion,
                    seen.reads, seen.wrongReads, seen.worst);
        if (seen.wrongReads)
            test::keepShot(seen.worstRead, QStringLiteral("picker-fade-%1-%2")
                                               .arg(QLatin1String(blendName(GetParam())), QLatin1String(motion)));
        EXPECT_EQ(seen.wrongReads, 0) << seen.first.join(QStringLiteral("\n")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenTruthFade,
                         ::testing::Values(Blend::xcompmgrShadows, Blend::picomBare, Blend::picomSample),
                         [](const auto& info) { return std::string(blendName(info.param)); });

// The window the server hands a click at the pointer to: the deepest one under it.
xcb_window_t windowUnderPointer() {
    xcb_connection_t* c = xconn()->xcb();
    xcb_window_t at = xconn()->root(), under = XCB_NONE;
    for (int depth = 0; depth < 8 && at != XCB_NONE; ++depth) {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, at), nullptr);
        const xcb_window_t child = reply ? reply->child : XCB_NONE;
        std::free(reply);
        if (child == XCB_NONE) break;
        under = at = child;
    }
    return under;
}

// Beside the resting pill, inside the notch window's frame, a click goes to the window below
// (the window takes clicks on what the island draws alone), and on the pill to the pill; with
// a compositor that keeps the notch window's whole frame as without one.
class ScreenTruthClicks : public ScreenTruth {};

TEST_P(ScreenTruthClicks, AClickBesideThePillReachesTheWindowBelow) {
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible(); }));
    ASSERT_TRUE(test::waitFor([&] {
        return test::drawnShare(test::rootFramebuffer(band()), band().topLeft(), s.islandCore(), kBackdrop) > 0.9;
    })) << "the pill never came on the screen";
    const QRect frame = s.panel()->frame();
    const QPoint beside = frame.topLeft() + QPoint(24, 12);
    ASSERT_FALSE(grown(s.islandRegion(), 8).contains(beside)) << "the spot is on the island";
    ASSERT_TRUE(band().contains(beside)) << "the spot is off the window below";
    pointTo(beside);
    EXPECT_TRUE(test::waitFor([&] { return xconn()->pointer() == beside && windowUnderPointer() == backdrop.window(); }))
        << "a click beside the pill goes to window " << windowUnderPointer() << ", not to the one below ("
        << backdrop.window() << ")";
    const QPoint onThePill = s.islandCore().boundingRect().center();
    pointTo(onThePill);
    EXPECT_TRUE(test::waitFor([&] {
        return xconn()->pointer() == onThePill && windowUnderPointer() == xcb_window_t(s.panel()->winId());
    })) << "a click on the pill goes to window " << windowUnderPointer() << ", not to the pill's";
    // Away again, so no hover opens the pill of the next app at the top of the screen.
    const QRect screen = NotchScreen::screen()->geometry();
    pointTo(QPoint(screen.center().x(), screen.top() + 600));
    EXPECT_TRUE(test::waitFor([&] { return xconn()->pointer() == QPoint(screen.center().x(), screen.top() + 600); }));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenTruthClicks,
                         ::testing::Values(Blend::none, Blend::picomBare, Blend::picomSample),
                         [](const auto& info) { return std::string(blendName(info.param)); });

// Over a full-screen window the pill tucks away; the "Show the pill" shortcut and the pointer
// at the top centre bring it up above that window, where the screen shows it.
TEST(ScreenTruthFullScreen, ThePillComesBackAboveAFullScreenWindow) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    Backdrop backdrop(true);
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive() && backdrop.fullScreen(); }))
        << "the full-screen window never became active";
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible(); }));
    // The island moves to each look it is given: the screen is read once it has landed there,
    // since on a busy machine its first step can come later than the reads' pause.
    const auto landed = [&] { return !s.island()->isMoving(); };
    ASSERT_TRUE(test::waitFor([&] { return s.app->notch()->away().tucked() && landed(); }))
        << "the pill never tucked away";
    const QRect area = band();
    const QImage tucked = settledScreen();

    chord({XK_Control_L, XK_Alt_L, XK_o});
    ASSERT_TRUE(test::waitFor([&] { return !s.app->notch()->away().tucked(); })) << "the shortcut did not reach the app";
    ASSERT_TRUE(test::waitFor(landed)) << "the pill the shortcut brought back never came to rest";
    const QImage shown = settledScreen();
    // The pill's place, as the island has it now that it is back.
    const QRegion pill = s.islandCore();
    ASSERT_FALSE(pill.isEmpty());
    EXPECT_LT(test::drawnShare(tucked, area.topLeft(), pill, kBackdrop), 0.1) << "the tucked pill showed";
    EXPECT_GT(test::drawnShare(shown, area.topLeft(), pill, kBackdrop), 0.9)
        << "the pill the shortcut brought back is under the full-screen window\n" << stacking();
    EXPECT_TRUE(backdrop.active()) << "bringing the pill up took the keys from the full-screen app";

    // The full screen ends and comes again: the pill tucks again, and the pointer at the top
    // centre shows it.
    backdrop.setFullScreen(false);
    // Back to its own size, which is the screen's: a window that covers the screen counts as
    // full screen too, so it is made smaller first.
    const uint32_t smaller[] = {uint32_t(area.width()), uint32_t(area.height())};
    xcb_configure_window(xconn()->xcb(), backdrop.window(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, smaller);
    xconn()->flush();
    ASSERT_TRUE(test::waitFor([&] { return !s.app->notch()->away().hasReason(); }));
    backdrop.setFullScreen(true);
    ASSERT_TRUE(test::waitFor([&] { return s.app->notch()->away().tucked(); }));
    pointTo(QPoint(area.center().x(), area.top() + 1));
    ASSERT_TRUE(test::waitFor([&] { return !s.app->notch()->away().tucked() && landed(); }))
        << "hovering never revealed the pill";
    EXPECT_GT(test::drawnShare(settledScreen(), area.topLeft(), pill, kBackdrop), 0.9)
        << "the pill the pointer brought back is under the full-screen window";
    // The revealing hover is used up; the hand moving on over the pill opens the panel, as it
    // does where nothing is full screen.
    const QRect pillBox = pill.boundingRect();
    bool opened = false;
    for (int step = 0; step < 40 && !opened; ++step) {
        pointTo(QPoint(pillBox.left() + 6 + (step % 8) * (pillBox.width() - 12) / 8, pillBox.center().y()));
        opened = test::waitFor([&] { return s.mode() == IslandMode::expanded; }, 250);
    }
    EXPECT_TRUE(opened) << "moving over the revealed pill never opened the panel";
    pointTo(QPoint(area.center().x(), area.top() + 500));
    EXPECT_TRUE(test::waitFor([&] { return s.mode() == IslandMode::collapsed; })) << "the panel never folded";
}

// A tooltip over another program's window is the app's own rounded tip: its corners show the
// window beneath, its ground is the theme's, with no compositor and with one.
class ScreenTruthToolTip : public ScreenTruth {};

TEST_P(ScreenTruthToolTip, ATipIsRoundAndInTheAppsLook) {
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    // The app as it starts: its tips (taken over once its menus and views are up, the turn
    // after the pill's first frame) and its windows' colormaps are its own.
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([] { return ToolTips::installed() != nullptr; })) << "the app's tips never came in";
    QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    host.setAttribute(Qt::WA_AlwaysShowToolTips);
    host.setAttribute(Qt::WA_ShowWithoutActivating);
    host.setToolTip(QStringLiteral("Keep open"));
    host.setGeometry(QRect(band().center() - QPoint(40, 200), QSize(80, 30)));
    host.show();
    ASSERT_TRUE(test::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
    // From beside the window onto it, as a hand moves.
    pointTo(host.geometry().center() + QPoint(0, 120));
    test::waitFor([] { return false; }, 100);
    pointTo(host.geometry().center() + QPoint(0, 4));
    test::waitFor([] { return false; }, 100);
    pointTo(host.geometry().center());
    ASSERT_TRUE(test::waitFor([] { return ToolTips::installed()->shown() != nullptr; }, 10000)) << "no tip came";
    EXPECT_EQ(ToolTips::installed()->text(), QStringLiteral("Keep open"));
    const QWidget* tip = ToolTips::installed()->shown();
    const QImage screen = settledScreen();
    const QPoint origin = band().topLeft();
    // The tip as the screen shows it: the box of what differs from the backdrop near where the
    // app put it, the host window aside.
    QRect drawn;
    const QRect near = tip->geometry().adjusted(-12, -12, 12, 12) & band();
    for (int y = near.top(); y <= near.bottom(); ++y)
        for (int x = near.left(); x <= near.right(); ++x)
            if (!host.geometry().contains(QPoint(x, y)) && screen.pixel(QPoint(x, y) - origin) != kBackdrop)
                drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isEmpty()) << "the tip is not on the screen";
    EXPECT_NEAR(drawn.width(), tip->width(), 2);
    EXPECT_NEAR(drawn.height(), tip->height(), 2);
    const auto pixel = [&](QPoint p) { return QColor(screen.pixel(p - origin)).name(); };
    for (const QPoint corner : {drawn.topLeft(), drawn.topRight(), drawn.bottomLeft(), drawn.bottomRight()})
        EXPECT_EQ(pixel(corner), QColor(kBackdrop).name()) << "a square corner at " << corner.x() << "," << corner.y();
    const QColor raised = TokenStyle::resolved(QStringLiteral("raised"), ThemeController::scheme());
    EXPECT_EQ(pixel(QPoint(drawn.left() + 3, drawn.center().y())), raised.name()) << "not the theme's ground";
    if (!composited()) {
        // Read as xwd reads the screen, window by window through each one's colormap: the tip
        // has the screen's, so its corners are the backdrop there too.
        expectTheScreensOwnVisual();
        const std::optional<QImage> read = test::xwdRoot(band());
        ASSERT_TRUE(read.has_value()) << "xwd could not read the screen (x11-apps)";
        for (const QPoint corner : {drawn.topLeft(), drawn.topRight(), drawn.bottomLeft(), drawn.bottomRight()})
            EXPECT_EQ(QColor(read->pixel(corner - origin)).name(), QColor(kBackdrop).name())
                << "xwd reads a square corner at " << corner.x() << "," << corner.y();
    }
    ToolTips::installed()->hide();
}

// Under a shadowing compositor the tip takes its shadow; the table's tooltip holds it there.
INSTANTIATE_TEST_SUITE_P(Desktops, ScreenTruthToolTip, ::testing::Values(Blend::none, Blend::xcompmgr),
                         [](const auto& info) { return std::string(blendName(info.param)); });

// The tray icon on tint2's panel (an embedding tray, as on LXDE): a left click opens the
// panel and a second one closes it (the press that is also a click away from the open panel
// does not open it again), while the right click keeps the menu and leaves the panel be.
TEST(ScreenTruthTray, ALeftClickOnTheTrayIconOpensAndClosesThePanel) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }));
    test::TrayPanel panel;
    ASSERT_TRUE(panel.start()) << "tint2 is not installed";
    {
        ScreenApp s;
        ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible(); }));
        MenuBar& bar = MenuBar::shared();
        // Taken into the tray: a place on the panel along the bottom of the screen.
        ASSERT_TRUE(test::waitFor([&] {
            return bar.item() && bar.item()->geometry().isValid() &&
                   bar.item()->geometry().top() > NotchScreen::screen()->geometry().center().y();
        })) << "the icon never sat in the tray";
        const QPoint icon = bar.item()->geometry().center();

        click(icon);
        ASSERT_TRUE(test::waitFor([&] { return s.mode() == IslandMode::expanded; })) << "a left click did not open the panel";
        settledScreen();
        click(icon);
        ASSERT_TRUE(test::waitFor([&] { return s.mode() == IslandMode::collapsed; })) << "a left click did not close it";
        // Nothing opens it again after the press that closed it, once the screen is at rest.
        settledScreen();
        EXPECT_EQ(s.mode(), IslandMode::collapsed) << "the panel opened again after the click that closed it";

        click(icon, 3);
        ASSERT_TRUE(test::waitFor([&] { return bar.trayMenu()->isVisible(); })) << "a right click did not open the menu";
        EXPECT_EQ(s.mode(), IslandMode::collapsed) << "the right click opened the panel";
        chord({XK_Escape});
        EXPECT_TRUE(test::waitFor([&] { return !bar.trayMenu()->isVisible(); }));
    }
    panel.stop();
}

// ---- The island in motion, frame by frame

namespace {

// What the island drew in the frame it painted last, in root coordinates: its outline as the
// mask stood at that frame's time, and what hangs beside it.
QRegion drawnInFrame(const ScreenApp& s) {
    IslandView* island = s.island();
    const auto mask = island->stage().maskLayer()->presented(island->paintedAt());
    const Shape shape{mask->position.x(), mask->position.x() + mask->bounds.width(), mask->bounds.height()};
    QRegion drawn = pathRegion(NotchPanel::outlinePath(shape, mask->cornerRadius)) + island->reach();
    return drawn.translated(s.panel()->frame().topLeft());
}

// What a frame shows beside what the island drew in it (`drawn`, root coordinates, with its
// antialiased edge): pixels that are neither the backdrop nor, within `shadowReach` of what
// is drawn, the backdrop under a compositor's shadow (never darker than a fifth of it: past a
// shadow's darkest, so a black box does not pass for one); and how many of those are near black.
struct Beside {
    int wrong = 0;
    int dark = 0;
    QStringList first;
};
Beside besideTheIsland(const QImage& image, const QPoint& origin, const QRegion& drawn, int shadowReach) {
    const QRegion edge = grown(drawn, 2), shadowed = grown(drawn, shadowReach);
    Beside out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            const QRgb p = image.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(kBackdrop)), std::abs(qGreen(p) - qGreen(kBackdrop)),
                          std::abs(qBlue(p) - qBlue(kBackdrop))}) <= 6 ||
                edge.contains(at))
                continue;
            if (shadowReach > 0 && shadowedBackdrop(p) && qGreen(p) >= qGreen(kBackdrop) / 5 && shadowed.contains(at))
                continue;
            ++out.wrong;
            if (qRed(p) + qGreen(p) + qBlue(p) < 3 * 48) ++out.dark;
            if (out.first.size() < 6) out.first << QStringLiteral("%1,%2 %3").arg(at.x()).arg(at.y()).arg(QColor(p).name());
        }
    return out;
}

// A read of the screen taken while the island moves, wherever it landed between the app's
// requests and the compositor's paints: the pixels that are neither the backdrop nor the
// backdrop under a shade (drawn), those of them near black, and those under a shade (a
// shadow's, never darker than a fifth of the backdrop), root coordinates.
struct ReadSeen {
    QRegion drawn, dark, shaded;
};

ReadSeen seenIn(const QImage& read, const QPoint& origin) {
    QList<QRect> runs[3];
    for (int y = 0; y < read.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(read.constScanLine(y));
        int start[3] = {-1, -1, -1};
        for (int x = 0; x <= read.width(); ++x) {
            bool is[3] = {false, false, false};
            if (x < read.width()) {
                const QRgb p = line[x];
                const bool backdrop = std::max({std::abs(qRed(p) - qRed(kBackdrop)), std::abs(qGreen(p) - qGreen(kBackdrop)),
                                                std::abs(qBlue(p) - qBlue(kBackdrop))}) <= 6;
                const bool shade = !backdrop && shadowedBackdrop(p) && qGreen(p) >= qGreen(kBackdrop) / 5;
                is[0] = !backdrop && !shade;
                is[1] = is[0] && qRed(p) + qGreen(p) + qBlue(p) < 3 * 48;
                is[2] = shade;
            }
            for (int k = 0; k < 3; ++k) {
                if (is[k] && start[k] < 0) start[k] = x;
                if (!is[k] && start[k] >= 0) {
                    runs[k].append(QRect(origin.x() + start[k], origin.y() + y, x - start[k], 1));
                    start[k] = -1;
                }
            }
        }
    }
    ReadSeen seen;
    seen.drawn.setRects(runs[0].constData(), int(runs[0].size()));
    seen.dark.setRects(runs[1].constData(), int(runs[1].size()));
    seen.shaded.setRects(runs[2].constData(), int(runs[2].size()));
    return seen;
}

qint64 areaOf(const QRegion& r) {
    qint64 n = 0;
    for (const QRect& rect : r) n += qint64(rect.width()) * rect.height();
    return n;
}

// How far a read is from showing `meant`, one outline the island drew: what it draws beside
// it past its antialiased edge (and how much of that near black), the shade it shows beyond
// a shadow's reach of it (past its edge without a shadowing compositor), and what of its
// inside it leaves undrawn.
struct Off {
    qint64 beside = 0, dark = 0, shade = 0, hollow = 0;
    qint64 all() const { return beside + shade + hollow; }
};
Off offFrom(const ReadSeen& read, const QRegion& meant, int shadowReach) {
    const QRegion edge = grown(meant, 2);
    return Off{areaOf(read.drawn - edge), areaOf(read.dark - edge),
               areaOf(read.shaded - grown(meant, std::max(2, shadowReach))), areaOf(shrunk(meant, 4) - read.drawn)};
}

// The reads taken while the island moves, kept as what they show until the motion is over,
// when every outline the island drew in it is known.
class ReadsKept {
public:
    void add(ReadSeen seen) {
        QMutexLocker lock(&mutex_);
        reads_.append(std::move(seen));
    }
    QList<ReadSeen> taken() {
        QMutexLocker lock(&mutex_);
        return reads_;
    }

private:
    QMutex mutex_;
    QList<ReadSeen> reads_;
};

// A shadow's trail past the island: a thousand pixels and more (a compositor's shadow one
// step behind a pill is several thousand), where an antialiased edge blended over the backdrop
// passes for a shade in a few dozen.
constexpr qint64 kTrail = 1000;

class ScreenTruthMotion : public ScreenTruth {
protected:
    struct Frames {
        int read = 0;
        int worst = 0, worstDark = 0;
        QStringList wrong;
        // Every read taken meanwhile, matched to the outline the island drew nearest to it.
        int reads = 0, readsWrong = 0;
        Off worstRead;
        // Reads that show anything beside the outline nearest them, or a shade past its reach;
        // and those that show a shadow's trail past it (more than the few pixels of an edge
        // blended over the backdrop that pass for a shade).
        QStringList readsBeside, readsTrailed;
    };
    // Reads the screen at every frame the island paints until `over` holds: each one shows,
    // beside what the island drew in that frame (its edge, and under a shadowing compositor
    // its own shadow), what lies beneath. The app is held still while each is read (it runs on
    // this test's thread), however many of the motion's frames the machine paints meanwhile.
    Frames readFrames(ScreenApp& s, const char* motion, const std::function<bool()>& over) {
        Frames frames;
        const QRect area = s.panel()->frame().adjusted(-40, 0, 40, 40) & band();
        // The outlines the island draws in the motion, the one it rests in before it first: each
        // outline it tells its window as a frame is about to be painted, and the one of each
        // frame read below.
        QList<QRegion> meant{drawnInFrame(s)};
        const auto told = s.island()->onOutline;
        s.island()->onOutline = [&s, &meant, told](const Shape& shape, double radius) {
            if (told) told(shape, radius);
            const double r = std::clamp(radius, 0.0, std::min(shape.width(), shape.height) / 2);
            meant.append((pathRegion(NotchPanel::outlinePath(shape, r)) + s.island()->reach())
                             .translated(s.panel()->frame().topLeft()));
        };
        ReadsKept kept;
        test::ReadsInMotion reads(area, [&kept](const QImage& read, const QPoint& origin) {
            kept.add(seenIn(read, origin));
            return test::ReadJudged{};
        });
        QElapsedTimer spent;
        spent.start();
        for (;;) {
            const bool last = over() || spent.elapsed() > 30000;
            const double shown = s.island()->paintedAt();
            const QImage screen = heldScreen(area, composited());
            const QRegion drawn = drawnInFrame(s);
            if (meant.last() != drawn) meant.append(drawn);
            const Beside beside = besideTheIsland(screen, area.topLeft(), drawn, shadows() ? 24 : 0);
            frames.worst = std::max(frames.worst, beside.wrong);
            frames.worstDark = std::max(frames.worstDark, beside.dark);
            if (beside.wrong > 0) {
                if (frames.wrong.size() < 6)
                    frames.wrong << QStringLiteral("frame %1 (%2 beside the island, %3 near black): %4")
                                        .arg(frames.read)
                                        .arg(beside.wrong)
                                        .arg(beside.dark)
                                        .arg(beside.first.join(QStringLiteral("; ")));
                test::keepShot(screen, QStringLiteral("motion-%1-%2-%3")
                                           .arg(QLatin1String(blendName(GetParam())), QLatin1String(motion))
                                           .arg(frames.read));
            }
            ++frames.read;
            if (last) break;
            // The island's next frame, or the end of the motion.
            while (s.island()->paintedAt() == shown && !over() && spent.elapsed() < 30000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::usleep(500);
            }
        }
        std::printf("[ frames ] %s %s: %d read in %lld ms, at most %d pixels beside the island, %d of them near black\n",
                    blendName(GetParam()), motion, frames.read, spent.elapsed(), frames.worst, frames.worstDark);
        // A few reads more once it rests, then each read is matched to the outline nearest it.
        const int before = reads.reads();
        test::waitFor([&] { return reads.reads() >= before + 3; }, 3000);
        reads.stop();
        s.island()->onOutline = told;
        const QList<ReadSeen> taken = kept.taken();
        const int reach = shadows() ? 24 : 0;
        for (int i = 0; i < taken.size(); ++i) {
            const ReadSeen& read = taken[i];
            const QRect box = read.drawn.boundingRect();
            // The outlines whose box lies nearest the read's, then the one it is nearest of those.
            QList<std::pair<int, int>> near;
            for (int m = 0; m < meant.size(); ++m) {
                const QRect b = meant[m].boundingRect();
                near.append({std::abs(b.left() - box.left()) + std::abs(b.right() - box.right()) +
                                 std::abs(b.bottom() - box.bottom()),
                             m});
            }
            std::sort(near.begin(), near.end());
            Off best;
            best.beside = std::numeric_limits<qint64>::max() / 4;
            for (int k = 0; k < std::min<qsizetype>(8, near.size()); ++k)
                if (const Off off = offFrom(read, meant[near[k].second], reach); off.all() < best.all()) best = off;
            ++frames.reads;
            if (best.all() > frames.worstRead.all()) frames.worstRead = best;
            if (best.all() > 0) ++frames.readsWrong;
            if (best.shade >= kTrail && frames.readsTrailed.size() < 6)
                frames.readsTrailed << QStringLiteral("read %1: %2 shaded past the reach of the nearest outline's "
                                                      "shadow")
                                           .arg(i)
                                           .arg(best.shade);
            if ((best.beside > 0 || best.shade > 0) && frames.readsBeside.size() < 6)
                frames.readsBeside << QStringLiteral("read %1: %2 beside the nearest outline drawn (%3 near black), %4 "
                                                     "shaded past its reach")
                                          .arg(i)
                                          .arg(best.beside)
                                          .arg(best.dark)
                                          .arg(best.shade);
        }
        std::printf("[ reads  ] %s %s: %d reads of %d outlines, %d showing none of them; the worst %lld pixels off "
                    "(%lld beside, %lld of them near black, %lld shaded, %lld undrawn inside)\n",
                    blendName(GetParam()), motion, frames.reads, int(meant.size()), frames.readsWrong,
                    frames.worstRead.all(), frames.worstRead.beside, frames.worstRead.dark, frames.worstRead.shade,
                    frames.worstRead.hollow);
        return frames;
    }
    void expectFrames(ScreenApp& s, const char* motion, const std::function<bool()>& over) {
        SCOPED_TRACE(motion);
        const Frames frames = readFrames(s, motion, over);
        EXPECT_TRUE(frames.wrong.isEmpty()) << frames.wrong.join(QStringLiteral("\n")).toStdString();
        // Without a compositor every read, held or not, shows one outline the island drew and
        // nothing beside it: the server carries each of the window's shapes and paints whole.
        // Under picom, which honours the window's ask for no shadow, under xcompmgr, with or
        // without its shadows, which shadows no window it knows for see-through, and under
        // xfwm4's compositor, which shadows no shaped dock, the window keeps its whole frame and
        // each frame reaches the compositor as one paint: every read shows one outline whole
        // too, never the frame before moved, cut by a new shape, nor the window's bare ground,
        // which a window resized to what it draws shows between its resize and its paint.
        EXPECT_TRUE(frames.readsBeside.isEmpty()) << frames.readsBeside.join(QStringLiteral("\n")).toStdString();
        // The window casts no shadow of its own, so none trails the island by a step.
        EXPECT_TRUE(frames.readsTrailed.isEmpty()) << frames.readsTrailed.join(QStringLiteral("\n")).toStdString();
    }
};

} // namespace

// While the panel opens and folds, and while an ask's card grows out of the pill, every frame
// on the screen shows the island as it draws it in that frame and, beside it, the window that
// lies beneath: no ground of the notch window and no shadow of more than the island draws.
TEST_P(ScreenTruthMotion, EveryFrameOfAMorphShowsOnlyWhatTheIslandDrawsInIt) {
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized build paints each frame several times slower than the app a user runs, so
    // the frames it would judge are not the ones a user sees: the plain build judges them.
    GTEST_SKIP() << "frames read in motion are judged in the plain build";
#endif
    Backdrop backdrop;
    ASSERT_TRUE(test::waitFor([&] { return backdrop.becameActive(); }))
        << "the backdrop window never became active";
    ScreenApp s;
    ASSERT_TRUE(test::waitFor([&] { return s.panel() && s.panel()->isVisible(); }));
    ASSERT_TRUE(test::waitFor([&] {
        return test::drawnShare(test::rootFramebuffer(band()), band().topLeft(), s.islandCore(), kBackdrop) > 0.9;
    })) << "the pill never came on the screen";
    // The reads start from the pill as the app rests in it, not from a frame it painted before.
    ASSERT_TRUE(test::waitFor([&] { return s.paintedAtRest(); })) << "the island never painted the outline it rests in";
    settledScreen();
    const QRect screen = NotchScreen::screen()->geometry();
    const auto restsIn = [&](IslandMode mode) { return [&s, mode] { return s.mode() == mode && !s.island()->isMoving(); }; };
    // A few opens and folds, each read at whatever frames this machine gives.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pointTo(QPoint(screen.center().x(), screen.top() + 2));
        expectFrames(s, "open", restsIn(IslandMode::expanded));
        ASSERT_EQ(s.mode(), IslandMode::expanded) << "the panel never opened";
        pointTo(QPoint(screen.center().x(), screen.top() + 600));
        expectFrames(s, "fold", restsIn(IslandMode::collapsed));
        ASSERT_EQ(s.mode(), IslandMode::collapsed) << "the panel never folded";
    }

    // An agent's question through the hook tool: its card grows out of the pill.
    QProcess hook;
    ASSERT_TRUE(askThroughTheHookTool(hook, s.socket)) << "the hook tool did not start (PINDLE_APPROVE_BIN)";
    expectFrames(s, "ask", [&] { return s.app->notch()->asking().has_value() && restsIn(IslandMode::peek)(); });
    ASSERT_TRUE(s.app->notch()->asking().has_value()) << "the ask never came";
    // Deny, clicked on the card once its buttons take answers: the card folds back into the pill.
    ASSERT_TRUE(test::waitFor([&] { return s.island()->askRow().ready(); })) << "the card's buttons never took answers";
    const QRectF deny = s.island()->askRow().buttons()[0]->frame();
    const QPoint denySpot =
        s.island()->mapToGlobal(QPointF(deny.center().x(), s.island()->height() - deny.center().y()).toPoint());
    pointTo(denySpot);
    ASSERT_TRUE(test::waitFor([&] { return xconn()->pointer() == denySpot; }));
    for (const bool down : {true, false}) {
        xcb_test_fake_input(xconn()->xcb(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xconn()->flush();
        ASSERT_TRUE(test::waitFor([&] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton) == down; }))
            << "the app never saw the button go " << (down ? "down" : "up");
    }
    pointTo(QPoint(screen.center().x(), screen.top() + 600));
    expectFrames(s, "ask answered", [&] { return !s.app->notch()->asking().has_value() && restsIn(IslandMode::collapsed)(); });
    EXPECT_EQ(s.mode(), IslandMode::collapsed) << "the answered card stayed";
    EXPECT_TRUE(test::waitFor([&] { return hook.state() == QProcess::NotRunning; })) << "the hook tool was never answered";
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenTruthMotion,
                         ::testing::Values(Blend::none, Blend::xcompmgr, Blend::xcompmgrShadows, Blend::picomBare,
                                           Blend::picomSample, Blend::managers),
                         [](const auto& info) { return std::string(blendName(info.param)); });
