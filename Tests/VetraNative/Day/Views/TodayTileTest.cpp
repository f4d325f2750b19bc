// The Today tile over a day service of fakes, offscreen: which layout the day gets, the
// preview of a demo day, to-dos added here landing today or later, one tick at a time, the
// event form's quarter hours, and the lit meeting scrolled into view.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/TodayTile.h"
#include "VetraNative/Panel/Tiles/TileGlowView.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Day/DemoDay.h"
#include "VetraNative/Theme/ThemeController.h"

#include "../DayRig.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

using namespace vetra;
using test::waitFor;

namespace {

// A day at a known local moment of the computer's own zone.
double todayLocal(qint64 hour, qint64 minute, qint64 dayOffset = 0) {
    const LocalCal cal = LocalCal::current();
    const auto p = cal.parts(test::DayRig::start);
    return cal.make(p.year, p.month, p.day + dayOffset, hour, minute, 0);
}

DaySourceStatus calendarStatus(DaySourceState state, bool retryable = true) {
    return DaySourceStatus(DaySourceId::calendar, state, QStringLiteral("detail"), 0, retryable);
}

DayEvent todayEvent(const char* id, double start, double minutes, bool allDay = false) {
    DayEvent e;
    e.id = QString::fromLatin1(id);
    e.title = QString::fromLatin1(id);
    e.start = JSDate::iso(start);
    e.end = JSDate::iso(start + minutes * 60000);
    e.allDay = allDay;
    return e;
}

// A Today tile's state and body over a day service of fakes, and the toasts it shows.
struct TodayRig {
    test::DayRig day;
    TileContext ctx{true};
    std::optional<RemindersService::Result> answer;
    QList<ReminderDraft> asked;
    std::unique_ptr<TodayState> state;

    TodayRig() {
        day.clock = todayLocal(10, 7);
        TodayState::Deps d;
        d.day = day.service.get();
        d.now = [this] { return day.clock; };
        d.addReminder = [this](ReminderDraft draft) -> QCoro::Task<RemindersService::Result> {
            asked << draft;
            co_return answer.value_or(RemindersService::Result{});
        };
        state = std::make_unique<TodayState>(std::move(d));
    }
    QString toast() const { return ctx.toastText().value_or(QString()); }
};

QStringList labelTexts(QWidget* w) {
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    for (auto* l : w->findChildren<DayLabel*>()) out << l->text();
    return out;
}

} // namespace

TEST(TodayTile, TheDayDecidesTheLayout) {
    const double now = todayLocal(10, 7);
    using L = TodayTile::Layout;
    struct Case {
        const char* what;
        std::function<void(DayView&)> fill;
        L want;
    };
    const Case cases[] = {
        {"never gathered", [](DayView& v) { v.fetchedAt = 0; }, L::loading},
        {"calendar blocked, nothing else",
         [](DayView& v) { v.sources = {calendarStatus(DaySourceState::denied)}; }, L::preview},
        {"calendar blocked, an all-day event from elsewhere",
         [&](DayView& v) {
             v.sources = {calendarStatus(DaySourceState::denied)};
             v.events = {todayEvent("holiday", todayLocal(0, 0), 24 * 60, true)};
         },
         L::preview},
        {"calendar blocked, a to-do",
         [](DayView& v) {
             v.sources = {calendarStatus(DaySourceState::denied)};
             DayItem item;
             item.id = QStringLiteral("t1");
             item.title = QStringLiteral("Call");
             v.items = {item};
         },
         L::list},
        {"calendar fine, nothing", [](DayView& v) { v.sources = {calendarStatus(DaySourceState::ok)}; }, L::clear},
        {"calendar fine, a meeting later",
         [&](DayView& v) {
             v.sources = {calendarStatus(DaySourceState::ok)};
             v.events = {todayEvent("review", todayLocal(15, 0), 30)};
         },
         L::list},
        {"calendar fine, only a meeting that is over",
         [&](DayView& v) {
             v.sources = {calendarStatus(DaySourceState::ok)};
             v.events = {todayEvent("standup", todayLocal(9, 0), 15)};
         },
         L::clear},
    };
    for (const Case& c : cases) {
        DayView v = DayView::empty();
        v.fetchedAt = now;
        c.fill(v);
        EXPECT_EQ(TodayTile::layout(v, now), c.want) << c.what;
    }
}

