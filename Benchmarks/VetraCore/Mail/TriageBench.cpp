// Model triage of 40 threads against a stand-in model that answers every call after 50 ms,
// in wall time: batches of five run one after another, so the run is about eight calls long.
#include "Support/BenchMain.h"
#include "VetraCore/Mail/Triage.h"
#include "VetraCore/Support/JSRegex.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>

using namespace vetra;

namespace {

class SlowModel : public LanguageModel {
public:
    QString modelId() const override { return QStringLiteral("claude-sonnet-5"); }
    QCoro::Task<JSONValue> generateObject(QString, QString prompt, JSONValue) override {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(50);
        co_await timer;
        static const JSRe ids(QStringLiteral("<<<MAIL-[0-9A-F]+ id=\"([^\"]+)\">>>"));
        JSONArray rows;
        for (const auto& m : ids.matches(prompt))
            rows.append(JSONValue::object(
                {{"id", *m[1]},
                 {"urgency", "today"},
                 {"category", "action_needed"},
                 {"summary", "Reply about the plan."},
                 {"tasks", JSONValue::array({JSONValue::object(
                               {{"title", "Send the plan"}, {"quote", "send me the plan"}})})},
                 {"needsReply", true},
                 {"confidence", 0.8}}));
        co_return JSONValue::object({{"results", rows}});
    }
    QCoro::Task<QString> generateText(QString, QString) override { co_return QStringLiteral("ok"); }
};

QList<MailMessage> threads() {
    QList<MailMessage> out;
    for (int i = 0; i < 40; ++i) {
        MailMessage m;
        m.id = QStringLiteral("18c2f0a9b1d4%1").arg(i, 4, 10, QChar(u'0'));
        m.threadId = m.id;
        m.from = MailAddress{QStringLiteral("Ira"), QStringLiteral("ira@lumen.example")};
        m.to = {MailAddress{std::nullopt, QStringLiteral("arjun@northbeam.example")}};
        m.subject = QStringLiteral("Plan, week %1").arg(i);
        m.date = QStringLiteral("2026-09-18T05:00:00.000Z");
        m.body = QString(QStringLiteral("Could you send me the plan by Friday? The launch moves to Monday. "))
                     .repeated(30);
        m.threadSize = 1 + i % 4;
        out.append(m);
    }
    return out;
}

void BM_TriageFortyThreads(benchmark::State& state) {
    const QList<MailMessage> mails = threads();
    Triage::Options options;
    options.models.insert(ModelTier::light, std::make_shared<SlowModel>());
    for (auto _ : state) {
        const QList<TriagedMessage> out = QCoro::waitFor(Triage::triage(mails, options));
        if (out.size() != 40 || Triage::isUnanswered(out.first()))
            state.SkipWithError("triage gave no verdicts");
    }
    state.counters["threads"] = 40;
}
BENCHMARK(BM_TriageFortyThreads)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

VETRA_CORE_BENCHMARK_MAIN()
