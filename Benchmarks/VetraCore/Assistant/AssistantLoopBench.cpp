// The assistant's own cost per model turn, the network left out: building the request with
// every tool's definition and the kept conversation, reading the answer, running the tool
// and trimming the history, over a conversation kept at its budget.
#include "VetraCore/Assistant/Assistant.h"
#include "VetraCore/Assistant/ToolCatalog.h"
#include "VetraCore/Support/Clock.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <benchmark/benchmark.h>

#include "Support/CoreMain.h"

using namespace vetra;

namespace {

// Answers at once: two tool turns, then words.
class InstantTransport : public AssistantTransport {
public:
    int posts = 0;
    QCoro::Task<Answer> post(QString, QMap<QString, QString>, QByteArray body) override {
        ++posts;
        bytes += body.size();
        static const QByteArray tool =
            R"({"content":[{"type":"text","text":"Let me look."},{"type":"tool_use","id":"t","name":"say_status",)"
            R"("input":{}}],"stop_reason":"tool_use"})";
        static const QByteArray words =
            R"({"content":[{"type":"text","text":"Two runs are going and you have three tasks open, start with the )"
            R"(review."}],"stop_reason":"end_turn"})";
        co_return Answer{200, posts % 3 == 0 ? words : tool};
    }
    qint64 bytes = 0;
};

void BM_AssistantTurn(benchmark::State& state) {
    ToolRegistry registry;
    for (const ToolDef& def : ToolCatalog::all())
        registry.registerTool({def, std::nullopt, [](JSONObject) -> QCoro::Task<QString> {
                                   co_return QStringLiteral("Right now: 2 agent runs in flight, 3 open tasks.");
                               }});
    auto transport = std::make_shared<InstantTransport>();
    Assistant::Deps d;
    d.registry = &registry;
    d.transport = transport;
    d.credential = [](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("ANTHROPIC_API_KEY")) return QStringLiteral("sk-bench");
        return std::nullopt;
    };
    d.standing = []() -> QCoro::Task<StandingState> {
        StandingState s;
        s.openTasks = 3;
        s.taskTitles = {QStringLiteral("review the pull request"), QStringLiteral("write the notes"),
                        QStringLiteral("call the bank")};
        co_return s;
    };
    d.roast = [] { return RoastLevel::normal; };
    d.userName = [] { return QStringLiteral("Asha"); };
    d.calendar = [] { return LocalCal(QByteArray("UTC")); };
    Assistant assistant(std::move(d));
    // Long requests fill the history to its token budget before timing.
    const QString ask = QStringLiteral("what is running and what should I do ") + QString(int(state.range(0)), u'x');
    for (int i = 0; i < 12; ++i) QCoro::waitFor(assistant.run(ask));
    const int before = transport->posts;
    for (auto _ : state) {
        const AssistantReply reply = QCoro::waitFor(assistant.run(ask));
        if (!reply.ok) state.SkipWithError("the run failed");
    }
    const int turns = transport->posts - before;
    int tokens = 0;
    for (const ChatMessage& m : assistant.history()) tokens += Persona::estimateTokens(m);
    state.counters["turn"] = benchmark::Counter(double(turns), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["history_tokens"] = tokens;
    state.counters["history_messages"] = double(assistant.history().size());
    state.counters["request_kb"] = double(transport->bytes) / transport->posts / 1024;
}
BENCHMARK(BM_AssistantTurn)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrimHistory(benchmark::State& state) {
    QList<ChatMessage> history;
    for (int i = 0; i < 17; ++i)
        history.append(i % 2 ? ChatMessage::blocks(ChatMessage::Role::assistant,
                                                   {ContentBlock::text(QString(600, u'a'))})
                             : ChatMessage::user(QString(400, u'u')));
    for (auto _ : state) benchmark::DoNotOptimize(Persona::trimHistory(history, Persona::maxMessages, Persona::maxTokens));
}
BENCHMARK(BM_TrimHistory)->Unit(benchmark::kMicrosecond);

} // namespace

VETRA_CORE_BENCHMARK_MAIN()
