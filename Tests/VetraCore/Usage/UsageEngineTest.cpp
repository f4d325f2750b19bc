#include "Support/TempDir.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/UsageEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace vetra;
using vetra::test::TempDir;

namespace {

constexpr double kMinute = 60'000;

struct EngineFixture : ::testing::Test {
    TempDir dir;
    std::atomic<double> now{0};
    std::mutex lock;
    QList<ClaudeUsage::Report> published;
    std::unique_ptr<UsageEngine> engine;

    void SetUp() override {
        // A whole kMinute at least two hours before local midnight, so every reset the cases
        // arm (an hour ahead at most) comes before the midnight rebuild.
        double t = std::floor(Clock::now() / kMinute) * kMinute;
        const LocalCal cal = LocalCal::current();
        if (cal.startOfDay(t) + 86'400'000 - t < 120 * kMinute) t -= 3 * 3'600'000;
        now = t;
        dir.write("projects/.keep", "");
    }

    void make() {
        engine = std::make_unique<UsageEngine>(
            dir.file("projects"), dir.file(".claude.json"), dir.file("data/claude-status.json"),
            [this] { return now.load(); },
            [this](const ClaudeUsage::Report& r) {
                std::lock_guard g(lock);
                published.append(r);
            });
    }

    qsizetype count() {
        std::lock_guard g(lock);
        return published.size();
    }
    ClaudeUsage::Report lastReport() {
        std::lock_guard g(lock);
        return published.last();
    }
    // Waits until `done` holds or ten seconds pass: the engine's thread and the file watch
    // can be slow on a loaded machine under the sanitizers.
    template <class F> bool waitFor(F done, int ms = 10'000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QThread::msleep(10);
        return done();
    }
};

QByteArray row(double at, const QString& id) {
    return QStringLiteral(R"({"type":"assistant","message":{"id":"%1","model":"claude-sonnet-4","usage":)"
                          R"({"input_tokens":1000000,"output_tokens":0}},"requestId":"r","timestamp":"%2"})")
               .arg(id, JSDate::iso(at))
               .toUtf8() +
           '\n';
}

void setMtime(const QString& path, double ms) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(ms)), QFileDevice::FileModificationTime);
}

} // namespace

TEST_F(EngineFixture, FirstBuildPublishesAtOnceAndUnchangedReportsAreNotRepeated) {
    make();
    engine->start(std::nullopt);
    engine->drain();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(engine->stats().builds, 1);
    EXPECT_EQ(lastReport().plan, ClaudeUsage::Plan::pro);
    EXPECT_FALSE(lastReport().planDetected);

    // A build that finds nothing new publishes nothing (the clock stands still, so the
    // build waits its full second).
    engine->setPlan(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return engine->stats().builds == 2; }));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(*engine->snapshot(), lastReport());
}

