// The approval service end to end: the real hook tool against the service listening on a
// private socket, with the notch played by a test handler on the tile context.
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Sessions/SessionStore.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <cstring>
#include <gmock/gmock.h>
#include <poll.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vetra;
using ApproveWire::Agent;

namespace {

const std::string allowOut =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
    "\n";
const std::string denyOut =
    R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from Pindle."},)"
    R"("hookEventName":"PermissionRequest"}})"
    "\n";

std::string hook(const std::string& session, const std::string& command = "npm test") {
    return R"({"tool_name":"Bash","tool_input":{"command":")" + command +
           R"("},"cwd":"/w/pindle","session_id":")" + session + R"("})";
}

// Spins the event loop until the condition holds or fifteen seconds pass.
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done()) return true;
        if (t.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// One run of the real hook tool, driven without blocking the event loop.
class Tool {
public:
    Tool(const QString& agent, const std::string& input, const std::string& socket) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), QString::fromStdString(socket));
        p_.setProcessEnvironment(env);
        p_.start(test::builtProgram("PINDLE_APPROVE_BIN"), {agent});
        p_.waitForStarted();
        p_.write(input.data(), static_cast<qint64>(input.size()));
        p_.closeWriteChannel();
    }
    ~Tool() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    bool finish(int ms = 15000) {
        return waitFor([&] { return p_.state() == QProcess::NotRunning; }, ms);
    }
    std::string out() { return p_.readAllStandardOutput().toStdString(); }
    int exitCode() const { return p_.exitCode(); }

private:
    QProcess p_;
};

// A raw client that sends its line and then neither reads nor hangs up.
struct HungClient {
    int fd = -1;
    explicit HungClient(const std::string& path, const std::string& line) {
        fd = ApproveSocket::connect(path).value_or(-1);
        if (fd >= 0) ApproveSocket::write(fd, line);
    }
    ~HungClient() {
        if (fd >= 0) ::close(fd);
    }
};

struct ServiceFixture : ::testing::Test {
    test::TempDir dir;
    std::string sock = dir.file(QStringLiteral("run/approve.sock")).toStdString();
    TileContext ctx;
    std::vector<PeekAsk> asks;
    std::vector<QString> retracted;
    std::vector<std::pair<qint32, QString>> terminals;
    bool accept = true;
    double offsetMs = 0; // moves the service's clock ahead of the wall clock
    std::unique_ptr<ApprovalService> service;

    void SetUp() override {
        if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty())
            GTEST_SKIP() << "PINDLE_APPROVE_BIN is not set";
        ctx.onPeekAsk = [this](const PeekAsk& a) {
            asks.push_back(a);
            return accept;
        };
        ctx.onRetractAsk = [this](const QString& id) { retracted.push_back(id); };
        service = std::make_unique<ApprovalService>(makeDeps());
        ASSERT_TRUE(service->start());
    }

    ApprovalService::Deps makeDeps(double waitSeconds = ApproveWire::waitSeconds) {
        ApprovalService::Deps d;
        d.ctx = &ctx;
        d.now = [this] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) + offsetMs; };
        d.socketPath = [this] { return QString::fromStdString(sock); };
        d.waitSeconds = waitSeconds;
        d.nextCardDelayMs = 50;
        d.showTerminal = [this](qint32 pid, const QString& cwd) -> std::optional<QString> {
            QMetaObject::invokeMethod(
                &ctx, [this, pid, cwd] { terminals.emplace_back(pid, cwd); }, Qt::QueuedConnection);
            return QStringLiteral("Could not find the terminal");
        };
        return d;
    }

    void restart(double waitSeconds) {
        service.reset();
        service = std::make_unique<ApprovalService>(makeDeps(waitSeconds));
        ASSERT_TRUE(service->start());
    }

    bool asksReach(std::size_t n) {
        return waitFor([&] { return asks.size() >= n; });
    }
};

