#pragma once

namespace vetra {

// The id of the app's desktop entry ("<id>.desktop"): the one name the desktop knows the app
// by, for its launcher, task bar, notices and autostart. Also the icon's name and the
// AppStream id (cmake/VetraInstall.cmake says the same).
inline constexpr const char* desktopEntryId = "app.pindle.Pindle";

} // namespace vetra
