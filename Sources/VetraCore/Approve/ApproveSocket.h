#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vetra {

// The thin layer over the POSIX calls of the approval socket, used by the app (listen,
// accept, non-blocking reads) and by the hook tool (connect, write, one blocking line
// read). Plain file descriptors; the caller closes what it receives. No Qt.
namespace ApproveSocket {

// The longest path that fits a Unix socket address (sun_path less its final zero).
std::size_t maxPathBytes();

// Listens on the path. Gives nothing when a live listener answers there (it is left
// alone), when something other than a socket sits at the path (it is never removed),
// when the path does not fit, or when binding or listening fails. Missing folders are
// created with mode 0700; the socket file gets mode 0600. The descriptor is blocking.
std::optional<int> listen(const std::string& path);

// Accepts one waiting connection as a non-blocking descriptor. Connections from another
// user (SO_PEERCRED) are closed and skipped; `refused` counts them. Nothing when no
// connection is waiting or on error; errno then tells which (EAGAIN: none waits).
std::optional<int> accept(int listenFd, int* refused = nullptr);

// Connects to the path. Gives nothing when the path does not fit, nothing listens, the
// listener belongs to another user, or, with a `timeout` of zero or more seconds, the
// listener's queue stays full that long (a stopped app). A negative time-out waits as long
// as the system lets a connect wait.
std::optional<int> connect(const std::string& path, double timeout = -1);

// The user id of the process at the other end, or nothing.
std::optional<uid_t> peerUid(int fd);

// Writes every byte (retrying interrupted calls); never raises SIGPIPE. False on any
// error, including a full buffer on a non-blocking descriptor. Empty data gives true.
bool write(int fd, std::string_view data);
// The same on a blocking descriptor, giving up (false) once `timeout` seconds have passed
// with the peer's buffer still full.
bool write(int fd, std::string_view data, double timeout);

// Waits (poll) at most `timeout` seconds for one line; gives the bytes before the first
// line feed. Nothing on time-out, end of file, an error, or more than `max` bytes
// without a line feed.
std::optional<std::string> readLine(int fd, double timeout, std::size_t max);

} // namespace ApproveSocket

// Collects the bytes of one connection until its first line is complete.
struct ApproveLineBuffer {
    std::string buf;

    // The first complete line (without its line feed), after which the buffer is empty
    // (a connection carries one line); nothing while no line feed has come.
    std::optional<std::string> feed(std::string_view bytes);
    // More than 65,536 bytes wait without a line feed.
    bool overflowing() const;
};

} // namespace vetra
