// The hook tool byte for byte: the real program against a listener in this process.
#include "VetraCore/Approve/ApproveTool.h"
#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Approve/HookConfig.h"

#include "FullQueue.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <chrono>
#include <future>
#include <gmock/gmock.h>
#include <poll.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace vetra;

namespace {

const std::string allowLine =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
    "\n";
const std::string denyLine =
    R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from Pindle."},)"
    R"("hookEventName":"PermissionRequest"}})"
    "\n";
const std::string bashHook =
    R"({"tool_name":"Bash","tool_input":{"command":"ls /tmp"},"cwd":"/w/p","session_id":"s1"})";

struct ToolRun {
    std::string out, err;
    int exitCode = -1;
    bool normalExit = false;
    double seconds = 0; // from start to exit
};

// Runs that must not wait for the app end well within this; the test listener holds its
// connection open for far longer, so a tool that waits anyway runs past it.
constexpr double promptSeconds = 5;
constexpr int holdMs = 30000;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ToolRun runTool(const QStringList& args, const std::string& input, const std::string& socketPath) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), QString::fromStdString(socketPath));
    p.setProcessEnvironment(env);
    const auto start = std::chrono::steady_clock::now();
    p.start(test::builtProgram("PINDLE_APPROVE_BIN"), args);
    p.waitForStarted();
    p.write(input.data(), static_cast<qint64>(input.size()));
    p.closeWriteChannel();
    p.waitForFinished(holdMs + 10000);
    return {p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString(), p.exitCode(),
            p.exitStatus() == QProcess::NormalExit, secondsSince(start)};
}

// Accepts one connection, keeps the line it reads and answers with the given bytes.
class TestListener {
public:
    explicit TestListener(std::string path) : path_(std::move(path)) {
        fd_ = ApproveSocket::listen(path_).value_or(-1);
    }
    ~TestListener() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    void serve(std::optional<std::string> reply, bool holdOpen = false) {
        thread_ = std::thread([this, reply, holdOpen] {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            connected = true;
            line = ApproveSocket::readLine(c, 10, 65536);
            if (reply) ApproveSocket::write(c, *reply);
            if (holdOpen) {
                // Keep the connection until the client hangs up, or far past any wait
                // a test allows.
                char b;
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, holdMs) > 0) (void)::read(c, &b, 1);
            }
            ::close(c);
        });
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

    std::optional<std::string> line;
    bool connected = false;

private:
    std::string path_;
    int fd_ = -1;
    std::thread thread_;
};

// The tool's standard streams: the hook event written and its input closed, and what the
// tool wrote read back once it has run.
struct HookPipes {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    explicit HookPipes(const std::string& event) {
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return;
        if (::write(in[1], event.data(), event.size()) != static_cast<ssize_t>(event.size())) return;
        ::close(in[1]);
        in[1] = -1;
    }
    bool ok() const { return in[0] >= 0 && out[0] >= 0 && err[0] >= 0 && in[1] < 0; }
    // Everything on standard output and standard error (the tool's ends closed first).
    std::pair<std::string, std::string> written() {
        for (int* end : {&out[1], &err[1]})
            if (*end >= 0) ::close(std::exchange(*end, -1));
        const auto all = [](int fd) {
            std::string text;
            char buf[256];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                text.append(buf, std::size_t(n));
            return text;
        };
        return {all(out[0]), all(err[0])};
    }
    ~HookPipes() {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd >= 0) ::close(fd);
    }
};

struct ToolFixture : ::testing::Test {
    test::TempDir dir;
    std::string sock = dir.file(QStringLiteral("approve.sock")).toStdString();
    void SetUp() override {
        if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty())
            GTEST_SKIP() << "PINDLE_APPROVE_BIN is not set";
    }
};

