#include "VetraNative/Shell/HotKeys.h"

#include "Support/DisplayProxy.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdlib>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// Another X client: it presses keys through XTest or grabs keys of its own.
class OtherClient {
public:
    OtherClient() {
        conn_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        syms_ = xcb_key_symbols_alloc(conn_);
    }
    ~OtherClient() {
        xcb_key_symbols_free(syms_);
        xcb_disconnect(conn_);
    }
    bool ok() const { return conn_ && !xcb_connection_has_error(conn_); }
    xcb_keycode_t code(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_, sym);
        const xcb_keycode_t c = codes ? codes[0] : 0;
        std::free(codes);
        return c;
    }
    void press(std::initializer_list<xcb_keysym_t> syms) {
        for (auto s : syms)
            xcb_test_fake_input(conn_, XCB_KEY_PRESS, code(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = std::rbegin(syms); it != std::rend(syms); ++it)
            xcb_test_fake_input(conn_, XCB_KEY_RELEASE, code(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // Holds the keys down, the last one `repeats` times more as the server's auto-repeat
    // presses it again, then lets them all go.
    void hold(std::initializer_list<xcb_keysym_t> syms, int repeats) {
        for (auto s : syms)
            xcb_test_fake_input(conn_, XCB_KEY_PRESS, code(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (int i = 0; i < repeats; ++i)
            xcb_test_fake_input(conn_, XCB_KEY_PRESS, code(*(std::rbegin(syms))), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        // Long enough for the server's own repeat to start as well.
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 900) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (auto it = std::rbegin(syms); it != std::rend(syms); ++it)
            xcb_test_fake_input(conn_, XCB_KEY_RELEASE, code(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void grab(xcb_keysym_t sym, uint16_t mods) {
        xcb_grab_key(conn_, 1, root_, mods, code(sym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* syms_ = nullptr;
};

constexpr xcb_keysym_t controlL = 0xffe3, shiftL = 0xffe1, altL = 0xffe9, numLock = 0xff7f;

} // namespace

TEST(HotKeys, APressAnywhereRunsTheAction) {
    OtherClient other;
    ASSERT_TRUE(other.ok()) << "needs an X server (run under Tests/Tools/with-xvfb.sh)";
    HotKeys keys;
    int runs = 0;
    ASSERT_TRUE(keys.registerHotKey(QStringLiteral("Control+Shift+K"), [&] { ++runs; }));
    other.press({controlL, shiftL, 'k'});
    EXPECT_TRUE(waitFor([&] { return runs == 1; }));

    // NumLock on must not swallow the key.
    other.press({numLock});
    other.press({controlL, shiftL, 'k'});
    EXPECT_TRUE(waitFor([&] { return runs == 2; }));
    other.press({numLock});

    // Without the modifiers nothing runs.
    other.press({'k'});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(runs, 2);
}

// Holding a key down is one press: the talk key, held, starts listening once.
TEST(HotKeys, AHeldKeyRunsOnceAndTheNextPressRunsAgain) {
    OtherClient other;
    ASSERT_TRUE(other.ok());
    HotKeys keys;
    int runs = 0;
    ASSERT_TRUE(keys.registerHotKey(QStringLiteral("Control+Shift+K"), [&] { ++runs; }));
    other.hold({controlL, shiftL, 'k'}, 4);
    EXPECT_TRUE(waitFor([&] { return runs == 1; }));
    // Past any repeat delay, whatever the server did with the release of a grabbed key.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 1600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(runs, 1);
    other.press({controlL, shiftL, 'k'});
    EXPECT_TRUE(waitFor([&] { return runs == 2; }));
    // A hold without repeats is one press too.
    other.hold({controlL, shiftL, 'k'}, 0);
    EXPECT_TRUE(waitFor([&] { return runs == 3; }));
}

// Registering waits for the server's answer, and that wait reads whatever else the socket
// holds: a press already sent must still run its action, not sit unread until the next event.
TEST(HotKeys, APressReadWhileAnotherKeyRegistersStillRuns) {
    OtherClient other;
    ASSERT_TRUE(other.ok());
    HotKeys keys;
    int runs = 0;
    ASSERT_TRUE(keys.registerHotKey(QStringLiteral("Control+Shift+K"), [&] { ++runs; }));
    other.press({controlL, shiftL, 'k'});
    ASSERT_TRUE(keys.registerHotKey(QStringLiteral("Control+Shift+J"), [] {}));
    EXPECT_TRUE(waitFor([&] { return runs == 1; }));
}

TEST(HotKeys, RegisteringTwiceRefusesAndReleasedKeysStopRunning) {
    OtherClient other;
    ASSERT_TRUE(other.ok());
    HotKeys keys;
    int runs = 0;
    const quint32 first = keys.nextId();
    EXPECT_TRUE(keys.registerHotKey(QStringLiteral("Control+Alt+J"), [&] { ++runs; }));
    EXPECT_FALSE(keys.registerHotKey(QStringLiteral("Control+Alt+J"), [] {}));
    keys.unregisterHotKey(QStringLiteral("Control+Alt+J"));
    other.press({controlL, altL, 'j'});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(keys.registerHotKey(QStringLiteral("Control+Alt+J"), [&] { ++runs; }));
    EXPECT_GT(keys.nextId(), first + 1);
    EXPECT_FALSE(keys.registerHotKey(QStringLiteral("Not+A+Key"), [] {}));
}

TEST(HotKeys, KeysHeldByAnotherClientAreRefused) {
    OtherClient other;
    ASSERT_TRUE(other.ok());
    other.grab(0xffc2 /* F5 */, XCB_MOD_MASK_1);
    HotKeys keys;
    EXPECT_FALSE(keys.registerHotKey(QStringLiteral("Alt+F5"), [] {}));
    // Nothing of the refused grab is left behind: the same keys with Control still work.
    EXPECT_TRUE(keys.registerHotKey(QStringLiteral("Control+Alt+F5"), [] {}));
}

TEST(HotKeys, WithoutADisplayRegistrationRefuses) {
    HotKeys keys(QByteArrayLiteral(":4077"));
    EXPECT_FALSE(keys.registerHotKey(QStringLiteral("Control+Shift+K"), [] {}));
}

TEST(HotKeys, AfterTheDisplayIsGoneRegistrationRefuses) {
    test::DisplayProxy proxy;
    ASSERT_TRUE(proxy.ok());
    // A write to the closed display must fail as an error, not end the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    {
        HotKeys keys(proxy.display());
        ASSERT_TRUE(keys.registerHotKey(QStringLiteral("Control+Shift+K"), [] {}));
        proxy.cut();
        EXPECT_FALSE(keys.registerHotKey(QStringLiteral("Control+Shift+L"), [] {}));
        // The loop sees the lost display; keys asked for afterwards are refused too.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(keys.registerHotKey(QStringLiteral("Control+Alt+L"), [] {}));
        keys.unregisterHotKey(QStringLiteral("Control+Shift+K"));
    }
    std::signal(SIGPIPE, previous);
}

// A release the server never sends: the shortcut's key stays down as far as the registry
// knows (here it is never let go, and the server does not repeat it), yet what waits for the
// keys to be up runs once the wait's limit has gone by, and only once.
TEST(HotKeys, WorkWaitingForAReleaseThatNeverComesRunsAnyway) {
    OtherClient other;
    ASSERT_TRUE(other.ok());
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(conn));
    const xcb_keycode_t k = other.code('k'), control = other.code(controlL), shift = other.code(shiftL);
    // No auto-repeat on this private server, so no repeated release lets the key go.
    const uint32_t repeatOff[] = {XCB_AUTO_REPEAT_MODE_OFF};
    xcb_change_keyboard_control(conn, XCB_KB_AUTO_REPEAT_MODE, repeatOff);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    HotKeys keys;
    int ran = 0;
    ASSERT_TRUE(keys.registerHotKey(QStringLiteral("Control+Shift+K"), [&] { keys.whenKeysUp([&] { ++ran; }); }));
    xcb_test_fake_input(conn, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(conn, XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(conn, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    ASSERT_TRUE(waitFor([&] { return keys.keyDown(); })) << "the shortcut was not seen";
    EXPECT_EQ(ran, 0) << "the work ran while the key was down";
    EXPECT_TRUE(waitFor([&] { return ran == 1; }, HotKeys::keysUpLimitMs * 4)) << "the work waits for good";
    EXPECT_TRUE(keys.keyDown()) << "the key was let go after all; this case shows nothing";
    // The late release runs nothing a second time.
    xcb_test_fake_input(conn, XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(conn, XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(conn, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    EXPECT_TRUE(waitFor([&] { return !keys.keyDown(); }));
    test::turnTheLoop();
    EXPECT_EQ(ran, 1);
    const uint32_t repeatOn[] = {XCB_AUTO_REPEAT_MODE_DEFAULT};
    xcb_change_keyboard_control(conn, XCB_KB_AUTO_REPEAT_MODE, repeatOn);
    xcb_disconnect(conn);
}
