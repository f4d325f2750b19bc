#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Approve/ApproveWire.h"

#include "FullQueue.h"
#include "Support/TempDir.h"

#include <chrono>
#include <csignal>
#include <future>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vetra;

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(std::optional<int> f) : fd(f.value_or(-1)) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    bool ok() const { return fd >= 0; }
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

struct SocketFixture : ::testing::Test {
    test::TempDir dir;
    std::string path(const char* rel) const { return dir.file(QString::fromUtf8(rel)).toStdString(); }
};

TEST_F(SocketFixture, ListeningCreatesAPrivateFolderAndSocketWhateverTheMask) {
    const std::string p = path("run/Vetra Native/approve.sock");
    const mode_t before = ::umask(0);
    Fd listener(ApproveSocket::listen(p));
    const mode_t after = ::umask(before);
    ASSERT_TRUE(listener.ok());
    EXPECT_EQ(after, 0u); // the mask is put back
    EXPECT_EQ(modeOf(p), 0600u);
    EXPECT_EQ(modeOf(path("run/Vetra Native")), 0700u);
    EXPECT_EQ(modeOf(path("run")), 0700u);
}

TEST_F(SocketFixture, ALiveListenerIsNeverStolen) {
    const std::string p = path("a.sock");
    Fd first(ApproveSocket::listen(p));
    ASSERT_TRUE(first.ok());
    EXPECT_FALSE(ApproveSocket::listen(p));
    Fd client(ApproveSocket::connect(p));
    EXPECT_TRUE(client.ok()); // the first listener still answers
}

