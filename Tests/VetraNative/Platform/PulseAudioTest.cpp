// The one sound server client against a private PulseAudio: the facts the call watcher reads
// and the checks the setup window makes share one connection, a lost server clears the facts,
// and a check reconnects at once to the server that is there now.
#include "VetraNative/Platform/PulseAudio.h"

#include "Support/EventLoop.h"
#include "Support/PulseServer.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vetra;
using test::waitFor;

namespace {

bool hasSource(const SoundServer::Facts& facts, const QString& name, bool monitor) {
    for (const SoundServer::Source& s : facts.sources)
        if (s.name == name) return s.monitor == monitor;
    return false;
}

} // namespace

TEST(PulseAudio, FactsAndChecksShareOneConnectionThatFollowsTheServer) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "no pulseaudio";
    auto server = std::make_unique<test::PulseServer>();
    ASSERT_TRUE(server->up());

    auto client = PulseAudio::open();
    int changes = 0;
    Subscription heard = client->onFactsChanged([&] { ++changes; });
    client->start();
    ASSERT_TRUE(waitFor([&] {
        return client->facts().defaultSink == QLatin1String("test") &&
               hasSource(client->facts(), QStringLiteral("test.monitor"), true);
    }));
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(client->loopMadeOnMainThread()) << "start() opened the library on the main thread";

    // The checks: the null sink's monitor opens, but only a real input counts as a microphone.
    EXPECT_TRUE(client->outputMonitorOpens());
    EXPECT_FALSE(client->hasCaptureSource());
    ASSERT_EQ(server->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                             QStringLiteral("source_name=mic")}),
              0);
    EXPECT_TRUE(client->hasCaptureSource());
    ASSERT_TRUE(waitFor([&] { return hasSource(client->facts(), QStringLiteral("mic"), false); }));
    // Facts and checks came over one connection.
    EXPECT_EQ(server->pactlOutput({QStringLiteral("list"), QStringLiteral("clients")})
                  .count("application.name = \"Pindle\""),
              1);

    // The server dies: the facts clear and listeners hear it.
    const int before = changes;
    server->kill();
    // (Sooner than the 5 s retry, which would find no server and clear them too.)
    ASSERT_TRUE(waitFor([&] { return client->facts() == SoundServer::Facts{}; }, 3000));
    EXPECT_GT(changes, before);
    EXPECT_FALSE(client->hasCaptureSource());

    // Another server comes: a check reaches it at once, and the facts follow the new connection.
    server.reset();
    server = std::make_unique<test::PulseServer>();
    ASSERT_TRUE(server->up());
    EXPECT_TRUE(client->outputMonitorOpens());
    EXPECT_FALSE(client->hasCaptureSource());
    ASSERT_TRUE(waitFor([&] { return client->facts().defaultSink == QLatin1String("test"); }, 3000));
}

// Whoever comes first opens the library and the loop: start() hands that to a worker, while a
// check (which blocks anyway) does it where it runs; either way there is one loop, and a
// start() after a check connects at once.
TEST(PulseAudio, TheFirstUseOpensTheLoopWhereItCanWait) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "no pulseaudio";
    auto server = std::make_unique<test::PulseServer>();
    ASSERT_TRUE(server->up());
    auto checked = PulseAudio::open();
    EXPECT_TRUE(checked->outputMonitorOpens());
    EXPECT_TRUE(checked->loopMadeOnMainThread());
    checked->start();
    ASSERT_TRUE(waitFor([&] { return checked->facts().defaultSink == QLatin1String("test"); }));
    EXPECT_TRUE(checked->loopMadeOnMainThread());
}