TEST_F(ToolFixture, PrintsTheAnswerForEachReply) {
    struct Case {
        const char* name;
        std::string reply;
        std::string out;
        bool holdOpen = false; // the listener keeps the connection after its reply
    };
    // A valid reply padded with leading blanks to the given line length.
    const auto padded = [](std::size_t length) {
        const std::string allow = "{\"decision\":\"allow\"}";
        return std::string(length - allow.size(), ' ') + allow + "\n";
    };
    const Case cases[] = {
        {"allow", "{\"decision\":\"allow\"}\n", allowLine},
        {"deny", "{\"decision\":\"deny\"}\n", denyLine},
        {"defer", "{\"decision\":\"defer\"}\n", ""},
        {"bytes after the line are ignored", "{\"decision\":\"allow\"}\n{\"decision\":\"deny\"}\n",
         allowLine},
        {"oversize", std::string(ApproveWire::maxLineBytes + 5000, 'x'), ""},
        {"a valid reply at the size limit", padded(ApproveWire::maxLineBytes), allowLine, true},
        {"a valid reply one byte past the limit", padded(ApproveWire::maxLineBytes + 1), "", true},
        {"a valid reply far past the limit", padded(3 * ApproveWire::maxLineBytes), "", true},
        {"bad reply", "{\"decision\":\"Allow\"}\n", ""},
        {"not json", "yes\n", ""},
        {"end of file without a line", "{\"decision\":\"allow\"}", ""},
    };
    for (const auto& c : cases) {
        TestListener l(sock);
        ASSERT_TRUE(l.ok()) << c.name;
        l.serve(c.reply, c.holdOpen);
        const ToolRun r = runTool({QStringLiteral("claude")}, bashHook, sock);
        l.join();
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_TRUE(r.normalExit) << c.name;
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_LT(r.seconds, promptSeconds) << c.name;
        // The request line, byte for byte; the tool's parent is this test process.
        const ApproveWire::Request want{ApproveWire::Agent::claude,
                                        ApproveWire::Kind::approval,
                                        "Bash",
                                        "ls /tmp",
                                        "/w/p",
                                        "s1",
                                        static_cast<std::int32_t>(::getpid())};
        const std::string wantLine = ApproveWire::line(want);
        EXPECT_EQ(l.line, wantLine.substr(0, wantLine.size() - 1)) << c.name;
    }
}

TEST_F(ToolFixture, BadCommandLinesPrintTheUsage) {
    const QStringList cases[] = {{}, {QStringLiteral("Claude")}, {QStringLiteral("cursor")}, {QString()}};
    for (const auto& args : cases) {
        const ToolRun r = runTool(args, bashHook, sock);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "usage: pindle-approve claude|codex|grok|gemini\n");
        EXPECT_EQ(r.exitCode, 0);
    }
    // Further arguments are ignored.
    const ToolRun extra = runTool({QStringLiteral("claude"), QStringLiteral("more")}, bashHook, sock);
    EXPECT_EQ(extra.err, "");
    EXPECT_EQ(extra.exitCode, 0);
}

TEST_F(ToolFixture, NoListenerMeansNoOutput) {
    const ToolRun r = runTool({QStringLiteral("codex")}, bashHook, sock);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    const ToolRun junk = runTool({QStringLiteral("claude")}, "not json", sock);
    EXPECT_EQ(junk.out, "");
    EXPECT_EQ(junk.exitCode, 0);
}

TEST_F(ToolFixture, WaitingAgentsSendTheirLineAndLeaveAtOnce) {
    struct Case {
        const char* agent;
        std::string hook;
        bool sends;
        std::string tool;
    };
    const Case cases[] = {
        {"gemini", R"({"notification_type":"ToolPermission","details":{"title":"Shell"}})", true, "Shell"},
        {"gemini", R"({"notification_type":"Idle","message":"idle"})", false, ""},
        {"grok", R"({"message":"Grok wants to run a command"})", true, ""},
    };
    for (const auto& c : cases) {
        TestListener l(sock);
        ASSERT_TRUE(l.ok());
        // The listener never replies and holds the connection: the tool must not wait for it.
        l.serve(std::nullopt, /*holdOpen=*/true);
        const ToolRun r = runTool({QString::fromUtf8(c.agent)}, c.hook, sock);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_LT(r.seconds, promptSeconds) << c.agent << " waited for a reply";
        if (!c.sends) {
            // Nothing connected: wake the listener thread by connecting ourselves.
            if (auto poke = ApproveSocket::connect(sock)) ::close(*poke);
            l.join();
            EXPECT_FALSE(l.line.has_value()) << c.agent << " " << c.hook;
            continue;
        }
        l.join();
        ASSERT_TRUE(l.line) << c.agent;
        const auto req = ApproveWire::parseRequest(*l.line);
        ASSERT_TRUE(req);
        EXPECT_EQ(req->kind, ApproveWire::Kind::waiting);
        EXPECT_EQ(req->tool, c.tool);
    }
}

