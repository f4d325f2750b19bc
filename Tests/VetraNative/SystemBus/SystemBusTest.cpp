// The visibility and the time-change watch on a private bus, with stand-ins for logind, the
// screen saver and timedated on a connection of their own that owns their names.
#include "VetraNative/Platform/LocationSource.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/System/Visibility.h"

#include "Support/EventLoop.h"
#include "Support/GeoClueStandIn.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

using namespace vetra;
using test::waitFor;

namespace {

struct StandIn {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in"));
    StandIn() {
        for (const char* name :
             {"org.freedesktop.login1", "org.freedesktop.timedate1", "org.freedesktop.ScreenSaver"})
            EXPECT_TRUE(bus.registerService(QString::fromLatin1(name))) << name;
    }
    ~StandIn() { QDBusConnection::disconnectFromBus(QStringLiteral("stand-in")); }
    void signal(const QString& path, const QString& interface, const QString& name,
                const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createSignal(path, interface, name);
        m.setArguments(args);
        bus.send(m);
    }
    void sleep(bool on) {
        signal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
               QStringLiteral("PrepareForSleep"), {on});
    }
    void saver(bool on) {
        signal(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
               QStringLiteral("ActiveChanged"), {on});
    }
    void zone(const QString& interface, const QVariantMap& changed, const QStringList& invalidated = {}) {
        signal(QStringLiteral("/org/freedesktop/timedate1"),
               QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
               {interface, changed, invalidated});
    }
};

Visibility::Deps busDeps(QStringList* logs, ScreenSleep* screens) {
    Visibility::Deps d;
    d.screens = screens;
    d.log = [logs](const QString& line) { *logs << line; };
    return d;
}

} // namespace

