// The Time tile's panes and footer over a real engine on a temporary file, offscreen: the
// focus length typed after the custom pill, alarms shown, hovered, swiped and edited, the
// picker while something rings, and the lap list.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/DayWheelInput.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Time/TimeEngine.h"

#include "VetraNative/Panel/Kit/Input.h"
#include "Support/TempDir.h"
#include "Support/Shots.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHoverEvent>
#include <QKeyEvent>

using namespace vetra;

namespace {

using K = TimeAction::Kind;

// A Time tile's body and footer over an engine of their own.
struct TimePanesRig : ::testing::Test {
    test::TempDir dir;
    VetraStore settings{dir.file(QStringLiteral("data"))};
    std::unique_ptr<TimeEngine> engine;
    AlarmDraft draft;
    FocusEdit focusEdit{&settings};
    TileContext ctx;
    QWidget window;
    QWidget* body = nullptr;
    QWidget* foot = nullptr;
    double now = 2000;

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        TimeEngine::Deps d;
        d.file = dir.file(QStringLiteral("time.json"));
        engine = std::make_unique<TimeEngine>(std::move(d));
    }
    void TearDown() override {
        FrameClock::shared().setTimeSource({});
    }
    void open(TimeState::Mode mode) {
        engine->act(TimeAction::showMode(mode));
        body = makeTimeBody(*engine, draft, focusEdit, ctx, &window);
        foot = makeTimeFoot(*engine, draft, focusEdit, ctx, &window);
        body->setGeometry(0, 0, 384, 240);
        foot->setGeometry(0, 250, 384, 44);
        window.resize(384, 300);
        window.show();
        settle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            now += 2;
            FrameClock::shared().tick();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    QWidget* alarmRow(int index) const {
        QList<QWidget*> rows;
        for (QWidget* w : body->findChildren<QWidget*>())
            if (w->toolTip() == QLatin1String("Click to change, swipe left to remove") && w->isVisible()) rows << w;
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        return rows.value(index);
    }
    static void hover(QWidget* w, bool in) {
        QHoverEvent e(in ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(4, 4), QPointF(4, 4), QPointF(-1, -1));
        QApplication::sendEvent(w, &e);
    }
    SegmentedPills* footPills() const { return foot->findChild<SegmentedPills*>(); }
};

} // namespace

TEST_F(TimePanesRig, TheCustomPillRemembersALengthAndHandsTheKeyboardToTheDigits) {
    open(TimeState::Mode::focus);
    auto* wheel = body->findChild<DayWheelInput*>();
    ASSERT_TRUE(wheel) << "a focus not yet started takes the wheel";
    EXPECT_EQ(wheel->accessibleName(), "Focus length");
    // Custom with nothing remembered: 40 minutes, remembered, and the digits take the keyboard.
    const int before = focusEdit.token();
    // The last pill is the custom one.
    input::click(footPills(), footPills()->pillRects().last().center().toPoint());
    EXPECT_EQ(engine->state().focus.focusMin, 40);
    EXPECT_EQ(AppSettings(settings).focusCustom(), 40);
    EXPECT_EQ(focusEdit.token(), before + 1);
    settle();
    wheel = body->findChild<DayWheelInput*>();
    ASSERT_TRUE(wheel);
    EXPECT_TRUE(wheel->hasFocus());
    // Typing 4 then 5 sets 45 minutes, remembered as the custom length.
    input::key(wheel, Qt::Key_4);
    input::key(wheel, Qt::Key_5);
    EXPECT_EQ(engine->state().focus.focusMin, 45);
    EXPECT_EQ(AppSettings(settings).focusCustom(), 45);
    // The custom pill now reads 45; choosing it again only hands over the keyboard.
    settle();
    wheel->clearFocus();
    input::click(footPills(), footPills()->pillRects().last().center().toPoint());
    EXPECT_EQ(engine->state().focus.focusMin, 45);
    EXPECT_EQ(focusEdit.token(), before + 2);
    // Steps stop at the bounds.
    for (int i = 0; i < 40; ++i) input::key(wheel, Qt::Key_Down);
    EXPECT_EQ(engine->state().focus.focusMin, TimeTool::focusMin);
    // Started, then paused part-way: the digits are plain.
    engine->act(TimeAction::plain(K::focusStart));
    engine->act(TimeAction::plain(K::focusPause));
    settle();
    EXPECT_FALSE(body->findChild<DayWheelInput*>());
}

