#include "VetraNative/Terminal/WindowActivator.h"

#include "VetraCore/Support/Env.h"

#include <cstdlib>
#include <cstring>
#include <QHash>
#include <QString>
#include <xcb/xcb.h>

namespace vetra {

namespace {

// EWMH over xcb: the window whose _NET_WM_PID matches is handed to the window manager with a
// _NET_ACTIVE_WINDOW request, as a pager would on the user's click.
class X11WindowActivator final : public WindowActivator {
public:
    bool activate(const QList<qint32>& pids) override {
        if (pids.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) return false;
        int screenNo = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            VLOG(QStringLiteral("terminal: no X11 display to raise a window on"));
            return false;
        }
        const bool ok = run(c, screenNo, pids);
        xcb_disconnect(c);
        return ok;
    }

private:
    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
        if (!r) return XCB_ATOM_NONE;
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }

    static QList<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
        QList<uint32_t> out;
        auto cookie = xcb_get_property(c, 0, w, prop, type, 0, 1 << 16);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
        if (!r) return out;
        if (r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / 4;
            for (int i = 0; i < n; ++i)
                out.append(v[i]);
        }
        std::free(r);
        return out;
    }

    static bool run(xcb_connection_t* c, int screenNo, const QList<qint32>& pids) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNo && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) return false;
        const xcb_window_t root = it.data->root;
        const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
        const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
        const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
        const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
        if (wmPid == XCB_ATOM_NONE || active == XCB_ATOM_NONE) return false;
        QList<uint32_t> windows = cardinals(c, root, stacking, XCB_ATOM_WINDOW);
        if (windows.isEmpty()) windows = cardinals(c, root, clientList, XCB_ATOM_WINDOW);
        // Bottom to top, so the last window seen for a process is its topmost one.
        QHash<qint32, xcb_window_t> top;
        for (uint32_t w : windows) {
            const auto pid = cardinals(c, w, wmPid, XCB_ATOM_CARDINAL);
            if (!pid.isEmpty()) top.insert(qint32(pid.first()), w);
        }
        for (qint32 pid : pids) {
            const auto found = top.constFind(pid);
            if (found == top.constEnd()) continue;
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = *found;
            ev.type = active;
            ev.data.data32[0] = 2; // source: a pager, acting for the user
            ev.data.data32[1] = XCB_CURRENT_TIME;
            ev.data.data32[2] = 0;
            xcb_send_event(c, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&ev));
            xcb_flush(c);
            return true;
        }
        return false;
    }
};

} // namespace

std::shared_ptr<WindowActivator> WindowActivator::system() { return std::make_shared<X11WindowActivator>(); }

} // namespace vetra
