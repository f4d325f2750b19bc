// One reading of the machine, three screens: the setup rows, the welcome's permissions and the
// capability report. Each case builds the day's reading of the desktop calendar store and the
// speech model once, hands the same facts to all three through the code the app runs, and
// checks that none of them calls working what another calls missing.
#include "VetraCore/Setup/SetupRules.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupFacts.h"
#include "VetraNative/Setup/TruthService.h"

#include <gtest/gtest.h>

using namespace vetra;
using Setup::PermissionGrant;
using Setup::PermissionKind;

namespace {

struct Screens {
    Setup::RowStatus setupCalendar, setupSpeech;
    std::optional<PermissionGrant> welcomeCalendar, welcomeReminders, welcomeSpeech;
    Truth::Capability reportCalendar, reportSpeech, reportTasks;
};

Truth::Capability reportRow(const QList<Truth::Capability>& rows, Truth::Id id) {
    for (const auto& r : rows)
        if (r.id == id) return r;
    ADD_FAILURE() << "no report row";
    return {};
}

Screens screensOf(const DayView& day, const std::optional<QString>& recogniser) {
    Screens s;
    SetupFacts::Inputs in;
    in.calendar = day.source(DaySourceId::calendar);
    in.reminders = day.source(DaySourceId::reminders);
    in.recogniser = recogniser;
    const Setup::State state{{}, SetupFacts::collect(in)};
    s.setupCalendar = Setup::rowStatus(Setup::RowId::desktopCalendar, state);
    s.setupSpeech = Setup::rowStatus(Setup::RowId::speech, state);
    s.welcomeCalendar = knownGrant(PermissionKind::calendar, day, recogniser);
    s.welcomeReminders = knownGrant(PermissionKind::reminders, day, recogniser);
    s.welcomeSpeech = knownGrant(PermissionKind::speech, day, recogniser);
    TruthService::Sources sources;
    sources.calendar = [&day]() -> std::optional<Truth::CalendarSignal> { return TruthService::calendarOf(day, 0); };
    sources.recogniser = [recogniser] { return recogniser; };
    sources.desktopTasks = [&day] {
        const auto r = day.source(DaySourceId::reminders);
        return r && r->state == DaySourceState::ok ? r->count : qint64(0);
    };
    const auto rows = Truth::derive(TruthService::gather(sources).first, QStringLiteral("/home/a"), 0);
    s.reportCalendar = reportRow(rows, Truth::Id::calendar);
    s.reportSpeech = reportRow(rows, Truth::Id::stt);
    s.reportTasks = reportRow(rows, Truth::Id::tasks);
    return s;
}

DaySourceStatus source(DaySourceId id, DaySourceState state, const char* detail = "", qint64 count = 0) {
    return DaySourceStatus(id, state, QString::fromUtf8(detail), count, false);
}

} // namespace

TEST(StatusesAgree, SetupTheWelcomeAndTheReportReadOneFact) {
    const char* noServer = "The desktop's calendar service is not running.";
    const QString model = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us");
    struct Case {
        const char* name;
        QList<DaySourceStatus> sources; // none: the day was not read yet
        std::optional<QString> recogniser;
        bool calendarWorks;
        bool speechWorks;
        bool tasksLive;
    };
    const QList<Case> cases = {
        {"calendar store and speech model",
         {source(DaySourceId::calendar, DaySourceState::ok), source(DaySourceId::reminders, DaySourceState::ok, "", 2)},
         model, true, true, true},
        {"no calendar store, no model",
         {source(DaySourceId::calendar, DaySourceState::unavailable, noServer),
          source(DaySourceId::reminders, DaySourceState::unavailable, noServer)},
         std::nullopt, false, false, false},
        {"store refused, model there",
         {source(DaySourceId::calendar, DaySourceState::denied, "Refused."),
          source(DaySourceId::reminders, DaySourceState::denied, "Refused.")},
         model, false, true, false},
        {"calendar only", {source(DaySourceId::calendar, DaySourceState::ok), source(DaySourceId::reminders, DaySourceState::error, "Broke.")},
         std::nullopt, true, false, false},
        {"day not read yet", {}, model, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayView day;
        day.sources = c.sources;
        day.fetchedAt = c.sources.isEmpty() ? 0 : 1;
        const Screens s = screensOf(day, c.recogniser);

        EXPECT_EQ(Setup::isWorking(s.setupCalendar), c.calendarWorks) << s.setupCalendar.detail.toStdString();
        EXPECT_EQ(s.welcomeCalendar == PermissionGrant::granted, c.calendarWorks);
        EXPECT_EQ(s.reportCalendar.state == Truth::State::live, c.calendarWorks) << s.reportCalendar.detail.toStdString();

        EXPECT_EQ(Setup::isWorking(s.setupSpeech), c.speechWorks) << s.setupSpeech.detail.toStdString();
        EXPECT_EQ(s.welcomeSpeech == PermissionGrant::granted, c.speechWorks);
        EXPECT_EQ(s.reportSpeech.state == Truth::State::live, c.speechWorks) << s.reportSpeech.detail.toStdString();

        // The welcome's reminders say what the day read of the store's tasks, and the
        // report counts the to-dos it brought.
        const auto reminders = day.source(DaySourceId::reminders);
        EXPECT_EQ(s.welcomeReminders == PermissionGrant::granted, reminders && reminders->state == DaySourceState::ok);
        EXPECT_EQ(s.reportTasks.state == Truth::State::live, c.tasksLive) << s.reportTasks.detail.toStdString();

        // Nobody on Linux says the desktop has nothing to read while the day reads it.
        EXPECT_FALSE(s.setupCalendar.detail.contains(QStringLiteral("Linux has no")));
        EXPECT_FALSE(s.setupSpeech.detail.contains(QStringLiteral("not in the Linux build")));
    }
}

// Until the day has read the store the welcome keeps the probe's own answer, and the setup
// row says it is still looking rather than settling on a refusal.
TEST(StatusesAgree, NothingReadYetIsNeitherAllowedNorRefused) {
    const Screens s = screensOf(DayView{}, std::nullopt);
    EXPECT_EQ(s.welcomeCalendar, std::nullopt);
    EXPECT_EQ(s.setupCalendar.state, Setup::RowState::checking);
}

// The desktop's calendar service is there and allowed, and nothing has read it yet (it holds
// nothing, so it was not started): no screen calls it read. The setup row is ready, not
// Connected, and says its Test reads; the report has read no calendar yet.
TEST(StatusesAgree, AStoreNothingHasReadIsAllowedButNotRead) {
    DaySourceStatus calendar = source(DaySourceId::calendar, DaySourceState::ok);
    DaySourceStatus reminders = source(DaySourceId::reminders, DaySourceState::ok);
    calendar.read = false;
    reminders.read = false;
    DayView day;
    day.sources = {calendar, reminders};
    day.fetchedAt = 1;
    const Screens s = screensOf(day, std::nullopt);
    EXPECT_EQ(s.setupCalendar.state, Setup::RowState::ready);
    EXPECT_EQ(s.setupCalendar.detail, Setup::notReadYet);
    EXPECT_EQ(s.reportCalendar.state, Truth::State::not_set_up);
    EXPECT_TRUE(s.reportCalendar.detail.endsWith(QStringLiteral("The calendars have not been read yet.")))
        << s.reportCalendar.detail.toStdString();
    EXPECT_FALSE(s.reportCalendar.detail.contains(QStringLiteral("Evolution Data Server"))) << s.reportCalendar.detail.toStdString();
}
