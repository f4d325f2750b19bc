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

// Connects without looking at who listens.
std::optional<int> connectAny(const std::string& path) {
    const auto addr = address(path);
    if (!addr) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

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
    // Someone already listens: leave the path to them.
    if (auto probe = connectAny(path)) {
        ::close(*probe);
        return std::nullopt;
    }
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

std::optional<int> connect(const std::string& path) {
    auto fd = connectAny(path);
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

std::optional<std::string> readLine(int fd, double timeout, std::size_t max) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, timeout)));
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
