#pragma once

#include "VetraNative/Platform/DesktopEntryId.h"

#include <QString>

#include <optional>

namespace vetra {

// Where this copy of the app lives and how the desktop knows it. The build folder and an
// installed prefix (`cmake --install`, the Debian package) both work: an installed copy is
// a program in `<prefix>/bin` with the app's desktop entry in `<prefix>/share/applications`.
// What other programs are told to run (the login item's Exec line, the agents' hook
// command) comes from here, so they name the installed programs whenever the app runs
// installed, never a build folder.
namespace Installation {

// The desktop entry's id (its file name without ".desktop"), also the icon's name, the
// AppStream id and the name Qt gives the desktop.
inline constexpr const char* desktopId = desktopEntryId;
// The installed programs' names.
inline constexpr const char* programName = "pindle";
inline constexpr const char* helperName = "pindle-approve";

struct Layout {
    bool installed = false;
    QString prefix;  // the install prefix; empty when not installed
    QString program; // the app's absolute path, what a login item runs
    QString folder;  // the folder of the app's programs, where the hook tool is looked for first
    bool operator==(const Layout&) const = default;
};

// The layout for the running program's path as the kernel names it. A program the package
// manager replaced while it ran is named "<path> (deleted)": the path itself is where the
// new copy now is. `executable` must be absolute; anything else gives an empty layout.
Layout resolve(const QString& executable);

// The build number of the app's program at `program`, read from the build section every
// program of the app carries (BuildInfo::noteSection), without running it. Nothing when the
// file is missing, unreadable, not a 64-bit little-endian ELF file or carries no such
// section: a script, another program's file, a copy from before the section existed.
std::optional<qint64> buildOf(const QString& program);

// The layout of this process, worked out once from the path it started from (before an
// upgrade could replace the file); needs the QCoreApplication.
const Layout& current();

} // namespace Installation
} // namespace vetra
