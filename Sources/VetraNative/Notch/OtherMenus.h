#pragma once

#include <QtGlobal>

namespace vetra {

class X11Connection;

// Whether another application's menu is open, so a hover over the pill does not open the
// panel over it. X11 shows pop-up and drop-down menus as override-redirect windows of the
// EWMH types _NET_WM_WINDOW_TYPE_POPUP_MENU and _NET_WM_WINDOW_TYPE_DROPDOWN_MENU; one whose
// _NET_WM_PID is missing or another process's counts. Read on the process's one X connection
// at the moment of asking; false where it cannot be read. Main thread only.
namespace OtherMenus {

bool open(X11Connection& x, qint64 ownPid);

} // namespace OtherMenus

} // namespace vetra
