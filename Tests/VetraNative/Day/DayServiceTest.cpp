#include "DayRig.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraNative/Day/DemoDay.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <QElapsedTimer>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace vetra;
using namespace vetra::test;

namespace {

QStringList dayLineIds(const DayView& v) {
    QStringList out;
    for (const auto& s : v.sources) out << rawValue(s.id) + QLatin1Char(':') + rawValue(s.state);
    return out;
}

QStringList dayItemIds(const QList<DayItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
}

} // namespace

TEST(DayService, ConcurrentRefreshesShareOneGathering) {
    DayRig rig;
    rig.store.delayMs = 50;
    int changes = 0;
    QObject::connect(rig.service.get(), &DayService::gathered, [&](const DayView&) { ++changes; });
    auto a = catching(rig.service->refresh(true));
    auto b = catching(rig.service->refresh(true));
    EXPECT_TRUE(rig.service->gathering());
    const auto first = QCoro::waitFor(std::move(a));
    const auto second = QCoro::waitFor(std::move(b));
    EXPECT_EQ(*first.value, *second.value);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.store.eventReads, 1);
    EXPECT_FALSE(rig.service->gathering());
}

TEST(DayService, AFreshDayIsServedForNinetySeconds) {
    DayRig rig;
    rig.refresh();
    const int reads = rig.store.eventReads;
    rig.clock += 89000;
    rig.refresh(false);
    EXPECT_EQ(rig.store.eventReads, reads) << "89 s old: served as it is";
    rig.clock += 1000;
    rig.refresh(false);
    EXPECT_EQ(rig.store.eventReads, reads + 1) << "90 s old: gathered again";
}

TEST(DayService, EveryGatheringHasFiveLinesInOrder) {
    DayRig rig;
    rig.store.code = EdsEventMap::unavailableStatus;
    const DayView v = rig.refresh();
    EXPECT_EQ(dayLineIds(v), (QStringList{"reminders:unavailable", "calendar:unavailable", "google:off", "obsidian:off",
                                       "github:off"}));
    EXPECT_TRUE(v.items.isEmpty());
    EXPECT_TRUE(v.events.isEmpty());
    EXPECT_EQ(v.source(DaySourceId::calendar)->label, QStringLiteral("Desktop Calendar"));
    EXPECT_TRUE(v.source(DaySourceId::calendar)->detail.contains(QStringLiteral("Evolution Data Server")));
    EXPECT_EQ(v.source(DaySourceId::github)->detail, QStringLiteral("No GitHub username yet. Add one in Setup or on the GitHub card."));
    EXPECT_EQ(v.source(DaySourceId::obsidian)->detail, QStringLiteral("No vault at that path yet. Pick one in Setup."));
    EXPECT_FALSE(v.refreshing);
    EXPECT_EQ(v.fetchedAt, rig.clock);
}

TEST(DayService, DesktopEventsAndTodosMakeTheDay) {
    DayRig rig;
    const double today = DayRig::start + 3600000;
    rig.store.storedEvents = {DayRig::rawEvent("standup", today, 30), DayRig::rawEvent("tomorrow", today + 86400000, 30)};
    rig.store.todos = {DayRig::todo("pay", today), DayRig::todo("undated", std::nullopt)};
    const DayView v = rig.refresh();
    ASSERT_EQ(v.events.size(), 1);
    EXPECT_EQ(v.events[0].id, QStringLiteral("calendar:work/standup"));
    EXPECT_EQ(v.tomorrow.size(), 1);
    EXPECT_EQ(v.source(DaySourceId::calendar)->detail, QStringLiteral("1 event today"));
    EXPECT_EQ(v.source(DaySourceId::calendar)->count, 1);
    EXPECT_EQ(v.source(DaySourceId::reminders)->detail, QStringLiteral("1 due today, 1 with no date"));
    EXPECT_EQ(dayItemIds(v.items), (QStringList{"reminders:tasks/pay", "reminders:tasks/undated"}));
    EXPECT_EQ(rig.service->reminderTargets().value(QStringLiteral("reminders:tasks/pay")), QStringLiteral("tasks/pay"));
}