TEST(TodayTile, AMeetingsLinesSayItsPlaceOrCalendarAndLeaveOutWhatIsEmpty) {
    struct Case {
        const char* what;
        std::optional<QString> location;
        QString calendar;
        std::optional<qint64> attendees;
        const char* focal;
        const char* sub;
    };
    const Case cases[] = {
        {"a room and people", QStringLiteral("Room 4, Floor 2"), QStringLiteral("Work"), 3, "Room 4, 3 people", "45 min, Room 4"},
        {"no room: the calendar", std::nullopt, QStringLiteral("Work"), 1, "Work", "45 min, Work"},
        {"a link is no place", QStringLiteral("https://meet.example/x"), QStringLiteral("Work"), 2, "Work, 2 people", "45 min, Work"},
        {"nothing but people", std::nullopt, QString(), 4, "4 people", "45 min"},
        {"nothing at all", std::nullopt, QString(), std::nullopt, "", "45 min"},
    };
    for (const Case& c : cases) {
        DayEvent e = todayEvent("m", todayLocal(10, 0), 45);
        e.location = c.location;
        e.calendar = c.calendar;
        e.attendees = c.attendees;
        EXPECT_EQ(TodayTile::focalDetail(e), QString::fromUtf8(c.focal)) << c.what;
        EXPECT_EQ(TodayTile::eventSub(e), QString::fromUtf8(c.sub)) << c.what;
    }
}

TEST(TodayTile, BeforeTheFirstGatheringGreyRowsThenThePreviewOfADemoDay) {
    TodayRig rig;
    rig.day.store.code = 0; // never asked
    std::unique_ptr<QWidget> body(makeTodayBody(*rig.state, rig.ctx));
    body->resize(320, 420);
    body->show();
    auto* skeleton = body->findChild<DaySkeleton*>();
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->rows(), 3);
    EXPECT_FALSE(body->findChild<PindleField*>() && body->findChild<PindleField*>()->isVisible()) << "no quick add yet";
    rig.day.refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(body->findChild<DaySkeleton*>());
    auto* preview = body->findChild<PreviewEmpty*>();
    ASSERT_TRUE(preview);
    const QStringList texts = labelTexts(preview);
    EXPECT_TRUE(texts.contains("Your day, at a glance"));
    EXPECT_TRUE(texts.contains("Every calendar's meetings, with Join one click away."));
    // The demo day: a review 15 minutes after the next quarter hour, then two later.
    EXPECT_TRUE(texts.contains("Design review"));
    EXPECT_TRUE(texts.contains("Later today"));
    QStringList buttons;
    for (auto* b : preview->findChildren<PindleButton*>()) buttons << b->text();
    EXPECT_TRUE(buttons.contains("Allow Calendar"));
    const QList<DayEvent> demo = DemoDay::meetings(rig.day.clock);
    EXPECT_EQ(Clock::parseISO(demo[0].start), todayLocal(10, 30));
    EXPECT_EQ(demo[0].meetingKind, MeetingKind::meet);
}

