#include "VetraNative/Shell/HotKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace vetra;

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
        for (auto s : syms) xcb_test_fake_input(conn_, XCB_KEY_PRESS, code(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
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

// A display of its own that passes everything on to the test's X server until it is cut,
// as when the X server of a session goes away under a running app.
class DisplayProxy {
public:
    DisplayProxy() {
        const char* display = std::getenv("DISPLAY");
        if (!display || display[0] != ':') return;
        target_ = std::atoi(display + 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int n = 700; n < 800 && number_ < 0; ++n)
            if (n != target_ && ::bind(listener_, address(n, true), addrLength_) == 0) number_ = n;
        if (number_ < 0 || ::listen(listener_, 1) != 0) return;
        if (::pipe2(stop_, O_CLOEXEC) != 0) return;
        relay_ = std::thread([this] { run(); });
    }
    ~DisplayProxy() {
        cut();
        if (listener_ >= 0) ::close(listener_);
    }
    bool ok() const { return relay_.joinable(); }
    QByteArray display() const { return ':' + QByteArray::number(number_); }
    // Closes both ends; the client reads end of file at once.
    void cut() {
        if (!relay_.joinable()) return;
        [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
        relay_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

private:
    // The X socket of display n: the abstract name (its exact length) or the file.
    const sockaddr* address(int n, bool abstract) {
        std::memset(&addr_, 0, sizeof addr_);
        addr_.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        std::memcpy(addr_.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        addrLength_ = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        return reinterpret_cast<const sockaddr*>(&addr_);
    }
    void run() {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(waiting, 2, -1) <= 0 || !(waiting[0].revents & POLLIN)) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(server, address(target_, true), addrLength_) != 0)
            ::connect(server, address(target_, false), addrLength_);
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        char buffer[65536];
        while (::poll(fds, 3, -1) > 0 && !(fds[2].revents & POLLIN)) {
            bool open = true;
            for (int i = 0; i < 2 && open; ++i) {
                if (!fds[i].revents) continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                open = n > 0 && ::write(fds[1 - i].fd, buffer, size_t(n)) == n;
            }
            if (!open) break;
        }
        ::close(client);
        ::close(server);
    }

    int target_ = -1, number_ = -1, listener_ = -1;
    int stop_[2] = {-1, -1};
    sockaddr_un addr_{};
    socklen_t addrLength_ = 0;
    std::thread relay_;
};

constexpr xcb_keysym_t controlL = 0xffe3, shiftL = 0xffe1, altL = 0xffe9, numLock = 0xff7f;

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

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
    DisplayProxy proxy;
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
