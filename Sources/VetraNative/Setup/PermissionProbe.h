#pragma once

#include "VetraCore/Setup/PermissionKinds.h"

#include <QString>

#include <memory>
#include <optional>

namespace vetra {

// Reads whether one permission works on this desktop. Reads block (a D-Bus call, a sound
// server connection, an X connection), each bounded by a short time-out; the permissions
// model calls them off the GUI thread.
class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;
    virtual Setup::PermissionGrant read(Setup::PermissionKind kind) = 0;
    // Linux desktops put up no prompt for these; asking only reads the state again.
    virtual void ask(Setup::PermissionKind kind) { (void)kind; }
};

// The Linux checks: notifications when org.freedesktop.Notifications answers on the session
// bus; microphone when the sound server has a capture source; system audio when the default
// output's monitor source opens for recording; accessibility when an X display answers the
// XTest extension; focus when the session's desktop has a do-not-disturb setting the focus
// service follows (KDE's notification inhibition, GNOME's show-banners); speech when the
// recogniser's model is installed. Calendar and reminders read as unavailable here: the
// permissions model takes the day's own reading of the calendar store over them.
class SoundServer;
class X11Connection;
// Accessibility is read on `x11`, the microphone and system audio on `sound` (the process's
// shared connection and sound server client when null), focus for `desktop` (the session's
// XDG_CURRENT_DESKTOP when absent).
std::unique_ptr<PermissionProbe> makeLinuxPermissionProbe(std::shared_ptr<X11Connection> x11 = nullptr,
                                                          std::shared_ptr<SoundServer> sound = nullptr,
                                                          std::optional<QString> desktop = std::nullopt);

} // namespace vetra
