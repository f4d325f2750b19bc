#pragma once

#include <cstddef>

namespace vetra {

// The process's file descriptor limit (RLIMIT_NOFILE) and what the app keeps of it for
// its own needs. Plain system calls; no Qt.
namespace Descriptors {

// The soft limit: descriptor numbers at or above it cannot be opened.
std::size_t limit();
// Raises the soft limit to the hard limit where the system allows it (the default soft
// limit of many desktops is 1024 while the hard limit is far higher). Gives the soft limit
// in force afterwards.
std::size_t raiseToHard();
// Descriptors the app keeps free under a limit for its own needs: a thread's wake-up
// descriptor, files being read or saved, D-Bus and X11 connections, child processes'
// pipes. A sixty-fourth of the limit, at least 12 (a thread needs one, a child process
// a few).
std::size_t reserve(std::size_t limit);
// The number of descriptors open in this process now (from /proc/self/fd), or 0 when it
// cannot be read.
std::size_t openCount();

} // namespace Descriptors

} // namespace vetra
