#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vetra;
using namespace vetra::ClaudeUsage;

namespace {

constexpr double T = 1'750'000'200'000; // on a ten-minute boundary
constexpr double minute = 60'000;
constexpr double hour = 3'600'000;

Entry spent(double at, double dollars, const char* model = "claude-sonnet-4", qint64 tokens = 100) {
    static int n = 0;
    Entry e(at, QString::fromLatin1(model), tokens, 0, 0, 0, QByteArray::number(++n));
    e.cost = dollars;
    return e;
}

Report make(const QList<Entry>& entries, const QList<LimitHit>& hits = {},
            const std::optional<Official>& official = std::nullopt, double now = T + 2 * hour,
            Plan plan = Plan::pro) {
    return report(entries, hits, official, plan, false, now, now - 12 * hour);
}

} // namespace

TEST(ClaudeUsageReport, NothingKnown) {
    const Report r = make({});
    EXPECT_FALSE(r.fiveHour);
    EXPECT_EQ(r.week.percent, 0);
    EXPECT_EQ(r.week.cost, 0);
    EXPECT_EQ(r.week.source, Source::plan());
    EXPECT_FALSE(r.week.resetsAt);
    EXPECT_EQ(r.week.startedAt, T + 2 * hour - week);
    EXPECT_TRUE(r.models.isEmpty());
    EXPECT_TRUE(r.today.isEmpty());
}

