#include "Support/ContextStandIns.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Usage/CodexUsageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>

using namespace vetra;
using vetra::test::TempDir;

namespace {

const char* liveReply =
    R"({"id":2,"result":{"rateLimits":{"primary":{"usedPercent":42,"windowDurationMins":300,"resetsAt":2000000000},"planType":"plus"}}})";

// A fake `codex app-server`: a shell script that records its pid and its input, then acts.
QString fakeServer(const TempDir& dir, const QString& name, const QString& body) {
    const QString path = dir.write(name, ("#!/bin/sh\necho $$ > '" + dir.file(name + ".pid") + "'\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool gone(const TempDir& dir, const QString& name) {
    const pid_t pid = dir.read(name + ".pid").trimmed().toInt();
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

TEST(CodexLiveReading, AnswersOfTheAppServer) {
    TempDir dir;
    struct Case {
        const char* name;
        QString body;
        std::optional<double> percent; // the reading, or
        QString problem;               // the sentence
    };
    const QString reply = QString::fromLatin1(liveReply);
    const Case cases[] = {
        {"reply before the initialize answer",
         "head -n 3 > '" + dir.file("request.txt") + "'\nprintf '%s\\n' '" + reply +
             R"(' '{"id":1,"result":{}}'
sleep 30)",
         42, {}},
        {"error reply", R"(read a; printf '%s\n' '{"id":2,"error":{"code":-1,"message":"no"}}'; sleep 30)", {},
         CodexUsageService::noLimits},
        {"text id ignored, 2.0 counts",
         R"(read a; printf '%s\n' '{"id":"2","result":{}}' '{"id":2.0,"result":{"rateLimits":{"primary":{"usedPercent":7}}}}'; sleep 30)",
         7, {}},
        {"never answers", "read a; sleep 30", {}, CodexUsageService::noAnswer},
        {"exits at once", "exit 0", {}, CodexUsageService::noAnswer},
        {"unfinished last line", R"(printf '{"id":2,"result":{"rateLimits":{"primary":{"usedPercent":7}}}}')", {},
         CodexUsageService::noAnswer},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("codex%1").arg(++n);
        const QString exe = fakeServer(dir, name, c.body);
        QElapsedTimer t;
        t.start();
        const auto read = CodexUsageService::readLive(exe, 1.5);
        EXPECT_LT(t.elapsed(), 6'000);
        if (c.percent) {
            ASSERT_TRUE(read.snapshot);
            EXPECT_EQ(read.snapshot->fiveHour->percent, *c.percent);
            EXPECT_EQ(read.snapshot->source, CodexUsage::Source::live);
        } else {
            EXPECT_FALSE(read.snapshot);
            EXPECT_EQ(read.problem, c.problem);
        }
        EXPECT_TRUE(gone(dir, name)); // the process never outlives the reading
    }
    EXPECT_EQ(dir.read("request.txt"),
              R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"pindle","version":"1"}}})"
              "\n"
              R"({"method":"initialized"})"
              "\n"
              R"({"id":2,"method":"account/rateLimits/read"})"
              "\n");

    // An override that is not an executable file is not run, and nothing else is tried.
    const QString plain = dir.write("not-exec", "#!/bin/sh\n");
    EXPECT_EQ(CodexUsageService::readLive(plain).problem, CodexUsageService::notFound);
    EXPECT_EQ(CodexUsageService::binary(plain), std::nullopt);
}

namespace {

struct CodexFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<VetraStore> store;
    TileContext ctx;
    std::unique_ptr<CodexUsageService> service;
    double now = Clock::now();
    test::RecordingPill pill{ctx};
    int liveReads = 0;
    CodexUsageService::LiveRead next;

    void SetUp() override {
        store = std::make_unique<VetraStore>(dir.file("store"));
        service = std::make_unique<CodexUsageService>(*store, ctx);
        service->clock = [this] { return now; };
        service->codexHome = [this] { return dir.file("codex"); };
        service->overridePath = [] { return std::nullopt; };
        service->readLiveFn = [this](const std::optional<QString>&) {
            ++liveReads;
            return next;
        };
    }
    QStringList peeks() const { return pill.peekLines(" | "); }

