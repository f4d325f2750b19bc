#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Setup/SetupRowWords.h"

#include "DayFixtures.h"
#include "Support/TestEnv.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Support/HTTPClient.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

GcalCalendarEntry gcalEntry(const char* id, std::optional<bool> primary = {}, std::optional<bool> selected = {},
                        std::optional<bool> hidden = {}) {
    GcalCalendarEntry e;
    e.id = QString::fromLatin1(id);
    e.summary = QString::fromLatin1(id);
    e.primary = primary;
    e.selected = selected;
    e.hidden = hidden;
    return e;
}

QStringList gcalIds(const QList<GcalCalendarEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.id;
    return out;
}

GcalEvent gcalTimed(const char* id, const char* start, const char* end) {
    GcalEvent e;
    e.id = QString::fromLatin1(id);
    e.summary = QStringLiteral("Sync");
    e.start = GcalTime{QString::fromLatin1(start), {}, {}};
    if (end) e.end = GcalTime{QString::fromLatin1(end), {}, {}};
    return e;
}

} // namespace

TEST(Gcal, ChoosingCalendars) {
    GcalCalendarEntry deleted = gcalEntry("deleted", {}, true);
    deleted.deleted = true;
    GcalCalendarEntry busyOnly = gcalEntry("busyOnly", {}, true);
    busyOnly.accessRole = QStringLiteral("freeBusyReader");
    const QList<GcalCalendarEntry> list{gcalEntry("primary", true), gcalEntry("selected", {}, true),
                                        gcalEntry("hidden", {}, true, true), gcalEntry("unselected"), deleted, busyOnly};
    EXPECT_EQ(gcalIds(Gcal::chooseCalendars(list, std::nullopt)), (QStringList{"primary", "selected"}));
    EXPECT_EQ(gcalIds(Gcal::chooseCalendars({gcalEntry("p", true, false, true)}, std::nullopt)), (QStringList{"p"}));
    EXPECT_TRUE(Gcal::chooseCalendars(list, QStringList{}).isEmpty());
    EXPECT_EQ(gcalIds(Gcal::chooseCalendars(list, QStringList{"unselected", "deleted", "busyOnly", "primary", "primary"})),
              (QStringList{"primary", "unselected"}));
    // The picker's flags agree with what is read.
    for (const std::optional<QStringList>& chosen : {std::optional<QStringList>(), std::optional<QStringList>(QStringList{}),
                                                     std::optional<QStringList>(QStringList{"hidden"})}) {
        const QStringList read = gcalIds(Gcal::chooseCalendars(list, chosen));
        const auto choices = Gcal::calendarChoices(list, chosen);
        EXPECT_EQ(choices.size(), 4) << "deleted and free-busy calendars are not offered";
        for (const auto& c : choices) EXPECT_EQ(c.chosen, read.contains(c.id)) << c.id.toStdString();
    }
}

TEST(Gcal, NamesAndChoiceOrder) {
    GcalCalendarEntry e = gcalEntry("id1");
    e.summaryOverride = QString();
    e.summary = QStringLiteral("Team");
    EXPECT_EQ(Gcal::calendarName(e), QStringLiteral("Team"));
    e.summary.reset();
    EXPECT_EQ(Gcal::calendarName(e), QStringLiteral("id1"));
    e.summary = QStringLiteral("  Spaced  ");
    EXPECT_EQ(Gcal::calendarName(e), QStringLiteral("Spaced"));
    GcalCalendarEntry zed = gcalEntry("z", true);
    zed.summary = QStringLiteral("Zed");
    GcalCalendarEntry a1 = gcalEntry("a1");
    a1.summary = QStringLiteral("Alpha");
    GcalCalendarEntry a2 = gcalEntry("a2");
    a2.summary = QStringLiteral("Alpha");
    const auto choices = Gcal::calendarChoices({a1, zed, a2}, std::nullopt);
    EXPECT_EQ(choices[0].id, QStringLiteral("z"));
    EXPECT_EQ(choices[1].id, QStringLiteral("a1"));
    EXPECT_EQ(choices[2].id, QStringLiteral("a2"));
}