TEST_F(ServiceFixture, AnApprovalReachesTheCardAndTheAnswerReachesTheAgent) {
    Tool tool(QStringLiteral("claude"), hook("sess-1"), sock);
    ASSERT_TRUE(asksReach(1));
    const PeekAsk& a = asks[0];
    EXPECT_EQ(a.title, QStringLiteral("Claude Code: allow Bash in pindle?"));
    EXPECT_EQ(a.sub, QStringLiteral("npm test · click for Terminal"));
    EXPECT_EQ(a.id, QStringLiteral("approve-0"));
    EXPECT_EQ(a.yes, QStringLiteral("Approve"));
    EXPECT_EQ(a.no, QStringLiteral("Deny"));
    EXPECT_EQ(a.color, QStringLiteral("#F27BB5"));
    EXPECT_EQ(a.tone, NoticeGlow::Tone::needsYou());
    EXPECT_FALSE(a.urgent);
    EXPECT_GT(a.ms, 107000);
    EXPECT_LE(a.ms, 109000);
    EXPECT_TRUE(service->covers(QStringLiteral("sess-1")));
    a.approve();
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), allowOut);
    EXPECT_EQ(tool.exitCode(), 0);
    // Answering again (the card pressed twice) does nothing.
    a.deny();
    EXPECT_TRUE(service->covers(QStringLiteral("sess-1"))); // answered less than 60 s ago
}

TEST_F(ServiceFixture, AClickOnTheCardOpensTheTerminalAndDefers) {
    Tool tool(QStringLiteral("codex"), hook("s"), sock);
    ASSERT_TRUE(asksReach(1));
    asks[0].other();
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), "");
    ASSERT_TRUE(waitFor([&] { return !terminals.empty() && ctx.toastText(); }));
    EXPECT_EQ(terminals[0].second, QStringLiteral("/w/pindle"));
    EXPECT_EQ(ctx.toastText(), QStringLiteral("Could not find the terminal"));
}

TEST_F(ServiceFixture, TwoRequestsAreAnsweredInOrder) {
    Tool first(QStringLiteral("claude"), hook("a", "one"), sock);
    ASSERT_TRUE(asksReach(1));
    Tool second(QStringLiteral("claude"), hook("b", "two"), sock);
    ASSERT_TRUE(waitFor([&] { return service->queued().size() == 2; }));
    EXPECT_EQ(asks.size(), 1u); // one card at a time
    asks[0].deny();
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.out(), denyOut);
    ASSERT_TRUE(asksReach(2));
    EXPECT_EQ(asks[1].id, QStringLiteral("approve-1"));
    EXPECT_EQ(asks[1].sub, QStringLiteral("two · click for Terminal"));
    asks[1].approve();
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.out(), allowOut);
}

TEST_F(ServiceFixture, AHungClientDoesNotBlockTheNext) {
    restart(5); // a card's time runs out two seconds after its request
    const ApproveWire::Request stuck{
        Agent::claude, ApproveWire::Kind::approval, "Bash", "x", "/w", "hung", 1};
    HungClient hung(sock, ApproveWire::line(stuck));
    ASSERT_TRUE(asksReach(1));
    // The next request comes a second later, so it still has time left when the hung one
    // runs out, however late a loaded machine fires that moment.
    QElapsedTimer gap;
    gap.start();
    while (gap.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Tool tool(QStringLiteral("claude"), hook("next"), sock);
    // The hung request is answered defer when its time runs out; the next card follows.
    ASSERT_TRUE(asksReach(2));
    EXPECT_THAT(retracted, ::testing::Contains(QStringLiteral("approve-0")));
    EXPECT_EQ(ApproveSocket::readLine(hung.fd, 1, 65536),
              std::optional<std::string>(R"({"decision":"defer"})"));
    asks[1].approve();
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), allowOut);
}

TEST_F(ServiceFixture, AWithdrawnAskAnswersDefer) {
    Tool tool(QStringLiteral("claude"), hook("abc"), sock);
    ASSERT_TRUE(asksReach(1));
    const double arrived = service->queued().at(0).arrived;
    LiveSession live;
    live.id = QStringLiteral("proj/abc");
    live.waitingFor = WaitReason::approval;
    live.lastActivityAt = arrived + 2000;
    service->movedOn({live}); // still waiting: the ask stays
    live.waitingFor.reset();
    live.lastActivityAt = arrived + 1000;
    service->movedOn({live}); // only 1 s later: the ask stays
    EXPECT_EQ(service->queued().size(), 1u);
    live.lastActivityAt = arrived + 2000;
    service->movedOn({live});
    EXPECT_EQ(retracted, std::vector<QString>{QStringLiteral("approve-0")});
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), "");
    EXPECT_EQ(tool.exitCode(), 0);
}

