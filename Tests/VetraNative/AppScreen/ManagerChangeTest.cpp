// The real app while the desktop's window manager is replaced under it (`--replace`, as a user
// switching a compositor off or restarting the manager does): the pill is on the screen again
// once the new manager holds the screen, and the pointer at the top centre opens the panel.
// The screen is read as a monitor shows it, the root window's framebuffer; the pointer comes
// through XTest.
#include "Support/ColourWindow.h"
#include "Support/EventLoop.h"
#include "Support/ProcessTree.h"
#include "Support/RootScreen.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "OnScreenApp.h"

#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <optional>
#include <unistd.h>
#include <xcb/xtest.h>

using namespace vetra;

namespace {

constexpr QRgb kBackdrop = 0xff2a9d5c;

std::shared_ptr<X11Connection> xconn() { return X11Connection::shared(); }

QRect screenRect() {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(xconn()->xcb())).data;
    return QRect(0, 0, s->width_in_pixels, s->height_in_pixels);
}

// The window manager that holds the screen: its check window, which names itself, and the
// name it gives itself there.
struct Manager {
    xcb_window_t check = XCB_NONE;
    QString name;
};

Manager manager() {
    const auto x = xconn();
    xcb_window_t named = XCB_NONE, self = XCB_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(x->ewmh(), xcb_ewmh_get_supporting_wm_check(x->ewmh(), x->root()),
                                                &named, nullptr))
        return {};
    if (!xcb_ewmh_get_supporting_wm_check_reply(x->ewmh(), xcb_ewmh_get_supporting_wm_check(x->ewmh(), named), &self,
                                                nullptr) ||
        self != named)
        return {};
    return {named, x->windowTitle(named)};
}

// Whether a manager other than `old`, by this name, holds the screen now.
bool heldByAnother(const Manager& old, const char* name) {
    const Manager now = manager();
    return now.check != XCB_NONE && now.check != old.check && now.name == QLatin1String(name);
}

// A window manager a case starts, in a process group of its own: what it starts besides
// (xfwm4's settings daemon on its private bus) ends with it.
struct WindowManager {
    QProcess process;
    qint64 group = 0;
    void start(const QStringList& command, const QString& home) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        // GTK's accessibility bridge would start a bus of its own that outlives the manager.
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(command.first(), command.mid(1));
        if (process.waitForStarted()) group = process.processId();
    }
    ~WindowManager() {
        if (!group) return;
        const QSet<qint32> tree = test::processTree(group);
        ::kill(-pid_t(group), SIGTERM);
        process.waitForFinished(10000);
        test::waitFor([&] { return test::allGone(tree); }, 10000);
    }
};

// Whether the screen shows something drawn over most of `area` (root coordinates).
bool drawnOver(const QRect& area) {
    const QImage shot = test::rootFramebuffer(area);
    return !shot.isNull() && test::drawnShare(shot, area.topLeft(), QRegion(area), kBackdrop) > 0.9;
}

// Whether the screen shows only the backdrop over `area`.
bool backdropOver(const QRect& area) {
    const QImage shot = test::rootFramebuffer(area);
    return !shot.isNull() && test::drawnShare(shot, area.topLeft(), QRegion(area), kBackdrop) == 0;
}

// The pill over `pill`, and the backdrop on either side of it: not a pill elsewhere on the top
// edge, nor a screen a manager paints over whole while it takes the windows in.
bool pillAlone(const QRect& pill) {
    return drawnOver(pill) && backdropOver(pill.translated(-2 * pill.width(), 0)) &&
           backdropOver(pill.translated(2 * pill.width(), 0));
}

void pointTo(QPoint at) {
    xcb_test_fake_input(xconn()->xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, xconn()->root(), int16_t(at.x()),
                        int16_t(at.y()), 0);
    xconn()->flush();
}

// Whether the pointer at the top centre of `screen` opens the panel over `panel`; the pointer
// is taken away again after.
bool opensUnderThePointer(const QRect& screen, const QRect& panel) {
    pointTo(QPoint(screen.center().x(), 2));
    const bool opened = test::waitFor([&] { return drawnOver(panel); });
    pointTo(QPoint(screen.center().x(), screen.height() - 100));
    return opened;
}