TEST(SystemBus, SleepAndTheScreenSaverTurnTheScreensOffUntilBothEnd) {
    StandIn stand;
    QStringList logs;
    // The private bus plays both the system and the session bus.
    DBusScreenSleep screens(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    Visibility v(busDeps(&logs, &screens));
    int calls = 0;
    const Subscription sub = v.addListener([&] { ++calls; });
    EXPECT_TRUE(v.state().seen());

    stand.sleep(true);
    ASSERT_TRUE(waitFor([&] { return !v.state().screensOn; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(logs.last(), QStringLiteral("visibility: screens off, window seen, low power false"));
    // The saver starting while asleep changes nothing anyone can see: no call.
    stand.saver(true);
    stand.sleep(false);
    test::turnTheLoop();
    EXPECT_FALSE(v.state().screensOn) << "the saver still runs";
    EXPECT_EQ(calls, 1);
    stand.saver(false);
    ASSERT_TRUE(waitFor([&] { return v.state().screensOn; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(logs.size(), 2);
}

TEST(SystemBus, OnlyTheWatchedWindowsShowingCounts) {
    QStringList logs;
    Visibility::Deps d;
    d.log = [&](const QString& line) { logs << line; };
    Visibility v(std::move(d));
    QWidget first, second;
    first.show();
    v.watch(&first);
    EXPECT_TRUE(v.state().windowVisible);
    first.hide();
    EXPECT_FALSE(v.state().windowVisible);
    EXPECT_FALSE(v.state().seen());
    first.show();
    EXPECT_TRUE(v.state().windowVisible);

    // A new window replaces the first: the first's hiding no longer counts.
    v.watch(&second);
    EXPECT_FALSE(v.state().windowVisible) << "the new window is not shown yet";
    second.show();
    EXPECT_TRUE(v.state().windowVisible);
    first.hide();
    EXPECT_TRUE(v.state().windowVisible);
    second.hide();
    EXPECT_FALSE(v.state().windowVisible);
    {
        // A watched window that goes away counts as visible.
        QWidget third;
        v.watch(&third);
        EXPECT_FALSE(v.state().windowVisible);
    }
    EXPECT_TRUE(v.state().windowVisible);

    // An off-screen run watches nothing.
    Visibility::Deps o;
    o.offscreen = true;
    Visibility off(std::move(o));
    QWidget hidden;
    off.watch(&hidden);
    EXPECT_TRUE(off.state().windowVisible);
}

TEST(SystemBus, ATimeZoneChangeIsToldAndOtherPropertiesAreNot) {
    StandIn stand;
    TimeChanges changes(QDBusConnection::sessionBus(), false);
    int told = 0;
    QObject::connect(&changes, &TimeChanges::changed, [&] { ++told; });
    const QString timedate = QStringLiteral("org.freedesktop.timedate1");
    stand.zone(timedate, {{QStringLiteral("NTP"), true}});
    stand.zone(QStringLiteral("org.example.Other"), {{QStringLiteral("Timezone"), QStringLiteral("UTC")}});
    stand.zone(timedate, {{QStringLiteral("Timezone"), QStringLiteral("Europe/Paris")}});
    ASSERT_TRUE(waitFor([&] { return told > 0; }));
    test::turnTheLoop();
    EXPECT_EQ(told, 1) << "only the zone of timedated counts";
    stand.zone(timedate, {}, {QStringLiteral("Timezone")});
    ASSERT_TRUE(waitFor([&] { return told == 2; }));
}

// GeoClue's stand-in (Tests/Support/GeoClueStandIn.h) on the private bus, which plays the
// system bus.
namespace {

using test::GeoClueBus;
using test::GeoClueStandIn;

struct Answers {
    int count = 0;
    std::optional<GeoFix> last;
    int offThread = 0; // answers that came on another thread than the asking (main) one
    std::function<void(std::optional<GeoFix>)> take() {
        return [this](std::optional<GeoFix> fix) {
            ++count;
            if (QThread::currentThread() != qApp->thread()) ++offThread;
            last = fix;
        };
    }
};

// The wrapper makes the private bus the system bus too; without it GeoClue's stand-in is not
// where the plugin looks.
void systemBusIsThisBus() {
    ASSERT_EQ(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"), qgetenv("DBUS_SESSION_BUS_ADDRESS"));
}

} // namespace

TEST(GeoClueLocation, ADenialAnswersNothingOnce) {
    systemBusIsThisBus();
    GeoClueBus geoclue(GeoClueStandIn::Mode::deny);
    test::CapturedLog log;
    GeoClueLocation location(2000);
    Answers answers;
    location.request(answers.take());
    ASSERT_TRUE(waitFor([&] { return answers.count > 0; }, 5000));
    EXPECT_FALSE(answers.last);
    test::waitFor([] { return false; }, 2500);
    EXPECT_EQ(answers.count, 1) << "the deadline adds no second answer";
    EXPECT_EQ(answers.offThread, 0);
    const QString lines = log.take();
    EXPECT_EQ(lines.count(QStringLiteral("location:")), 1) << qPrintable(lines);
    EXPECT_EQ(lines.count(QStringLiteral("[vetra] location: no position: not allowed\n")), 1)
        << qPrintable(lines);
}

TEST(GeoClueLocation, AFixToldTwiceIsAnsweredOnce) {
    systemBusIsThisBus();
    GeoClueBus geoclue(GeoClueStandIn::Mode::fix);
    GeoClueLocation location(3000);
    Answers answers;
    location.request(answers.take());
    ASSERT_TRUE(waitFor([&] { return answers.count > 0; }, 5000));
    ASSERT_TRUE(answers.last);
    EXPECT_DOUBLE_EQ(answers.last->lat, 52.52);
    EXPECT_DOUBLE_EQ(answers.last->lon, 13.405);
    EXPECT_TRUE(geoclue.standIn.settings.contains(QStringLiteral("DesktopId"))) << "the client says who asks";
    test::waitFor([] { return false; }, 1500);
    EXPECT_EQ(answers.count, 1) << "the second report and the deadline add nothing";
    // A second request gets a client and a fix of its own.
    location.request(answers.take());
    ASSERT_TRUE(waitFor([&] { return answers.count > 1; }, 5000));
    EXPECT_TRUE(answers.last);
    EXPECT_EQ(answers.offThread, 0);
}

// Without its module the location is a missing service: every request is answered, with
// nothing, and at once rather than at the deadline; GeoClue is never asked, and the log says
// why once.
TEST(GeoClueLocation, AMissingModuleAnswersNothingAndIsToldOnce) {
    systemBusIsThisBus();
    GeoClueBus geoclue(GeoClueStandIn::Mode::fix);
    test::CapturedLog log;
    Answers answers;
    QElapsedTimer clock;
    clock.start();
    {
        GeoClueLocation location(3000, nullptr, "not-built");
        location.request(answers.take());
        ASSERT_TRUE(waitFor([&] { return answers.count > 0; }, 5000));
        location.request(answers.take());
        ASSERT_TRUE(waitFor([&] { return answers.count > 1; }, 5000));
    }
    EXPECT_LT(clock.elapsed(), 3000) << "a missing module does not wait for the deadline";
    EXPECT_FALSE(answers.last);
    EXPECT_EQ(answers.offThread, 0);
    EXPECT_EQ(geoclue.standIn.calls, 0);
    const QString lines = log.take();
    EXPECT_EQ(lines.count(QStringLiteral("[vetra] location: none, the location module did not open: "
                                         "pindle-not-built.so is in none of ")),
              1)
        << qPrintable(lines);
    EXPECT_EQ(lines.count(QStringLiteral("location:")), 1) << qPrintable(lines);
}

TEST(GeoClueLocation, ASilentServiceIsCutOffAtTheDeadline) {
    systemBusIsThisBus();
    GeoClueBus geoclue(GeoClueStandIn::Mode::silent);
    GeoClueLocation location(400);
    Answers answers;
    QElapsedTimer clock;
    clock.start();
    location.request(answers.take());
    ASSERT_TRUE(waitFor([&] { return answers.count > 0; }, 5000));
    EXPECT_FALSE(answers.last);
    EXPECT_GE(clock.elapsed(), 350);
    test::turnTheLoop();
    EXPECT_EQ(answers.count, 1);
    EXPECT_EQ(answers.offThread, 0);
}