TEST(DayService, ATodoDueTodayAtNoTimeSaysTodayNotMidnight) {
    DayRig rig;
    const double midnight = DayRig::start - (10 * 60 + 20) * 60000.0; // the day's start in Berlin
    StoreTodo milk = DayRig::todo("milk", midnight);
    milk.hasTime = false;
    rig.store.todos = {milk, DayRig::todo("call", midnight)};
    const DayView v = rig.refresh();
    QStringList notes;
    for (const QString& id : {QStringLiteral("reminders:tasks/milk"), QStringLiteral("reminders:tasks/call")})
        for (const DayItem& item : v.items)
            if (item.id == id) notes << item.note;
    EXPECT_EQ(notes, (QStringList{"Due today", "Due 12:00 am"}));
}

TEST(DayService, TheTablesToWhereLinesLiveAreRebuiltEachTime) {
    DayRig rig;
    rig.store.todos = {DayRig::todo("a", std::nullopt), DayRig::todo("b", std::nullopt)};
    rig.refresh();
    EXPECT_EQ(rig.service->reminderTargets().size(), 2);
    rig.store.todos = {DayRig::todo("b", std::nullopt)};
    rig.refresh();
    EXPECT_EQ(rig.service->reminderTargets().keys(), (QStringList{"reminders:tasks/b"}))
        << "a line that left the day leaves the table";
}

TEST(DayService, CompletingAReminderWritesBackAndRefreshes) {
    DayRig rig;
    rig.store.todos = {DayRig::todo("pay", DayRig::start, "Pay rent")};
    rig.refresh();
    const auto done = *run(rig.service->complete(QStringLiteral("reminders:tasks/pay"))).value;
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.message, QStringLiteral("Ticked off in your tasks: Pay rent"));
    EXPECT_EQ(rig.store.completed, (QStringList{"tasks/pay"}));
    ASSERT_TRUE(done.view);
    EXPECT_TRUE(done.view->items.isEmpty());

    const auto gone = *run(rig.service->complete(QStringLiteral("reminders:tasks/pay"))).value;
    EXPECT_EQ(gone, (DayCompleteResult{false, QStringLiteral("Pindle has lost track of that one. Refresh and try again."), {}}));
    rig.store.todos << DayRig::todo("keep", std::nullopt);
    rig.refresh();
    rig.store.refuseWrites = true;
    EXPECT_EQ(run(rig.service->complete(QStringLiteral("reminders:tasks/keep"))).value->message,
              QStringLiteral("Reminders would not accept the change."));
}

TEST(DayService, VaultBoxesAreTickedInTheirNote) {
    DayRig rig;
    rig.vaultPath = rig.vault.path();
    const QString note = rig.vault.write(QStringLiteral("Today.md"), "# Today\n- [ ] Call Sam\n- [x] Done\n- [ ] Write\n");
    TempDir outside;
    outside.write(QStringLiteral("elsewhere.md"), "- [ ] Outside\n");
    ASSERT_EQ(::symlink(outside.file("elsewhere.md").toUtf8().constData(), rig.vault.file("link.md").toUtf8().constData()), 0);
    const DayView v = rig.refresh();
    EXPECT_EQ(v.source(DaySourceId::obsidian)->detail, QStringLiteral("2 open boxes across 1 note"));
    ASSERT_EQ(v.items.size(), 2);
    for (const DayItem& i : v.items) EXPECT_NE(i.title, QStringLiteral("Outside")) << "a link out of the vault is not read";
    const DayItem call = *std::find_if(v.items.cbegin(), v.items.cend(), [](const DayItem& i) { return i.title == u"Call Sam"; });
    const auto done = *run(rig.service->complete(call.id)).value;
    EXPECT_TRUE(done.ok) << done.message.toStdString();
    EXPECT_EQ(done.message, QStringLiteral("Ticked off in Today.md: Call Sam"));
    EXPECT_EQ(rig.vault.read(QStringLiteral("Today.md")), QByteArray("# Today\n- [x] Call Sam\n- [x] Done\n- [ ] Write\n"));

    // Another editor saves the note after the scan: the tick is refused and nothing is lost.
    const DayItem write = done.view->items.first();
    QFile f(note);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("- [ ] Typed in the editor\n");
    f.close();
    struct timespec later[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(DayRig::start / 1000) + 5, 0}};
    ::utimensat(AT_FDCWD, note.toUtf8().constData(), later, 0);
    const auto refused = *run(rig.service->complete(write.id)).value;
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, VaultBoxes::changedSentence());
    EXPECT_TRUE(rig.vault.read(QStringLiteral("Today.md")).endsWith("- [ ] Write\n- [ ] Typed in the editor\n"));
}

