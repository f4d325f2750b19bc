// The pill's live line with the app's watches, over a stand-in logind on a private bus: a
// meeting whose lead began while the machine slept is on the line as soon as it wakes (its one
// timer counted only the time awake, so it would come far too late).
#include "VetraNative/App/Boot/DayBoot.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/System/Visibility.h"

#include "VetraCore/Support/Clock.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>

using namespace vetra;

TEST(LiveLineBus, AMeetingWhoseLeadBeganInSleepIsOnTheLineAtWake) {
    QDBusConnection logind =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("live-logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    DBusScreenSleep screens(QDBusConnection::sessionBus(), std::nullopt);
    Visibility::Deps v;
    v.screens = &screens;
    Visibility visibility(std::move(v));

    double now = 1'790'000'000'000;
    DayEvent review;
    review.id = QStringLiteral("review");
    review.title = QStringLiteral("Design review");
    review.start = JSDate::iso(now + 60 * 60000.0);
    review.end = JSDate::iso(now + 90 * 60000.0);
    IslandLiveService::Sources s;
    s.time = [] { return std::optional<TimeState>(TimeState{}); };
    s.events = [&review] { return QList<DayEvent>{review}; };
    s.now = [&now] { return now; };
    IslandLiveService line(DayBoot::watchLiveLine(std::move(s), visibility, nullptr));
    std::optional<LiveLine> shown;
    line.setIsland({[](const std::optional<LiveLine>&) {}, [] { return false; },
                    [&shown](const std::optional<LiveLine>& l) { shown = l; }});
    line.start();
    ASSERT_TRUE(test::waitFor([&] { return line.armedMs().has_value(); }));
    EXPECT_FALSE(shown) << "an hour ahead the meeting is not on the line yet";
    EXPECT_NEAR(*line.armedMs(), 50 * 60000, 1000) << "armed for the lead ten minutes before";

    // Asleep for 50.5 minutes: the armed timer has 50 minutes still to count once awake.
    const auto send = [&](bool sleeping) {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForSleep"));
        m.setArguments({sleeping});
        logind.send(m);
    };
    send(true);
    now += 50.5 * 60000;
    send(false);
    ASSERT_TRUE(test::waitFor([&] { return shown.has_value(); }, 5000)) << "the line hears the wake";
    EXPECT_EQ(shown->kind, IslandLive::Kind::meeting);
    EXPECT_EQ(shown->text, QStringLiteral("in 10 min"));
    EXPECT_EQ(shown->title, QStringLiteral("Design review"));
    QDBusConnection::disconnectFromBus(QStringLiteral("live-logind"));
}
