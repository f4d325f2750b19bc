#include "VetraCore/Approve/ApproveTool.h"

#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Approve/ApproveWire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra {
namespace ApproveTool {

namespace {

// Hook events stay far below this; anything larger is no event we report.
constexpr std::size_t maxInputBytes = 64u << 20;

void writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Everything on the input, or nothing when it is too large, cannot be read or has not ended
// within `seconds`: an agent that leaves the pipe open must not keep the hook, and with it
// the agent's own prompt, waiting.
std::optional<std::string> readAll(int fd, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
    std::string data;
    // A file given as input says its size: the bytes are read into one block instead of a
    // string that grows (and is copied) step by step.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        std::uint64_t(st.st_size) <= maxInputBytes)
        data.reserve(std::size_t(st.st_size) + 1);
    char buf[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::nullopt;
        if (ready == 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return data;
        if (data.size() + static_cast<std::size_t>(n) > maxInputBytes) return std::nullopt;
        data.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

int run(const std::vector<std::string>& args, int in, int out, int err, const Options& options) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto agent = args.size() > 1 ? ApproveWire::agentFrom(args[1]) : std::nullopt;
    if (!agent) {
        writeAll(err, usageLine);
        return 0;
    }
    // One deadline for the whole run, within the agent's own hook time-out: the agent was
    // promised an answer or silence within it.
    const double seconds = options.waitSeconds.value_or(ApproveWire::toolSeconds(*agent));
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
    const auto left = [&] { return std::chrono::duration<double>(deadline - Clock::now()).count(); };
    const auto input = readAll(in, std::min(options.readSeconds, left()));
    if (!input) return 0;
    const auto request = ApproveWire::request(*input, *agent, static_cast<std::int32_t>(::getppid()));
    if (!request) return 0;

    const std::string path = options.path ? options.path() : ApproveWire::socketPath();
    if (left() <= 0) return 0;
    const auto fd = ApproveSocket::connect(path, left());
    if (!fd) return 0;
    const std::string wire = ApproveWire::line(*request);
    // A line longer than the app takes would go unanswered: the agent asks in its terminal now.
    if (wire.size() > ApproveWire::maxLineBytes) {
        ::close(*fd);
        return 0;
    }
    if (left() <= 0 || !ApproveSocket::write(*fd, wire, left())) {
        ::close(*fd);
        return 0;
    }
    if (request->kind == ApproveWire::Kind::waiting) return 0;

    const double wait = left();
    const auto reply = wait > 0 ? ApproveSocket::readLine(*fd, wait, ApproveWire::maxLineBytes) : std::nullopt;
    ::close(*fd);
    if (!reply) return 0;
    const auto decoded = ApproveWire::parseReply(*reply);
    if (!decoded) return 0;
    if (const auto text = ApproveWire::hookOutput(decoded->decision)) writeAll(out, *text + "\n");
    return 0;
}

} // namespace ApproveTool
} // namespace vetra
