#include "Support/TempDir.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/CodexUsage.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::CodexUsage;
using vetra::test::TempDir;

namespace {

constexpr double kCodexT = 1'750'000'000'000;

QByteArray line(const QString& limits, const QString& stamp = QStringLiteral("2025-06-15T15:06:40Z")) {
    return QStringLiteral(R"({"timestamp":"%1","type":"event_msg","payload":{"type":"token_count","rate_limits":%2}})")
        .arg(stamp, limits)
        .toUtf8();
}

std::optional<Snapshot> rollout(const QString& limits, const QString& stamp = QStringLiteral("2025-06-15T15:06:40Z")) {
    return parseRollout(*JSONValue::parse(line(limits, stamp)));
}

} // namespace

TEST(CodexUsage, RolloutLinesFillTheirSlots) {
    struct Case {
        const char* name;
        QString limits;
        std::optional<double> fiveHour, week; // percents
    };
    const Case cases[] = {
        {"300 then 10080",
         R"({"primary":{"used_percent":12,"window_minutes":300},"secondary":{"used_percent":40,"window_minutes":10080}})",
         12, 40},
        {"10080 then 300",
         R"({"primary":{"used_percent":40,"window_minutes":10080},"secondary":{"used_percent":12,"window_minutes":300}})",
         12, 40},
        {"no lengths", R"({"primary":{"used_percent":5},"secondary":{"used_percent":6}})", 5, 6},
        {"two short windows",
         R"({"primary":{"used_percent":5,"window_minutes":300},"secondary":{"used_percent":6,"window_minutes":60}})",
         5, std::nullopt},
        {"codex limit id", R"({"limit_id":"codex","primary":{"used_percent":1}})", 1, std::nullopt},
        {"numeric limit id is ignored", R"({"limit_id":7,"primary":{"used_percent":1}})", 1, std::nullopt},
        // A window of a whole day or more is the weekly slot; one minute less is not.
        {"1440 is weekly", R"({"primary":{"used_percent":7,"window_minutes":1440}})", std::nullopt, 7},
        {"1439 is not", R"({"primary":{"used_percent":7,"window_minutes":1439}})", 7, std::nullopt},
        {"1440 second",
         R"({"primary":{"used_percent":3,"window_minutes":300},"secondary":{"used_percent":9,"window_minutes":1440}})",
         3, 9},
        {"1439 second",
         R"({"primary":{"used_percent":3,"window_minutes":300},"secondary":{"used_percent":9,"window_minutes":1439}})",
         3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = rollout(c.limits);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->fiveHour ? std::optional(s->fiveHour->percent) : std::nullopt, c.fiveHour);
        EXPECT_EQ(s->week ? std::optional(s->week->percent) : std::nullopt, c.week);
        EXPECT_EQ(s->source, Source::session);
    }
    const char* none[] = {R"({"limit_id":"other","primary":{"used_percent":1}})",
                          R"({"primary":{"used_percent":"5"}})", R"({})"};
    for (const char* limits : none)
        EXPECT_FALSE(rollout(limits)) << limits;
    EXPECT_FALSE(rollout(R"({"primary":{"used_percent":1}})", "not a time"));
    EXPECT_FALSE(parseRollout(*JSONValue::parse(QByteArray(R"({"type":"response_item","payload":{}})"))));

    const auto resets = rollout(R"({"primary":{"used_percent":1,"resets_at":1750000100},)"
                                R"("secondary":{"used_percent":2,"resets_in_seconds":60},"plan_type":"pro"})");
    const double at = *Clock::parseISO("2025-06-15T15:06:40Z");
    EXPECT_EQ(*resets->fiveHour->resetsAt, 1'750'000'100'000);
    EXPECT_EQ(*resets->week->resetsAt, at + 60'000);
    EXPECT_EQ(resets->plan, "pro");
    EXPECT_EQ(planName(resets->plan), "Pro");
    EXPECT_EQ(planName(QStringLiteral("pro_lite")), "Pro Lite");
    EXPECT_EQ(planName(QStringLiteral("__")), "");
    EXPECT_FALSE(rollout(R"({"primary":{"used_percent":1},"plan_type":"unknown"})")->plan);
    EXPECT_FALSE(rollout(R"({"primary":{"used_percent":1},"plan_type":""})")->plan);
}

TEST(CodexUsage, LiveReplies) {
    const auto byId = parseLive(*JSONValue::parse(QByteArray(
                                    R"({"rateLimitsByLimitId":{"codex":{"primary":{"usedPercent":30,"windowDurationMins":300,"resetsAt":1750000100},"planType":"plus"}},)"
                                    R"("rateLimits":{"primary":{"usedPercent":99}}})")),
                                kCodexT);
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->fiveHour->percent, 30);
    EXPECT_EQ(*byId->fiveHour->resetsAt, 1'750'000'100'000);
    EXPECT_EQ(byId->at, kCodexT);
    EXPECT_EQ(byId->source, Source::live);
    EXPECT_EQ(byId->plan, "plus");
    const auto plain = parseLive(*JSONValue::parse(QByteArray(R"({"rateLimits":{"secondary":{"usedPercent":7}}})")), kCodexT);
    ASSERT_TRUE(plain && plain->week);
    EXPECT_FALSE(plain->fiveHour);
    EXPECT_FALSE(parseLive(*JSONValue::parse(QByteArray(R"({"rateLimits":{"primary":{}}})")), kCodexT));
    EXPECT_FALSE(parseLive(*JSONValue::parse(QByteArray(R"({})")), kCodexT));
}

