#include "VetraNative/Calls/CallSystem.h"
#include "Support/DisplayProxy.h"
#include "Support/EventLoop.h"
#include "Support/PulseServer.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {} // namespace

TEST(PulseAudioInputs, SeesARealCaptureStreamAndTheDefaultInput) {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) GTEST_SKIP() << "no pulseaudio";
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    ASSERT_EQ(server.pactl({"set-default-source", "test.monitor"}), 0);

    auto audio = AudioInputs::pulse();
    int defaults = 0, captures = 0, deviceChanges = 0;
    Subscription a = audio->onDefaultInputChanged([&] { ++defaults; });
    Subscription b = audio->onCapturesChanged([&] { ++captures; });
    Subscription c = audio->onDeviceChanged("test.monitor", [&] { ++deviceChanges; });
    audio->start();
    ASSERT_TRUE(waitFor([&] { return audio->defaultInput() == "test.monitor"; }));
    EXPECT_GE(defaults, 1);
    EXPECT_FALSE(audio->deviceRunning("test.monitor"));
    EXPECT_TRUE(audio->captures().isEmpty());

    auto rec = server.record("test.monitor");
    ASSERT_TRUE(
        waitFor([&] { return !audio->captures().isEmpty() && audio->deviceRunning("test.monitor"); }));
    const AudioInputs::Capture cap = audio->captures().first();
    EXPECT_EQ(cap.pid, rec->processId());
    EXPECT_TRUE(cap.binary == "parecord" || cap.binary == "pacat") << cap.binary.toStdString(); // one program
    EXPECT_TRUE(cap.running);
    EXPECT_GE(deviceChanges, 1);

    rec->terminate();
    rec->waitForFinished(3000);
    ASSERT_TRUE(waitFor([&] { return audio->captures().isEmpty(); }));
    EXPECT_GE(captures, 2);

    // A new default input is announced.
    ASSERT_EQ(server.pactl({"load-module", "module-null-sink", "sink_name=other"}), 0);
    ASSERT_EQ(server.pactl({"set-default-source", "other.monitor"}), 0);
    ASSERT_TRUE(waitFor([&] { return audio->defaultInput() == "other.monitor"; }));
}

namespace {

// One top-level window of our own with EWMH facts, on the test's X server.
struct OwnWindow {
    xcb_connection_t* conn = nullptr;
    xcb_ewmh_connection_t ewmh{};
    xcb_window_t id = 0;

    explicit OwnWindow(const QByteArray& title) {
        conn = xcb_connect(nullptr, nullptr);
        xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(conn, &ewmh), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        id = xcb_generate_id(conn);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, id, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_ewmh_set_wm_pid(&ewmh, id, static_cast<uint32_t>(::getpid()));
        xcb_ewmh_set_wm_name(&ewmh, id, static_cast<uint32_t>(title.size()), title.constData());
        const char cls[] = "zoom\0zoom";
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof cls, cls);
        xcb_map_window(conn, id);
        xcb_flush(conn);
    }
    ~OwnWindow() {
        xcb_ewmh_connection_wipe(&ewmh);
        xcb_disconnect(conn);
    }
    // Key events that reached the window so far: (press?, keycode, modifier state).
    QList<std::tuple<bool, int, int>> keys() {
        QList<std::tuple<bool, int, int>> out;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(conn)) {
            const int type = ev->response_type & ~0x80;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
                out.append({type == XCB_KEY_PRESS, k->detail, k->state});
            }
            free(ev);
        }
        return out;
    }
    // The window manager has handed this window the keyboard focus.
    bool hasFocus() const {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
        const bool focused = r && r->focus == id;
        free(r);
        return focused;
    }
};

} // namespace

TEST(X11CallWindows, TitlesFocusAndKeystrokes) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    auto windows = CallWindows::x11();
    ASSERT_TRUE(windows->available());
    int activeChanges = 0;
    Subscription s = windows->onActiveChanged([&] { ++activeChanges; });

    OwnWindow call("Meet \u2013 abc-defg-hij");
    OwnWindow other("Notes");
    const QSet<qint64> self{::getpid()};
    ASSERT_TRUE(waitFor([&] { return windows->windows(self).size() == 2; }));
    QStringList titles;
    for (const auto& w : windows->windows(self))
        titles << w.title;
    EXPECT_TRUE(titles.contains(QString::fromUtf8("Meet \u2013 abc-defg-hij")));
    EXPECT_TRUE(windows->windows({999999}).isEmpty());

    // Let the window manager finish focusing the new windows before asking for ours.
    waitFor([&] { return windows->active().has_value(); }, 2000);
    ASSERT_TRUE(windows->activate(call.id));
    std::optional<CallWindows::Window> active;
    ASSERT_TRUE(waitFor([&] {
        active = windows->active();
        return active && active->id == call.id;
    }));
    EXPECT_EQ(active->pid, ::getpid());
    EXPECT_EQ(active->wmClass, "zoom");
    EXPECT_TRUE(waitFor([&] { return activeChanges >= 1; }));
    // The window manager hands the keyboard focus over just after it announces the window.
    ASSERT_TRUE(waitFor([&] { return call.hasFocus(); }));

    ASSERT_TRUE(windows->postKey(CallShortcut::ctrlShiftM.keysym, CallShortcut::ctrlShiftM.modifiers));
    QList<std::tuple<bool, int, int>> got;
    ASSERT_TRUE(waitFor([&] {
        got << call.keys();
        return got.size() >= 6; // ctrl, shift, m down; m, shift, ctrl up
    })) << got.size();
    bool sawM = false;
    for (const auto& [press, code, state] : got) {
        if (press && (state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)) ==
                         (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT))
            sawM = true; // the key pressed while both modifiers are held
        (void)code;
    }
    EXPECT_TRUE(sawM);
    EXPECT_TRUE(other.keys().isEmpty());
}

