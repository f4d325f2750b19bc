#pragma once

#include "VetraCore/Setup/PermissionKinds.h"

#include <memory>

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
// XTest extension; focus when the desktop's do-not-disturb setting is readable (KDE's
// notification inhibition, GNOME's show-banners). Calendar, reminders and speech have no
// permission on Linux and read as unavailable.
class SoundServer;
class X11Connection;
// Accessibility is read on `x11`, the microphone and system audio on `sound` (the process's
// shared connection and sound server client when null).
std::unique_ptr<PermissionProbe> makeLinuxPermissionProbe(std::shared_ptr<X11Connection> x11 = nullptr,
                                                          std::shared_ptr<SoundServer> sound = nullptr);

} // namespace vetra
