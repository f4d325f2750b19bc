// The whole approval round trip: pindle-approve -> approval service -> an answer given at
// once -> the tool's output.
//
//   ApproveRoundTrip                   Google Benchmark of the round trip, the service on
//                                      a thread of this process
//   ApproveRoundTrip --serve <socket>  only the service, answering allow at once, for
//                                      measuring the real tool with hyperfine
#include "Support/BenchMain.h"
#include "VetraNative/Approve/ApprovalService.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace vetra;

namespace {

const char* hookEvent =
    R"({"tool_name":"Bash","tool_input":{"command":"npm test"},"cwd":"/w/p","session_id":"s"})";

// A panel context whose pill approves every card as soon as it is offered.
class ApprovingContext final : public TileContext, public TileContext::Pill {
public:
    ApprovingContext() { setPill(this); }

    void peek(const QString&, const QString&, double) override {}
    bool peekAsk(const PeekAsk& ask) override {
        ask.approve();
        return true;
    }
    void retractAsk(const QString&) override {}
    void flash(Mood, double) override {}
    void gesture(const QString&) override {}
    void collapse() override {}
};

// A service whose cards are approved as soon as they are offered.
std::unique_ptr<ApprovalService> autoApprover(ApprovingContext& ctx, const std::string& path) {
    ApprovalService::Deps deps;
    deps.ctx = &ctx;
    deps.socketPath = [path] { return QString::fromStdString(path); };
    auto service = std::make_unique<ApprovalService>(deps);
    if (!service->start()) return nullptr;
    return service;
}

std::string toolPath() {
    if (const char* bin = std::getenv("PINDLE_APPROVE_BIN")) return bin;
    return QCoreApplication::applicationDirPath().toStdString() + "/../Sources/VetraNative/pindle-approve";
}

// Runs the tool once with the hook event on its input; gives its output.
std::string runTool(const std::string& tool, const std::string& socket, const char* agent = "claude") {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    ::setenv("PINDLE_APPROVE_SOCKET", socket.c_str(), 1);
    char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(agent), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    if (rc == 0) (void)!::write(in[1], hookEvent, std::strlen(hookEvent));
    ::close(in[1]);
    std::string output;
    char buf[512];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        output.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (rc == 0) ::waitpid(pid, nullptr, 0);
    return output;
}

void BM_ApproveRoundTrip(benchmark::State& state) {
    const std::string socket = "/tmp/pindle-bench-" + std::to_string(::getpid()) + ".sock";
    QThread thread;
    ApprovingContext* ctx = nullptr;
    std::unique_ptr<ApprovalService> service;
    QObject anchor; // runs the service's set-up and tear-down on the thread
    anchor.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            ctx = new ApprovingContext();
            service = autoApprover(*ctx, socket);
        },
        Qt::BlockingQueuedConnection);
    if (!service) {
        state.SkipWithError("could not listen");
    } else {
        const std::string tool = toolPath();
        for (auto _ : state) {
            const std::string out = runTool(tool, socket);
            if (out.find("allow") == std::string::npos) {
                state.SkipWithError("no allow answer");
                break;
            }
        }
    }
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            service.reset();
            delete ctx;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}
BENCHMARK(BM_ApproveRoundTrip)->Unit(benchmark::kMillisecond);

// The tool when no app listens: read the event, find nobody, leave.
void BM_ToolWithoutApp(benchmark::State& state) {
    const std::string tool = toolPath();
    for (auto _ : state)
        runTool(tool, "/tmp/pindle-bench-nobody.sock");
}
BENCHMARK(BM_ToolWithoutApp)->Unit(benchmark::kMillisecond);

// The floor: starting a program that does nothing, through the same spawn and pipes.
void BM_TrueBaseline(benchmark::State& state) {
    for (auto _ : state)
        runTool("/bin/true", "/tmp/pindle-bench-nobody.sock", "");
}
BENCHMARK(BM_TrueBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN); // a program that leaves without reading its input
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) {
        ApprovingContext ctx;
        auto service = autoApprover(ctx, argv[2]);
        if (!service) return 1;
        return app.exec();
    }
    return vetra::bench::runBenchmarks(argc, argv);
}
