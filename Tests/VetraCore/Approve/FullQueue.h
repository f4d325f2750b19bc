#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace vetra::test {

// What a stopped app's socket holds: connections waiting in its listener's queue, which
// nobody accepts, until the queue takes no more (or `most` of them). Closed with the object.
struct FullQueue {
    std::vector<int> fds;
    bool full = false;

    explicit FullQueue(const std::string& path, std::size_t most = 64) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
        while (fds.size() < most) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) break;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(fd);
                full = true;
                break;
            }
            fds.push_back(fd);
        }
    }
    ~FullQueue() {
        for (int fd : fds)
            ::close(fd);
    }
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;
};

} // namespace vetra::test
