// Reads outside input of the approval tool at two or three sizes each: a hook event whose
// tool input holds many keys, a Codex patch naming many files (alone and as a whole hook
// request), and the largest hook input the tool accepts (64 MiB) with a command that long.
// Doubling the input should about double the time. "peakHeapMiB" is the most heap the
// request held at once beyond the input itself (every allocation of the program is counted).

#include "VetraCore/Approve/ApproveWire.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Bytes on the heap now and the most since the last reset, for every allocation of the
// program. The size sits in front of each block so that delete knows it.
std::atomic<std::size_t> heapNow{0}, heapPeak{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = heapNow.fetch_add(n) + n;
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void uncounted(void* p) {
    if (!p) return;
    char* block = static_cast<char*>(p) - 16;
    heapNow.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

using namespace vetra;

namespace {

std::string hookEvent(int keys) {
    std::string out = R"({"session_id":"s1","cwd":"/home/dana/src","hook_event_name":"PreToolUse",)"
                      R"("tool_name":"mcp__notes__save","tool_input":{)";
    for (int i = 0; i < keys; ++i)
        out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"v\"";
    out += "}}";
    return out;
}

std::string patch(int files) {
    std::string out = "*** Begin Patch\n";
    for (int i = 0; i < files; ++i)
        out += "*** Update File: src/f" + std::to_string(i) + ".rs\n@@\n-old\n+new\n";
    out += "*** End Patch";
    return out;
}

void BM_HookRequestManyKeys(benchmark::State& state) {
    const std::string bytes = hookEvent(int(state.range(0)));
    for (auto _ : state) {
        auto request = ApproveWire::request(bytes, ApproveWire::Agent::claude, 1);
        if (!request) state.SkipWithError("the hook event did not read");
        benchmark::DoNotOptimize(request);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_HookRequestManyKeys)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_CodexPatchManyFiles(benchmark::State& state) {
    const std::string text = patch(int(state.range(0)));
    for (auto _ : state) {
        auto names = CodexPatch::files(text);
        if (names.size() != std::size_t(state.range(0))) state.SkipWithError("wrong number of names");
        benchmark::DoNotOptimize(names);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_CodexPatchManyFiles)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The whole hook request of a Codex patch naming that many files (parse, names, summary).
void BM_CodexPatchRequest(benchmark::State& state) {
    std::string command;
    {
        const std::string text = patch(int(state.range(0)));
        command.reserve(text.size() + text.size() / 8);
        for (char c : text)
            command += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    const std::string bytes = R"({"session_id":"s1","cwd":"/home/dana/src","tool_name":"apply_patch",)"
                              R"("tool_input":{"command":")" +
                              command + R"("}})";
    for (auto _ : state) {
        auto request = ApproveWire::request(bytes, ApproveWire::Agent::codex, 1);
        if (!request || request->summary.rfind("Edit f0.rs, f1.rs", 0) != 0) state.SkipWithError("no summary");
        benchmark::DoNotOptimize(request);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_CodexPatchRequest)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The largest hook input the tool accepts: a Bash command of 64 MiB less the event around it,
// in plain text and in text of two-byte characters.
void BM_HugeHookInput(benchmark::State& state) {
    const std::size_t total = std::size_t(64) << 20;
    const std::string head = R"({"session_id":"s1","cwd":"/home/dana/src","tool_name":"Bash","tool_input":{"command":")";
    const std::string tail = R"("}})";
    const std::string unit = state.range(0) == 0 ? "a" : "\xC3\xA9"; // "é"
    std::string bytes;
    bytes.reserve(total);
    bytes += head;
    while (bytes.size() + unit.size() + tail.size() <= total)
        bytes += unit;
    bytes += tail;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = heapNow.load();
        heapPeak.store(before);
        auto request = ApproveWire::request(bytes, ApproveWire::Agent::claude, 1);
        peak = std::max(peak, heapPeak.load() - before);
        if (!request || request->summary.size() > 1600) state.SkipWithError("no clipped summary");
        benchmark::DoNotOptimize(request);
    }
    state.counters["inputMiB"] = double(bytes.size()) / (1 << 20);
    state.counters["peakHeapMiB"] = double(peak) / (1 << 20);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_HugeHookInput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
