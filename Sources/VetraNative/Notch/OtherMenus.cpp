#include "VetraNative/Notch/OtherMenus.h"

#include "VetraNative/Platform/X11Connection.h"

namespace vetra::OtherMenus {

bool open(X11Connection& x, qint64 ownPid) {
    if (!x.available()) return false;
    const xcb_atom_t popup = x.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    const xcb_atom_t dropdown = x.atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");
    for (const xcb_window_t window : x.unmanagedShown()) {
        const QList<xcb_atom_t> types = x.windowTypes(window);
        if (!types.contains(popup) && !types.contains(dropdown)) continue;
        const auto pid = x.windowPid(window);
        if (!pid || qint64(*pid) != ownPid) return true;
    }
    return false;
}

} // namespace vetra::OtherMenus