TEST_F(ToolFixture, GivesUpQuietlyWhenNoReplyComesInTime) {
    TestListener l(sock);
    ASSERT_TRUE(l.ok());
    l.serve(std::nullopt, /*holdOpen=*/true);
    HookPipes pipes(bashHook);
    ASSERT_TRUE(pipes.ok());
    ApproveTool::Options options;
    options.waitSeconds = 0.2;
    options.path = [&] { return sock; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ApproveTool::run({"pindle-approve", "claude"}, pipes.in[0], pipes.out[1], pipes.err[1], options), 0);
    EXPECT_LT(secondsSince(start), promptSeconds) << "the time-out was never reached";
    EXPECT_EQ(pipes.written(), (std::pair<std::string, std::string>{}));
    // Hang up so the listener thread ends.
    l.join();
    EXPECT_TRUE(l.line.has_value());
}

// A stopped app (kill -STOP) listens and takes nobody: callers queue at its socket until the
// queue is full, and later ones wait to get in. The tool ends by its one deadline in both
// places, printing nothing, so the agent asks in its own terminal. Before, a tool behind a
// full queue waited in connect for as long as the app stayed stopped.
TEST_F(ToolFixture, AStoppedAppHoldsTheToolNoLongerThanItsDeadline) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "the queue is full" : "the queue has room");
        int stopped = ApproveSocket::listen(sock).value_or(-1); // never accepts
        ASSERT_GE(stopped, 0);
        std::optional<test::FullQueue> queued;
        if (full) {
            queued.emplace(sock);
            ASSERT_TRUE(queued->full);
        }
        HookPipes pipes(bashHook);
        ASSERT_TRUE(pipes.ok());
        ApproveTool::Options options;
        options.waitSeconds = 0.5;
        options.path = [&] { return sock; };
        std::promise<int> ended;
        auto code = ended.get_future();
        std::thread run([&] {
            ended.set_value(ApproveTool::run({"pindle-approve", "claude"}, pipes.in[0], pipes.out[1], pipes.err[1], options));
        });
        // Far past the deadline: only a tool that waits on the stopped app gets here.
        const bool ends = code.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        // The app goes away, which frees a tool still waiting.
        ::close(stopped);
        run.join();
        EXPECT_TRUE(ends) << "the tool waited on the stopped app past its deadline";
        EXPECT_EQ(code.get(), 0);
        EXPECT_EQ(pipes.written(), (std::pair<std::string, std::string>{})) << "the tool printed something";
        ::unlink(sock.c_str());
    }
}

// Each agent's tool ends within that agent's own hook time-out, the one the installer
// writes into its settings (Gemini CLI's in milliseconds), with room for the agent to start
// it and read what it prints; an agent that waits for the answer waits as long as the app's
// card counts on.
TEST(ApproveToolBound, EachAgentsToolEndsWithinItsHookTimeOut) {
    struct Case {
        ApproveWire::Agent agent;
        double unit; // seconds of one unit of the settings' time-out
    };
    for (const Case& c : {Case{ApproveWire::Agent::claude, 1}, Case{ApproveWire::Agent::codex, 1},
                          Case{ApproveWire::Agent::grok, 1}, Case{ApproveWire::Agent::gemini, 0.001}}) {
        SCOPED_TRACE(ApproveWire::raw(c.agent));
        const double hook = HookConfig::Target::of(c.agent, QStringLiteral("/home/u")).timeout * c.unit;
        EXPECT_EQ(hook, ApproveWire::hookTimeoutSeconds(c.agent));
        EXPECT_LT(ApproveWire::toolSeconds(c.agent), hook);
        EXPECT_GT(ApproveWire::toolSeconds(c.agent), 0);
        EXPECT_TRUE(!ApproveWire::answers(c.agent) || ApproveWire::toolSeconds(c.agent) == ApproveWire::waitSeconds);
    }
}

