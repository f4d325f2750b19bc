#pragma once

namespace vetra {

// GIO's first work, done once on the calling thread: its types, its modules, the default
// settings backend (with the file watches a keyfile backend keeps) and a file monitor. GLib
// sets these up under start-up locks of its own, and two threads that first make them at
// once can deadlock there (the desktop's app list on a worker against a GSettings read on
// the main thread, seen with the keyfile backend on GNOME). The app calls it on the main
// thread before any worker starts; later calls do nothing.
namespace GioStart {
void prime();
} // namespace GioStart

} // namespace vetra