TEST(DayService, GoogleReadinessAndFailures) {
    DayRig rig;
    rig.google = {true, true, {true, false}};
    EXPECT_EQ(rig.refresh().source(DaySourceId::google),
              DaySourceStatus(DaySourceId::google, DaySourceState::denied,
                              QStringLiteral("Google is connected for mail only. Add Calendar in Setup."), 0, true, true));
    EXPECT_TRUE(rig.http.sent.isEmpty()) << "mail only: Google is not read";

    rig.google.grants.calendar = true;
    const QString api = QStringLiteral("https://calendar.test/v3");
    rig.http.onJSON(api + QStringLiteral("/users/me/calendarList"), 200,
                    JSONValue::object({{"items", JSONValue::array({JSONValue::object({{"id", "me"}, {"primary", true}})})}}));
    const QString start = Gcal::iso(DayRig::start + 3600000), end = Gcal::iso(DayRig::start + 5400000);
    rig.http.onJSON(api + QStringLiteral("/calendars/me/events"), 200,
                    JSONValue::object({{"items", JSONValue::array({JSONValue::object(
                                                       {{"id", "g1"},
                                                        {"summary", "Design review"},
                                                        {"start", JSONValue::object({{"dateTime", start}})},
                                                        {"end", JSONValue::object({{"dateTime", end}})},
                                                        {"hangoutLink", "https://meet.google.com/abc-defg-hij"}})})}}));
    const DayView ok = rig.refresh();
    ASSERT_EQ(ok.events.size(), 1);
    EXPECT_EQ(ok.source(DaySourceId::google)->detail, QStringLiteral("1 event today, 0 tomorrow across 1 calendar"));

    // Offline: the calendar list is cached, the events read fails; the last events stay.
    rig.http.on(api + QStringLiteral("/calendars/me/events"), HTTPTransportError(QStringLiteral("down"), QStringLiteral("3")));
    const DayView offline = rig.refresh();
    EXPECT_EQ(offline.events.size(), 1);
    EXPECT_EQ(offline.source(DaySourceId::google)->state, DaySourceState::error);
    EXPECT_EQ(offline.source(DaySourceId::google)->count, 1);
    EXPECT_FALSE(offline.source(DaySourceId::google)->fixInSetup.has_value());
    EXPECT_TRUE(rig.logs.contains(QStringLiteral("day: google calendar offline 3")));

    rig.http.onText(api + QStringLiteral("/calendars/me/events"), 401, QStringLiteral("{}"));
    rig.http.onText(api + QStringLiteral("/calendars/me/events"), 401, QStringLiteral("{}"));
    const DayView revoked = rig.refresh();
    EXPECT_TRUE(revoked.events.isEmpty()) << "withdrawn consent keeps nothing";
    EXPECT_EQ(revoked.source(DaySourceId::google)->fixInSetup, true);
}