TEST_F(TimePanesRig, AnAlarmShowsItsRemoveButtonOnlyWhileHoveredInAnOpenPanel) {
    engine->act({TimeAction::alarmAdd(7, 0, QStringLiteral("Wake"), {1, 2, 3, 4, 5}), TimeAction::alarmAdd(9, 30, {}, {})});
    open(TimeState::Mode::alarm);
    QWidget* row = alarmRow(0);
    ASSERT_TRUE(row);
    hover(row, true);
    EXPECT_FALSE(row->findChild<DayRowButton*>()) << "the panel is closed";
    hover(row, false);
    ctx.setPanelOpen(true);
    hover(row, true);
    auto* remove = row->findChild<DayRowButton*>();
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->accessibleName(), "Remove alarm");
    hover(row, false);
    settle();
    EXPECT_FALSE(row->findChild<DayRowButton*>());
    hover(row, true);
    remove = row->findChild<DayRowButton*>();
    ASSERT_TRUE(remove);
    remove->click();
    EXPECT_EQ(engine->state().alarms.size(), 1);
}

TEST_F(TimePanesRig, ASwipePastNinetyPointsRemovesAShorterOneSpringsBack) {
    engine->act({TimeAction::alarmAdd(7, 0, {}, {}), TimeAction::alarmAdd(9, 30, {}, {})});
    open(TimeState::Mode::alarm);
    QWidget* row = alarmRow(0);
    ASSERT_TRUE(row);
    QWidget* face = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
    ASSERT_TRUE(face);
    const QPoint from(300, row->height() / 2);
    // Up and down never moves it sideways; right never moves it.
    input::press(row, from);
    input::move(row, from + QPoint(5, 40));
    EXPECT_EQ(face->x(), 0);
    input::release(row, from + QPoint(5, 40));
    input::press(row, from);
    input::move(row, from + QPoint(60, 0));
    EXPECT_EQ(face->x(), 0);
    input::release(row, from + QPoint(60, 0));
    // Exactly 90 to the left: the row fades as it goes, and springs back.
    input::press(row, from);
    input::move(row, from - QPoint(90, 0));
    EXPECT_EQ(face->x(), -90);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(face->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_NEAR(fade->opacity(), 1 - 90.0 / 144, 1e-6);
    input::release(row, from - QPoint(90, 0));
    EXPECT_EQ(engine->state().alarms.size(), 2);
    settle();
    EXPECT_EQ(face->x(), 0);
    EXPECT_FALSE(draft.editing) << "a swipe is not a click";
    // Past 90: gone.
    input::press(row, from);
    input::move(row, from - QPoint(95, 0));
    input::release(row, from - QPoint(95, 0));
    EXPECT_EQ(engine->state().alarms.size(), 1);
    EXPECT_EQ(engine->state().alarms[0].hour, 9);
    // A click on the one left opens the editor on it, with its time in the footer.
    settle();
    row = alarmRow(0);
    ASSERT_TRUE(row);
    input::click(row, QPoint(40, row->height() / 2));
    EXPECT_TRUE(draft.editing);
    EXPECT_EQ(draft.id, engine->state().alarms[0].id);
    settle();
    QStringList titles;
    for (auto* b : foot->findChildren<PindleButton*>())
        if (b->isVisible()) titles << b->text();
    EXPECT_EQ(titles, (QStringList{"Cancel", "Save"}));
}

TEST(AlarmDraft, TheEditorsStepsKeepTheHalfOfTheDayWhereTheyShould) {
    struct Case {
        qint64 hour, minute;
        std::function<void(AlarmDraft&)> change;
        qint64 wantHour, wantMinute;
    };
    const Case cases[] = {
        {11, 0, [](AlarmDraft& d) { d.stepHour(1); }, 12, 0},    // 11 AM up: 12 PM
        {0, 0, [](AlarmDraft& d) { d.stepHour(-1); }, 23, 0},    // 12 AM down: 11 PM
        {7, 59, [](AlarmDraft& d) { d.stepMinute(1); }, 7, 0},   // the hour stays
        {15, 0, [](AlarmDraft& d) { d.setHour12(12); }, 12, 0},  // 12 is the half's first hour
        {3, 0, [](AlarmDraft& d) { d.setHour12(5); }, 5, 0},
        {3, 0, [](AlarmDraft& d) { d.setPM(true); }, 15, 0},
        {15, 0, [](AlarmDraft& d) { d.setPM(false); }, 3, 0},
        {7, 0, [](AlarmDraft& d) { d.set(6, 30); }, 6, 30},
    };
    for (const Case& c : cases) {
        AlarmDraft d;
        d.hour = c.hour;
        d.minute = c.minute;
        c.change(d);
        EXPECT_EQ(d.hour, c.wantHour) << c.hour << ":" << c.minute;
        EXPECT_EQ(d.minute, c.wantMinute) << c.hour << ":" << c.minute;
    }
    AlarmDraft d;
    int told = 0;
    QObject::connect(&d, &AlarmDraft::edited, [&] { ++told; });
    d.toggle(3);
    d.toggle(1);
    EXPECT_EQ(d.days, (QList<qint64>{1, 3}));
    d.toggle(3);
    EXPECT_EQ(d.days, QList<qint64>{1});
    d.set(d.hour, d.minute);
    EXPECT_EQ(told, 3) << "an unchanged value tells nobody";
    d.setLabel(QString(41, QLatin1Char('x')));
    EXPECT_EQ(d.label.size(), 40);
    d.begin(std::nullopt);
    EXPECT_TRUE(d.editing);
    EXPECT_EQ(d.hour, 7);
    EXPECT_TRUE(d.days.isEmpty());
    EXPECT_EQ(d.action().kind, TimeAction::Kind::alarmAdd);
}

TEST_F(TimePanesRig, WhileSomethingRingsThePickerKeepsItsPlaceUnseenAndOutOfReach) {
    test::TempDir ringDir;
    ringDir.write(QStringLiteral("time.json"), R"({"mode":"timer","timer":{"durationMs":1000,"leftMs":1000,"endsAt":)" +
                                                   QByteArray::number(Clock::now() - 500, 'f', 0) + "}}");
    TimeEngine::Deps rd;
    rd.file = ringDir.file(QStringLiteral("time.json"));
    engine = std::make_unique<TimeEngine>(std::move(rd));
    open(TimeState::Mode::timer);
    engine->check();
    ASSERT_TRUE(engine->state().ringing);
    settle();
    SegmentedPills* picker = body->findChild<SegmentedPills*>();
    ASSERT_TRUE(picker);
    // Where the pane below the picker starts: the same while it rings as once it stops.
    QLayout* column = picker->parentWidget()->layout();
    const auto paneTop = [&] {
        column->activate();
        return column->itemAt(column->indexOf(picker) + 1)->geometry().top();
    };
    EXPECT_TRUE(picker->isHidden());
    const int ringingTop = paneTop();
    engine->act(TimeAction::plain(K::ringStop));
    settle();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(paneTop(), ringingTop);
    EXPECT_GT(ringingTop, picker->geometry().bottom());
    // The editor takes the picker's room.
    engine->act(TimeAction::showMode(TimeState::Mode::alarm));
    draft.begin(std::nullopt);
    settle();
    EXPECT_TRUE(picker->isHidden());
    EXPECT_LT(paneTop(), ringingTop);
}

TEST_F(TimePanesRig, FiveLapsScrollWithinTheirColumnNewestFirst) {
    open(TimeState::Mode::stopwatch);
    engine->act(TimeAction::plain(K::stopwatchStart));
    settle();
    EXPECT_TRUE(body->findChild<DayRing*>()) << "no laps: the minute ring";
    EXPECT_EQ(body->findChild<DayRing*>()->symbol(), "stopwatch");
    for (int i = 0; i < 4; ++i) engine->act(TimeAction::plain(K::stopwatchLap));
    settle();
    EXPECT_FALSE(body->findChild<TileScroll*>());
    engine->act(TimeAction::plain(K::stopwatchLap));
    settle();
    auto* scroll = body->findChild<TileScroll*>();
    ASSERT_TRUE(scroll);
    EXPECT_LE(scroll->maximumHeight(), 120);
    ASSERT_EQ(scroll->rows().size(), 5);
    EXPECT_TRUE(scroll->rows().first()->accessibleName().startsWith(QStringLiteral("Lap 5")));
}

// The alarm editor writes its hours in the app's one hour cycle, as the alarm list, the pill
// and the clocks do: 19 and no AM or PM in a 24-hour app, 7 and PM in a 12-hour one, with the
// morning's quick times beside; typed digits set the hour of that cycle.
TEST_F(TimePanesRig, TheAlarmEditorFollowsTheAppsHourCycle) {
    struct Case {
        bool h24;
        const char* hour;
        bool halves;
        const char* quick;
        std::vector<Qt::Key> typed;
        qint64 typedHour;
    };
    const Case cases[] = {
        {true, "19", false, "6:30", {Qt::Key_0, Qt::Key_6}, 6},
        {false, "7", true, "6:30", {Qt::Key_9}, 21}, // typed in the afternoon's half
    };
    const bool was = HourCycle::use24();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h24 ? "24 hours" : "12 hours");
        HourCycle::setUse24(c.h24);
        draft.begin(std::nullopt);
        draft.set(19, 5);
        open(TimeState::Mode::alarm);
        // A body made after the window showed shows when told.
        body->show();
        foot->show();
        settle();
        DayWheelInput* hour = nullptr;
        for (auto* w : body->findChildren<DayWheelInput*>())
            if (w->accessibleName() == QLatin1String("Hour") && w->isVisible()) hour = w;
        ASSERT_NE(hour, nullptr) << "no editor";
        EXPECT_EQ(hour->accessibleDescription(), QLatin1String(c.hour));
        test::keepShot(test::shotOf(window), c.h24 ? QStringLiteral("alarm-editor-24") : QStringLiteral("alarm-editor-12"));
        // The editor's time reads as the list writes the same alarm.
        const QString list = TimeTool::alarmClock(19, 5);
        EXPECT_TRUE(list.startsWith(QLatin1String(c.hour) + QStringLiteral(":05"))) << list.toStdString();
        auto* halves = body->findChild<SegmentedPills*>(QStringLiteral("meridiem"));
        ASSERT_NE(halves, nullptr);
        EXPECT_EQ(halves->isVisible(), c.halves);
        if (c.halves) {
            EXPECT_EQ(halves->selection(), QStringLiteral("pm"));
        }
        bool quick = false;
        for (auto* w : body->findChildren<QWidget*>())
            quick = quick || (w->isVisible() && w->accessibleName() == QLatin1String(c.quick));
        EXPECT_TRUE(quick) << "no quick time " << c.quick;
        hour->setFocus();
        for (const Qt::Key key : c.typed) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(u'0' + (key - Qt::Key_0))));
            QApplication::sendEvent(hour, &press);
        }
        EXPECT_EQ(draft.hour, c.typedHour);
        draft.cancel();
        delete body;
        delete foot;
        settle();
    }
    HourCycle::setUse24(was);
}