TEST_F(EngineFixture, BuildsArePacedByWhetherAnyoneWatches) {
    const QString file = dir.write("projects/p/s.jsonl", row(now - kMinute, "msg_1"));
    make();
    engine->start(std::nullopt);
    engine->drain();
    const double built = now;
    ASSERT_EQ(engine->stats().messages, 1);

    // Watched: changes are read at once and one build follows 1 s after the last.
    now = built + 100;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(row(built, "msg_2"));
    f.flush();
    engine->touched({file});
    engine->drain();
    now = built + 300;
    engine->touched({file});
    auto pace = engine->pacing();
    EXPECT_EQ(pace.pendingMs, 900);
    EXPECT_EQ(engine->stats().messages, 2);
    ASSERT_TRUE(waitFor([&] { return engine->stats().builds == 2; }));
    EXPECT_FALSE(engine->pacing().pendingMs);

    // Unwatched: paths wait for a build 30 s after the last one.
    engine->watch(false);
    const double second = now;
    now = second + 100;
    f.write(row(built, "msg_3"));
    f.flush();
    engine->touched({file});
    pace = engine->pacing();
    EXPECT_EQ(pace.gapMs, UsageEngine::unwatchedGapMs);
    EXPECT_EQ(pace.pendingMs, 29'900);
    EXPECT_EQ(engine->stats().messages, 2);

    // Watching again brings the waiting build forward.
    now = second + 400;
    engine->watch(true);
    EXPECT_EQ(engine->pacing().pendingMs, 600);
    ASSERT_TRUE(waitFor([&] { return engine->stats().builds == 3; }));
    EXPECT_EQ(engine->stats().messages, 3);
}

TEST_F(EngineFixture, NewestOfficialFiguresWinAndPlanIsDetected) {
    const double t = now;
    const double reset = t + 60 * kMinute;
    const auto usage = [&](int percent) {
        return QStringLiteral(R"({"five_hour":{"utilization":%1,"resets_at":"%2"}})").arg(percent).arg(JSDate::iso(reset));
    };
    dir.write(".claude.json", QStringLiteral(R"({"oauthAccount":{"userRateLimitTier":"default_claude_max_20x"},)"
                                             R"("cachedUsageUtilization":{"fetchedAtMs":%1,"utilization":%2}})")
                                  .arg(qint64(t - 3 * kMinute))
                                  .arg(usage(10))
                                  .toUtf8());
    const QString status = dir.write(
        "data/claude-status.json",
        QStringLiteral(R"({"rate_limits":{"five_hour":{"used_percentage":30,"resets_at":%1}}})").arg(qint64(reset / 1000)).toUtf8());
    setMtime(status, t - 2 * kMinute);
    make();
    ClaudeUsage::Official exact = *ClaudeUsage::Official::parse(*JSONValue::parse(usage(20)), t - 2 * kMinute);
    engine->setExact(exact);
    engine->start(std::nullopt);
    engine->drain();
    ASSERT_TRUE(waitFor([&] { return count() >= 1 && lastReport().fiveHour && lastReport().fiveHour->percent == 20; }));
    EXPECT_EQ(lastReport().plan, ClaudeUsage::Plan::max20);
    EXPECT_TRUE(lastReport().planDetected);
    EXPECT_EQ(lastReport().fiveHour->source, ClaudeUsage::Source::official(t - 2 * kMinute));

    // The armed reset timer is the window's end plus half a second.
    EXPECT_EQ(engine->pacing().resetMs, qint64(reset - t) + 500);

    now = t + 2'000;
    engine->setPlan(ClaudeUsage::Plan::max5);
    ASSERT_TRUE(waitFor([&] { return lastReport().plan == ClaudeUsage::Plan::max5; }));
    EXPECT_FALSE(lastReport().planDetected);

    // Forgetting the web figures leaves the status file as the newest.
    now = t + 4'000;
    engine->setExact(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return lastReport().fiveHour && lastReport().fiveHour->percent == 30; }));
}

TEST_F(EngineFixture, StatusFileIsWatchedFromItsFolderUntilItExists) {
    dir.write("data/.keep", "");
    make();
    engine->start(std::nullopt);
    engine->drain();
    ASSERT_EQ(count(), 1);
    EXPECT_FALSE(lastReport().fiveHour);
    // No reset ahead: the timer waits for local midnight.
    EXPECT_EQ(engine->pacing().resetMs, qint64(LocalCal::current().startOfDay(now) + 86'400'000 - now) + 500);

    now = now + 2'000;
    const double reset = std::floor((now + 30 * kMinute) / kMinute) * kMinute;
    dir.write("data/claude-status.json",
              QStringLiteral(R"({"rate_limits":{"five_hour":{"used_percentage":42,"resets_at":%1}}})")
                  .arg(qint64(reset / 1000))
                  .toUtf8());
    ASSERT_TRUE(waitFor([&] { return count() == 2; }));
    ASSERT_TRUE(lastReport().fiveHour);
    EXPECT_EQ(*lastReport().fiveHour->resetsAt, reset);

    // A replaced file is followed too.
    now = now + 2'000;
    const QString tmp = dir.write("data/next.json", QStringLiteral(R"({"rate_limits":{"five_hour":{"used_percentage":43,"resets_at":%1}}})")
                                                        .arg(qint64(reset / 1000))
                                                        .toUtf8());
    ASSERT_TRUE(QFile::remove(dir.file("data/claude-status.json")));
    ASSERT_TRUE(QFile::rename(tmp, dir.file("data/claude-status.json")));
    ASSERT_TRUE(waitFor([&] { return count() == 3; }));
}

