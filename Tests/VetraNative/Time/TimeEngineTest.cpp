#include "VetraNative/Platform/WallTimer.h"
#include "VetraNative/Time/TimeEngine.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace vetra;
using test::waitFor;
using K = TimeAction::Kind;

namespace {

const LocalCal kCal(QByteArrayLiteral("Europe/Berlin"));

// An engine over a file in a temporary folder, on a clock the test moves. Writes are counted
// and kept, so a test sees what reached the disk.
struct Rig {
    test::TempDir dir;
    double now = kCal.make(2026, 11, 16, 8, 0, 0);
    LocalCal cal = kCal;
    QList<QByteArray> written;
    std::unique_ptr<TimeEngine> engine;

    explicit Rig(int gapMs = 250, const QByteArray& file = {}) {
        if (!file.isEmpty()) dir.write(QStringLiteral("time.json"), file);
        TimeEngine::Deps d;
        d.file = dir.file(QStringLiteral("time.json"));
        d.now = [this] { return now; };
        d.cal = [this] { return cal; };
        d.writeGapMs = gapMs;
        d.write = [this](const QString&, const QByteArray& bytes) {
            written << bytes;
            return true;
        };
        engine = std::make_unique<TimeEngine>(std::move(d));
    }
};

} // namespace

TEST(TimeEngine, ArmsAtTheNextDeadlineAtMostHalfAnHourAhead) {
    Rig rig;
    rig.engine->check();
    EXPECT_FALSE(rig.engine->armedAt()) << "nothing due, no timer";
    rig.engine->act(TimeAction::plain(K::timerStart));
    EXPECT_EQ(rig.engine->armedAt(), rig.now + 300000);
    rig.engine->act({TimeAction::plain(K::timerReset), TimeAction::timerSet(3 * 3600000.0),
                     TimeAction::plain(K::timerStart)});
    EXPECT_EQ(rig.engine->armedAt(), rig.now + TimeEngine::maxArmMs);
    rig.now += 4 * 3600000.0; // overdue: fires at once
    rig.engine->act(TimeAction::showMode(TimeState::Mode::timer));
    EXPECT_EQ(rig.engine->armedAt(), rig.now);
}

TEST(TimeEngine, CheckFiresWritesAndTellsInOrder) {
    Rig rig(0);
    QStringList heard;
    rig.engine->addFiredListener([&](const Fired& f) { heard << "first " + rawValue(f.kind); });
    rig.engine->addFiredListener([&](const Fired& f) { heard << "second " + rawValue(f.kind); });
    rig.engine->addChangeListener([&] { heard << "changed"; });
    rig.engine->act({TimeAction::plain(K::focusStart), TimeAction::timerSet(1500000), TimeAction::plain(K::timerStart)});
    heard.clear();
    const int writes = rig.engine->writes();
    rig.now += 1500000; // both due at once, neither late: the timer rings
    rig.engine->check();
    EXPECT_EQ(heard, (QStringList{"first focus", "second focus", "first timer", "second timer", "changed"}));
    EXPECT_EQ(rig.engine->writes(), writes + 1);
    EXPECT_EQ(rig.engine->state().ringing->kind, Fired::Kind::timer);

    // Nothing new: no write, no change listener, but armed for the ring's give-up.
    heard.clear();
    rig.engine->check();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(rig.engine->writes(), writes + 1);
    EXPECT_EQ(rig.engine->armedAt(), rig.engine->state().ringing->at + 300000);

    // Given up after five minutes: counts as a change.
    rig.now += 300000;
    rig.engine->check();
    EXPECT_EQ(heard, QStringList{"changed"});
    EXPECT_FALSE(rig.engine->state().ringing);
    EXPECT_EQ(rig.engine->writes(), writes + 2);
}

// An action that changes nothing writes nothing; a spinning wheel is coalesced; the last
// state reaches the disk.
TEST(TimeEngine, WritesAreCoalescedAndNothingIsLost) {
    Rig rig(250);
    rig.engine->act(TimeAction::plain(K::focusPause)); // not running: nothing changes
    EXPECT_EQ(rig.engine->writes(), 0);
    for (int i = 0; i < 60; ++i)
        rig.engine->act(TimeAction::focusPreset(5 + (i % 30) * 5, FocusState::Phase::focus));
    EXPECT_EQ(rig.engine->writes(), 1) << "the first change goes at once, the rest wait";
    ASSERT_TRUE(waitFor([&] { return rig.engine->writes() == 2; }, 5000));
    test::turnTheLoop();
    EXPECT_EQ(rig.engine->writes(), 2);
    EXPECT_EQ(TimeTool::load(rig.written.last(), rig.now, kCal), rig.engine->state());

    rig.engine->act(TimeAction::focusPreset(90, FocusState::Phase::focus));
    rig.engine->flush(); // at quit
    EXPECT_EQ(TimeTool::load(rig.written.last(), rig.now, kCal).focus.focusMin, 90);
}

TEST(TimeEngine, LoadsTheFileAndReportsWhatFellDueMeanwhile) {
    Rig rig(0, R"({"timer":{"durationMs":60000,"endsAt":1,"leftMs":60000}})");
    QList<Fired> fired;
    rig.engine->addFiredListener([&](const Fired& f) { fired << f; });
    EXPECT_EQ(rig.engine->writes(), 0) << "the loaded state is not written back";
    rig.engine->check();
    ASSERT_EQ(fired.size(), 1);
    EXPECT_TRUE(fired[0].late);
    EXPECT_FALSE(rig.engine->state().ringing);
}