    void rollout(double at, double percent, double resetsAt, const QString& name = QStringLiteral("rollout-1.jsonl")) {
        const auto p = LocalCal::current().parts(now);
        const QString folder = QStringLiteral("codex/sessions/%1/%2/%3/")
                                   .arg(p.year, 4, 10, QLatin1Char('0'))
                                   .arg(p.month + 1, 2, 10, QLatin1Char('0'))
                                   .arg(p.day, 2, 10, QLatin1Char('0'));
        dir.write(folder + name,
                  QStringLiteral(R"({"timestamp":"%1","type":"event_msg","payload":{"type":"token_count","rate_limits":)"
                                 R"({"primary":{"used_percent":%2,"window_minutes":300,"resets_at":%3}}}})")
                          .arg(JSDate::iso(at))
                          .arg(percent)
                          .arg(qint64(resetsAt / 1000))
                          .toUtf8() +
                      '\n');
    }
    void settle() {
        QElapsedTimer t;
        t.start();
        while ((service->scanning() || service->fetching()) && t.elapsed() < 5'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(CodexFixture, ScansPublishesAndPeeks) {
    const double hour = 3'600'000;
    rollout(now - 60'000, 85, now + 2 * hour);
    service->poll(false);
    settle();
    EXPECT_TRUE(service->installed());
    ASSERT_TRUE(service->snapshot());
    EXPECT_EQ(service->snapshot()->fiveHour->percent, 85);
    EXPECT_TRUE(peeks().isEmpty()); // the first check after launch is silent

    // A later window at 80 % warns once; after its reset, fresh again.
    rollout(now - 30'000, 80, now + 3 * hour, QStringLiteral("rollout-2.jsonl"));
    service->poll(false);
    settle();
    ASSERT_EQ(peeks().size(), 1);
    EXPECT_EQ(peeks()[0], "Codex at 80% of this window | Resets in 3 h");
    service->poll(false);
    settle();
    EXPECT_EQ(peeks().size(), 1);
    now += 3 * hour;
    service->poll(false);
    settle();
    ASSERT_EQ(peeks().size(), 2);
    EXPECT_EQ(peeks()[1], "Codex is fresh again | A new 5-hour window starts with your next prompt");

    // Every rollout gone: the session reading goes too.
    QDir(dir.file("codex/sessions")).removeRecursively();
    service->poll(false);
    settle();
    EXPECT_FALSE(service->snapshot());
    EXPECT_TRUE(service->installed());
    QDir(dir.file("codex")).removeRecursively();
    service->poll(false);
    settle();
    EXPECT_FALSE(service->installed());
}

TEST_F(CodexFixture, LiveReadingsArePacedAndTheNewerReadingWins) {
    rollout(now - 60'000, 10, now + 3'600'000);
    CodexUsage::Snapshot live;
    live.at = now;
    live.fiveHour = CodexUsage::Window{55, 300, now + 3'600'000};
    live.source = CodexUsage::Source::live;
    next = {live, {}};

    service->connectLive();
    settle();
    EXPECT_EQ(liveReads, 1);
    EXPECT_EQ(store->value("codexUsageLive"), JSONValue(true));
    ASSERT_TRUE(service->snapshot());
    EXPECT_EQ(service->snapshot()->source, CodexUsage::Source::live);

    // Idle Codex (no "logs_" change) and a closed panel: no new live reading.
    service->poll(false);
    settle();
    service->poll(false);
    settle();
    EXPECT_EQ(liveReads, 1);
    // The panel opens after five minutes: one more.
    now += CodexUsageService::liveGapMs;
    next = {std::nullopt, CodexUsageService::noAnswer};
    service->poll(true);
    settle();
    EXPECT_EQ(liveReads, 2);
    EXPECT_EQ(service->liveProblem(), CodexUsageService::noAnswer);
    EXPECT_EQ(service->snapshot()->source, CodexUsage::Source::live); // the last reading stays
    EXPECT_EQ(service->liveAt(), now);

    // A newer limits line of the command line wins again.
    rollout(now, 12, now + 3'600'000, QStringLiteral("rollout-9.jsonl"));
    service->poll(false);
    settle();
    EXPECT_EQ(service->snapshot()->source, CodexUsage::Source::session);

    service->disconnectLive();
    EXPECT_FALSE(service->liveProblem());
    EXPECT_EQ(store->value("codexUsageLive"), JSONValue(false));
    EXPECT_EQ(service->snapshot()->fiveHour->percent, 12);
}
