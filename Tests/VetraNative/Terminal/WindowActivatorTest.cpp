#include "VetraNative/Terminal/WindowActivator.h"

#include "Support/EventLoop.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// The pid that owns the active window, and whether a pid owns any managed window, as the
// window manager reports them.
struct Wm {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Wm() { xcb_disconnect(c); }
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QList<uint32_t> get(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
        QList<uint32_t> out;
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 4096), nullptr);
        if (r) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                out.append(v[i]);
        }
        std::free(r);
        return out;
    }
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    qint32 pidOf(uint32_t w) { return qint32(get(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL).value(0)); }
};

qint32 activePid() {
    Wm wm;
    if (xcb_connection_has_error(wm.c)) return 0;
    const uint32_t win = wm.get(wm.root(), wm.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW).value(0);
    return win ? wm.pidOf(win) : 0;
}

bool hasWindow(qint32 pid) {
    Wm wm;
    if (xcb_connection_has_error(wm.c)) return false;
    for (uint32_t w : wm.get(wm.root(), wm.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
        if (wm.pidOf(w) == pid) return true;
    return false;
}

// Run as a child process: a window of another program for the activator to find.
TEST(WindowActivatorHelper, ShowsAWindowOfItsOwn) {
    if (qEnvironmentVariable("VETRA_ACTIVATOR_HELPER") != QStringLiteral("1")) GTEST_SKIP();
    QWidget w;
    w.setWindowTitle(QStringLiteral("helper"));
    w.resize(200, 100);
    w.show();
    waitFor([] { return false; }, 20000);
}

TEST(WindowActivatorTest, RaisesTheWindowOfTheFirstProcessThatHasOne) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    QProcess helper;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VETRA_ACTIVATOR_HELPER"), QStringLiteral("1"));
    helper.setProcessEnvironment(env);
    helper.start(QApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=WindowActivatorHelper.ShowsAWindowOfItsOwn")});
    ASSERT_TRUE(helper.waitForStarted());
    const qint32 child = qint32(helper.processId());
    // Managed, not focused: a window that maps before openbox has claimed the screen is
    // managed without the focus a later one would get.
    ASSERT_TRUE(waitFor([&] { return hasWindow(child); }, 60000)) << "the helper's window is managed";

    QWidget mine;
    mine.setWindowTitle(QStringLiteral("mine"));
    mine.resize(200, 100);
    mine.show();
    const qint32 self = qint32(::getpid());
    ASSERT_TRUE(waitFor([&] { return hasWindow(self); }, 60000));

    auto activator = WindowActivator::system();
    // Asks again now and then: on a loaded machine the window manager may take its time.
    const auto raise = [&](const QList<qint32>& pids, qint32 expected) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!activator->activate(pids)) return false;
            if (waitFor([&] { return activePid() == expected; }, 3000)) return true;
        }
        return false;
    };
    // A process without windows is passed over for the next one in the list.
    EXPECT_TRUE(raise({999999, child}, child));
    EXPECT_TRUE(raise({self}, self));
    EXPECT_FALSE(activator->activate({999999}));

    helper.kill();
    helper.waitForFinished();
}

} // namespace
