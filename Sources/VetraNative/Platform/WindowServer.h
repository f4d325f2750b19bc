#pragma once

#include <QStringList>
#include <QVariantList>
#include <optional>

class QScreen;

namespace vetra {

// The window server's facts the notch reads, as the desktop-spaces description the notch's
// desktop rules parse (`Desktops::parse`). On X11 they come from the window manager's
// desktops (EWMH, through DesktopWatch on the one X connection): desktops are global across
// monitors, so there is one display entry, and no desktop is ever a full-screen space (full
// screen is a window state there, followed by OutOfTheWayWatch). What has no X11 counterpart
// reports absent: whether something is capturing the screen, and the server's own change
// notifications (the desktop watch follows property changes instead). Main thread only.
namespace WindowServer {

// The identifier of the one display entry.
QString displayId();
// The display entry for the window manager's desktops: each desktop a space of type 0 whose
// uuid is its name when names are given and tell the desktops apart, else "desktop-<n>"
// (1-based); the current one as "Current Space". Empty without desktops.
QVariantList spaces(quint32 count, const QStringList& names, std::optional<quint32> current);
// The display identifier of a screen: every screen shares the one entry; none without one.
std::optional<QString> displayUUID(const QScreen* screen);
// Whether the screen shows a full-screen space: never on X11.
bool fullscreenSpace(const QScreen* screen);
// Whether something watches the screen (sharing or recording): X11 cannot tell.
std::optional<bool> screenWatcherPresent();

} // namespace WindowServer

} // namespace vetra
