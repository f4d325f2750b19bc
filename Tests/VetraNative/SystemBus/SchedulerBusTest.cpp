// The scheduler hears a stand-in logind on a private bus: waking from sleep arms its timers
// again from the wall clock as it now stands.
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/System/Visibility.h"

#include "VetraCore/Store/VetraStore.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>

using namespace vetra;

TEST(SchedulerBus, WakingFromSleepArmsTheTimersAgain) {
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("scheduler-logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    // The private bus plays the system bus.
    DBusScreenSleep screens(QDBusConnection::sessionBus(), std::nullopt);
    Visibility::Deps v;
    v.screens = &screens;
    Visibility visibility(std::move(v));
    test::TempDir dir;
    VetraStore store(dir.path());
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    const auto p = cal.parts(Clock::now());
    double now = cal.make(p.year, p.month, p.day + 1, 10, 10, 0);
    SchedulerService::Deps d;
    d.store = &store;
    d.now = [&] { return now; };
    d.cal = [&] { return cal; };
    d.zone = [] { return QStringLiteral("Europe/Berlin"); };
    d.visibility = &visibility;
    SchedulerService scheduler(std::move(d));
    QStringList fired;
    QObject::connect(&scheduler, &SchedulerService::firing,
                     [&](const SchedulerService::Fire& f) { fired << f.kind; });
    scheduler.start();
    ASSERT_EQ(scheduler.armedAt(SchedulerService::Slot::peek), cal.make(p.year, p.month, p.day + 1, 10, 40, 0));

    // Asleep through the hour: the timer armed before is stale, and waking arms it anew.
    now = cal.make(p.year, p.month, p.day + 1, 13, 20, 0);
    const auto send = [&](bool sleeping) {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForSleep"));
        m.setArguments({sleeping});
        logind.send(m);
    };
    send(true);
    send(false);
    ASSERT_TRUE(test::waitFor(
        [&] { return scheduler.armedAt(SchedulerService::Slot::peek) == cal.make(p.year, p.month, p.day + 1, 13, 50, 0); }));
    // The check-in due at 12:10 was missed in sleep: it comes at wake, and the next is armed.
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0], QStringLiteral("check_in"));
    EXPECT_EQ(scheduler.armedAt(SchedulerService::Slot::checkIn), cal.make(p.year, p.month, p.day + 1, 13, 50, 0));
    QDBusConnection::disconnectFromBus(QStringLiteral("scheduler-logind"));
}
