// The Today and Time tiles' own rules, offscreen: the meeting count, the calendar notice, and
// the Time tile's footer while something rings.
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Day/Views/TodayTile.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Time/TimeEngine.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>

using namespace vetra;

namespace {

DayEvent meeting(const char* end, bool allDay = false, std::optional<bool> free = std::nullopt) {
    DayEvent e;
    e.title = QStringLiteral("M");
    e.end = QString::fromLatin1(end);
    e.allDay = allDay;
    e.free = free;
    return e;
}

QStringList buttonTitles(QWidget* w) {
    QStringList out;
    for (auto* b : w->findChildren<PindleButton*>()) out << b->text();
    return out;
}

} // namespace

TEST(TodayTile, MeetingCountAndCalendarNotice) {
    const double now = *Clock::parseISO(QStringLiteral("2026-12-18T12:00:00Z"));
    EXPECT_EQ(TodayTile::metaText({}, now), "");
    EXPECT_EQ(TodayTile::metaText({meeting("2026-12-18T13:00:00Z"), meeting("2026-12-18T11:00:00Z"),
                                   meeting("2026-12-18T13:00:00Z", true), meeting("2026-12-18T13:00:00Z", false, true)},
                                  now),
              "1 meeting");
    EXPECT_EQ(TodayTile::metaText({meeting("2026-12-18T13:00:00Z"), meeting("2026-12-18T14:00:00Z")}, now), "2 meetings");

    struct Case {
        DaySourceState state;
        bool retryable;
        std::optional<TodayTile::CalendarNotice> want;
    };
    const Case cases[] = {
        {DaySourceState::ok, false, std::nullopt},
        {DaySourceState::denied, true, TodayTile::CalendarNotice{QStringLiteral("detail"), true}},
        {DaySourceState::error, false, TodayTile::CalendarNotice{QStringLiteral("detail"), false}},
        // No calendar service: its own sentence, nothing to allow, even when marked retryable.
        {DaySourceState::unavailable, true, TodayTile::CalendarNotice{QStringLiteral("detail"), false}},
    };
    for (const auto& c : cases) {
        DayView view;
        view.sources = {DaySourceStatus(DaySourceId::calendar, c.state, QStringLiteral("detail"), 0, c.retryable)};
        EXPECT_EQ(TodayTile::calendarNotice(view), c.want) << rawValue(c.state).toStdString();
    }
}

TEST(TimeTile, TheFooterAnswersTheRing) {
    test::TempDir dir;
    TimeEngine::Deps d;
    d.file = dir.file(QStringLiteral("time.json"));
    TimeEngine engine(std::move(d));
    AlarmDraft draft;
    FocusEdit focusEdit;
    TileContext ctx;
    std::unique_ptr<QWidget> foot(makeTimeFoot(engine, draft, focusEdit, ctx));
    std::unique_ptr<QWidget> body(makeTimeBody(engine, draft, focusEdit, ctx));
    engine.act(TimeAction::showMode(TimeState::Mode::alarm));
    EXPECT_EQ(buttonTitles(foot.get()), QStringList{"New alarm"});

    // A timer ring: Stop only. Stop clears it.
    engine.act({TimeAction::timerSet(5000), TimeAction::plain(TimeAction::Kind::timerStart)});
    engine.act(TimeAction::ringMore(1000)); // nothing rings: ignored
    EXPECT_FALSE(engine.state().ringing);
    // Bring a ring about through the file's reading path: a timer already due.
    test::TempDir ringDir;
    ringDir.write(QStringLiteral("time.json"), R"({"mode":"alarm","alarms":[{"id":"a1","hour":7,"nextAt":)" +
                                                   QByteArray::number(Clock::now() - 1000, 'f', 0) + "}]}");
    TimeEngine::Deps rd;
    rd.file = ringDir.file(QStringLiteral("time.json"));
    TimeEngine ringing(std::move(rd));
    std::unique_ptr<QWidget> ringFoot(makeTimeFoot(ringing, draft, focusEdit, ctx));
    ringing.check();
    ASSERT_TRUE(ringing.state().ringing);
    EXPECT_EQ(buttonTitles(ringFoot.get()), (QStringList{"Snooze", "Stop"}));
    for (auto* b : ringFoot->findChildren<PindleButton*>())
        if (b->text() == QLatin1String("Snooze")) b->click();
    EXPECT_FALSE(ringing.state().ringing);
    EXPECT_TRUE(ringing.state().alarms[0].snoozeAt);
}

// A control inside a pane changes the state that rebuilds the pane: the old pane goes only
// after the control's handler has returned.
TEST(TimeTile, APaneSurvivesItsOwnControls) {
    test::TempDir dir;
    TimeEngine::Deps d;
    d.file = dir.file(QStringLiteral("time.json"));
    TimeEngine engine(std::move(d));
    AlarmDraft draft;
    FocusEdit focusEdit;
    engine.act({TimeAction::showMode(TimeState::Mode::alarm), TimeAction::alarmAdd(7, 0, {}, {})});
    TileContext ctx;
    std::unique_ptr<QWidget> body(makeTimeBody(engine, draft, focusEdit, ctx));
    body->resize(384, 260);
    body->show();
    auto toggles = body->findChildren<PindleToggle*>();
    ASSERT_EQ(toggles.size(), 1);
    toggles[0]->click();
    EXPECT_FALSE(engine.state().alarms[0].on);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    toggles = body->findChildren<PindleToggle*>();
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_FALSE(toggles[0]->on());
}