// A listener that takes no connections (its app stopped): once its queue is full a connect
// would wait for as long as the app stays stopped. With a time-out it gives up then, and
// listening on the path leaves the stuck listener its place instead of waiting on it.
// Each call runs beside the test, which waits far longer than any of them may take.
TEST_F(SocketFixture, AListenerWithAFullQueueKeepsNoCallerWaiting) {
    const std::string p = path("stuck.sock");
    Fd stuck(ApproveSocket::listen(p));
    ASSERT_TRUE(stuck.ok());
    const test::FullQueue queued(p);
    ASSERT_TRUE(queued.full) << "the queue never filled";
    auto connecting = std::async(std::launch::async, [&] { return ApproveSocket::connect(p, 0.3).has_value(); });
    auto listening = std::async(std::launch::async, [&] { return ApproveSocket::listen(p).has_value(); });
    const auto ended = [](std::future<bool>& f) {
        return f.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    const bool connectEnded = ended(connecting), listenEnded = ended(listening);
    // Closing the listener frees a call still waiting, so the test ends either way.
    ::close(stuck.fd);
    stuck.fd = -1;
    const bool connected = connecting.get(), listened = listening.get();
    EXPECT_TRUE(connectEnded) << "connect waited on the full queue";
    EXPECT_FALSE(connectEnded && connected);
    EXPECT_TRUE(listenEnded) << "listen waited on the stuck listener";
    EXPECT_FALSE(listenEnded && listened);
}

TEST_F(SocketFixture, AStaleSocketIsReplacedButOtherFilesStay) {
    const std::string p = path("stale.sock");
    { Fd old(ApproveSocket::listen(p)); } // closed: the file stays behind, nobody listens
    Fd again(ApproveSocket::listen(p));
    EXPECT_TRUE(again.ok());

    const QString file = dir.write(QStringLiteral("plain.sock"), "keep me");
    EXPECT_FALSE(ApproveSocket::listen(file.toStdString()));
    EXPECT_EQ(dir.read(QStringLiteral("plain.sock")), "keep me");

    ASSERT_EQ(::symlink(file.toLocal8Bit().constData(), path("link.sock").c_str()), 0);
    EXPECT_FALSE(ApproveSocket::listen(path("link.sock")));
    EXPECT_EQ(dir.read(QStringLiteral("plain.sock")), "keep me");
}

TEST(ApproveSocketPaths, TheLimitIsTheAddressSize) {
    EXPECT_EQ(ApproveSocket::maxPathBytes(), 107u);
    // Build paths of exact lengths under a short private folder.
    char tmpl[] = "/tmp/vaXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string base = tmpl;
    const auto ofLength = [&](std::size_t n) { return base + "/" + std::string(n - base.size() - 1, 's'); };
    Fd fits(ApproveSocket::listen(ofLength(107)));
    EXPECT_TRUE(fits.ok());
    Fd client(ApproveSocket::connect(ofLength(107)));
    EXPECT_TRUE(client.ok());
    EXPECT_FALSE(ApproveSocket::listen(ofLength(108)));
    EXPECT_FALSE(ApproveSocket::connect(ofLength(108)));
    ::unlink(ofLength(107).c_str());
    ::rmdir(base.c_str());
}

TEST_F(SocketFixture, AcceptedConnectionsAreNonBlockingAndOurOwn) {
    const std::string p = path("b.sock");
    Fd listener(ApproveSocket::listen(p));
    EXPECT_FALSE(ApproveSocket::accept(listener.fd + 1000)); // not a socket
    ::fcntl(listener.fd, F_SETFL, O_NONBLOCK);
    EXPECT_FALSE(ApproveSocket::accept(listener.fd)); // nothing waiting
    Fd client(ApproveSocket::connect(p));
    int refused = 0;
    Fd server(ApproveSocket::accept(listener.fd, &refused));
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(::fcntl(server.fd, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(ApproveSocket::peerUid(server.fd), ::geteuid());
    EXPECT_EQ(ApproveSocket::peerUid(client.fd), ::geteuid());
}

struct Pair {
    int a = -1, b = -1;
    Pair() {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        a = fds[0];
        b = fds[1];
    }
    ~Pair() {
        if (a >= 0) ::close(a);
        if (b >= 0) ::close(b);
    }
    void closeB() {
        ::close(b);
        b = -1;
    }
};

TEST(ApproveSocketLines, ReadLineCases) {
    {
        Pair p;
        ASSERT_TRUE(ApproveSocket::write(p.b, "abc\ndef"));
        EXPECT_EQ(ApproveSocket::readLine(p.a, 5, 65536), "abc");
    }
    {
        Pair p;
        ApproveSocket::write(p.b, "no line feed");
        p.closeB();
        EXPECT_FALSE(ApproveSocket::readLine(p.a, 5, 65536));
    }
    {
        Pair p;
        std::thread writer([&] { ApproveSocket::write(p.b, std::string(65537, 'x')); });
        EXPECT_FALSE(ApproveSocket::readLine(p.a, 5, 65536)); // gives up once over the limit
        p.closeB();
        writer.join();
    }
    {
        Pair p;
        EXPECT_FALSE(ApproveSocket::readLine(p.a, 0.05, 65536)); // silence until the time-out
    }
}

TEST(ApproveSocketLines, WritingToAClosedPeerFailsWithoutASignal) {
    Pair p;
    EXPECT_TRUE(ApproveSocket::write(p.a, ""));
    p.closeB();
    // With the default SIGPIPE action a signal would end the test process here.
    auto* old = std::signal(SIGPIPE, SIG_DFL);
    EXPECT_FALSE(ApproveSocket::write(p.a, "x\n"));
    std::signal(SIGPIPE, old);
}

TEST(ApproveLineBufferTest, FeedsUntilTheFirstLine) {
    ApproveLineBuffer b;
    EXPECT_FALSE(b.feed("ab"));
    EXPECT_EQ(b.feed("c\nd"), "abc");
    EXPECT_TRUE(b.buf.empty());
    EXPECT_FALSE(b.overflowing());
    b.feed(std::string(ApproveWire::maxLineBytes, 'x'));
    EXPECT_FALSE(b.overflowing());
    b.feed("x");
    EXPECT_TRUE(b.overflowing());
}

} // namespace