TEST(DayService, GitHubFailuresKeepTheLastItems) {
    DayRig rig;
    rig.kv.write({{QStringLiteral("githubUsername"), QStringLiteral(" \texample-user ")}});
    const QString search = QStringLiteral("https://github.test/search/issues");
    rig.http.onJSON(search, 200,
                    JSONValue::object({{"items", JSONValue::array({JSONValue::object(
                                                     {{"id", 1}, {"title", "Fix"}, {"html_url", "https://github.com/t/a/pull/1"}})})}}));
    rig.http.onJSON(search, 200, JSONValue::object({{"items", JSONValue::array({})}}));
    rig.http.onJSON(search, 200, JSONValue::object({{"items", JSONValue::array({})}}));
    const DayView ok = rig.refresh();
    EXPECT_EQ(ok.source(DaySourceId::github)->detail, QStringLiteral("1 open for example-user"));
    EXPECT_TRUE(rig.http.sent.first().url.contains(QStringLiteral("review-requested%3Aexample-user%20")));
    for (int i = 0; i < 3; ++i) rig.http.onText(search, 500, QStringLiteral("x"));
    const DayView failed = rig.refresh();
    EXPECT_EQ(dayItemIds(failed.items), dayItemIds(ok.items));
    EXPECT_EQ(failed.source(DaySourceId::github)->detail, QStringLiteral("GitHub answered 500."));
    EXPECT_TRUE(failed.source(DaySourceId::github)->retryable);
}

TEST(DayService, AHungSourceNeverHoldsTheDay) {
    DayRig rig([](DayService::Deps& d) { d.sourceDeadlineMs = 300; });
    rig.store.todos = {DayRig::todo("kept", std::nullopt)};
    rig.refresh();
    ASSERT_EQ(rig.service->view().items.size(), 1);
    rig.store.hang = true;
    QElapsedTimer took;
    took.start();
    const DayView v = rig.refresh();
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(v.source(DaySourceId::reminders)->state, DaySourceState::error);
    EXPECT_TRUE(v.source(DaySourceId::reminders)->detail.contains(QStringLiteral("did not answer in time")));
    EXPECT_EQ(dayItemIds(v.items), (QStringList{"reminders:tasks/kept"})) << "the last good list stays";
    EXPECT_TRUE(rig.service->reminderTargets().contains(QStringLiteral("reminders:tasks/kept")))
        << "and can still be ticked";
}

// The deadline lets the day go on without a stuck read, but the read still runs to its end: when
// it answers after the day has gone (the app quit, a run ended), it must find nothing to touch.
TEST(DayService, AReadThatAnswersAfterTheDayHasGoneTouchesNothing) {
    DayRig rig([](DayService::Deps& d) { d.sourceDeadlineMs = 200; });
    rig.store.todos = {DayRig::todo("late", std::nullopt)};
    rig.store.storedEvents = {DayRig::rawEvent("m", rig.clock + 3600000, 30)};
    rig.store.hang = true;
    const DayView v = rig.refresh();
    ASSERT_EQ(v.source(DaySourceId::reminders)->state, DaySourceState::error) << "the read was left behind";
    rig.service.reset();
    rig.store.release();
    waitFor([] { return false; }, 300);
    turnTheLoop();
    EXPECT_EQ(rig.store.todoReads, 1);
    EXPECT_EQ(rig.store.eventReads, 0) << "the gathering stops where it finds the day gone";
}

// A refresh asked for while a gathering is under way waits for that gathering; when the day
// goes meanwhile, the waiter still hears it end instead of waiting for ever.
TEST(DayService, ARefreshWaitingOnAGatheringHearsItEndAfterTheDayHasGone) {
    DayRig rig([](DayService::Deps& d) { d.sourceDeadlineMs = 60000; });
    rig.store.todos = {DayRig::todo("late", std::nullopt)};
    rig.store.hang = true;
    int ended = 0;
    const auto refresh = [](DayService* day, int* done) -> QCoro::Task<void> {
        co_await day->refresh(true);
        ++*done;
    };
    refresh(rig.service.get(), &ended);
    refresh(rig.service.get(), &ended);
    turnTheLoop();
    ASSERT_EQ(ended, 0) << "both wait on the one stuck read";
    rig.service.reset();
    rig.store.release();
    EXPECT_TRUE(waitFor([&] { return ended == 2; }, 3000)) << "the gathering and its waiter both ended";
}

