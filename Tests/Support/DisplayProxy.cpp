#include "Support/DisplayProxy.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace vetra::test {

DisplayProxy::DisplayProxy() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return;
    target_ = std::atoi(display + 1);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int n = 700; n < 800 && number_ < 0; ++n)
        if (n != target_ && ::bind(listener_, address(n, true), addrLength_) == 0) number_ = n;
    if (number_ < 0 || ::listen(listener_, 1) != 0) return;
    if (::pipe2(stop_, O_CLOEXEC) != 0) return;
    relay_ = std::thread([this] { run(); });
}

DisplayProxy::~DisplayProxy() {
    cut();
    if (listener_ >= 0) ::close(listener_);
}

void DisplayProxy::cut() {
    if (!relay_.joinable()) return;
    [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
    relay_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
}

const sockaddr* DisplayProxy::address(int n, bool abstract) {
    std::memset(&addr_, 0, sizeof addr_);
    addr_.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    std::memcpy(addr_.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    addrLength_ = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return reinterpret_cast<const sockaddr*>(&addr_);
}

void DisplayProxy::run() {
    pollfd waiting[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waiting, 2, -1) <= 0 || !(waiting[0].revents & POLLIN)) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(server, address(target_, true), addrLength_) != 0)
        ::connect(server, address(target_, false), addrLength_);
    pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    char buffer[65536];
    while (::poll(fds, 3, -1) > 0 && !(fds[2].revents & POLLIN)) {
        bool open = true;
        for (int i = 0; i < 2 && open; ++i) {
            if (!fds[i].revents) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            open = n > 0 && ::write(fds[1 - i].fd, buffer, size_t(n)) == n;
        }
        if (!open) break;
    }
    ::close(client);
    ::close(server);
}

} // namespace vetra::test
