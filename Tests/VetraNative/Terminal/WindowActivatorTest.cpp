#include "VetraNative/Terminal/WindowActivator.h"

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

namespace {

// The active window and the pid that owns it, as the window manager reports them.
qint32 activePid() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) return 0;
    const auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto get = [&](xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) -> uint32_t {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1), nullptr);
        uint32_t v = 0;
        if (r && xcb_get_property_value_length(r) >= 4)
            v = *static_cast<uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        return v;
    };
    const uint32_t win = get(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    const qint32 pid = win ? qint32(get(win, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)) : 0;
    xcb_disconnect(c);
    return pid;
}

bool waitUntil(const std::function<bool()>& pred, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (pred()) return true;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return pred();
}

// Run as a child process: a window of another program for the activator to find.
TEST(WindowActivatorHelper, ShowsAWindowOfItsOwn) {
    if (qEnvironmentVariable("VETRA_ACTIVATOR_HELPER") != QStringLiteral("1")) GTEST_SKIP();
    QWidget w;
    w.setWindowTitle(QStringLiteral("helper"));
    w.resize(200, 100);
    w.show();
    waitUntil([] { return false; }, 20000);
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
    ASSERT_TRUE(waitUntil([&] { return activePid() == child; }))
        << "the helper's window maps and takes focus";

    QWidget mine;
    mine.setWindowTitle(QStringLiteral("mine"));
    mine.resize(200, 100);
    mine.show();
    const qint32 self = qint32(::getpid());
    ASSERT_TRUE(waitUntil([&] { return activePid() == self; }));

    auto activator = WindowActivator::system();
    // A process without windows is passed over for the next one in the list.
    EXPECT_TRUE(activator->activate({999999, child}));
    EXPECT_TRUE(waitUntil([&] { return activePid() == child; }));
    EXPECT_TRUE(activator->activate({self}));
    EXPECT_TRUE(waitUntil([&] { return activePid() == self; }));
    EXPECT_FALSE(activator->activate({999999}));

    helper.kill();
    helper.waitForFinished();
}

} // namespace