TEST(DayService, AHeadsUpWaitsOnlyBrieflyForAStuckDay) {
    DayRig rig([](DayService::Deps& d) {
        d.sourceDeadlineMs = 60000;
        d.headsUpWaitMs = 200;
    });
    const double meeting = rig.clock + 30 * 60000;
    rig.store.storedEvents = {DayRig::rawEvent("m", meeting, 30)};
    rig.refresh();
    QList<int> leads;
    const auto heard = [&](const DayEvent&, int lead, const std::function<void()>& shown) {
        leads << lead;
        shown();
    };
    QObject::connect(rig.service.get(), &DayService::soon, heard);
    rig.store.hang = true;
    rig.clock = meeting - 10 * 60000;
    rig.service->armHeadsUp();
    EXPECT_TRUE(waitFor([&] { return !leads.isEmpty(); }, 3000)) << "the heads-up came from the day it had";
    EXPECT_EQ(leads, (QList<int>{10}));
}

TEST(DayService, HeadsUpsComeOncePerLead) {
    DayRig rig;
    const double meeting = rig.clock + 30 * 60000;
    rig.store.storedEvents = {DayRig::rawEvent("m", meeting, 30, "Planning")};
    rig.refresh();
    QList<int> leads;
    const auto heard = [&](const DayEvent& e, int lead, const std::function<void()>& shown) {
        EXPECT_EQ(e.title, QStringLiteral("Planning"));
        leads << lead;
        shown();
    };
    QObject::connect(rig.service.get(), &DayService::soon, heard);
    // Nothing is due for 20 minutes: one timer, armed for then.
    ASSERT_TRUE(rig.service->headsUpArmedMs());
    EXPECT_NEAR(*rig.service->headsUpArmedMs(), 20 * 60000, 1000);
    for (int lead : {10, 5, 1}) {
        rig.clock = meeting - lead * 60000;
        rig.service->armHeadsUp();
        ASSERT_TRUE(waitFor([&] { return leads.size() == 1 + (lead == 10 ? 0 : lead == 5 ? 1 : 2); })) << lead;
    }
    EXPECT_EQ(leads, (QList<int>{10, 5, 1}));
    EXPECT_FALSE(rig.service->headsUpArmedMs()) << "nothing more is due: no timer";
    const auto stored = rig.kv.decode<QMap<QString, double>>(DayService::nudgesKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 3);

    // A relaunch remembers them.
    DayService::Deps relaunch;
    relaunch.store = &rig.kv;
    const DayService again(relaunch);
    EXPECT_EQ(again.announced(), rig.service->announced());
}

TEST(DayService, LaunchingLateGivesOnlyTheLatestLead) {
    DayRig rig;
    const double meeting = rig.clock + 3 * 60000;
    rig.store.storedEvents = {DayRig::rawEvent("m", meeting, 30)};
    QList<int> leads;
    const auto heard = [&](const DayEvent&, int lead, const std::function<void()>& shown) {
        leads << lead;
        shown();
    };
    QObject::connect(rig.service.get(), &DayService::soon, heard);
    rig.refresh();
    ASSERT_TRUE(waitFor([&] { return !leads.isEmpty(); }));
    rig.clock = meeting - 60000;
    rig.service->armHeadsUp();
    ASSERT_TRUE(waitFor([&] { return leads.size() == 2; }));
    EXPECT_EQ(leads, (QList<int>{5, 1}));
}

TEST(DayService, WakingReArmsWithoutGathering) {
    DayRig rig;
    rig.service->start();
    const double meeting = rig.clock + 60 * 60000;
    rig.store.storedEvents = {DayRig::rawEvent("m", meeting, 30)};
    rig.refresh();
    const int reads = rig.store.eventReads;
    rig.clock += 40 * 60000; // asleep for forty minutes
    ASSERT_TRUE(rig.wake);
    rig.wake();
    EXPECT_NEAR(*rig.service->headsUpArmedMs(), 10 * 60000, 1000);
    EXPECT_EQ(rig.store.eventReads, reads);
}