namespace {

// The keycode pressed while Control and Shift were held, among the key events.
std::optional<int> chordKey(const QList<std::tuple<bool, int, int>>& keys) {
    for (const auto& [press, code, state] : keys)
        if (press && (state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)) ==
                         (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT))
            return code;
    return std::nullopt;
}

// Swaps the keysyms of two keycodes, as loading another keyboard layout does.
void swapKeys(xcb_connection_t* conn, xcb_keycode_t a, xcb_keycode_t b) {
    auto* reply = xcb_get_keyboard_mapping_reply(conn, xcb_get_keyboard_mapping(conn, a, 1), nullptr);
    auto* other = xcb_get_keyboard_mapping_reply(conn, xcb_get_keyboard_mapping(conn, b, 1), nullptr);
    const int per = reply->keysyms_per_keycode;
    const QList<xcb_keysym_t> symsA(xcb_get_keyboard_mapping_keysyms(reply),
                                    xcb_get_keyboard_mapping_keysyms(reply) + per);
    const QList<xcb_keysym_t> symsB(xcb_get_keyboard_mapping_keysyms(other),
                                    xcb_get_keyboard_mapping_keysyms(other) + per);
    xcb_change_keyboard_mapping(conn, 1, a, per, symsB.constData());
    xcb_change_keyboard_mapping(conn, 1, b, per, symsA.constData());
    free(reply);
    free(other);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); // the server has it
}

} // namespace

TEST(X11CallWindows, KeystrokesFollowAKeyboardLayoutChange) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    auto windows = CallWindows::x11();
    ASSERT_TRUE(windows->available());
    OwnWindow call("Zoom Meeting");
    waitFor([&] { return windows->active().has_value(); }, 2000);
    ASSERT_TRUE(windows->activate(call.id));
    ASSERT_TRUE(waitFor([&] { return call.hasFocus(); }));

    const CallShortcut mute = CallShortcut::ctrlShiftM;
    ASSERT_TRUE(windows->postKey(mute.keysym, mute.modifiers));
    QList<std::tuple<bool, int, int>> got;
    ASSERT_TRUE(waitFor([&] {
        got << call.keys();
        return got.size() >= 6;
    }));
    const std::optional<int> before = chordKey(got);
    ASSERT_TRUE(before.has_value());

    // Another layout puts M on a different key; the next press must use that key.
    const auto moved = static_cast<xcb_keycode_t>(*before == 57 ? 56 : 57);
    swapKeys(call.conn, static_cast<xcb_keycode_t>(*before), moved);
    windows->active(); // a round trip: the layout change has reached the watcher's connection
    QCoreApplication::processEvents();
    ASSERT_TRUE(windows->postKey(mute.keysym, mute.modifiers));
    got.clear();
    const bool arrived = waitFor([&] {
        got << call.keys();
        return got.size() >= 6;
    });
    swapKeys(call.conn, static_cast<xcb_keycode_t>(*before), moved);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(chordKey(got), static_cast<int>(moved));
}

TEST(ProcCallProcesses, ReadsProcessesAndSeesExits) {
    auto procs = CallProcesses::proc();
    const auto self = procs->process(::getpid());
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->ppid, ::getppid());
    EXPECT_FALSE(procs->holdsCamera(::getpid()));

    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    // The start is reported once exec has closed the child's descriptors, a moment before the
    // kernel renames it: look until the new name is there.
    std::optional<CallProcesses::Process> p;
    waitFor([&] {
        p = procs->process(sleeper.processId());
        return p && p->comm == "sleep";
    });
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->exe, "sleep");
    EXPECT_EQ(p->comm, "sleep");
    bool ended = false;
    Subscription s = procs->onExit(sleeper.processId(), [&] { ended = true; });
    sleeper.kill();
    EXPECT_TRUE(waitFor([&] { return ended; }));
}

TEST(X11CallWindows, ALostDisplayIsLoggedOnceAndNoLongerRead) {
    test::DisplayProxy proxy;
    ASSERT_TRUE(proxy.ok());
    test::CapturedLog captured;
    auto windows = CallWindows::x11(X11Connection::open(proxy.display()));
    ASSERT_TRUE(windows->available());

    proxy.cut();
    // Still listening to a dead socket would log again on every turn of the loop.
    test::turnTheLoop();
    const QString log = captured.take();
    EXPECT_FALSE(windows->available());
    EXPECT_EQ(log.count(QStringLiteral("[vetra] calls: lost the X11 display")), 1) << log.toStdString();
}