// The app's widest mapped top-level window, in root coordinates: its pill's.
std::optional<QRect> appWindow(qint64 pid) {
    const auto x = xconn();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x->xcb(), xcb_query_tree(x->xcb(), x->root()), nullptr);
    if (!tree) return std::nullopt;
    std::optional<QRect> widest;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(x->xcb(), xcb_get_window_attributes(x->xcb(), children[i]), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
        std::free(a);
        if (!shown || x->windowPid(children[i]) != quint32(pid)) continue;
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(x->xcb(), xcb_get_geometry(x->xcb(), children[i]), nullptr);
        if (g && (!widest || g->width > widest->width())) widest = QRect(g->x, g->y, g->width, g->height);
        std::free(g);
    }
    std::free(tree);
    return widest;
}

// xfwm4 replacing the manager, on a private session bus that may start its settings daemon and
// nothing else of the machine.
QStringList xfwm4(const QString& compositor) {
    return {QStringLiteral(VETRA_SOURCE_ROOT "/Tests/Tools/with-bus.sh"), QStringLiteral("--service"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("--"), QStringLiteral("xfwm4"), QStringLiteral("--replace"),
            QStringLiteral("--compositor=") + compositor};
}

// The manager's own program in a command that may run it inside a wrapper ("... -- xfwm4").
QString managerProgram(const QStringList& command) {
    const qsizetype wrapped = command.indexOf(QStringLiteral("--"));
    return wrapped >= 0 && wrapped + 1 < command.size() ? command[wrapped + 1] : command.first();
}

struct Replacement {
    const char* name;
    QStringList first, second;
    const char* managerName;
    bool firstComposites;
};

class ManagerChange : public ::testing::TestWithParam<Replacement> {};

} // namespace

TEST_P(ManagerChange, ThePillIsOnScreenAgainOnceTheNewManagerHoldsIt) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    const Replacement& c = GetParam();
    for (const QStringList& command : {c.first, c.second})
        if (QStandardPaths::findExecutable(managerProgram(command)).isEmpty())
            GTEST_SKIP() << managerProgram(command).toStdString() << " is not installed";
    const QRect screen = screenRect();
    test::ColourWindow backdrop(QRect(0, 0, screen.width(), screen.height() - 60), kBackdrop);
    test::TempDir home;
    // The pill at rest, and the open panel below it, at the top centre.
    const QRect pill(screen.center().x() - 40, 3, 80, 16);
    const QRect panel(screen.center().x() - 150, 80, 300, 150);

    WindowManager first;
    const Manager before = manager();
    first.start(c.first, home.path());
    ASSERT_TRUE(test::waitFor([&] {
        const Manager now = manager();
        return now.check != XCB_NONE && now.check != before.check && now.name == QLatin1String(c.managerName) &&
               xconn()->compositing() == c.firstComposites;
    }, 30000)) << c.first.join(u' ').toStdString() << " never took the screen";

    test::OnScreenApp app;
    ASSERT_FALSE(app.process.program().isEmpty()) << "VETRA_NATIVE_BIN is not set";
    app.process.start();
    ASSERT_TRUE(app.process.waitForStarted());
    ASSERT_TRUE(app.waitForLine("[vetra] launched on screen\n")) << app.log.constData();
    ASSERT_TRUE(test::waitFor([&] { return drawnOver(pill); })) << "the pill never came on the screen";

    WindowManager second;
    const Manager old = manager();
    second.start(c.second, home.path());
    ASSERT_TRUE(test::waitFor([&] { return heldByAnother(old, c.managerName); }, 30000))
        << c.second.join(u' ').toStdString() << " never took the screen";
    EXPECT_FALSE(xconn()->compositing()) << "the new manager composites";
    // The app answers the new manager as it comes; the bound is a guard against a hang only.
    EXPECT_TRUE(test::waitFor([&] { return drawnOver(pill); }, 20000))
        << "the pill is not on the screen after the window manager changed\n"
        << (app.read(), app.log.constData());

    // And it is the pill a user points at: the panel opens under the pointer.
    EXPECT_TRUE(opensUnderThePointer(screen, panel)) << "the pointer at the top centre opened nothing";
}

