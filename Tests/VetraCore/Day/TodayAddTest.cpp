#include "VetraCore/Day/TodayAdd.h"

#include "DayFixtures.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

TEST(TodayAdd, TodosAndWhereTheyLand) {
    const LocalCal cal = berlin();
    const double now = at("2025-03-11T10:00:00+01:00");
    EXPECT_FALSE(TodayAdd::todo(QStringLiteral("  "), now, cal));
    const auto dayOnly = TodayAdd::todo(QStringLiteral("pay rent tomorrow"), now, cal);
    ASSERT_TRUE(dayOnly);
    EXPECT_EQ(dayOnly->due, at("2025-03-12T00:00:00+01:00"));
    EXPECT_FALSE(dayOnly->hasTime);
    const auto d = TodayAdd::todo(QStringLiteral("dentist tomorrow at 3"), now, cal);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, QStringLiteral("dentist"));
    EXPECT_EQ(d->due, at("2025-03-12T15:00:00+01:00"));
    EXPECT_TRUE(d->hasTime);
    EXPECT_FALSE(d->listId);

    const auto land = [&](std::optional<double> due) { return TodayAdd::landing({QStringLiteral("x"), due, true, {}}, now, cal); };
    EXPECT_EQ(land(std::nullopt), TodayAdd::Landing::onToday());
    EXPECT_EQ(land(at("2025-03-11T23:59:00+01:00")), TodayAdd::Landing::onToday());
    EXPECT_EQ(land(at("2025-03-12T00:00:00+01:00")), TodayAdd::Landing::laterOn(at("2025-03-12T00:00:00+01:00")));
    EXPECT_EQ(land(at("2025-03-10T09:00:00+01:00")), TodayAdd::Landing::onToday());
}

TEST(TodayAdd, TheItemShownAtOnce) {
    const LocalCal cal = berlin();
    const double now = at("2025-03-11T10:00:00+01:00");
    const DayItem undated = TodayAdd::item({QStringLiteral("Call Sam"), {}, false, {}}, QStringLiteral("src/u1"), QStringLiteral("Home"), now, cal);
    EXPECT_EQ(undated.due, QStringLiteral("2025-03-10T23:00:00Z")) << "today's local midnight, written with Z";
    EXPECT_EQ(undated.id, QStringLiteral("reminders:src/u1"));
    EXPECT_EQ(undated.sourceLabel, QStringLiteral("Reminders, Home"));

    QList<DayItem> items{dayItem("a", DayPriority::p1), dayItem("reminders:src/u1", DayPriority::p2)};
    const auto inserted = TodayAdd::insert(undated, items);
    EXPECT_EQ(inserted.size(), 2) << "an item already there is replaced";

    QList<DayItem> ten;
    for (int i = 1; i <= 10; ++i) ten << dayItem(QStringLiteral("i%1").arg(i));
    QStringList shown;
    for (const auto& i : TodayAdd::shown(ten, 6, QStringLiteral("i9"))) shown << i.id;
    EXPECT_EQ(shown, (QStringList{"i1", "i2", "i3", "i4", "i5", "i9"}));
    EXPECT_EQ(TodayAdd::shown(ten, 6, QStringLiteral("i3")).size(), 6);
    EXPECT_EQ(TodayAdd::shown(ten, 6, QStringLiteral("nope")).last().id, QStringLiteral("i6"));
    EXPECT_TRUE(TodayAdd::shown(ten, 0, QStringLiteral("i9")).isEmpty());
}

TEST(TodayAdd, EventForm) {
    ScopedEnv tz("TZ", QByteArray("Europe/Berlin"));
    const LocalCal cal = berlin();
    const double now = at("2025-03-11T10:07:00+01:00");
    const auto [lo, hi] = TodayAdd::bounds(now, cal);
    EXPECT_EQ(lo, at("2025-03-11T10:00:00+01:00"));
    EXPECT_EQ(hi, at("2025-03-11T23:45:00+01:00"));
    EXPECT_EQ(TodayAdd::firstStart(now, cal), at("2025-03-11T10:15:00+01:00"));
    EXPECT_EQ(TodayAdd::firstStart(at("2025-03-11T23:50:00+01:00"), cal), at("2025-03-11T23:45:00+01:00"));
    EXPECT_EQ(TodayAdd::step(TodayAdd::firstStart(now, cal), -100, now, cal), lo);
    EXPECT_EQ(TodayAdd::step(TodayAdd::firstStart(now, cal), 100, now, cal), hi);

    const EventDraft draft{QStringLiteral("Review"), at("2025-03-11T11:00:00+01:00"), 30};
    EXPECT_EQ(draft.end() - draft.start, 1800000);
    const auto e = TodayAdd::event(draft, QStringLiteral("cal/e1"), QStringLiteral("Work"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->start, QStringLiteral("2025-03-11T10:00:00Z"));
    EXPECT_EQ(e->end, QStringLiteral("2025-03-11T10:30:00Z"));
    EXPECT_EQ(e->id, QStringLiteral("calendar:cal/e1"));
    DayEvent same = timedEvent("same", draft.start, draft.end());
    DayEvent early = timedEvent("early", draft.start - 3600000, draft.start);
    QStringList order;
    for (const auto& ev : TodayAdd::insert(*e, {same, early})) order << ev.id;
    EXPECT_EQ(order, (QStringList{"early", "same", "calendar:cal/e1"}));
}
