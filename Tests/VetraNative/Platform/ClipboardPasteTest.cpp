// The clipboard and paste backends on a real X server (Xvfb with openbox): copies made by
// another program (xclip) are recorded, a copy marked secret by a password manager is not,
// the owner's exit is ignored, and Ctrl+V reaches a window only once it is active again.
#include "VetraNative/Platform/Clipboard.h"
#include "VetraNative/Platform/PasteKeys.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Shelf/ClipboardWatcher.h"
#include "VetraCore/Store/VetraStore.h"

#include "Support/EventLoop.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "Support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vetra;
using test::waitFor;

namespace {

bool clipNeedsX() { return qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != "xcb"; }

struct ClipX11Rig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    ClipHistory history{[] { return 1.0; }};
    QtClipboard board;
    int changes = 0;
    Subscription counting = board.onChange([this] { ++changes; });
    ClipboardWatcher watcher{ClipboardWatcher::Deps{&history, &board, &store, [] { return true; }, {}}};
    ClipX11Rig() { watcher.start(); }
};

// Owns CLIPBOARD on a connection of its own, from a thread of its own (Qt waits for the
// answer on the main thread), and offers text with the KDE password-manager hint.
class SecretOwner {
public:
    explicit SecretOwner(QByteArray text) : text_(std::move(text)) {
        conn_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        utf8_ = atom("UTF8_STRING");
        plain_ = atom("text/plain;charset=utf-8");
        hint_ = atom("x-kde-passwordManagerHint");
        xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
        thread_ = std::thread([this] { serve(); });
    }
    ~SecretOwner() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(conn_);
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    void serve() {
        while (!stop_) {
            xcb_generic_event_t* e = xcb_poll_for_event(conn_);
            if (!e) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
            free(e);
        }
    }
    void answer(const xcb_selection_request_event_t& r) {
        xcb_atom_t property = r.property;
        if (r.target == targets_) {
            const xcb_atom_t list[] = {targets_, utf8_, plain_, hint_};
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32, 4, list);
        } else if (r.target == utf8_ || r.target == plain_) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8, uint32_t(text_.size()),
                                text_.constData());
        } else if (r.target == hint_) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8, 6, "secret");
        } else {
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(conn_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(conn_);
    }

    QByteArray text_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0, plain_ = 0, hint_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// xclip in the foreground, so the test owns its process and ends it by its pid.
std::unique_ptr<QProcess> xclipCopy(const QByteArray& text) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
    if (!p->waitForStarted()) return nullptr;
    p->write(text);
    p->closeWriteChannel();
    return p;
}

} // namespace

TEST(ClipboardX11, ACopyByAnotherProgramIsRecordedAndItsExitIgnored) {
    if (clipNeedsX()) GTEST_SKIP() << "needs the xcb platform";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "no xclip";
    ClipX11Rig rig;
    auto xclip = xclipCopy("copied by xclip");
    ASSERT_TRUE(xclip);
    ASSERT_TRUE(waitFor([&] { return !rig.history.entries().isEmpty(); }));
    EXPECT_EQ(rig.history.entries().first().text, QStringLiteral("copied by xclip"));
    const int before = rig.changes;
    xclip->kill();
    xclip->waitForFinished();
    // The owner is gone: the server reports an empty clipboard, which records nothing.
    ASSERT_TRUE(waitFor([&] { return rig.changes > before; }));
    test::turnTheLoop();
    EXPECT_EQ(rig.history.entries().size(), 1);
}

TEST(ClipboardX11, ACopyMarkedSecretIsNeverRecorded) {
    if (clipNeedsX()) GTEST_SKIP() << "needs the xcb platform";
    ClipX11Rig rig;
    const int before = rig.changes;
    {
        SecretOwner owner("correct horse battery staple");
        ASSERT_TRUE(waitFor([&] { return rig.changes > before; }));
        const ClipboardContent seen = rig.board.read(false);
        EXPECT_EQ(seen.text, QStringLiteral("correct horse battery staple"));
        EXPECT_EQ(seen.passwordHint, QByteArray("secret"));
        test::turnTheLoop();
        EXPECT_TRUE(rig.history.entries().isEmpty());
    }
}

TEST(PasteKeysX11, CtrlVReachesTheWindowOnlyOnceItIsActiveAgain) {
    if (clipNeedsX()) GTEST_SKIP() << "needs the xcb platform";
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->available());
    if (!x->hasXTest()) GTEST_SKIP() << "no XTest";
    // The window manager may take seconds to hand the focus back on a machine busy with other
    // builds: the wait is long, and only a failure ever waits it out.
    X11PasteKeys keys(x, 10000, false);
    QGuiApplication::clipboard()->setText(QStringLiteral("from the picker"));

    auto activate = [&](QWidget& w) { return test::activate(*x, w, 5000); };
    QLineEdit target, other;
    target.setWindowTitle(QStringLiteral("target"));
    other.setWindowTitle(QStringLiteral("other"));
    target.setGeometry(100, 100, 300, 40);
    other.setGeometry(500, 100, 300, 40);
    ASSERT_TRUE(activate(target));
    const auto front = keys.front();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->window, quint32(target.winId()));
    EXPECT_EQ(front->pid, qint32(QCoreApplication::applicationPid()));
    ASSERT_TRUE(activate(other));

    EXPECT_EQ(QCoro::waitFor(keys.paste(*front, PasteTargets::Keys::controlV)), PasteKeys::Outcome::pasted);
    ASSERT_TRUE(waitFor([&] { return target.text() == QStringLiteral("from the picker"); }, 5000));
    EXPECT_TRUE(other.text().isEmpty());

    // The window is gone: nothing is sent, to it or to whatever has the focus now.
    auto gone = std::make_unique<QLineEdit>();
    gone->setGeometry(100, 300, 300, 40);
    ASSERT_TRUE(activate(*gone));
    const auto goneFront = keys.front();
    ASSERT_TRUE(goneFront);
    ASSERT_TRUE(activate(other));
    gone.reset();
    waitFor([&] { return !x->clientList().contains(xcb_window_t(goneFront->window)); }, 5000);
    EXPECT_EQ(QCoro::waitFor(keys.paste(*goneFront, PasteTargets::Keys::controlV)), PasteKeys::Outcome::gone);
    test::turnTheLoop();
    EXPECT_TRUE(other.text().isEmpty());
}