// A window made while the manager changes can send its move to the manager that quits, which
// loses it, and its map to the next: the new manager then holds it mapped, where it was made.
// Here a manager that loses every move holds the screen while the app starts, so the pill's
// window is shown where Qt made it; the next manager then replaces it and takes the window in
// there.
struct Successor {
    const char* name;
    QStringList command;
    const char* managerName;
};

class ManagerChangeLostMove : public ::testing::TestWithParam<Successor> {};

TEST_P(ManagerChangeLostMove, ThePillIsAtTheTopCentreOnceTheManagerThatLostItsMoveIsReplaced) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    const Successor& c = GetParam();
    if (QStandardPaths::findExecutable(managerProgram(c.command)).isEmpty())
        GTEST_SKIP() << managerProgram(c.command).toStdString() << " is not installed";
    const QRect screen = screenRect();
    test::ColourWindow backdrop(QRect(0, 0, screen.width(), screen.height() - 60), kBackdrop);
    test::TempDir home;
    const QRect pill(screen.center().x() - 40, 3, 80, 16);
    const QRect panel(screen.center().x() - 150, 80, 300, 150);
    // The backdrop's own map must reach the manager that holds the screen before it goes.
    ASSERT_TRUE(test::waitFor([&] { return backdropOver(pill); })) << "the backdrop never came on the screen";

    WindowManager still;
    const Manager before = manager();
    still.start({QStringLiteral(VETRA_STILL_MANAGER)}, home.path());
    ASSERT_TRUE(test::waitFor([&] {
        const Manager now = manager();
        return now.check != XCB_NONE && now.check != before.check && now.name == QLatin1String("Still");
    }, 30000)) << "the still manager never took the screen";

    test::OnScreenApp app;
    ASSERT_FALSE(app.process.program().isEmpty()) << "VETRA_NATIVE_BIN is not set";
    app.process.start();
    ASSERT_TRUE(app.process.waitForStarted());
    ASSERT_TRUE(app.waitForLine("[vetra] launched on screen\n")) << app.log.constData();
    std::optional<QRect> made;
    ASSERT_TRUE(test::waitFor([&] { return (made = appWindow(app.process.processId())).has_value(); }))
        << "the pill's window was never mapped";
    ASSERT_NE(made->center().x(), screen.center().x())
        << "the still manager moved the pill's window to the top centre: the case shows nothing";

    WindowManager next;
    const Manager old = manager();
    next.start(c.command, home.path());
    ASSERT_TRUE(test::waitFor([&] { return heldByAnother(old, c.managerName); }, 30000))
        << c.command.join(u' ').toStdString() << " never took the screen";
    EXPECT_TRUE(test::waitFor([&] { return pillAlone(pill); }, 20000))
        << "the pill is not at the top centre after the window manager changed\n"
        << (app.read(), app.log.constData());

    EXPECT_TRUE(opensUnderThePointer(screen, panel)) << "the pointer at the top centre opened nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Managers, ManagerChangeLostMove,
    ::testing::Values(Successor{"Openbox", {QStringLiteral("openbox"), QStringLiteral("--replace")}, "Openbox"},
                      Successor{"Xfwm4WithoutCompositor",
                                xfwm4(QStringLiteral("off")),
                                "Xfwm4"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Managers, ManagerChange,
    ::testing::Values(
        Replacement{"OpenboxReplaced",
                    {QStringLiteral("openbox"), QStringLiteral("--replace")},
                    {QStringLiteral("openbox"), QStringLiteral("--replace")},
                    "Openbox", false},
        // xfwm4 reads its settings from its daemon on the session bus: each runs on a private bus.
        Replacement{"Xfwm4CompositorSwitchedOff",
                    xfwm4(QStringLiteral("on")),
                    xfwm4(QStringLiteral("off")),
                    "Xfwm4", true}),
    [](const auto& info) { return std::string(info.param.name); });