TEST(DayService, TheDayTurnsAtMidnightAndOnAZoneChange) {
    DayRig rig;
    rig.service->start();
    // 10:20 in Berlin: the next midnight is 13 h 40 min away (and a second more).
    ASSERT_TRUE(rig.service->midnightArmedMs());
    EXPECT_NEAR(*rig.service->midnightArmedMs(), (13 * 60 + 40) * 60000 + 1000, 1000);
    const int reads = rig.store.eventReads;
    ASSERT_TRUE(rig.clockJump);
    rig.clockJump();
    EXPECT_TRUE(waitFor([&] { return rig.store.eventReads == reads + 1 && !rig.service->gathering(); }))
        << "a new zone gathers the day anew";

    // Half a second before midnight: a second after it, yesterday's day is gathered again.
    const LocalCal berlin(QByteArrayLiteral("Europe/Berlin"));
    const double midnight = berlin.addDays(berlin.startOfDay(rig.clock), 1);
    rig.clock = midnight - 500;
    rig.refresh();
    EXPECT_EQ(rig.service->view().fetchedAt, midnight - 500);
    rig.wake(); // re-arms from the moved clock
    EXPECT_LE(*rig.service->midnightArmedMs(), 1600);
    rig.clock = midnight + 1000;
    EXPECT_TRUE(waitFor([&] { return rig.service->view().fetchedAt == midnight + 1000; }, 5000))
        << "the day turns at midnight";
}

TEST(DayService, JoiningSilencesAMeetingOnlyWhenTheLinkOpened) {
    DayRig rig;
    const double meeting = rig.clock + 30 * 60000;
    RawEvent raw = DayRig::rawEvent("m", meeting, 30);
    raw.location = QStringLiteral("https://meet.google.com/abc-defg-hij");
    rig.store.storedEvents = {raw};
    const DayView v = rig.refresh();
    const DayEvent event = v.events.first();
    rig.opener.answer = QStringLiteral("No app on this computer opens https links.");
    EXPECT_EQ(rig.service->join(event), QStringLiteral("No app on this computer opens https links."));
    EXPECT_TRUE(rig.service->announced().isEmpty()) << "a link that did not open silences nothing";
    EXPECT_TRUE(rig.service->headsUpArmedMs());
    rig.opener.answer.reset();
    EXPECT_EQ(rig.service->join(event), std::nullopt);
    EXPECT_EQ(rig.opener.opened, (QStringList{"https://meet.google.com/abc-defg-hij"}));
    EXPECT_EQ(rig.service->announced().size(), 3);
    EXPECT_FALSE(rig.service->headsUpArmedMs()) << "no heads-up of a joined meeting";
    DayEvent plain = event;
    plain.meetingUrl = QStringLiteral("http://meet.google.com/abc-defg-hij");
    EXPECT_EQ(rig.service->join(plain), QStringLiteral("Could not open the meeting link."));
}

TEST(DayService, OpeningPassesOnTheOpenersAnswer) {
    DayRig rig;
    rig.store.todos = {DayRig::todo("pay", std::nullopt)};
    rig.store.storedEvents = {DayRig::rawEvent("m", rig.clock + 3600000, 30)};
    rig.refresh();
    EXPECT_EQ(rig.service->open(QStringLiteral("reminders:tasks/pay")), std::nullopt);
    EXPECT_TRUE(rig.opener.opened.last().startsWith(QStringLiteral("task:///?source-uid=tasks")));
    EXPECT_EQ(rig.service->open(QStringLiteral("calendar:work/m")), std::nullopt);
    EXPECT_TRUE(rig.opener.opened.last().startsWith(QStringLiteral("calendar:///")));
    rig.opener.answer = QStringLiteral("No app on this computer opens task links.");
    EXPECT_EQ(rig.service->open(QStringLiteral("reminders:tasks/pay")), QStringLiteral("No app on this computer opens task links."));
    EXPECT_EQ(rig.service->open(QStringLiteral("nothing")), QStringLiteral("Nothing to open for that one."));

    // A vault line opens only with the notes app's own scheme; a GitHub line only over https.
    rig.opener.answer.reset();
    rig.vaultPath = rig.vault.path();
    rig.vault.write(QStringLiteral("Plan.md"), "- [ ] Draft the plan\n");
    const DayView v = rig.refresh();
    const auto box = std::find_if(v.items.cbegin(), v.items.cend(), [](const DayItem& i) { return i.source == DaySourceId::obsidian; });
    ASSERT_NE(box, v.items.cend());
    EXPECT_EQ(rig.service->open(box->id), std::nullopt);
    EXPECT_TRUE(rig.opener.opened.last().startsWith(QStringLiteral("obsidian://open?vault=")));
}

