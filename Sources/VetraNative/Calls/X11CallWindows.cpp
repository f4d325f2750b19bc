#include "VetraNative/Calls/CallSystem.h"

#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Support/Env.h"

#include <cstdlib>
#include <map>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace vetra {

namespace {

constexpr quint32 kXK_Control_L = 0xffe3, kXK_Shift_L = 0xffe1, kXK_Alt_L = 0xffe9;

// Our own connection to the X server, so window facts and keystrokes do not depend on the
// toolkit's platform (the offscreen one in tests has no display at all).
class X11CallWindows final : public CallWindows {
public:
    X11CallWindows() {
        if (!std::getenv("DISPLAY")) return;
        m_conn = xcb_connect(nullptr, &m_screenNumber);
        if (!m_conn || xcb_connection_has_error(m_conn)) {
            if (m_conn) xcb_disconnect(m_conn);
            m_conn = nullptr;
            return;
        }
        m_cookies = xcb_ewmh_init_atoms(m_conn, &m_ewmh);
        if (!xcb_ewmh_init_atoms_replies(&m_ewmh, m_cookies, nullptr)) {
            xcb_disconnect(m_conn);
            m_conn = nullptr;
            return;
        }
        m_ewmhReady = true;
        m_root = m_ewmh.screens[m_screenNumber]->root;
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
        m_keysyms = xcb_key_symbols_alloc(m_conn);
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    }

    ~X11CallWindows() override {
        *m_alive = false;
        m_notifier.reset();
        if (m_keysyms) xcb_key_symbols_free(m_keysyms);
        if (m_ewmhReady) xcb_ewmh_connection_wipe(&m_ewmh);
        if (m_conn) xcb_disconnect(m_conn);
    }

    bool available() const override { return m_conn && !xcb_connection_has_error(m_conn); }

    QList<Window> windows(const QSet<qint64>& pids) const override {
        QList<Window> out;
        if (!available() || pids.isEmpty()) return out;
        xcb_ewmh_get_windows_reply_t list;
        if (!xcb_ewmh_get_client_list_reply(
                const_cast<xcb_ewmh_connection_t*>(&m_ewmh),
                xcb_ewmh_get_client_list(const_cast<xcb_ewmh_connection_t*>(&m_ewmh), m_screenNumber), &list,
                nullptr))
            return out;
        for (uint32_t i = 0; i < list.windows_len; ++i) {
            const Window w = describe(list.windows[i]);
            if (pids.contains(w.pid)) out.append(w);
        }
        xcb_ewmh_get_windows_reply_wipe(&list);
        drainLater();
        return out;
    }

    std::optional<Window> active() const override {
        if (!available()) return std::nullopt;
        auto* e = const_cast<xcb_ewmh_connection_t*>(&m_ewmh);
        xcb_window_t w = XCB_NONE;
        const bool got =
            xcb_ewmh_get_active_window_reply(e, xcb_ewmh_get_active_window(e, m_screenNumber), &w, nullptr);
        drainLater();
        if (!got || w == XCB_NONE) return std::nullopt;
        return describe(w);
    }

    bool activate(quint32 window) override {
        if (!available()) return false;
        // Source indication 2: a pager-like request, which window managers honour.
        xcb_ewmh_request_change_active_window(&m_ewmh, m_screenNumber, window,
                                              XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_NONE);
        xcb_flush(m_conn);
        return true;
    }