// The preview's demo day is made again as each quarter hour begins, so its meeting is always
// the next one, and within a quarter its "In N min" follows the minute: an hour in turn, each
// drawn when the body next rebuilds.
TEST(TodayTile, ThePreviewsMeetingFollowsEachQuarterHour) {
    TodayRig rig;
    rig.day.store.code = 0;
    std::unique_ptr<QWidget> body(makeTodayBody(*rig.state, rig.ctx));
    body->resize(320, 420);
    body->show();
    rig.day.refresh();
    const auto whenLine = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList lines;
        for (auto* preview : body->findChildren<PreviewEmpty*>())
            for (const QString& t : labelTexts(preview))
                if (t.startsWith(QLatin1String("In "))) lines << t;
        return lines.join(u'|');
    };
    struct Case {
        int hour, minute;
        const char* want;
    };
    const Case cases[] = {
        {10, 7, "In 23 min, at 10:30 am"},  {10, 12, "In 18 min, at 10:30 am"}, {10, 22, "In 23 min, at 10:45 am"},
        {10, 37, "In 23 min, at 11:00 am"}, {10, 52, "In 23 min, at 11:15 am"}, {11, 7, "In 23 min, at 11:30 am"},
    };
    for (const Case& c : cases) {
        rig.day.clock = todayLocal(c.hour, c.minute);
        emit rig.state->stateChanged(); // what the body's minute tick does
        EXPECT_EQ(whenLine(), QString::fromLatin1(c.want)) << c.hour << ":" << c.minute;
    }
}

TEST(TodayTile, AToDoForTodayJoinsTheListAtOnceAndOneForLaterIsConfirmed) {
    TodayRig rig;
    rig.day.refresh();
    rig.answer = RemindersService::Result{true, QStringLiteral("Added to Personal"), QStringLiteral("tasks/n1"), QStringLiteral("Personal")};
    rig.state->setDraft(QStringLiteral("buy milk"));
    rig.state->addTodo(rig.ctx);
    ASSERT_TRUE(waitFor([&] { return rig.state->justAdded.has_value(); }, 5000));
    EXPECT_TRUE(rig.state->draft.isEmpty());
    EXPECT_EQ(rig.toast(), "") << "no toast for a to-do that shows here";
    ASSERT_EQ(rig.asked.size(), 1);
    EXPECT_FALSE(rig.asked[0].due);
    bool listed = false;
    for (const DayItem& i : rig.day.service->view().items) listed |= i.id == *rig.state->justAdded;
    EXPECT_TRUE(listed);

    const QString kept = *rig.state->justAdded;
    rig.answer = RemindersService::Result{true, QStringLiteral("Added to Personal"), QStringLiteral("tasks/n2"), QStringLiteral("Personal")};
    rig.state->setDraft(QStringLiteral("pay rent tomorrow"));
    rig.state->addTodo(rig.ctx);
    ASSERT_TRUE(waitFor([&] { return !rig.toast().isEmpty(); }, 5000));
    EXPECT_EQ(rig.toast(), "Added to Personal: Tomorrow");
    EXPECT_EQ(rig.state->justAdded, kept);

    // Refused: the sentence shows and the text stays.
    rig.ctx.setToastText(std::nullopt);
    rig.answer = RemindersService::Result{false, QStringLiteral("Reminders would not take it. Try again."), {}, {}};
    rig.state->setDraft(QStringLiteral("water plants"));
    rig.state->addTodo(rig.ctx);
    ASSERT_TRUE(waitFor([&] { return !rig.toast().isEmpty(); }, 5000));
    EXPECT_EQ(rig.toast(), "Reminders would not take it. Try again.");
    EXPECT_EQ(rig.state->draft, "water plants");
    // A blank text asks nothing.
    rig.state->setDraft(QStringLiteral("   "));
    rig.state->addTodo(rig.ctx);
    test::turnTheLoop();
    EXPECT_EQ(rig.asked.size(), 3);
}