TEST(DayService, GrantWordsTheMissingService) {
    DayRig rig;
    rig.store.code = EdsEventMap::unavailableStatus;
    const auto answer = *run(rig.service->grant(EdsEventReader::events)).value;
    EXPECT_FALSE(answer.first);
    EXPECT_TRUE(answer.second.startsWith(QStringLiteral("Calendar needs the desktop's calendar service.")));
    rig.store.code = 3;
    EXPECT_EQ(*run(rig.service->grant(EdsEventReader::reminders)).value,
              (std::pair<bool, QString>{true, QStringLiteral("Reminders is connected.")}));
}

TEST(DayService, QuickAddShowsAtOnce) {
    DayRig rig;
    rig.refresh();
    // The pill's live line follows the view between gatherings by this signal.
    int viewChanges = 0;
    QObject::connect(rig.service.get(), &DayService::viewChanged, [&viewChanges] { ++viewChanges; });
    const auto blank = *run(rig.service->addEvent({QStringLiteral("   "), rig.clock, 30})).value;
    EXPECT_EQ(blank, (std::pair<bool, QString>{false, QStringLiteral("An event needs a few words.")}));
    EXPECT_EQ(viewChanges, 0);
    const auto added = *run(rig.service->addEvent({QString(250, QLatin1Char('x')), rig.clock + 3600000, 30})).value;
    EXPECT_EQ(added, (std::pair<bool, QString>{true, QStringLiteral("Added to Personal")}));
    EXPECT_EQ(rig.store.eventDrafts.first().title.size(), 200);
    ASSERT_EQ(rig.service->view().events.size(), 1);
    EXPECT_EQ(viewChanges, 1) << "an added event is told at once, not at the next gathering";
    EXPECT_TRUE(rig.service->headsUpArmedMs()) << "the new meeting gets its heads-up";
    rig.store.refuseWrites = true;
    EXPECT_EQ(run(rig.service->addEvent({QStringLiteral("y"), rig.clock, 30})).value->second,
              QStringLiteral("Calendar would not take it. Try again."));
    EXPECT_EQ(viewChanges, 1) << "a refused write changes nothing";

    const DayItem item = TodayAdd::item({QStringLiteral("Call Sam"), {}, false, {}}, QStringLiteral("tasks/x"),
                                        QStringLiteral("Personal"), rig.clock, LocalCal(QByteArrayLiteral("Europe/Berlin")));
    rig.service->added(item, QStringLiteral("tasks/x"));
    EXPECT_EQ(rig.service->view().items.first().id, item.id);
    EXPECT_EQ(rig.service->reminderTargets().value(item.id), QStringLiteral("tasks/x"));
}

TEST(DayService, TheAssistantsQuestions) {
    DayRig rig([](DayService::Deps& d) {
        d.addReminder = [](ReminderDraft draft) -> QCoro::Task<DayService::ReminderAdd> {
            co_return DayService::ReminderAdd{!draft.title.isEmpty(), QStringLiteral("nope"), {}, {}};
        };
    });
    EXPECT_EQ(*run(rig.service->whatsOnToday()).value,
              QStringLiteral("Nothing due today from Reminders, Calendar, Obsidian or GitHub."));
    EXPECT_GT(rig.service->view().fetchedAt, 0) << "right after launch the day is gathered first";
    EXPECT_EQ(*run(rig.service->addReminder(QStringLiteral("call mom tomorrow"))).value,
              QStringLiteral("Added \"call mom\" to Reminders."));
}

