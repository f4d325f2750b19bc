// Rebuilding the agents overview after a session-store change, with 200 live sessions
// (each with a full 40-step tail and a few asks) and 10 runs of the app's own: converting
// the store's sessions, merging with the runs, ordering, the headline, and the texts each
// row shows (title, chips, state line, glance, last message, a short history).

#include "VetraCore/AgentsScreen/AgentsModel.h"

#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

constexpr double kNow = 1.76e12;

QList<LiveSession> sessions(int n) {
    QList<LiveSession> out;
    const QString tools[] = {"Bash", "Read", "Edit", "Grep", "WebFetch", "mcp__tracker__create_issue"};
    for (int i = 0; i < n; ++i) {
        LiveSession s;
        s.id = QStringLiteral("3f0c9a52-1d7e-4b8e-9a61-%1").arg(i, 12, 10, QLatin1Char('0'));
        s.agent = allAgentKinds()[i % 7];
        s.cwd = QStringLiteral("/home/dana/src/project-%1").arg(i % 40);
        s.folder = QStringLiteral("project-%1").arg(i % 40);
        s.model = QStringLiteral("opus");
        s.startedAt = kNow - 3'600'000 - i * 1000.0;
        s.lastActivityAt = kNow - i * 700.0;
        s.tokens = 12'000 + i;
        s.turns = i % 30;
        s.activity = allLiveActivities()[i % 6];
        const QString& tool = tools[i % 6];
        s.tool = tool;
        s.detail = tool + QStringLiteral(" src/checkout/cart-%1.ts").arg(i);
        if (s.activity == LiveActivity::waiting) {
            s.waitingFor = static_cast<WaitReason>(i % 4);
            s.questions = QList<LiveQuestion>{{QStringLiteral("Which cart should it use?"), QStringList{"a", "b"}}};
            s.plan = QStringLiteral("## Plan\n- **First** read the cart\n- then `fix` it");
        }
        s.color = QStringLiteral("#6D9EF0");
        s.said = QStringLiteral("I changed the **checkout** test so it waits for the cart.");
        for (int t = 0; t < 40; ++t)
            s.tail.append({static_cast<LiveTailItem::Kind>(t % 3), tools[t % 6],
                           QStringLiteral("step %1 of the checkout work").arg(t), kNow - (40 - t) * 1000.0});
        out.append(s);
    }
    return out;
}

AgentAppRuns runs(int n) {
    AgentAppRuns r;
    for (int i = 0; i < n; ++i) {
        AgentEvent start;
        start.runId = QStringLiteral("run-%1").arg(i);
        start.kind = AgentEvent::Kind::start;
        start.title = QStringLiteral("Fix flaky test %1").arg(i);
        start.cwd = QStringLiteral("/home/dana/src/project-%1").arg(i);
        start.real = true;
        AgentsModel::applyEvent(r, start, kNow - 60'000);
        for (int t = 0; t < 30; ++t) {
            AgentEvent tool;
            tool.runId = start.runId;
            tool.kind = AgentEvent::Kind::tool;
            tool.toolName = QStringLiteral("Read");
            tool.toolInput = QStringLiteral("src/a%1.ts").arg(t);
            AgentsModel::applyEvent(r, tool, kNow - 50'000 + t);
        }
    }
    return r;
}

void rebuild(benchmark::State& state, bool texts) {
    const QList<LiveSession> store = sessions(200);
    const AgentAppRuns appRuns = runs(10);
    for (auto _ : state) {
        const QList<AgentLive> live = AgentsLive::fromNative(store, kNow);
        const QList<AgentRow> rows = AgentsModel::orderSessions(AgentsModel::buildRows(appRuns, live, kNow));
        const AgentsModel::Headline headline = AgentsModel::headline(rows);
        benchmark::DoNotOptimize(headline);
        if (!texts) continue;
        for (const AgentRow& row : rows) {
            const AgentAppRun* run = row.appId ? appRuns.find(*row.appId) : nullptr;
            const auto ask = AgentsModel::pendingAsk(run);
            benchmark::DoNotOptimize(AgentsModel::titleOf(row));
            benchmark::DoNotOptimize(AgentsModel::chips(row));
            benchmark::DoNotOptimize(AgentsModel::stateLine(row, kNow, ask));
            benchmark::DoNotOptimize(AgentsModel::glance(row, kNow));
            const auto message = AgentsModel::messageOf(row, run, ask);
            benchmark::DoNotOptimize(AgentsModel::historyFor(row, run, message, 3));
        }
    }
    state.counters["rows"] = 210;
}

void BM_RebuildRows(benchmark::State& state) { rebuild(state, false); }
void BM_RebuildRowsWithTexts(benchmark::State& state) { rebuild(state, true); }

} // namespace

BENCHMARK(BM_RebuildRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildRowsWithTexts)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