// The app's tile adds a to-do through the run's reminders, the one way the day adds too, and
// adds nothing once the reminders have gone.
TEST(TodayTile, TheAppsTileAddsThroughTheRunsReminders) {
    test::DayRig day;
    day.clock = todayLocal(10, 7);
    auto reminders =
        std::make_unique<RemindersService>(*day.reader, [&] { return day.clock; }, [] { return false; });
    const std::shared_ptr<Tile> tile = TodayTile::make(*day.service, *reminders);
    TodayState& state = dynamic_cast<TodayTile&>(*tile).state();
    TileContext ctx{true};
    day.refresh();
    state.setDraft(QStringLiteral("buy milk"));
    state.addTodo(ctx);
    ASSERT_TRUE(waitFor([&] { return state.draft.isEmpty(); }, 5000));
    ASSERT_EQ(day.store.todoDrafts.size(), 1);
    EXPECT_EQ(day.store.todoDrafts[0].title, QStringLiteral("buy milk"));

    reminders.reset();
    state.setDraft(QStringLiteral("water plants"));
    state.addTodo(ctx);
    test::turnTheLoop();
    EXPECT_EQ(day.store.todoDrafts.size(), 1) << "nothing reaches the store once the reminders have gone";
    EXPECT_EQ(state.draft, QStringLiteral("water plants")) << "and the text stays";
}

TEST(TodayTile, ATickInFlightIsNotSentTwice) {
    TodayRig rig;
    rig.day.store.todos = {test::DayRig::todo(QStringLiteral("call"), rig.day.clock - 3600000, QStringLiteral("Call Sam"))};
    const DayView view = rig.day.refresh();
    ASSERT_EQ(view.items.size(), 1);
    // The day read after the tick takes a moment, so the tick is still in flight.
    rig.day.store.delayMs = 200;
    rig.state->tick(view.items[0], rig.ctx);
    EXPECT_TRUE(rig.state->ticked.contains(view.items[0].id));
    rig.state->tick(view.items[0], rig.ctx);
    ASSERT_TRUE(waitFor([&] { return rig.state->ticked.isEmpty(); }, 5000));
    EXPECT_EQ(rig.day.store.completed.size(), 1);
    EXPECT_FALSE(rig.toast().isEmpty()) << "the day service's sentence";
}

TEST(TodayTile, TheEventFormMovesInQuarterHoursWithinTheRestOfToday) {
    TodayRig rig;
    struct Open {
        qint64 h, m, wantH, wantM;
    };
    for (const Open& o : {Open{10, 7, 10, 15}, Open{10, 15, 10, 15}, Open{23, 50, 23, 45}}) {
        rig.day.clock = todayLocal(o.h, o.m);
        rig.state->closeEvent();
        rig.state->openEvent();
        ASSERT_TRUE(rig.state->form);
        EXPECT_EQ(rig.state->form->start, todayLocal(o.wantH, o.wantM)) << o.h << ":" << o.m;
        EXPECT_EQ(rig.state->form->minutes, 30);
        EXPECT_TRUE(rig.state->form->title.isEmpty());
    }
    // Later at 23:45 keeps it.
    rig.state->stepStart(1);
    EXPECT_EQ(rig.state->form->start, todayLocal(23, 45));
    // Typing 3 with a start of 10:30 at 10:07: 3:30 in the morning, held at the quarter hour.
    rig.day.clock = todayLocal(10, 7);
    rig.state->closeEvent();
    rig.state->openEvent();
    rig.state->stepStart(1);
    EXPECT_EQ(rig.state->form->start, todayLocal(10, 30));
    rig.state->setStartHour(3);
    EXPECT_EQ(rig.state->form->start, todayLocal(10, 0));
    // At 11:00 with a start of 14:15, typing 12 gives 12:15.
    rig.day.clock = todayLocal(11, 0);
    rig.state->closeEvent();
    rig.state->openEvent();
    rig.state->stepStart(13);
    EXPECT_EQ(rig.state->form->start, todayLocal(14, 15));
    rig.state->setStartHour(12);
    EXPECT_EQ(rig.state->form->start, todayLocal(12, 15));
    rig.state->setFormTitle(QString(250, QLatin1Char('a')));
    EXPECT_EQ(rig.state->form->title.size(), 200);
    // Escape closes an open form and is used up; with none it is not.
    TodayTile tile(TodayState::Deps{rig.day.service.get(), {}, [&] { return rig.day.clock; }});
    tile.state().openEvent();
    EXPECT_TRUE(tile.escape(rig.ctx));
    EXPECT_FALSE(tile.state().form);
    EXPECT_FALSE(tile.escape(rig.ctx));
}