TEST(PulseAudio, AClientMadeOffTheMainThreadHandsItsFactsToTheMainThread) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "no pulseaudio";
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    // The permissions queue may be the first to ask for the shared client.
    std::shared_ptr<PulseAudio> client;
    QThread* maker = QThread::create([&] { client = PulseAudio::open(); });
    maker->start();
    maker->wait();
    delete maker;
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->outputMonitorOpens());

    QThread* heardOn = nullptr;
    Subscription heard = client->onFactsChanged([&] { heardOn = QThread::currentThread(); });
    client->start();
    ASSERT_TRUE(waitFor([&] { return client->facts().defaultSink == QLatin1String("test"); }, 5000));
    EXPECT_EQ(heardOn, QCoreApplication::instance()->thread());
}

namespace {

// Collects what the process writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::fclose(file_);
    }
    QByteArray text() {
        std::fflush(stderr);
        QByteArray out;
        std::rewind(file_);
        char buf[4096];
        while (const size_t n = std::fread(buf, 1, sizeof buf, file_))
            out.append(buf, qsizetype(n));
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// A Unix socket at `path`: listening while it is held, or, once closed, the file a server that
// died leaves behind.
class SoundSocket {
public:
    explicit SoundSocket(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
              ::listen(fd_, 4) == 0;
    }
    ~SoundSocket() { close(); }
    SoundSocket(const SoundSocket&) = delete;
    SoundSocket& operator=(const SoundSocket&) = delete;
    bool ok() const { return ok_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace

// Whether a sound server may answer is told without the client library, from where the library
// would look: the servers PULSE_SERVER lists, a server the settings name, else the session's
// socket. A socket file nothing listens on (a server that died) is no server.
TEST(PulseAudio, TellsWhetherAServerMayAnswerWithoutTheLibrary) {
    if (QFile::exists(QStringLiteral("/var/run/pulse/native")))
        GTEST_SKIP() << "this machine runs a system-wide sound server";
    test::TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("run/pulse")));
    QDir().mkpath(dir.file(QStringLiteral("config/pulse")));
    SoundSocket live(dir.file(QStringLiteral("live.sock")));
    SoundSocket dead(dir.file(QStringLiteral("dead.sock")));
    ASSERT_TRUE(live.ok() && dead.ok());
    dead.close();
    const QByteArray livePath = QFile::encodeName(dir.file(QStringLiteral("live.sock")));
    const QByteArray deadPath = QFile::encodeName(dir.file(QStringLiteral("dead.sock")));
    const QByteArray run = QFile::encodeName(dir.file(QStringLiteral("run")));
    const QByteArray config = QFile::encodeName(dir.file(QStringLiteral("config")));

    struct Case {
        const char* what;
        std::optional<QByteArray> server; // PULSE_SERVER
        const char* sessionSocket;        // "live", "dead" or none at $XDG_RUNTIME_DIR/pulse/native
        QByteArray clientConf;            // $XDG_CONFIG_HOME/pulse/client.conf
        bool answers;
    };
    const Case cases[] = {
        {"nothing anywhere", std::nullopt, nullptr, {}, false},
        {"the session's socket listens", std::nullopt, "live", {}, true},
        {"the session's socket is left from a server that died", std::nullopt, "dead", {}, false},
        {"the settings name a server", std::nullopt, nullptr, "; a comment\ndefault-server = tcp:box\n", true},
        {"the settings name none", std::nullopt, nullptr, "# default-server = tcp:box\nautospawn = no\n", false},
        {"the environment's socket listens", "unix:" + livePath, nullptr, {}, true},
        {"a bare path", livePath, nullptr, {}, true},
        {"the environment's socket is dead", "unix:" + deadPath, "live", {}, false},
        {"a list whose second listens", "unix:/nonexistent/native {0123} unix:" + livePath, nullptr, {}, true},
        {"a server over the network", QByteArray("tcp:localhost:4713"), nullptr, {}, true},
        {"a host name", QByteArray("soundbox"), nullptr, {}, true},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.file(QStringLiteral("run/pulse/native")));
        if (c.sessionSocket) {
            ASSERT_TRUE(QFile::link(dir.file(QString::fromLatin1(c.sessionSocket) + QStringLiteral(".sock")),
                                    dir.file(QStringLiteral("run/pulse/native"))));
        }
        QFile::remove(dir.file(QStringLiteral("config/pulse/client.conf")));
        if (!c.clientConf.isEmpty()) dir.write(QStringLiteral("config/pulse/client.conf"), c.clientConf);
        test::ScopedEnv server("PULSE_SERVER", c.server);
        test::ScopedEnv runtime("PULSE_RUNTIME_PATH", std::nullopt);
        test::ScopedEnv clientConfig("PULSE_CLIENTCONFIG", std::nullopt);
        test::ScopedEnv session("XDG_RUNTIME_DIR", run);
        test::ScopedEnv settings("XDG_CONFIG_HOME", config);
        EXPECT_EQ(PulseAudio::serverMayAnswer(), c.answers) << c.what;
    }
}

