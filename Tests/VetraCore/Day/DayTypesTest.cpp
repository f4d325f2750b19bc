#include "DayFixtures.h"
#include "Support/TestEnv.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

TEST(DayTypes, EmptyViewIsStillBeingGathered) {
    const DayView v = DayView::empty();
    EXPECT_TRUE(v.items.isEmpty());
    EXPECT_TRUE(v.sources.isEmpty());
    EXPECT_EQ(v.fetchedAt, 0);
    EXPECT_TRUE(v.refreshing);
    EXPECT_TRUE(v.upcoming().isEmpty());
}

TEST(DayTypes, UpcomingKeepsTheListsAsTheyStand) {
    DayView v;
    v.events = {timedEvent("A", at("2025-03-01T10:00:00Z"), at("2025-03-01T11:00:00Z"))};
    v.tomorrow = {timedEvent("B", at("2025-03-02T08:00:00Z"), at("2025-03-02T09:00:00Z"))};
    v.later = {timedEvent("C", at("2025-03-04T10:00:00Z"), at("2025-03-04T11:00:00Z")),
               timedEvent("D", at("2025-03-03T10:00:00Z"), at("2025-03-03T11:00:00Z"))};
    QStringList ids;
    for (const DayEvent& e : v.upcoming()) ids << e.id;
    EXPECT_EQ(ids, (QStringList{"A", "B", "C", "D"}));
}

TEST(DayTypes, SourceFindsTheFirstLineOfAnId) {
    DayView v;
    v.sources = {DaySourceStatus(DaySourceId::calendar, DaySourceState::ok, "first", 1, false),
                 DaySourceStatus(DaySourceId::calendar, DaySourceState::error, "second", 0, true)};
    EXPECT_FALSE(v.source(DaySourceId::github).has_value());
    EXPECT_EQ(v.source(DaySourceId::calendar)->detail, QStringLiteral("first"));
}

TEST(DayTypes, TimesReadAsInstantsOrNotANumber) {
    ScopedEnv tz("TZ", QByteArray("Europe/Berlin"));
    DayEvent e;
    e.start = QStringLiteral("2024-09-05");
    EXPECT_TRUE(std::isnan(e.startMs()));
    e.start = QStringLiteral("2024-09-05T14:07:00.250Z");
    EXPECT_EQ(e.startMs(), at("2024-09-05T14:07:00.250Z"));
    e.start = QStringLiteral("2024-09-05T14:07:00");
    EXPECT_EQ(e.startMs(), at("2024-09-05T14:07:00+02:00")) << "a wall time of the local zone";
    EXPECT_FALSE(e.isFree());
    e.free = false;
    EXPECT_FALSE(e.isFree());
    e.free = true;
    EXPECT_TRUE(e.isFree());
}

TEST(DayTypes, PrioritiesSortByTheirText) {
    QList<DayPriority> p{DayPriority::p2, DayPriority::p0, DayPriority::p1};
    std::sort(p.begin(), p.end());
    EXPECT_EQ(p, (QList<DayPriority>{DayPriority::p0, DayPriority::p1, DayPriority::p2}));
    EXPECT_LT(rawValue(DayPriority::p0), rawValue(DayPriority::p1));
}

TEST(DayTypes, JsonLeavesAbsentFieldsOutAndDecodesStrictly) {
    DayEvent e = timedEvent("e1", at("2025-03-01T10:00:00Z"), at("2025-03-01T11:00:00Z"));
    const JSONValue json = *toJSON(e);
    EXPECT_FALSE(json[QStringLiteral("meetingUrl")].has_value());
    EXPECT_FALSE(json[QStringLiteral("meetingKind")].has_value());
    EXPECT_EQ(fromJSON<DayEvent>(json), e);

    JSONObject noAllDay = json.members();
    noAllDay.remove(QStringLiteral("allDay"));
    EXPECT_FALSE(fromJSON<DayEvent>(noAllDay).has_value());
    JSONObject nullUid = json.members();
    nullUid.insert(QStringLiteral("uid"), JSONValue());
    EXPECT_EQ(fromJSON<DayEvent>(nullUid)->uid, std::nullopt);
    JSONObject badOrigin = json.members();
    badOrigin.insert(QStringLiteral("origin"), QStringLiteral("outlook"));
    EXPECT_FALSE(fromJSON<DayEvent>(badOrigin).has_value());

    DayItem i = dayItem("i1");
    JSONObject item = toJSON(i)->members();
    EXPECT_EQ(fromJSON<DayItem>(item), i);
    item.insert(QStringLiteral("estimateMin"), QStringLiteral("15"));
    EXPECT_FALSE(fromJSON<DayItem>(item).has_value());
}

TEST(DayTypes, StatusLabelsComeFromTheIdUnlessDecoded) {
    const DaySourceStatus s(DaySourceId::calendar, DaySourceState::ok, QString(), 0, false);
    EXPECT_EQ(s.label, QStringLiteral("Desktop Calendar"));
    JSONObject json = toJSON(s)->members();
    json.insert(QStringLiteral("label"), QStringLiteral("Something else"));
    EXPECT_EQ(fromJSON<DaySourceStatus>(json)->label, QStringLiteral("Something else"));
    EXPECT_EQ(DaySources::all().size(), 6);
    EXPECT_EQ(parseDaySourceId(QStringLiteral("obsidian")), DaySourceId::obsidian);
    EXPECT_FALSE(parseDaySourceId(QStringLiteral("Obsidian")).has_value());
}

TEST(DayTypes, ViewsDifferingOnlyInFetchTimeDiffer) {
    DayView a;
    a.fetchedAt = 1;
    DayView b = a;
    EXPECT_EQ(a, b);
    b.fetchedAt = 2;
    EXPECT_NE(a, b);
    EXPECT_EQ(fromJSON<DayView>(*toJSON(a)), a);
}