    bool postKey(quint32 keysym, quint8 modifiers) override {
        if (!available() || !m_keysyms) return false;
        const xcb_keycode_t key = keycode(keysym);
        if (!key) return false;
        QList<xcb_keycode_t> mods;
        if (modifiers & CallShortcut::ctrl) mods.append(keycode(kXK_Control_L));
        if (modifiers & CallShortcut::shift) mods.append(keycode(kXK_Shift_L));
        if (modifiers & CallShortcut::alt) mods.append(keycode(kXK_Alt_L));
        if (mods.contains(0)) return false;
        for (xcb_keycode_t m : mods)
            fake(XCB_KEY_PRESS, m);
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        for (auto it = mods.crbegin(); it != mods.crend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        xcb_flush(m_conn);
        return true;
    }

    Subscription onActiveChanged(std::function<void()> listener) override {
        const int id = ++m_next;
        m_listeners.emplace(id, std::move(listener));
        auto alive = m_alive;
        return Subscription([this, id, alive] {
            if (*alive) m_listeners.erase(id);
        });
    }

private:
    Window describe(xcb_window_t w) const {
        auto* e = const_cast<xcb_ewmh_connection_t*>(&m_ewmh);
        Window out;
        out.id = w;
        uint32_t pid = 0;
        if (xcb_ewmh_get_wm_pid_reply(e, xcb_ewmh_get_wm_pid(e, w), &pid, nullptr)) out.pid = pid;
        xcb_get_property_reply_t* cls = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        if (cls) {
            // Two NUL-terminated strings: the instance name, then the class name.
            const QByteArray both(static_cast<const char*>(xcb_get_property_value(cls)),
                                  xcb_get_property_value_length(cls));
            const QList<QByteArray> parts = both.split('\0');
            if (parts.size() > 1) out.wmClass = QString::fromLocal8Bit(parts[1]);
            free(cls);
        }
        xcb_ewmh_get_utf8_strings_reply_t name;
        if (xcb_ewmh_get_wm_name_reply(e, xcb_ewmh_get_wm_name(e, w), &name, nullptr)) {
            out.title = QString::fromUtf8(name.strings, static_cast<qsizetype>(name.strings_len));
            xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        }
        return out;
    }

    xcb_keycode_t keycode(quint32 keysym) const {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_keysyms, keysym);
        if (!codes) return 0;
        const xcb_keycode_t k = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        std::free(codes);
        return k;
    }

    void fake(uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(m_conn, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Waiting for a reply reads the socket and queues any events that came with it, so the
    // socket notifier would not see them: look at the queue once control is back in the loop.
    void drainLater() const {
        if (m_notifier)
            QTimer::singleShot(0, m_notifier.get(), [this] { const_cast<X11CallWindows*>(this)->drain(); });
    }

    void drain() {
        bool changed = false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(m_conn)) {
            const uint8_t type = ev->response_type & ~0x80;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                if (p->window == m_root && p->atom == m_ewmh._NET_ACTIVE_WINDOW) changed = true;
            } else if (type == XCB_MAPPING_NOTIFY && m_keysyms) {
                // Another keyboard layout: the cached keycodes would now type other letters.
                xcb_refresh_keyboard_mapping(m_keysyms, reinterpret_cast<xcb_mapping_notify_event_t*>(ev));
            }
            std::free(ev);
        }
        // A lost display leaves its socket readable for good: stop listening rather than
        // spin on it.
        if (xcb_connection_has_error(m_conn) && m_notifier && m_notifier->isEnabled()) {
            VLOG(QStringLiteral("calls: lost the X11 display"));
            m_notifier->setEnabled(false);
        }
        if (!changed) return;
        const auto copy = m_listeners;
        for (const auto& [id, fn] : copy)
            if (m_listeners.count(id)) fn();
    }

    xcb_connection_t* m_conn = nullptr;
    int m_screenNumber = 0;
    xcb_ewmh_connection_t m_ewmh{};
    xcb_intern_atom_cookie_t* m_cookies = nullptr;
    bool m_ewmhReady = false;
    xcb_window_t m_root = XCB_NONE;
    xcb_key_symbols_t* m_keysyms = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<int, std::function<void()>> m_listeners;
    int m_next = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    X11CallWindows(const X11CallWindows&) = delete;
    X11CallWindows& operator=(const X11CallWindows&) = delete;
};

} // namespace

std::unique_ptr<CallWindows> CallWindows::x11() { return std::make_unique<X11CallWindows>(); }

} // namespace vetra
