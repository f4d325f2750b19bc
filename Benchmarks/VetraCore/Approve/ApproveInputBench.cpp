// Reads outside input of the approval tool at two sizes each: a hook event whose tool input
// holds many keys, and a Codex patch naming many files. Doubling the input should about
// double the time.

#include "VetraCore/Approve/ApproveWire.h"

#include <benchmark/benchmark.h>
#include <string>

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

} // namespace

BENCHMARK_MAIN();