TEST_F(ServiceFixture, TheSessionStoreTellsWhenAnAgentMovedOn) {
    SessionStore store;
    service->watch(store);
    service->watch(store); // once is enough
    Tool tool(QStringLiteral("codex"), hook("rollout-7"), sock);
    ASSERT_TRUE(asksReach(1));
    LiveSession live;
    live.id = QStringLiteral("rollout-7");
    live.lastActivityAt = service->queued().at(0).arrived + 5000;
    live.stopped = true;
    live.waitingFor = WaitReason::approval; // stopped counts as moved on even while it says it waits
    store.apply({live});
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), "");
    EXPECT_TRUE(service->queued().isEmpty());
}

TEST_F(ServiceFixture, ACardAnsweredWhileItIsOfferedDoesNotHoldTheQueue) {
    ctx.onPeekAsk = [this](const PeekAsk& a) {
        asks.push_back(a);
        a.approve(); // a notch that answers at once
        return true;
    };
    Tool first(QStringLiteral("claude"), hook("x"), sock);
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.out(), allowOut);
    Tool second(QStringLiteral("claude"), hook("y"), sock);
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.out(), allowOut);
}

TEST_F(ServiceFixture, WhileThePanelIsOpenOneToastThenTheCardWhenItShuts) {
    accept = false;
    ctx.setPanelOpen(true);
    Tool tool(QStringLiteral("claude"), hook("p"), sock);
    ASSERT_TRUE(asksReach(1));
    EXPECT_EQ(
        ctx.toastText(),
        QStringLiteral(
            "Claude Code asks to run Bash. Answer on the pill once the panel shuts, or in its terminal."));
    ctx.setToastText(std::nullopt);
    // A second arrival offers again: no second toast for the first client.
    Tool other(QStringLiteral("claude"), hook("q"), sock);
    ASSERT_TRUE(asksReach(2));
    EXPECT_FALSE(ctx.toastText());
    accept = true;
    ctx.setPanelOpen(false);
    ASSERT_TRUE(asksReach(3));
    EXPECT_EQ(asks[2].id, QStringLiteral("approve-0"));
    asks[2].approve();
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), allowOut);
}

TEST_F(ServiceFixture, AWaitingNoticeRaisesACardAndNoReply) {
    Tool tool(
        QStringLiteral("gemini"),
        R"({"notification_type":"ToolPermission","details":{"title":"Shell"},"cwd":"/w/site","sessionId":"g1"})",
        sock);
    ASSERT_TRUE(asksReach(1));
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), "");
    EXPECT_EQ(asks[0].title, QStringLiteral("Gemini CLI needs you in site"));
    EXPECT_EQ(asks[0].sub, QStringLiteral("Shell"));
    EXPECT_EQ(asks[0].id, QStringLiteral("wait-g1"));
    EXPECT_EQ(asks[0].yes, QStringLiteral("Terminal"));
    EXPECT_EQ(asks[0].no, QStringLiteral("Dismiss"));
    EXPECT_EQ(asks[0].ms, 20000);
    EXPECT_TRUE(service->covers(QStringLiteral("g1")));
    offsetMs = 59000;
    EXPECT_TRUE(service->covers(QStringLiteral("g1")));
    offsetMs = 61000;
    EXPECT_FALSE(service->covers(QStringLiteral("g1")));
    EXPECT_TRUE(service->queued().isEmpty());
}

TEST_F(ServiceFixture, AWaitingNoticeWithoutSessionAndNoNotchBecomesAToast) {
    accept = false;
    Tool tool(QStringLiteral("grok"), R"({"message":"Grok wants to run a command"})", sock);
    ASSERT_TRUE(asksReach(1));
    EXPECT_EQ(asks[0].id, QStringLiteral("wait-"));
    EXPECT_EQ(ctx.toastText(), QStringLiteral("Grok needs you. Answer it in its terminal."));
    EXPECT_FALSE(service->covers(QString()));
}