// Checks and retries reconnect every few seconds; the log tells each state of the server
// once, when it changes, and stays quiet while it does not.
TEST(PulseAudio, TheLogTellsEachStateOfTheServerOnce) {
    test::ScopedEnv log("VETRA_LOG", QByteArray("1"));
    test::ScopedEnv nowhere("PULSE_SERVER", QByteArray("unix:/nonexistent/pindle-test/native"));
    Env::resetForTesting();
    StderrCapture err;
    auto client = PulseAudio::open();
    client->start();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(client->hasCaptureSource());
    test::turnTheLoop();
    EXPECT_EQ(err.text().count("[vetra] sound: no sound server\n"), 1) << err.text().constData();
    EXPECT_EQ(err.text().count("sound server reached"), 0);

    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
        Env::resetForTesting();
        GTEST_SKIP() << "no pulseaudio for the way back";
    }
    auto server = std::make_unique<test::PulseServer>();
    ASSERT_TRUE(server->up());
    EXPECT_TRUE(client->outputMonitorOpens());
    EXPECT_TRUE(client->outputMonitorOpens());
    EXPECT_EQ(err.text().count("[vetra] sound: sound server reached\n"), 1) << err.text().constData();
    server->kill();
    ASSERT_TRUE(waitFor([&] { return err.text().count("[vetra] sound: no sound server\n") == 2; }, 5000))
        << err.text().constData();
    EXPECT_FALSE(client->hasCaptureSource());
    EXPECT_EQ(err.text().count("[vetra] sound: no sound server\n"), 2);
    Env::resetForTesting();
}

// With no sound server the client tries again later, each failed attempt waiting twice as
// long up to a minute, so a desktop without one is not asked every five seconds; each attempt
// counts once, however many ways its failure is reported.
TEST(PulseAudio, RetriesWithoutAServerWaitLongerEachTime) {
    struct Case {
        int failures;
        int waitMs;
    };
    for (const Case c : {Case{1, 5000}, Case{2, 10000}, Case{3, 20000}, Case{4, 40000}, Case{5, 60000},
                         Case{9, 60000}, Case{1000, 60000}})
        EXPECT_EQ(PulseAudio::retryDelayMs(c.failures), c.waitMs) << c.failures << " failures";

    test::ScopedEnv nowhere("PULSE_SERVER", QByteArray("unix:/nonexistent/pindle-test/native"));
    auto client = PulseAudio::open();
    EXPECT_EQ(client->retryInMs(), -1) << "nothing is armed before the client starts";
    client->start();
    for (const int expected : {5000, 10000, 20000, 40000, 60000, 60000}) {
        ASSERT_TRUE(waitFor([&] { return client->retryInMs() == expected; }, 3000))
            << "armed " << client->retryInMs() << " ms, not " << expected;
        test::turnTheLoop();
        EXPECT_EQ(client->retryInMs(), expected) << "a second report of the same failure re-armed it";
        // What the armed timer does once its wait is over.
        client->retryForTesting();
    }
}