TEST(DayService, PanelAndConnectionTriggers) {
    DayRig rig;
    rig.service->start();
    rig.refresh();
    const int reads = rig.store.eventReads;
    rig.clock += 30000;
    rig.service->panelOpened();
    EXPECT_TRUE(rig.service->openRefreshArmed());
    test::turnTheLoop();
    EXPECT_EQ(rig.store.eventReads, reads) << "a 30 s old day is not gathered again";
    rig.service->panelClosed();
    EXPECT_FALSE(rig.service->openRefreshArmed());

    rig.connectionListener({ConnectionId::anthropic});
    test::turnTheLoop();
    EXPECT_EQ(rig.store.eventReads, reads);
    rig.connectionListener({ConnectionId::github});
    EXPECT_TRUE(waitFor([&] { return rig.store.eventReads == reads + 1 && !rig.service->gathering(); }));

    rig.kv.write({{QStringLiteral("googleCalendars"), JSONValue::array({"a", 3, "b"})}});
    EXPECT_EQ(rig.service->chosenCalendarIds(), (QStringList{"a", "b"}));
    rig.kv.write({{QStringLiteral("googleCalendars"), QStringLiteral("a")}});
    EXPECT_FALSE(rig.service->chosenCalendarIds());
}

// The hub loads the connections as the app starts and tells of them: the first gathering, still
// due, reads them, so nothing reaches the desktop's calendar before it. Once the day has been
// asked for, a change gathers at once again.
TEST(DayService, ConnectionsToldAtStartWaitForTheFirstGathering) {
    DayRig rig;
    rig.service->start();
    ASSERT_TRUE(rig.connectionListener);
    for (const ConnectionId id : {ConnectionId::gmail, ConnectionId::github, ConnectionId::obsidian}) {
        rig.connectionListener({id});
        test::turnTheLoop();
    }
    EXPECT_EQ(rig.store.statusReads, 0) << "the calendar was reached before the first gathering";
    EXPECT_EQ(rig.store.eventReads, 0);
    EXPECT_FALSE(rig.service->gathering());
    rig.refresh();
    EXPECT_EQ(rig.store.eventReads, 1);
    rig.connectionListener({ConnectionId::github});
    EXPECT_TRUE(waitFor([&] { return rig.store.eventReads == 2 && !rig.service->gathering(); }));
}

// The hub tells of a connection change on another thread; the change reaches the main thread
// later, and one that arrives after the day went with its run touches nothing.
TEST(DayService, AConnectionChangeThatArrivesAfterTheDayHasGoneTouchesNothing) {
    DayRig rig;
    rig.service->start();
    rig.refresh();
    const int reads = rig.store.eventReads;
    ASSERT_TRUE(rig.connectionListener);
    rig.service.reset();
    rig.connectionListener({ConnectionId::github});
    waitFor([] { return false; }, 200);
    EXPECT_EQ(rig.store.eventReads, reads) << "no gathering for a day that is gone";
}

TEST(DemoDay, ASampleOfTheDesktopsToDos) {
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    const double now = *Clock::parseISO(QStringLiteral("2025-03-11T10:00:00+01:00"));
    const RemindersView v = DemoDay::reminders(now, cal);
    EXPECT_EQ(v.access, RemindersAccess::granted);
    QStringList today, overdue;
    for (const auto& i : v.today) today << i.id;
    for (const auto& i : v.overdue) overdue << i.id;
    EXPECT_EQ(today, (QStringList{"r1", "r2", "r3"})) << "timed ones first, then the day's own";
    EXPECT_EQ(overdue, (QStringList{"r4"}));
    EXPECT_EQ(v.overdue.first().due, *Clock::parseISO(QStringLiteral("2025-03-09T09:00:00+01:00")));
    EXPECT_EQ(v.today.first().color, QStringLiteral("#4c8df6"));
    EXPECT_EQ(v.defaultListId, QStringLiteral("p"));
    EXPECT_EQ(v.lists.size(), 2);
    EXPECT_EQ(v.fetchedAt, now);
}