TEST(CodexUsage, TailScanAndNewestFiles) {
    const QByteArray good = line(R"({"primary":{"used_percent":10}})", "2025-06-15T15:00:00Z");
    const QByteArray badStamp = line(R"({"primary":{"used_percent":20}})", "later");
    const QByteArray broken = line(R"({"primary":{"used_percent":30}})").chopped(3);
    const auto found = newestInTail("garbage\n" + good + "\n" + broken + "\n" + badStamp + "\n{\"other\":1}\n");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fiveHour->percent, 10);
    EXPECT_FALSE(newestInTail("{}\n"));

    TempDir dir;
    const QString older = dir.write("a/rollout-1.jsonl", good + "\n");
    const QString newer = dir.write("a/rollout-2.jsonl", QByteArray(2000, 'x') + "\n{\"type\":\"x\"}\n");
    const QList<Rollout> list = {{newer, kCodexT}, {older, kCodexT - 1}};
    EXPECT_EQ(newest(list, 512, 2)->fiveHour->percent, 10);
    EXPECT_FALSE(newest(list, 512, 1));
    // Only the last `tail` bytes are read.
    const QString cut = dir.write("a/rollout-3.jsonl", good + "\n" + QByteArray(600, 'y') + "\n");
    EXPECT_FALSE(newest({{cut, kCodexT}}, 512, 1));
    EXPECT_TRUE(newest({{cut, kCodexT}}, 4096, 1));
}

TEST(CodexUsage, RolloutListing) {
    TempDir dir;
    const double now = Clock::now();
    const LocalCal cal = LocalCal::current();
    const auto folder = [&](double at) {
        const auto p = cal.parts(at);
        return QStringLiteral("sessions/%1/%2/%3/")
            .arg(p.year, 4, 10, QLatin1Char('0'))
            .arg(p.month + 1, 2, 10, QLatin1Char('0'))
            .arg(p.day, 2, 10, QLatin1Char('0'));
    };
    const QString today = dir.write(folder(now) + "rollout-a.jsonl", "{}\n");
    const QString yesterday = dir.write(folder(now - 86'400'000) + "rollout-b.jsonl", "{}\n");
    dir.write(folder(now) + "rollout-c.json", "{}\n");
    dir.write(folder(now) + "other.jsonl", "{}\n");
    dir.write(folder(now - 9 * 86'400'000.0) + "rollout-old.jsonl", "{}\n");
    QFile f(today);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(now) - 100'000), QFileDevice::FileModificationTime);
    f.close();
    const auto list = rollouts(dir.file("sessions"), now, 8);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].path, yesterday); // newest first, by modification time
    EXPECT_EQ(list[1].path, today);
    EXPECT_TRUE(rollouts(dir.file("sessions"), now, 0).isEmpty());
}

TEST(CodexUsage, MetersNotesAndWords) {
    Snapshot a{kCodexT, Window{1, {}, {}}, {}, {}, Source::session};
    Snapshot b = a;
    b.source = Source::live;
    EXPECT_EQ(newest({a, b})->source, Source::session);
    b.at = kCodexT + 1;
    EXPECT_EQ(newest({a, b})->source, Source::live);
    EXPECT_FALSE(newest({std::nullopt, std::nullopt}));

    EXPECT_EQ(*meter(Window{140, {}, kCodexT + 1}, kCodexT), (Meter{100, kCodexT + 1, false}));
    EXPECT_EQ(*meter(Window{40, {}, kCodexT}, kCodexT), (Meter{0, kCodexT, true}));
    EXPECT_EQ(meter(Window{-5, {}, {}}, kCodexT)->percent, 0);
    EXPECT_FALSE(meter(std::nullopt, kCodexT));

    const LocalCal utc(QByteArrayLiteral("UTC"));
    const double at = *Clock::parseISO("2025-06-19T09:30:00Z"); // a Thursday
    EXPECT_EQ(note(Meter{1, std::nullopt, true}, true, at, true, utc), "");
    EXPECT_EQ(note(Meter{1, at, false}, true, at - 125 * 60'000, true, utc), "Resets in 2 h 5 min");
    EXPECT_EQ(note(Meter{1, at, false}, false, at - 3'600'000, true, utc), "Resets 09:30");
    EXPECT_EQ(note(Meter{1, at, false}, false, at - 72'000'000, true, utc), "Resets Thu 09:30");
    EXPECT_EQ(note(Meter{0, at, true}, true, at + 60'000, false, utc), "Reset since 9:30 am");
    EXPECT_EQ(note(Meter{0, at, true}, true, at + 72'000'000, true, utc), "Reset since Thu 09:30");

    Snapshot s = a;
    EXPECT_EQ(sourceWords(s, kCodexT + 9 * 60'000), "From your Codex session just now");
    EXPECT_EQ(sourceWords(s, kCodexT + 10 * 60'000), "From your last Codex CLI reply, 10 min ago");
    s.source = Source::live;
    EXPECT_EQ(sourceWords(s, kCodexT + 60'000), "Live from Codex");
    EXPECT_EQ(sourceWords(s, kCodexT + 3 * 3'600'000), "From Codex 3 h ago");
}
