// The notch clock's texts and its one tick a minute, on a hand-driven clock.
#include "VetraNative/Notch/NotchClock.h"

#include "VetraCore/Panel/BarHooks.h"

#include "Support/FakeNotch.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

struct ClockRig {
    test::FakeTimers* timers = nullptr;
    BarHooks bar;
    double base = 0; // ms at timers->now == 0
    bool use24 = true, on = true, open = true, visible = true;
    int watches = 0, unwatched = 0;
    std::function<void()> changed;
    QList<std::optional<QString>> painted;
    std::unique_ptr<NotchClock> clock;

    explicit ClockRig(const char* iso) {
        base = *Clock::parseISO(QString::fromLatin1(iso), LocalCal("UTC"));
        NotchClock::Deps d;
        auto t = std::make_unique<test::FakeTimers>();
        timers = t.get();
        d.timers = std::move(t);
        d.now = [this] { return base + timers->now * 1000; };
        d.use24 = [this] { return use24; };
        d.cal = [] { return LocalCal("UTC"); };
        d.enabled = [this] { return on; };
        d.panelOpen = [this] { return open; };
        d.visible = [this] { return visible; };
        d.bar = &bar;
        d.watch = [this](std::function<void()> f) {
            ++watches;
            changed = std::move(f);
            return Subscription([this] { ++unwatched; });
        };
        clock = std::make_unique<NotchClock>(std::move(d));
        QObject::connect(clock.get(), &NotchClock::ticked, [this](const std::optional<QString>& text) { painted << text; });
    }
};

} // namespace

TEST(NotchClock, ShowsTheTimeInTheLocalesHourStyle) {
    struct Case {
        const char* at;
        bool use24;
        const char* pill;
        const char* bar;
    };
    for (const Case& k : {Case{"2024-09-05T09:05:00Z", true, "09:05", "Thu 09:05"},
                          Case{"2024-09-05T09:05:00Z", false, "9:05", "Thu 9:05"},
                          Case{"2024-09-05T00:00:30Z", false, "12:00", "Thu 12:00"},
                          Case{"2024-09-05T21:30:00Z", false, "9:30", "Thu 9:30"}}) {
        ClockRig r(k.at);
        r.use24 = k.use24;
        r.clock->start();
        ASSERT_EQ(r.painted.size(), 1);
        EXPECT_EQ(r.painted.last(), QString::fromLatin1(k.pill)) << k.at;
        EXPECT_EQ(r.bar.clock(), QString::fromLatin1(k.bar)) << k.at;
    }
}

TEST(NotchClock, TicksJustAfterEachMinuteBoundary) {
    ClockRig r("2024-09-05T09:05:59.900Z");
    r.clock->start();
    EXPECT_EQ(r.watches, 1);
    r.timers->advance(0.149);
    EXPECT_EQ(r.painted, (QList<std::optional<QString>>{QStringLiteral("09:05")}));
    r.timers->advance(0.002);
    EXPECT_EQ(r.painted.last(), QStringLiteral("09:06"));
    // Then one tick a minute, one pending at a time.
    r.timers->advance(60);
    EXPECT_EQ(r.painted.last(), QStringLiteral("09:07"));
    EXPECT_EQ(r.painted.size(), 3);
    EXPECT_EQ(r.timers->pending(), 1);
    // A change of the system time re-arms from the new time.
    r.base += 30000;
    r.changed();
    EXPECT_EQ(r.timers->pending(), 1);
    EXPECT_EQ(r.watches, 1);
}

TEST(NotchClock, TurningItOffClearsBothClocksAndStopsTicking) {
    ClockRig r("2024-09-05T09:05:00Z");
    r.clock->start();
    ASSERT_TRUE(r.clock->running());
    r.open = false; // the bar is cleared even while the panel is closed
    r.on = false;
    r.clock->start();
    EXPECT_EQ(r.painted.last(), std::nullopt);
    EXPECT_EQ(r.bar.clock(), std::nullopt);
    EXPECT_FALSE(r.clock->running());
    EXPECT_EQ(r.timers->pending(), 0);
}

TEST(NotchClock, StandsStillWhileNothingCanBeSeen) {
    ClockRig r("2024-09-05T09:05:00Z");
    r.visible = false;
    r.clock->start();
    EXPECT_EQ(r.painted.size(), 1);
    EXPECT_EQ(r.timers->pending(), 0);
    // Started before its window shows, it still hears the window show, and runs from then.
    EXPECT_EQ(r.watches, 1);
    r.visible = true;
    r.changed();
    EXPECT_TRUE(r.clock->running());
    EXPECT_EQ(r.timers->pending(), 1);
    // Hidden again: it stands still.
    r.visible = false;
    r.changed();
    EXPECT_FALSE(r.clock->running());
    EXPECT_EQ(r.timers->pending(), 0);
}

TEST(NotchClock, WhileThePanelIsClosedOnlyThePillFollows) {
    ClockRig r("2024-09-05T09:05:00Z");
    r.clock->start();
    ASSERT_EQ(r.bar.clock(), QStringLiteral("Thu 09:05"));
    r.open = false;
    r.timers->advance(60.1);
    EXPECT_EQ(r.painted.last(), QStringLiteral("09:06"));
    EXPECT_EQ(r.bar.clock(), QStringLiteral("Thu 09:05"));
    r.open = true;
    r.clock->tick();
    EXPECT_EQ(r.bar.clock(), QStringLiteral("Thu 09:06"));
}

// The bar lays its clock out by its text, and the first open's travelling clock aims at where
// it put it: a bar with none yet gets its first while the panel is still closed.
TEST(NotchClock, AClosedPanelsBarGetsItsFirstTimeAtOnce) {
    ClockRig r("2024-09-05T09:05:00Z");
    r.open = false;
    r.clock->start();
    EXPECT_EQ(r.bar.clock(), QStringLiteral("Thu 09:05"));
    r.timers->advance(60.1);
    EXPECT_EQ(r.painted.last(), QStringLiteral("09:06"));
    EXPECT_EQ(r.bar.clock(), QStringLiteral("Thu 09:05")) << "the closed panel's bar keeps that first text";
}

// Each run of the app has a clock of its own: the change watch a clock installs ends with it,
// so a time change after it has gone reaches nothing.
TEST(NotchClock, ItsChangeWatchEndsWithIt) {
    ClockRig r("2024-09-05T09:05:00Z");
    r.clock->start();
    r.clock->start();
    ASSERT_EQ(r.watches, 1);
    EXPECT_EQ(r.unwatched, 0);
    r.clock.reset();
    EXPECT_EQ(r.unwatched, 1);
}