TEST(TimeEngine, AClockStepReanchorsAlarmsToTheWallClock) {
    Rig rig(0);
    rig.engine->act(TimeAction::alarmAdd(7, 0, {}, {}));
    const double before = *rig.engine->state().alarms[0].nextAt;
    rig.cal = LocalCal(QByteArrayLiteral("Asia/Tokyo"));
    emit rig.engine->wallTimer()->clockStepped();
    const double after = *rig.engine->state().alarms[0].nextAt;
    EXPECT_NE(before, after);
    EXPECT_EQ(rig.cal.parts(after).hour, 7);
    EXPECT_EQ(rig.engine->armedAt(), std::min(after, rig.now + TimeEngine::maxArmMs));
}

// The real wall-clock timer: a deadline a moment away fires and the engine checks.
TEST(TimeEngine, TheWallTimerFiresAtTheDeadline) {
    test::TempDir dir;
    TimeEngine::Deps d;
    d.file = dir.file(QStringLiteral("time.json"));
    TimeEngine engine(std::move(d));
    ASSERT_TRUE(engine.wallTimer()->valid());
    QList<Fired> fired;
    engine.addFiredListener([&](const Fired& f) { fired << f; });
    engine.act({TimeAction::timerSet(5000), TimeAction::plain(K::timerStart)});
    ASSERT_TRUE(waitFor([&] { return !fired.isEmpty(); }, 20000));
    EXPECT_EQ(fired[0].kind, Fired::Kind::timer);
    EXPECT_FALSE(fired[0].late);
    EXPECT_EQ(engine.state().ringing->kind, Fired::Kind::timer);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("time.json"))));
}

TEST(TimeEngine, HostSentences) {
    Rig rig;
    EXPECT_EQ(rig.engine->focus(QStringLiteral("start"), 0), "Focus timer started for 25 minutes.");
    EXPECT_EQ(rig.engine->state().focus.focusMin, 25);
    EXPECT_EQ(rig.engine->focusState(), (TimeEngine::FocusReading{TimeEngine::FocusMode::timer, 25}));
    EXPECT_EQ(rig.engine->focus(QStringLiteral("start"), 300), "Focus timer started for 120 minutes.");
    EXPECT_EQ(rig.engine->state().focus.focusMin, 120);
    EXPECT_EQ(rig.engine->focus(QStringLiteral("Start"), 10), "Timer stopped.");
    EXPECT_EQ(rig.engine->focusState(), (TimeEngine::FocusReading{}));
    EXPECT_EQ(rig.engine->setTimer(1), "Timer set for 1 minute.");
    EXPECT_EQ(rig.engine->setTimer(1.5), "Timer set for 1.5 minutes.");
    EXPECT_EQ(rig.engine->state().timer.durationMs, 90000);
    EXPECT_EQ(rig.engine->setTimer(900), "Timer set for 600 minutes.");
    EXPECT_EQ(rig.engine->setAlarm(25, 0, {}), "Alarm set for 11:00 pm.") << "worded as stored";
    for (int i = 0; i < 11; ++i) rig.engine->setAlarm(6, i, {});
    EXPECT_EQ(rig.engine->setAlarm(6, 30, {}), "There are already twelve alarms.");
}

// An erase takes the whole time state: the alarms, a running timer and a paused focus go, the
// file goes, nothing stays armed, and what the run does afterwards is never written.
TEST(TimeEngine, AnEraseDropsEverythingAndWritesNothingAfter) {
    Rig rig(0);
    rig.dir.write(QStringLiteral("time.json"), "{}");
    rig.engine->act({TimeAction::alarmAdd(23, 50, QStringLiteral("Alarm"), {}), TimeAction::timerSet(30000),
                     TimeAction::plain(K::timerStart), TimeAction::plain(K::focusStart),
                     TimeAction::plain(K::focusPause)});
    ASSERT_EQ(rig.engine->state().alarms.size(), 1);
    ASSERT_TRUE(rig.engine->armedAt());
    int changes = 0;
    rig.engine->addChangeListener([&] { ++changes; });
    const qsizetype writes = rig.written.size();

    rig.engine->erase();
    EXPECT_TRUE(rig.engine->erased());
    EXPECT_EQ(rig.engine->state(), TimeTool::load(std::nullopt, rig.now, rig.cal));
    EXPECT_TRUE(rig.engine->state().alarms.isEmpty());
    EXPECT_FALSE(rig.engine->state().timer.endsAt);
    EXPECT_FALSE(rig.engine->armedAt()) << "nothing left to go off";
    EXPECT_FALSE(QFile::exists(rig.dir.file(QStringLiteral("time.json"))));
    EXPECT_EQ(changes, 1) << "the tile and the pill hear of it";

    rig.engine->act({TimeAction::alarmAdd(7, 0, QString(), {}), TimeAction::plain(K::timerStart)});
    rig.engine->flush();
    EXPECT_EQ(rig.written.size(), writes) << "nothing of the run is written back";
}
