#include "VetraNative/Calls/CallSystem.h"

#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/ListenerList.h"
#include "VetraNative/Platform/X11Connection.h"

#include <xcb/xtest.h>

namespace vetra {

namespace {

constexpr quint32 kXK_Control_L = 0xffe3, kXK_Shift_L = 0xffe1, kXK_Alt_L = 0xffe9;

// Window facts and keystrokes over the process's X connection, so they do not depend on the
// toolkit's platform (the offscreen one in tests has no display at all).
class X11CallWindows final : public CallWindows, private X11Listener {
public:
    explicit X11CallWindows(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {
        if (!x_->available()) return;
        x_->selectEvents(x_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
        listening_ = x_->listen(*this);
    }

    bool available() const override { return x_->available(); }

    QList<Window> windows(const QSet<qint64>& pids) const override {
        QList<Window> out;
        if (pids.isEmpty()) return out;
        for (xcb_window_t w : x_->clientList()) {
            const Window d = describe(w);
            if (pids.contains(d.pid)) out.append(d);
        }
        return out;
    }

    std::optional<Window> active() const override {
        const auto w = x_->activeWindow();
        if (!w) return std::nullopt;
        return describe(*w);
    }

    bool activate(quint32 window) override { return x_->raise(window); }

    bool postKey(quint32 keysym, quint8 modifiers) override {
        if (!x_->available()) return false;
        const xcb_keycode_t key = x_->keycode(keysym);
        if (!key) return false;
        QList<xcb_keycode_t> mods;
        if (modifiers & CallShortcut::ctrl) mods.append(x_->keycode(kXK_Control_L));
        if (modifiers & CallShortcut::shift) mods.append(x_->keycode(kXK_Shift_L));
        if (modifiers & CallShortcut::alt) mods.append(x_->keycode(kXK_Alt_L));
        if (mods.contains(0)) return false;
        for (xcb_keycode_t m : mods)
            fake(XCB_KEY_PRESS, m);
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        for (auto it = mods.crbegin(); it != mods.crend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        x_->flush();
        return true;
    }

    Subscription onActiveChanged(std::function<void()> listener) override {
        return activeListeners_.add([listener = std::move(listener)] { listener(); });
    }

private:
    Window describe(xcb_window_t w) const {
        Window out;
        out.id = w;
        if (const auto pid = x_->windowPid(w)) out.pid = *pid;
        out.wmClass = x_->windowClass(w);
        out.title = x_->windowTitle(w);
        return out;
    }

    void fake(uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(x_->xcb(), type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    void x11Event(const xcb_generic_event_t& event) override {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
        const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (p.window == x_->root() && p.atom == x_->ewmh()->_NET_ACTIVE_WINDOW) activeListeners_.call();
    }

    void x11Lost() override { VLOG(QStringLiteral("calls: lost the X11 display")); }

    std::shared_ptr<X11Connection> x_;
    ListenerList<> activeListeners_;
    Subscription listening_;

public:
    X11CallWindows(const X11CallWindows&) = delete;
    X11CallWindows& operator=(const X11CallWindows&) = delete;
};

} // namespace

std::unique_ptr<CallWindows> CallWindows::x11() { return x11(X11Connection::shared()); }

std::unique_ptr<CallWindows> CallWindows::x11(std::shared_ptr<X11Connection> connection) {
    return std::make_unique<X11CallWindows>(std::move(connection));
}

} // namespace vetra