TEST(Gcal, DayWindowInTheZone) {
    ScopedEnv tz("TZ", QByteArray("Europe/Berlin"));
    // The last Sunday of March: clocks go forward at 01:00 UTC.
    const Gcal::Window w = Gcal::dayWindow(at("2025-03-30T10:00:00Z"), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(w.today, at("2025-03-29T23:00:00Z"));
    EXPECT_EQ(w.tomorrow, at("2025-03-30T22:00:00Z"));
    EXPECT_EQ(w.tomorrow - w.today, 23 * 3600000.0);
    EXPECT_EQ(w.after, at("2025-03-31T22:00:00Z"));
    EXPECT_EQ(w.end, at("2025-04-02T22:00:00Z"));
    // 23:30 in New York is already tomorrow in UTC.
    const Gcal::Window ny = Gcal::dayWindow(at("2025-06-11T03:30:00Z"), QStringLiteral("America/New_York"));
    EXPECT_EQ(ny.today, at("2025-06-10T00:00:00-04:00"));
    // A zone nobody knows: UTC offsets, the date of the system's zone.
    EXPECT_EQ(Gcal::tzOffsetMs(at("2025-06-10T12:00:00Z"), QStringLiteral("Mars/Olympus")), 0);
    EXPECT_EQ(Gcal::zonedDate(at("2025-06-10T23:30:00Z"), QStringLiteral("Mars/Olympus")), QStringLiteral("2025-06-11"));
    EXPECT_TRUE(std::isnan(Gcal::zonedMidnight(QStringLiteral("20111111111111126-12-18"), QStringLiteral("UTC"))));
    EXPECT_TRUE(std::isnan(Gcal::zonedMidnight(QStringLiteral("2024-99999999999-01"), QStringLiteral("UTC"))));
    EXPECT_EQ(Gcal::ymd(QString()), (Gcal::Ymd{1970, 1, 1}));
    EXPECT_EQ(Gcal::ymd(QStringLiteral("2024-07")), (Gcal::Ymd{2024, 7, 1}));
    EXPECT_EQ(Gcal::ymd(QStringLiteral("2024-xx-05")), (Gcal::Ymd{2024, 0, 5}));
    EXPECT_EQ(Gcal::iso(at("2025-06-10T12:00:00Z")), QStringLiteral("2025-06-10T12:00:00Z"));
    EXPECT_EQ(Gcal::iso(at("2025-06-10T12:00:00.250Z")), QStringLiteral("2025-06-10T12:00:00.250Z"));
}

TEST(Gcal, EventMapping) {
    const QString tz = QStringLiteral("Europe/Paris");
    GcalCalendarEntry team = gcalEntry("team");
    team.summary = QStringLiteral("Team");

    GcalEvent allDay;
    allDay.id = QStringLiteral("ad");
    allDay.start = GcalTime{{}, QStringLiteral("2025-06-10"), {}};
    GcalEvent threeDays = allDay;
    threeDays.id = QStringLiteral("three");
    threeDays.end = GcalTime{{}, QStringLiteral("2025-06-13"), {}};
    GcalEvent noEnd = gcalTimed("noEnd", "2025-06-10T09:00:00+02:00", nullptr);
    GcalEvent dateEnd = gcalTimed("dateEnd", "2025-06-10T09:00:00+02:00", nullptr);
    dateEnd.end = GcalTime{{}, QStringLiteral("2025-06-11"), {}};
    GcalEvent farOff = allDay; // a year no Date can hold
    farOff.id = QStringLiteral("farOff");
    farOff.start = GcalTime{{}, QStringLiteral("20111111111111126-12-18"), {}};
    GcalEvent badStart = gcalTimed("badStart", "soon", "2025-06-10T10:00:00+02:00");
    GcalEvent badEnd = gcalTimed("badEnd", "2025-06-10T09:00:00+02:00", "later");
    GcalEvent noStart;
    noStart.id = QStringLiteral("noStart");
    GcalEvent declined = gcalTimed("declined", "2025-06-10T09:00:00+02:00", "2025-06-10T10:00:00+02:00");
    declined.attendees = QList<GcalAttendee>{{{}, true, {}, {}, QStringLiteral("declined")}};
    GcalEvent otherDeclined = gcalTimed("otherDeclined", "2025-06-10T09:00:00+02:00", "2025-06-10T10:00:00+02:00");
    otherDeclined.attendees = QList<GcalAttendee>{{{}, false, {}, {}, QStringLiteral("declined")},
                                                  {{}, true, {}, {}, QStringLiteral("accepted")},
                                                  {{}, {}, true, {}, {}}};
    GcalEvent cancelled = gcalTimed("cancelled", "2025-06-10T09:00:00+02:00", "2025-06-10T10:00:00+02:00");
    cancelled.status = QStringLiteral("cancelled");
    GcalEvent where = gcalTimed("where", "2025-06-10T09:00:00+02:00", "2025-06-10T10:00:00+02:00");
    where.eventType = QStringLiteral("workingLocation");
    GcalEvent blanks = gcalTimed("blanks", "2025-06-10T09:00:00+02:00", "2025-06-10T10:00:00+02:00");
    blanks.summary = QStringLiteral("   ");
    blanks.location = QStringLiteral("   ");
    blanks.htmlLink = QStringLiteral("http://calendar.google.com/x");
    blanks.transparency = QStringLiteral("transparent");
    GcalEvent untitled = gcalTimed("untitled", "2025-06-10T09:00:00+02:00", "2025-06-10T10:00:00+02:00");
    untitled.summary.reset();
    untitled.htmlLink = QStringLiteral("https://www.google.com/calendar/event?eid=1");
    untitled.iCalUID = QStringLiteral("uid-1@google.com");
    untitled.hangoutLink = QStringLiteral("http://meet.google.com/abc-defg-hij");
    untitled.conferenceData = GcalEvent::Conference{QList<GcalEvent::Conference::EntryPoint>{
        {QStringLiteral("phone"), QStringLiteral("tel:+1")},
        {QStringLiteral("video"), QStringLiteral("https://acme.zoom.us/j/55")}}};

    const auto mapped = Gcal::mapEvents({allDay, threeDays, farOff, noEnd, dateEnd, badStart, badEnd, noStart, declined,
                                         otherDeclined, cancelled, where, blanks, untitled},
                                        team, tz);
    QStringList ids;
    for (const auto& e : mapped) ids << e.id;
    EXPECT_EQ(ids, (QStringList{"gcal:team:ad", "gcal:team:three", "gcal:team:noEnd", "gcal:team:dateEnd",
                                "gcal:team:otherDeclined", "gcal:team:blanks", "gcal:team:untitled"}));
    // Paris is two hours ahead in June: the day starts at 22:00 UTC the day before.
    EXPECT_EQ(mapped[0].start, QStringLiteral("2025-06-09T22:00:00Z"));
    EXPECT_EQ(mapped[0].end, QStringLiteral("2025-06-10T22:00:00Z"));
    EXPECT_TRUE(mapped[0].allDay);
    EXPECT_EQ(mapped[1].end, QStringLiteral("2025-06-12T22:00:00Z"));
    EXPECT_EQ(mapped[2].end, mapped[2].start);
    EXPECT_EQ(mapped[3].end, mapped[3].start);
    EXPECT_EQ(mapped[4].attendees, 2) << "the user's own entry counts, rooms do not";
    EXPECT_EQ(mapped[0].sourceLabel, QStringLiteral("Google Calendar, Team"));
    const DayEvent& b = mapped[5];
    EXPECT_EQ(b.title, QString()) << "a summary of blanks gives an empty title";
    EXPECT_FALSE(b.location.has_value());
    EXPECT_FALSE(b.link.has_value()) << "only https links from the server are kept";
    EXPECT_EQ(b.free, true);
    const DayEvent& u = mapped[6];
    EXPECT_EQ(u.title, QStringLiteral("(No title)"));
    EXPECT_EQ(u.link, QStringLiteral("https://www.google.com/calendar/event?eid=1"));
    EXPECT_EQ(u.uid, QStringLiteral("uid-1@google.com"));
    EXPECT_EQ(u.meetingUrl, QStringLiteral("https://acme.zoom.us/j/55"));
    EXPECT_EQ(u.meetingKind, MeetingKind::zoom);
    EXPECT_EQ(u.origin, DayEventOrigin::google);
    EXPECT_FALSE(u.mirrored.has_value());

    GcalCalendarEntry primary = gcalEntry("me@example.com", true);
    EXPECT_EQ(Gcal::mapEvents({noEnd}, primary, tz).first().sourceLabel, QStringLiteral("Google Calendar"));
    GcalEvent described = noEnd;
    described.location = QStringLiteral("https://zoom.us/j/1");
    described.description = QStringLiteral("https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(Gcal::meetingOf(described)->url, QStringLiteral("https://zoom.us/j/1")) << "the location comes first";
}

TEST(Gcal, MergeKeepsTheGoogleCopy) {
    const double s = at("2025-06-10T09:00:00Z"), e = at("2025-06-10T10:00:00Z");
    const auto g = [&](const char* id, const char* title, double start, double end, std::optional<QString> uid = {}) {
        DayEvent ev = timedEvent(QString::fromLatin1(id), start, end, QString::fromLatin1(title));
        ev.origin = DayEventOrigin::google;
        ev.uid = uid;
        return ev;
    };
    const auto m = [&](const char* id, const char* title, double start, double end, std::optional<QString> uid = {}) {
        DayEvent ev = timedEvent(QString::fromLatin1(id), start, end, QString::fromLatin1(title));
        ev.uid = uid;
        return ev;
    };
    struct Case {
        const char* what;
        QList<DayEvent> desktop, google;
        QStringList ids;
        qint64 merged;
    };
    DayEvent allDayG = g("gA", "Trip", s, e);
    allDayG.allDay = true;
    DayEvent allDayM = m("mA", "Trip", s, e + 3600000);
    allDayM.allDay = true;
    DayEvent allDayTimed = m("mT", "Trip", s, e);
    const Case cases[] = {
        {"uids alike but for case and blanks", {m("m", "A", s, e, " UID-1 ")}, {g("g", "B", s, e, QStringLiteral("uid-1"))}, {"g"}, 1},
        {"titles alike but for case and blanks", {m("m", "Team  sync", s, e)}, {g("g", " team sync", s, e)}, {"g"}, 1},
        {"equal title and start, other ends: two", {m("m", "A", s, e)}, {g("g", "A", s, e + 60000)}, {"g", "m"}, 0},
        {"all-day events merge whatever their ends", {allDayM}, {allDayG}, {"gA"}, 1},
        {"empty uids still key", {m("m", "X", s, e, QStringLiteral(" "))}, {g("g", "Y", s, e, QString())}, {"g"}, 1},
        {"timed and all-day do not merge", {allDayTimed}, {allDayG}, {"gA", "mT"}, 0},
        {"two equal desktop events both stay", {m("m1", "A", s, e), m("m2", "A", s, e)}, {}, {"m1", "m2"}, 0},
        {"two equal Google events give one", {}, {g("g1", "A", s, e), g("g2", "A", s, e)}, {"g1"}, 1},
    };
    for (const Case& c : cases) {
        const auto r = Gcal::mergeEvents(c.desktop, c.google);
        QStringList ids;
        for (const auto& ev : r.events) ids << ev.id;
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(r.merged, c.merged) << c.what;
        if (c.merged == 1 && !c.desktop.isEmpty() && !c.google.isEmpty()) {
            EXPECT_EQ(r.events.first().mirrored, true) << c.what;
        }
    }
    // Order: start, all-day first, then titles.
    DayEvent early = m("early", "Z", s - 3600000, e);
    DayEvent allDay = m("allDay", "Z", s, e);
    allDay.allDay = true;
    const auto sorted = Gcal::mergeEvents({m("b", "beta", s, e), allDay, m("a", "Alpha", s, e), early}, {});
    QStringList order;
    for (const auto& ev : sorted.events) order << ev.id;
    EXPECT_EQ(order, (QStringList{"early", "allDay", "a", "b"}));
    EXPECT_EQ(Gcal::jsNum(std::nan("")), QStringLiteral("NaN"));
    EXPECT_EQ(Gcal::jsNum(1.9), QStringLiteral("1"));
    EXPECT_EQ(Gcal::jsNum(-1.9), QStringLiteral("-1"));
}

TEST(Gcal, SplitIntoDays) {
    const Gcal::Window w{at("2025-06-10T00:00:00Z"), at("2025-06-11T00:00:00Z"), at("2025-06-12T00:00:00Z"),
                         at("2025-06-14T00:00:00Z")};
    DayEvent noEnd = timedEvent("noEndTomorrow", w.tomorrow + 3600000, 0);
    noEnd.end = QStringLiteral("?");
    DayEvent noEndToday = timedEvent("noEndToday", w.today + 3600000, 0);
    noEndToday.end = QStringLiteral("?");
    const auto split = Gcal::splitDays({timedEvent("overnight", w.today - 3600000, w.today + 3600000),
                                        timedEvent("ended", w.today - 7200000, w.today),
                                        timedEvent("atTomorrow", w.tomorrow, w.tomorrow + 1),
                                        timedEvent("atAfter", w.after, w.after + 1), timedEvent("atEnd", w.end, w.end + 1),
                                        noEnd, noEndToday},
                                       w);
    const auto ids = [](const QList<DayEvent>& l) {
        QStringList out;
        for (const auto& e : l) out << e.id;
        return out;
    };
    EXPECT_EQ(ids(split.today), (QStringList{"overnight"}));
    EXPECT_EQ(ids(split.tomorrow), (QStringList{"atTomorrow", "noEndTomorrow"}));
    EXPECT_EQ(ids(split.later), (QStringList{"atAfter"}));
}

TEST(Gcal, HttpFailures) {
    const auto body = [](const char* reason, const char* message = "m") {
        return QStringLiteral(R"({"error":{"errors":[{"reason":"%1"}],"message":"%2"}})")
            .arg(QString::fromLatin1(reason), QString::fromLatin1(message));
    };
    struct Case {
        int status;
        QString body;
        GcalFailureKind kind;
        std::optional<QString> detail;
    };
    const QString longText(200, QLatin1Char('x'));
    const Case cases[] = {
        {401, body("authError"), GcalFailureKind::consent_revoked, QStringLiteral("authError m")},
        {429, body("x"), GcalFailureKind::rate_limited, QStringLiteral("x m")},
        {403, body("accessNotConfigured"), GcalFailureKind::api_disabled, QStringLiteral("accessNotConfigured m")},
        {403, body("ACCESS_TOKEN_SCOPE_INSUFFICIENT"), GcalFailureKind::no_scope, QStringLiteral("ACCESS_TOKEN_SCOPE_INSUFFICIENT m")},
        {403, body("forbidden", "Request had INSUFFICIENT Authentication Scopes."), GcalFailureKind::no_scope,
         QStringLiteral("forbidden Request had INSUFFICIENT Authentication Scopes.")},
        {403, body("rateLimitExceeded"), GcalFailureKind::rate_limited, QStringLiteral("rateLimitExceeded m")},
        {403, body("forbidden"), GcalFailureKind::unknown, QStringLiteral("403 forbidden m")},
        {500, body("quotaExceeded"), GcalFailureKind::rate_limited, QStringLiteral("quotaExceeded m")},
        {503, body("backendError"), GcalFailureKind::server, QStringLiteral("backendError m")},
        {404, QStringLiteral("Not Found"), GcalFailureKind::unknown, QStringLiteral("404 Not Found")},
        {400, QStringLiteral(R"({"error":"invalid"})"), GcalFailureKind::unknown, QStringLiteral("400 ")},
        {418, longText, GcalFailureKind::unknown, QStringLiteral("418 ") + longText.left(80)},
    };
    for (const Case& c : cases) {
        const GcalError e = Gcal::classifyHttp(c.status, c.body);
        EXPECT_EQ(e.kind(), c.kind) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(e.detail(), c.detail) << c.status << " " << c.body.toStdString();
    }
    EXPECT_EQ(Gcal::reasonOf(QStringLiteral(R"({"error":{"details":[{"reason":"SERVICE_DISABLED"}],"status":"PERMISSION_DENIED"}})")),
              QStringLiteral("SERVICE_DISABLED PERMISSION_DENIED"));
}

TEST(Gcal, FailuresOfOtherErrors) {
    const auto of = [](auto error) { return Gcal::failureOf(std::make_exception_ptr(error)); };
    EXPECT_EQ(of(GcalError(GcalFailureKind::server, QStringLiteral("x"))), GcalError(GcalFailureKind::server, QStringLiteral("x")));
    EXPECT_EQ(of(GmailError(GmailFailureKind::token_expired, QStringLiteral("no refresh token stored"))).kind(),
              GcalFailureKind::consent_revoked);
    EXPECT_EQ(of(GmailError(GmailFailureKind::no_client)).kind(), GcalFailureKind::not_connected);
    EXPECT_EQ(of(GmailError(GmailFailureKind::forbidden, QStringLiteral("why"))), GcalError(GcalFailureKind::unknown, QStringLiteral("why")));
    EXPECT_EQ(of(HTTPTransportError(QStringLiteral("down"), QStringLiteral("3"))), GcalError(GcalFailureKind::offline));
    EXPECT_EQ(of(std::runtime_error("boom")), GcalError(GcalFailureKind::unknown, QStringLiteral("boom")));
    for (GcalFailureKind k : Gcal::allFailureKinds()) {
        EXPECT_FALSE(Gcal::sentence(k).isEmpty());
        // Every way on is one the app shows: no sentence sends the user to a file it does not ship.
        EXPECT_FALSE(Gcal::sentence(k).contains(QStringLiteral(".md"))) << Gcal::sentence(k).toStdString();
    }
    EXPECT_TRUE(Gcal::sentence(GcalFailureKind::api_disabled).contains(QStringLiteral("step 2 of the Google row's steps")));
    EXPECT_TRUE(SetupRowWords::googleSteps().at(1).contains(QStringLiteral("Google Calendar API")))
        << "the step the calendar names turns its API on";
    EXPECT_TRUE(Gcal::setupFix(GcalFailureKind::consent_revoked));
    EXPECT_FALSE(Gcal::setupFix(GcalFailureKind::api_disabled));
}
