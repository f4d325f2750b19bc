#pragma once

#include <QByteArray>

#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace vetra::test {

// A display of its own that passes everything on to the test's X server until it is cut,
// as when the X server of a session goes away under a running app.
class DisplayProxy {
public:
    DisplayProxy();
    ~DisplayProxy();
    DisplayProxy(const DisplayProxy&) = delete;
    DisplayProxy& operator=(const DisplayProxy&) = delete;

    bool ok() const { return relay_.joinable(); }
    // The proxy's display name, for DISPLAY or an X connection.
    QByteArray display() const { return ':' + QByteArray::number(number_); }
    // Closes both ends; the client reads end of file at once.
    void cut();

private:
    // The X socket of display n: the abstract name (its exact length) or the file.
    const sockaddr* address(int n, bool abstract);
    void run();

    int target_ = -1, number_ = -1, listener_ = -1;
    int stop_[2] = {-1, -1};
    sockaddr_un addr_{};
    socklen_t addrLength_ = 0;
    std::thread relay_;
};

} // namespace vetra::test