TEST(ClaudeUsageReport, FiveHourMeterCases) {
    struct Case {
        const char* name;
        QList<Entry> entries;
        QList<LimitHit> hits;
        std::optional<Official> official;
        double percent;
        Source source;
        double end;
    };
    // A refusal at T+1h whose window reset at T+2h30, after $12 in that window; the next
    // window opens at T+3h with $6 spent.
    const QList<Entry> calibrated = {spent(T - 2 * hour, 12), spent(T + 3 * hour + 5 * minute, 6)};
    const LimitHit refusal{T + hour, Window::fiveHour, T + 2.5 * hour};
    Official reading;
    reading.fetchedAt = T + hour;
    reading.fiveHour = Official::Bucket{40, T + 4 * hour};
    Official low = reading;
    low.fiveHour = Official::Bucket{10, T + 4 * hour};
    const Case cases[] = {
        {"plan budget", {spent(T + 7 * minute, 10)}, {}, {}, 25, Source::plan(), T + 5 * hour},
        {"capped at 99", {spent(T + 7 * minute, 60)}, {}, {}, 99, Source::plan(), T + 5 * hour},
        {"refused window", {spent(T, 1)}, {{T + hour, Window::fiveHour, T + 3 * hour}}, {}, 100, Source::limitHit(),
         T + 3 * hour},
        {"official plus since", {spent(T - 30 * minute, 8), spent(T + 90 * minute, 2)}, {}, reading, 50,
         Source::official(T + hour), T + 4 * hour},
        // 10 % does not calibrate the limit ($40 of the plan), yet it still sets the level.
        {"low official", {spent(T - 30 * minute, 8), spent(T + 90 * minute, 2)}, {}, low, 15,
         Source::official(T + hour), T + 4 * hour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Report r = make(c.entries, c.hits, c.official);
        ASSERT_TRUE(r.fiveHour);
        EXPECT_NEAR(r.fiveHour->percent, c.percent, 1e-9);
        EXPECT_EQ(r.fiveHour->source, c.source);
        EXPECT_EQ(*r.fiveHour->resetsAt, c.end);
        EXPECT_EQ(r.fiveHour->startedAt, c.end - fiveHours);
    }
    // The limit learned from a refusal scales the next window.
    const Report next = make(calibrated, {refusal}, std::nullopt, T + 4 * hour);
    ASSERT_TRUE(next.fiveHour);
    EXPECT_NEAR(next.fiveHour->percent, 50, 1e-9);
    EXPECT_EQ(next.fiveHour->source, Source::calibrated(T + hour, false));
}

// A reset known to have passed (here a refusal's) ends the window it closed: the next reply
// opens a new one, even when it falls within five hours of the previous window's start.
TEST(ClaudeUsageReport, TheFiveHourWindowStartsAfreshAfterAPastReset) {
    const QList<Entry> entries = {spent(T, 1), spent(T + 95 * minute, 2)};
    const LimitHit refused{T + 30 * minute, Window::fiveHour, T + hour};
    const Report r = make(entries, {refused}, std::nullopt, T + 2 * hour);
    ASSERT_TRUE(r.fiveHour);
    EXPECT_EQ(r.fiveHour->startedAt, T + 90 * minute); // the ten minutes of its first reply
    EXPECT_EQ(*r.fiveHour->resetsAt, T + 90 * minute + fiveHours);
    EXPECT_EQ(r.fiveHour->cost, 2);
    // Without that reset the same replies share one window from T.
    const Report chained = make(entries, {}, std::nullopt, T + 2 * hour);
    ASSERT_TRUE(chained.fiveHour);
    EXPECT_EQ(chained.fiveHour->startedAt, T);
    EXPECT_EQ(chained.fiveHour->cost, 3);
}

// A known weekly reset weeks in the past moves on by whole weeks to the next one ahead.
TEST(ClaudeUsageReport, AWeeklyResetRollsForwardByWholeWeeks) {
    const double now = T + 2 * hour;
    struct Case {
        double resetAt;
        double expected;
    };
    const Case cases[] = {
        {now - 2.5 * week, now + 0.5 * week},
        {now - 2 * week, now + week},
        {now - 0.25 * week, now + 0.75 * week},
        {now - 9.5 * week, now + 0.5 * week},
    };
    for (const Case& c : cases) {
        const Report r =
            make({spent(now - hour, 1)}, {{c.resetAt - hour, Window::week, c.resetAt}}, std::nullopt, now);
        ASSERT_TRUE(r.week.resetsAt) << (now - c.resetAt) / week;
        EXPECT_EQ(*r.week.resetsAt, c.expected) << (now - c.resetAt) / week;
        EXPECT_EQ(r.week.startedAt, c.expected - week) << (now - c.resetAt) / week;
    }
}

TEST(ClaudeUsageReport, UnrefusedFullWindowIsALowerBound) {
    // A closed window spent $80 without a refusal, so the limit is at least $80 even on Pro.
    const QList<Entry> entries = {spent(T - 10 * hour, 80), spent(T + 10 * minute, 20)};
    const Report r = make(entries, {}, std::nullopt, T + hour);
    ASSERT_TRUE(r.fiveHour);
    EXPECT_NEAR(r.fiveHour->percent, 25, 1e-9);
}

TEST(ClaudeUsageReport, WeekAndModelRows) {
    Official reading;
    reading.fetchedAt = T;
    reading.week = Official::Bucket{5, T - 3 * 24 * hour};
    reading.models = {{"Sonnet", {7, T + 3 * hour}}, {"Opus", {9, T - hour}}, {"Haiku", {3, std::nullopt}}};
    const Report r = make({spent(T + 10 * minute, 1)}, {}, reading, T + 2 * hour);
    ASSERT_TRUE(r.week.resetsAt);
    EXPECT_EQ(*r.week.resetsAt, T + 4 * 24 * hour);
    EXPECT_EQ(r.week.startedAt, T + 4 * 24 * hour - week);
    ASSERT_EQ(r.models.size(), 2);
    EXPECT_EQ(r.models[0].name, "Haiku");
    EXPECT_EQ(r.models[1].name, "Sonnet");

    const Report stale = make({}, {}, reading, T + week + 1);
    EXPECT_TRUE(stale.models.isEmpty());

    // A weekly refusal whose reset lies ahead fills the week.
    const Report full = make({spent(T, 1)}, {{T + hour, Window::week, T + 3 * 24 * hour}});
    EXPECT_EQ(full.week.percent, 100);
    EXPECT_EQ(full.week.source, Source::limitHit());
}

TEST(ClaudeUsageReport, TodayGroupsByNameAndOrdersStably) {
    const QList<Entry> entries = {
        spent(T, 1, "claude-opus-4-1-20250805", 10), spent(T + minute, 2, "claude-opus-4-1-20250805", 20),
        spent(T + 2 * minute, 3, "claude-opus-4-1", 30),
        // Equal costs come out in name order whatever order they were read in.
        spent(T + 3 * minute, 0.5, "claude-sonnet-4", 1), spent(T + 4 * minute, 0.5, "claude-haiku-4-5", 1)};
    const Report r = make(entries);
    ASSERT_EQ(r.today.size(), 3);
    EXPECT_EQ(r.today[0], (ModelDay{"Opus 4.1", 60, 6}));
    EXPECT_EQ(r.today[1].model, "Haiku 4.5");
    EXPECT_EQ(r.today[2].model, "Sonnet 4");
    EXPECT_EQ(r.todayTokens(), 62);
    EXPECT_DOUBLE_EQ(r.todayCost(), 7);
    // An entry before the day started is not today's.
    EXPECT_TRUE(report(entries, {}, std::nullopt, Plan::pro, false, T + hour, T + hour - 1).today.isEmpty());
}

// A reply stamped after now (a clock that runs ahead, a file from another machine) is not
// part of today's rows yet.
TEST(ClaudeUsageReport, TodayLeavesOutRepliesStampedAfterNow) {
    const double now = T + 2 * hour;
    const QList<Entry> entries = {
        spent(now - hour, 1, "claude-sonnet-4", 10), spent(now, 2, "claude-sonnet-4", 20),
        spent(now + 1, 4, "claude-opus-4-1", 40), spent(now + hour, 8, "claude-sonnet-4", 80)};
    const Report r = report(entries, {}, std::nullopt, Plan::pro, false, now, now - 12 * hour);
    ASSERT_EQ(r.today.size(), 1);
    EXPECT_EQ(r.today[0], (ModelDay{"Sonnet 4", 30, 3}));
    EXPECT_DOUBLE_EQ(r.todayCost(), 3);
}

TEST(ClaudeUsageWords, Texts) {
    EXPECT_EQ(dollars(9.994), "$9.99");
    EXPECT_EQ(dollars(9.999), "$10.00");
    EXPECT_EQ(dollars(10), "$10");
    EXPECT_EQ(dollars(12.5), "$13");

    const struct {
        double ahead;
        const char* text;
    } until[] = {{30'000, "1 min"}, {-5'000, "under a minute"}, {120 * minute, "2 h"},
                 {125 * minute, "2 h 5 min"}, {45 * minute, "45 min"}};
    for (const auto& u : until)
        EXPECT_EQ(untilWords(T + u.ahead, T), u.text) << u.ahead;

    const struct {
        double ago;
        const char* text;
    } ago[] = {{59'000, "just now"}, {7 * minute, "7 min ago"}, {60 * minute, "1 h ago"},
               {1'439 * minute, "23 h ago"}, {1'440 * minute, "1 d ago"}, {-minute, "just now"}};
    for (const auto& a : ago)
        EXPECT_EQ(agoWords(T - a.ago, T), a.text) << a.ago;

    const LocalCal utc(QByteArrayLiteral("UTC"));
    const double at = *Clock::parseISO("2025-06-17T14:05:00Z"); // a Tuesday
    EXPECT_EQ(resetWords(at, at - (19 * hour + 59 * minute), true, utc), "resets 14:05");
    EXPECT_EQ(resetWords(at, at - 20 * hour, true, utc), "resets Tue 14:05");
    EXPECT_EQ(resetWords(at, at - hour, false, utc), "resets 2:05 pm");
    EXPECT_EQ(resetWords(std::nullopt, at, true, utc), std::nullopt);

    EXPECT_EQ(sourceWords(Source::official(T - 599'999), Plan::pro, T), "Live from Claude Code");
    EXPECT_EQ(sourceWords(Source::official(T - 600'000), Plan::pro, T),
              "Claude’s /usage from 10 min ago, plus this computer since");
    EXPECT_EQ(sourceWords(Source::calibrated(T - 2 * hour, true), Plan::pro, T),
              "Scaled from Claude’s /usage 2 h ago. Run /usage in Claude Code to refresh");
    EXPECT_EQ(sourceWords(Source::calibrated(T, false), Plan::pro, T), "Scaled from the limit Claude hit just now");
    EXPECT_EQ(sourceWords(Source::limitHit(), Plan::pro, T), "Claude said the limit is reached");
    EXPECT_EQ(sourceWords(Source::plan(), Plan::max5, T), "Estimated from this computer’s sessions against Max 5x");
}

// The running totals give what summing entry by entry gives (tokens exactly, dollars to
// rounding) over spans short and long, while entries are appended and dropped from the front.
TEST(ClaudeUsageSpendIndex, SumsSpansAsTheEntriesDo) {
    std::mt19937 rng(7);
    QList<Entry> entries;
    SpendIndex index;
    double at = T - 14 * 24 * hour;
    const auto append = [&](int n) {
        for (int i = 0; i < n; ++i) {
            at += std::uniform_real_distribution<double>(0, 3 * minute)(rng);
            entries.append(spent(at, std::uniform_real_distribution<double>(0, 0.5)(rng), "claude-sonnet-4",
                                 std::uniform_int_distribution<qint64>(1, 200000)(rng)));
            index.appended(entries.last());
        }
    };
    const auto check = [&](const char* when) {
        ASSERT_EQ(index.size(), entries.size()) << when;
        for (int k = 0; k < 300; ++k) {
            qsizetype a = std::uniform_int_distribution<qsizetype>(0, entries.size())(rng);
            qsizetype b = std::uniform_int_distribution<qsizetype>(0, entries.size())(rng);
            if (a > b) std::swap(a, b);
            double cost = 0;
            qint64 tokens = 0;
            for (qsizetype i = a; i < b; ++i) {
                cost += entries[i].cost;
                tokens += entries[i].tokens();
            }
            const Spend s = index.sum(entries, a, b);
            EXPECT_EQ(s.tokens, tokens) << when << " [" << a << ", " << b << ")";
            EXPECT_NEAR(s.cost, cost, 1e-9 * std::max(1.0, cost)) << when << " [" << a << ", " << b << ")";
        }
    };
    append(5000);
    check("appended");
    for (qsizetype drop : {1, 255, 256, 3000}) {
        entries.remove(0, drop);
        index.dropFront(drop);
        append(700);
        check("dropped and appended");
    }
    // A report through the index is the report summed entry by entry.
    const double now = at + minute;
    const Report plain = report(entries, {}, std::nullopt, Plan::max5, false, now, now - 12 * hour);
    const Report indexed = report(entries, index, {}, std::nullopt, Plan::max5, false, now, now - 12 * hour);
    EXPECT_EQ(indexed.week.tokens, plain.week.tokens);
    EXPECT_NEAR(indexed.week.cost, plain.week.cost, 1e-9 * plain.week.cost);
    EXPECT_NEAR(indexed.week.percent, plain.week.percent, 1e-9);
    ASSERT_EQ(indexed.fiveHour.has_value(), plain.fiveHour.has_value());
    if (plain.fiveHour) {
        EXPECT_NEAR(indexed.fiveHour->cost, plain.fiveHour->cost, 1e-9 * std::max(1.0, plain.fiveHour->cost));
    }
    EXPECT_EQ(indexed.today, plain.today);
    // Rebuilt after a change it cannot follow.
    std::reverse(entries.begin(), entries.end());
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.at < y.at; });
    index.rebuild(entries);
    check("rebuilt");
}

// Today's rows through the index (a busy day: thousands of replies of models taken turn
// about, two ids under one display name) are the rows summed entry by entry, while entries
// are appended and the oldest dropped: the same names in the same order, the same tokens,
// the dollars to rounding.
TEST(ClaudeUsageSpendIndex, GivesTodaysRowsAsTheEntriesDo) {
    std::mt19937 rng(11);
    const char* models[] = {"claude-sonnet-4-20250514", "claude-sonnet-4", "claude-opus-4-1-20250805",
                            "claude-haiku-4-5-20251001"};
    QList<Entry> entries;
    SpendIndex index;
    double at = T - 3 * 24 * hour;
    const auto append = [&](int n) {
        for (int i = 0; i < n; ++i) {
            at += std::uniform_real_distribution<double>(0, 20'000)(rng);
            entries.append(spent(at, std::uniform_real_distribution<double>(0, 0.8)(rng),
                                 models[std::uniform_int_distribution<int>(0, 3)(rng)],
                                 std::uniform_int_distribution<qint64>(1, 150000)(rng)));
            index.appended(entries.last());
        }
    };
    const auto check = [&](const char* when) {
        ASSERT_EQ(index.size(), entries.size()) << when;
        const double now = at + minute;
        for (const double dayStart : {now - 20 * hour, now - 2 * hour, now - 30 * minute, now + minute}) {
            const Report plain = report(entries, {}, std::nullopt, Plan::max5, false, now, dayStart);
            const Report indexed = report(entries, index, {}, std::nullopt, Plan::max5, false, now, dayStart);
            ASSERT_EQ(indexed.today.size(), plain.today.size()) << when;
            for (qsizetype i = 0; i < plain.today.size(); ++i) {
                EXPECT_EQ(indexed.today[i].model, plain.today[i].model) << when << " row " << i;
                EXPECT_EQ(indexed.today[i].tokens, plain.today[i].tokens) << when << " row " << i;
                EXPECT_NEAR(indexed.today[i].cost, plain.today[i].cost, 1e-9 * std::max(1.0, plain.today[i].cost))
                    << when << " row " << i;
            }
        }
        // Two ids with one display name share a row.
        const Report whole = report(entries, index, {}, std::nullopt, Plan::max5, false, at + minute, at - 20 * hour);
        EXPECT_EQ(whole.today.size(), 3) << when;
    };
    append(9000);
    check("appended");
    for (qsizetype drop : {1, 300, 2500}) {
        entries.remove(0, drop);
        index.dropFront(drop);
        append(900);
        check("dropped and appended");
    }
}