TEST(TodayTile, ALitMeetingScrollsToTheMiddleOfTheList) {
    TodayRig rig;
    rig.day.clock = todayLocal(8, 0);
    for (int i = 0; i < 9; ++i)
        rig.day.store.storedEvents << test::DayRig::rawEvent(QStringLiteral("m%1").arg(i), todayLocal(9 + i, 0), 30);
    const DayView view = rig.day.refresh();
    std::unique_ptr<QWidget> body(makeTodayBody(*rig.state, rig.ctx));
    body->resize(320, 300);
    body->show();
    QApplication::processEvents();
    auto* scroll = body->findChild<TileScroll*>();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->scrolledTo(), 0);
    const QString last = view.events.last().id;
    RowSpot::shared().light(last);
    ASSERT_TRUE(waitFor([&] { return scroll->scrolledTo() > 0; }, 3000)) << "the lit row comes into view";
}

// A meeting with a video link, the next one large and later ones in rows, in both hour
// formats, light and dark, in the tile's width and a narrower one: the join button, the
// times and the titles lie whole inside the body, none over another.
TEST(TodayTile, JoinButtonsAndTimesLieWholeInsideTheBody) {
    const bool was24 = HourCycle::use24();
    for (const bool use24 : {false, true}) {
        for (const ThemePref pref : {ThemePref::light, ThemePref::dark}) {
            for (const int width : {320 - 32, 240}) {
                SCOPED_TRACE(testing::Message() << (use24 ? "24 h" : "12 h") << ", "
                                                << (pref == ThemePref::dark ? "dark" : "light") << ", " << width);
                HourCycle::setUse24(use24);
                ThemeController::shared().choose(pref);
                TodayRig rig;
                rig.day.clock = todayLocal(12, 20);
                for (const auto& [uid, hour, minute] : {std::tuple{"Design review with the whole team", 12, 45},
                                                        std::tuple{"Planning", 22, 45},
                                                        std::tuple{"Late sync", 23, 55}}) {
                    auto e = test::DayRig::rawEvent(QString::fromLatin1(uid), todayLocal(hour, minute), 30);
                    e.url = QStringLiteral("https://example.zoom.us/j/123456789");
                    e.attendees = 6;
                    rig.day.store.storedEvents << e;
                }
                rig.day.refresh();
                std::unique_ptr<QWidget> body(makeTodayBody(*rig.state, rig.ctx));
                body->resize(width, 420);
                body->show();
                QApplication::processEvents();
                const QRect inside = body->rect();
                int joins = 0;
                for (QWidget* w : body->findChildren<QWidget*>()) {
                    if (!w->isVisible()) continue;
                    const QRect r(w->mapTo(body.get(), QPoint()), w->size());
                    const bool join = w->accessibleName().startsWith(QLatin1String("Join")) ||
                                      (qobject_cast<QAbstractButton*>(w) &&
                                       qobject_cast<QAbstractButton*>(w)->text().startsWith(QLatin1String("Join")));
                    auto* clock = qobject_cast<DayClockText*>(w);
                    if (!join && !clock) continue;
                    joins += join;
                    EXPECT_TRUE(inside.contains(r))
                        << (clock ? clock->text() : w->accessibleName()).toStdString() << " at " << r.x() << "+"
                        << r.width() << " runs past the body";
                    if (clock) {
                        EXPECT_GE(w->width(), w->sizeHint().width()) << clock->text().toStdString() << " is cut";
                        EXPECT_TRUE(QRect(QPoint(), w->parentWidget()->size()).contains(w->geometry()))
                            << clock->text().toStdString() << " runs past its place";
                    }
                    if (auto* b = qobject_cast<QAbstractButton*>(w); b && join) {
                        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
                    }
                }
                EXPECT_GE(joins, 2);
            }
        }
    }
    HourCycle::setUse24(was24);
    ThemeController::shared().choose(ThemePref::light);
}
