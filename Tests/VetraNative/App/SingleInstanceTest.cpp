// The running copy's end of the instance socket: callers are read without blocking the
// main thread, each within a deadline, and only so many are held at once.
#include "VetraNative/App/SingleInstance.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Support/Env.h"

#include <QThread>

#include <algorithm>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vetra {
namespace {

using test::waitFor;

// A raw caller of the instance socket.
struct RawCaller {
    int fd = -1;
    explicit RawCaller(const std::string& path) { fd = ApproveSocket::connect(path).value_or(-1); }
    ~RawCaller() {
        if (fd >= 0) ::close(fd);
    }
    bool send(const std::string& line) const {
        return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
    }
    // True while the other end has neither answered nor hung up.
    bool held() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
    // The bytes the other end sent before hanging up ("" when it hung up without a word),
    // read while the event loop turns; nothing when it never hangs up.
    std::optional<std::string> answer() const {
        std::string out;
        const bool ended = waitFor([&] {
            char buf[64];
            for (;;) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) {
                    out.append(buf, std::size_t(n));
                    continue;
                }
                if (n == 0) return true;
                return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            }
        });
        if (!ended) return std::nullopt;
        return out;
    }
};

struct InstanceFixture : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().toUtf8()};
    test::ScopedEnv display{"DISPLAY", QByteArray(":instance-test")};
    std::unique_ptr<SingleInstance> instance;
    int opened = 0;
    std::string path;

    void SetUp() override {
        Env::resetForTesting();
        instance = std::make_unique<SingleInstance>();
        ASSERT_TRUE(instance->claim());
        instance->serve([this] { ++opened; });
        path = (SingleInstance::folder() + QStringLiteral("/app-") + SingleInstance::displayKey() +
                QStringLiteral(".sock"))
                   .toStdString();
    }
    // Callers that connect and say nothing, let in one by one (the socket's backlog is
    // short): each is held before the next connects; past the cap the oldest held one is
    // hung up on as the next comes in.
    std::vector<std::unique_ptr<RawCaller>> silentCallers(std::size_t n) {
        std::vector<std::unique_ptr<RawCaller>> out;
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(std::make_unique<RawCaller>(path));
            if (i < SingleInstance::maxCallers)
                EXPECT_TRUE(waitFor([&] { return instance->callers() == i + 1; })) << i;
            else
                EXPECT_TRUE(waitFor([&] { return !out[i - SingleInstance::maxCallers]->held(); })) << i;
        }
        return out;
    }
    void TearDown() override {
        instance.reset();
        Env::resetForTesting();
    }
};

TEST_F(InstanceFixture, SilentCallersNeitherHoldUpTheNextNorAreWaitedFor) {
    // Before, each silent caller held the main thread for half a second and was hung up on
    // before the next one was even read.
    const auto silent = silentCallers(10);
    RawCaller second(path);
    ASSERT_TRUE(second.send("open\n"));
    ASSERT_TRUE(waitFor([&] { return opened == 1; }));
    EXPECT_EQ(second.answer(), std::optional<std::string>("ok\n"));
    for (const auto& c : silent)
        EXPECT_TRUE(c->held());
    EXPECT_EQ(instance->callers(), silent.size());
}

TEST_F(InstanceFixture, ACallerMayTakeItsTimeWithinTheDeadline) {
    RawCaller slow(path);
    // The listener sees the connection while nothing has been sent yet.
    ASSERT_TRUE(waitFor([&] { return instance->callers() == 1; }));
    for (int i = 0; i < 8; ++i) {
        test::turnTheLoop();
        QThread::msleep(100);
    }
    ASSERT_TRUE(slow.send("open\n"));
    ASSERT_TRUE(waitFor([&] { return opened == 1; }));
    EXPECT_EQ(slow.answer(), std::optional<std::string>("ok\n"));
}

TEST_F(InstanceFixture, OnlySoManyAreHeldAndTheSilentAreHungUpOnAtTheirDeadline) {
    const auto silent = silentCallers(SingleInstance::maxCallers + 8);
    ASSERT_TRUE(waitFor([&] { return !silent.front()->held() && instance->callers() == SingleInstance::maxCallers; }));
    EXPECT_EQ(silent.front()->answer(), std::optional<std::string>(""));
    EXPECT_TRUE(silent.back()->held());
    // A real caller still gets through, making room by hanging up on the oldest.
    RawCaller second(path);
    ASSERT_TRUE(second.send("open\n"));
    ASSERT_TRUE(waitFor([&] { return opened == 1; }));
    EXPECT_EQ(second.answer(), std::optional<std::string>("ok\n"));
    // Wrong words and over-long lines are hung up on without an answer.
    RawCaller wrong(path), longLine(path);
    ASSERT_TRUE(wrong.send("close\n"));
    ASSERT_TRUE(longLine.send(std::string(100, 'x')));
    EXPECT_EQ(wrong.answer(), std::optional<std::string>(""));
    EXPECT_EQ(longLine.answer(), std::optional<std::string>(""));
    EXPECT_EQ(opened, 1);
    // The rest go at their deadline.
    ASSERT_TRUE(waitFor([&] { return instance->callers() == 0; }, SingleInstance::callerDeadlineMs + 15000));
    EXPECT_EQ(silent.back()->answer(), std::optional<std::string>(""));
}

} // namespace
} // namespace vetra
