// Every view writes a time in the one hour format of the app: the same instant reads the same
// in the Today card's agenda, the reminders, the alarms, the assistant's glance and the usage
// meters, in 12 hours and in 24.
#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Reminders/RemindersRules.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraCore/Voice/AssistantTileRules.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace vetra;

namespace {

struct HourCycleScope {
    explicit HourCycleScope(bool use24) { HourCycle::setUse24(use24); }
    ~HourCycleScope() { HourCycle::setUse24(false); }
};

} // namespace

TEST(HourFormat, EveryViewWritesTheSameClockUnderEitherSetting) {
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    const double now = *Clock::parseISO(QStringLiteral("2025-03-11T09:00:00+01:00"));
    const double at = *Clock::parseISO(QStringLiteral("2025-03-11T14:07:00+01:00"));
    const double morning = *Clock::parseISO(QStringLiteral("2025-03-11T09:05:00+01:00"));
    struct Case {
        bool use24;
        const char* afternoon;
        const char* nineOFive;
    };
    for (const Case& c : {Case{false, "2:07 pm", "9:05 am"}, Case{true, "14:07", "09:05"}}) {
        SCOPED_TRACE(c.use24 ? "24 hours" : "12 hours");
        const HourCycleScope scope(c.use24);
        const QString want = QString::fromLatin1(c.afternoon);
        DayEvent e;
        e.title = QStringLiteral("Review");
        e.start = QStringLiteral("2025-03-11T14:07:00+01:00");
        e.end = QStringLiteral("2025-03-11T15:00:00+01:00");
        AssistantTileRules::GlanceInput glance;
        glance.events = {e};
        const struct {
            const char* view;
            QString text;
        } texts[] = {
            {"agenda", Agenda::whenWords(e, Agenda::EventState::later, now, cal).section(QStringLiteral(" to "), 0, 0)},
            {"reminder due", RemindersRules::timeWords(at, cal)},
            {"alarm", TimeTool::alarmClock(14, 7)},
            {"assistant glance", AssistantTileRules::glance(glance, now, cal).first().value},
            {"usage reset", ClaudeUsage::resetWords(at, now, HourCycle::use24(), cal).value_or(QString()).mid(7)},
            {"wall clock", WallClock::time(at, HourCycle::use24(), cal)},
            {"plain time", EnIN::time(at, cal)},
        };
        for (const auto& t : texts) EXPECT_EQ(t.text, want) << t.view;
        EXPECT_EQ(TimeTool::alarmClock(9, 5), QString::fromLatin1(c.nineOFive));
        EXPECT_EQ(EnIN::time(morning, cal), QString::fromLatin1(c.nineOFive));
    }
}

// The preference read on a worker is what the first use sees, once the read is done: the use
// waits for it. A choice made afterwards wins.
TEST(HourFormat, AReadOnAWorkerIsWhatTheNextUseSees) {
    const HourCycleScope scope(false);
    std::atomic<bool> go{false};
    std::atomic<QThread*> ranOn{nullptr};
    HourCycle::readSoon([&] {
        ranOn = QThread::currentThread();
        while (!go) QThread::yieldCurrentThread();
        // Work after the release, so a use that does not wait reads the old value.
        volatile double sink = 0;
        for (int i = 0; i < 20'000'000; ++i) sink = sink + i;
        return true;
    });
    go = true;
    EXPECT_TRUE(HourCycle::use24());
    EXPECT_EQ(HourCycle::clock(14, 7), QStringLiteral("14:07"));
    EXPECT_NE(ranOn.load(), nullptr);
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    HourCycle::setUse24(false);
    EXPECT_FALSE(HourCycle::use24());
}