// Gemini CLI gives its hook ten seconds. Against a stopped app whose queue of callers is
// full, the real tool for Gemini leaves by its own bound, printing nothing, while the agent
// still listens; before, it waited there as long as Claude Code's tool may.
TEST_F(ToolFixture, AStoppedAppHoldsGeminisToolNoLongerThanItsHookAllows) {
    int stopped = ApproveSocket::listen(sock).value_or(-1); // never accepts
    ASSERT_GE(stopped, 0);
    test::FullQueue queued(sock);
    ASSERT_TRUE(queued.full);
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), QString::fromStdString(sock));
    p.setProcessEnvironment(env);
    p.start(test::builtProgram("PINDLE_APPROVE_BIN"), {QStringLiteral("gemini")});
    ASSERT_TRUE(p.waitForStarted());
    const std::string event = R"({"notification_type":"ToolPermission","details":{"title":"Shell"},"sessionId":"g"})";
    p.write(event.data(), qint64(event.size()));
    p.closeWriteChannel();
    // Far past the agent's own time-out, and far short of the 110 s a tool for Claude Code may wait.
    const bool ended = p.waitForFinished(60000);
    if (!ended) {
        p.kill();
        p.waitForFinished(10000);
    }
    ::close(stopped);
    ::unlink(sock.c_str());
    EXPECT_TRUE(ended) << "the tool for Gemini waited on the stopped app past its hook time-out";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
}

// An agent that never closes the tool's input must not hold its prompt: after the read
// deadline the tool leaves without a word, so the agent asks in its own terminal, even when
// the whole event had arrived and the app stood ready to allow it.
TEST_F(ToolFixture, AnInputThatNeverClosesEndsQuietlyAtTheReadDeadline) {
    const std::string partial = bashHook.substr(0, bashHook.size() / 2);
    for (const std::string& written : {std::string(), partial, bashHook}) {
        TestListener l(sock);
        ASSERT_TRUE(l.ok());
        l.serve(allowLine);
        int in[2], out[2], err[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        if (!written.empty()) {
            ASSERT_EQ(::write(in[1], written.data(), written.size()), static_cast<ssize_t>(written.size()));
        }
        ApproveTool::Options options;
        options.readSeconds = 0.3;
        options.path = [&] { return sock; };
        std::promise<int> ended;
        auto code = ended.get_future();
        std::thread run([&] { ended.set_value(ApproveTool::run({"pindle-approve", "claude"}, in[0], out[1], err[1], options)); });
        const bool ends = code.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // The write end stays open all along; closing it now only frees a tool that hung.
        ::close(in[1]);
        run.join();
        EXPECT_TRUE(ends) << "the tool waited for an input that never closed (" << written.size() << " bytes)";
        EXPECT_EQ(code.get(), 0);
        ::close(out[1]);
        ::close(err[1]);
        char buf[16];
        EXPECT_EQ(::read(out[0], buf, sizeof buf), 0) << written.size() << " bytes";
        EXPECT_EQ(::read(err[0], buf, sizeof buf), 0);
        ::close(in[0]);
        ::close(out[0]);
        ::close(err[0]);
        // Nothing connected: wake the listener thread by connecting ourselves.
        if (auto poke = ApproveSocket::connect(sock)) ::close(*poke);
        l.join();
        EXPECT_FALSE(l.line.has_value()) << "a request went out before the input ended";
    }
}

TEST_F(ToolFixture, AListenerOfAnotherUserGetsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
    // A folder the other user can write into.
    const std::string folder = dir.file(QStringLiteral("shared")).toStdString();
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ::chmod(folder.c_str(), 0777);
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    const std::string path = folder + "/other.sock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const auto fd = ApproveSocket::listen(path);
        if (!fd) ::_exit(4);
        ::chmod(path.c_str(), 0666);
        (void)!::write(ready[1], "r", 1);
        pollfd p{*fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) ::_exit(5);
        const int c = ::accept(*fd, nullptr, nullptr);
        const auto got = ApproveSocket::readLine(c, 5, 65536);
        ::_exit(got ? 1 : 0);
    }
    ::close(ready[1]);
    char r;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    const ToolRun run = runTool({QStringLiteral("claude")}, bashHook, path);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exitCode, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the request reached a listener of another user";
}

} // namespace