// Claude Code replaces the status file on every write (a new file renamed over the old): the
// watch moves to each new file, so every later write is heard too, not only the first.
TEST_F(EngineFixture, EveryReplacementOfTheStatusFileIsHeard) {
    const double reset = std::floor((now + 30 * kMinute) / kMinute) * kMinute;
    const auto replace = [&](int percent) {
        const QString tmp = dir.write("data/next.json",
                                      QStringLiteral(R"({"rate_limits":{"five_hour":{"used_percentage":%1,"resets_at":%2}}})")
                                          .arg(percent)
                                          .arg(qint64(reset / 1000))
                                          .toUtf8());
        QFile::remove(dir.file("data/claude-status.json"));
        return QFile::rename(tmp, dir.file("data/claude-status.json"));
    };
    ASSERT_TRUE(replace(40));
    make();
    engine->start(std::nullopt);
    engine->drain();
    ASSERT_EQ(count(), 1);
    for (int percent : {41, 42, 43}) {
        now = now + 2'000;
        ASSERT_TRUE(replace(percent));
        ASSERT_TRUE(waitFor([&] { return lastReport().fiveHour && lastReport().fiveHour->percent == percent; }))
            << "the write of " << percent << " % went unheard";
    }
}

// File systems stamp mtimes from a coarse clock, so a status line written twice within one
// tick leaves the same mtime on different bytes; the second write must still be read.
TEST_F(EngineFixture, AStatusRewriteThatKeepsItsMtimeIsStillRead) {
    const double reset = std::floor((now + 30 * kMinute) / kMinute) * kMinute;
    const auto status = [&](int percent) {
        dir.write("data/claude-status.json",
                  QStringLiteral(R"({"rate_limits":{"five_hour":{"used_percentage":%1,"resets_at":%2}}})")
                      .arg(percent)
                      .arg(qint64(reset / 1000))
                      .toUtf8());
        setMtime(dir.file("data/claude-status.json"), now - 1'000);
    };
    status(42);
    make();
    engine->start(std::nullopt);
    engine->drain();
    ASSERT_TRUE(lastReport().fiveHour);
    ASSERT_EQ(lastReport().fiveHour->percent, 42);

    status(43);
    now = now + 2'000;
    engine->setPlan(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return engine->stats().builds == 2; }));
    ASSERT_TRUE(lastReport().fiveHour);
    EXPECT_EQ(lastReport().fiveHour->percent, 43);
}

TEST_F(EngineFixture, ClaudeJSONIsReadAgainOnlyAfterThirtySeconds) {
    const auto tier = [&](const char* t) {
        dir.write(".claude.json", QStringLiteral(R"({"oauthAccount":{"userRateLimitTier":"%1"}})").arg(t).toUtf8());
    };
    tier("claude_pro");
    make();
    engine->start(std::nullopt);
    engine->drain();
    ASSERT_EQ(lastReport().plan, ClaudeUsage::Plan::pro);
    EXPECT_TRUE(lastReport().planDetected);

    // Changed 2 s later: the next build keeps the earlier reading.
    tier("default_claude_max_20x");
    setMtime(dir.file(".claude.json"), now + 2'000);
    now = now + 2'000;
    engine->setPlan(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return engine->stats().builds == 2; }));
    EXPECT_EQ(lastReport().plan, ClaudeUsage::Plan::pro);

    // The first build 30 s after the last read picks the change up.
    now = now + 28'000;
    engine->setPlan(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return engine->stats().builds == 3; }));
    ASSERT_TRUE(waitFor([&] { return lastReport().plan == ClaudeUsage::Plan::max20; }));
}
