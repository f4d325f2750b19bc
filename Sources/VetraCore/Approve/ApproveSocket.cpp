#include "VetraCore/Approve/ApproveSocket.h"

#include "VetraCore/Approve/ApproveWire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace vetra {
namespace ApproveSocket {

namespace {

std::optional<sockaddr_un> address(const std::string& path) {
    sockaddr_un addr{};
    if (path.empty() || path.size() > sizeof(addr.sun_path) - 1 || path.find('\0') != std::string::npos)
        return std::nullopt;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return addr;
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

// Bounds the descriptor's blocking sends, and its connect, to what is left until `deadline`;
// false when nothing is left.
bool sendBy(int fd, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(left / 1'000'000);
    tv.tv_usec = static_cast<suseconds_t>(left % 1'000'000);
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// Connects without looking at who listens. A listener whose queue is full (its process
// stopped or swamped) keeps a connect waiting; with a deadline the wait ends there. A
// non-blocking connect is of no use for this on a Unix socket: it fails at once with EAGAIN
// instead of going on in the background, and there is no completion to poll for. A blocking
// one waits in the listener's queue of callers, first come first served, and its send
// time-out (SO_SNDTIMEO) bounds that wait.
std::optional<int> connectAny(const std::string& path, std::optional<Clock::time_point> deadline = std::nullopt) {
    errno = 0;
    const auto addr = address(path);
    if (!addr) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    int rc;
    do {
        if (deadline && !sendBy(fd, *deadline)) {
            ::close(fd);
            return std::nullopt;
        }
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    if (deadline) {
        // Later sends wait as long as the system lets them again, unless the caller bounds them.
        const timeval none{};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    }
    return fd;
}

// How long `listen` waits to learn whether someone listens at its path.
constexpr double probeSeconds = 1;

// mkdir -p; folders made here get mode 0700.
void makeFolders(const std::string& folder) {
    if (folder.empty()) return;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) ::chmod(partial.c_str(), 0700);
    }
}

} // namespace

std::size_t maxPathBytes() { return sizeof(sockaddr_un::sun_path) - 1; }

std::optional<int> listen(const std::string& path) {
    // Someone already listens: leave the path to them. One whose queue stays full (a copy
    // that is stopped) listens too; the probe does not wait on it for ever.
    if (auto probe = connectAny(path, deadlineAfter(probeSeconds))) {
        ::close(*probe);
        return std::nullopt;
    }
    if (errno == EAGAIN) return std::nullopt;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Only a stale socket is ours to remove; a file, folder or link stays.
        if (!S_ISSOCK(st.st_mode)) return std::nullopt;
        ::unlink(path.c_str());
    }
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) makeFolders(path.substr(0, slash));
    const auto addr = address(path);
    if (!addr) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const mode_t old = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un));
    ::umask(old);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::chmod(path.c_str(), 0600);
    return fd;
}

std::optional<uid_t> peerUid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

std::optional<int> accept(int listenFd, int* refused) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        const auto uid = peerUid(fd);
        if (uid && *uid == ::geteuid()) return fd;
        ::close(fd);
        if (refused) ++*refused;
    }
}

std::optional<int> connect(const std::string& path, double timeout) {
    auto fd = timeout < 0 ? connectAny(path) : connectAny(path, deadlineAfter(timeout));
    if (!fd) return std::nullopt;
    const auto uid = peerUid(*fd);
    if (!uid || *uid != ::geteuid()) {
        ::close(*fd);
        return std::nullopt;
    }
    return fd;
}

bool write(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write(int fd, std::string_view data, double timeout) {
    if (data.empty()) return true;
    if (!sendBy(fd, deadlineAfter(timeout))) return false;
    const bool all = write(fd, data);
    const timeval none{};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return all;
}

std::optional<std::string> readLine(int fd, double timeout, std::size_t max) {
    const auto deadline = deadlineAfter(timeout);
    std::string buf;
    char scratch[4096];
    for (;;) {
        const auto left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ms = static_cast<int>(std::min(left, 3600.0) * 1000);
        const int ready = ::poll(&p, 1, ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (ready == 0) {
            // A slice shorter than the time left ended: wait again until the deadline.
            if (left > 3600.0) continue;
            return std::nullopt;
        }
        const ssize_t n = ::read(fd, scratch, sizeof scratch);
        if (n == 0) return std::nullopt;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        buf.append(scratch, static_cast<std::size_t>(n));
        // The line feed may come in the very read that crosses the limit: the line is
        // still too long then.
        const auto nl = buf.find('\n');
        if (nl != std::string::npos) return nl > max ? std::nullopt : std::optional(buf.substr(0, nl));
        if (buf.size() > max) return std::nullopt;
    }
}

} // namespace ApproveSocket

std::optional<std::string> ApproveLineBuffer::feed(std::string_view bytes) {
    buf.append(bytes);
    const auto nl = buf.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    std::string line = buf.substr(0, nl);
    buf.clear();
    buf.shrink_to_fit();
    return line;
}

bool ApproveLineBuffer::overflowing() const { return buf.size() > ApproveWire::maxLineBytes; }

} // namespace vetra
