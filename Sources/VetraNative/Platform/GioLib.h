#pragma once

#include <QString>

namespace vetra {

// GIO (with GObject, GModule and the libraries under them) opened on its first user, not at
// exec: nothing the pill's first frame draws needs it, and linked it costs every start its
// loading and constructors. The first load also does GIO's first work (its types and
// modules, the default settings backend, a file monitor) under one lock: GLib sets these up
// under start-up locks of its own, and two threads first making them at once can deadlock
// there (a GSettings read on the main thread meeting the app list's first read on a worker).
// A library that brings GIO itself (libsecret, libecal) is opened only after this load. Any
// thread. The functions are in `GioCalls.h`.
namespace GioLib {

struct Calls;

// The functions, opened and primed on the first call; null (with a log line once) when the
// library or one of its functions is missing.
const Calls* load();
// Whether the library is open in this process, without opening it.
bool loaded();
// Why it is not, for a feature that says so.
QString problem();

} // namespace GioLib

} // namespace vetra