TEST_F(ServiceFixture, DecideAnswersTheNamedRequest) {
    Tool first(QStringLiteral("claude"), hook("same", "one"), sock);
    ASSERT_TRUE(asksReach(1));
    Tool second(QStringLiteral("claude"), hook("same", "two"), sock);
    ASSERT_TRUE(waitFor([&] { return service->queued().size() == 2; }));
    // Two asks of one session: the session alone does not say which.
    EXPECT_FALSE(service->decide(QStringLiteral("same"), true));
    const auto pending = service->queued();
    EXPECT_EQ(pending[1].cardId, QStringLiteral("approve-1"));
    ASSERT_TRUE(service->decide(pending[1].id, false));
    EXPECT_FALSE(service->decide(pending[1].id, false)); // already answered
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.out(), denyOut);
    // Now it is the only one: the session's fallback answers it and takes its card back.
    EXPECT_TRUE(service->decide(QStringLiteral("same"), true));
    EXPECT_EQ(retracted, std::vector<QString>{QStringLiteral("approve-0")});
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.out(), allowOut);
    EXPECT_FALSE(service->decide(QString(), true));
}

TEST_F(ServiceFixture, BadLinesAndDepartedClientsShowNothing) {
    { HungClient half(sock, R"({"agent":"claude")"); } // hangs up before the line ends
    HungClient garbage(sock, "not json\n");
    HungClient big(sock, std::string(70000, 'x'));
    ASSERT_TRUE(waitFor([&] { return ApproveSocket::readLine(garbage.fd, 0.01, 10) == std::nullopt; }));
    // Both were dropped: the service closed them.
    char b;
    EXPECT_TRUE(waitFor([&] { return ::recv(big.fd, &b, 1, MSG_DONTWAIT) == 0; }));
    EXPECT_TRUE(waitFor([&] { return ::recv(garbage.fd, &b, 1, MSG_DONTWAIT) == 0; }));
    EXPECT_TRUE(asks.empty());
    // A tool that gives up takes its card down and a press afterwards does nothing.
    {
        Tool tool(QStringLiteral("claude"), hook("gone"), sock);
        ASSERT_TRUE(asksReach(1));
    } // killed
    ASSERT_TRUE(waitFor([&] { return !retracted.empty(); }));
    EXPECT_EQ(retracted[0], QStringLiteral("approve-3"));
    asks[0].approve();
    EXPECT_TRUE(service->queued().isEmpty());
}

TEST_F(ServiceFixture, StartingTwiceChangesNothingAndOtherFilesAreNeverTaken) {
    EXPECT_TRUE(service->start());
    EXPECT_TRUE(service->listening());
    struct stat st {};
    ASSERT_EQ(::lstat(sock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second service cannot take the live socket.
    ApprovalService second(makeDeps());
    EXPECT_FALSE(second.start());
    // A plain file where the socket should be stays, and listening fails.
    service->stop();
    EXPECT_NE(::lstat(sock.c_str(), &st), 0); // our socket file was removed
    dir.write(QStringLiteral("run/approve.sock"), "data");
    ApprovalService third(makeDeps());
    EXPECT_FALSE(third.start());
    EXPECT_EQ(dir.read(QStringLiteral("run/approve.sock")), "data");
}

TEST_F(ServiceFixture, ConnectionsOfAnotherUserAreDropped) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    ::chmod(sock.c_str(), 0666);
    ::chmod(dir.file(QStringLiteral("run")).toLocal8Bit().constData(), 0755);
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    const std::string line = ApproveWire::line(
        ApproveWire::Request{Agent::claude, ApproveWire::Kind::approval, "Bash", "x", "/w", "s", 1});
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const auto report = [&](char code) {
        (void)!::write(result[1], &code, 1);
        ::_exit(0);
    };
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) report('3');
        // Connect without our own listener check, then send a request anyway.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, sock.data(), sock.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) report('4');
        (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        char b;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 5000);
        report(::read(fd, &b, 1) > 0 ? '1' : '0'); // '0': the app hung up without answering
    }
    ::close(result[1]);
    char code = 0;
    ASSERT_TRUE(waitFor([&] {
        pollfd p{result[0], POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && ::read(result[0], &code, 1) == 1;
    }));
    ::close(result[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(code, '0');
    EXPECT_TRUE(asks.empty());
}

} // namespace
