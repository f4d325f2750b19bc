// The power clients against python-dbusmock's templates, each on the private session bus.
#include "VetraNative/Platform/DesktopFocus.h"
#include "VetraNative/Platform/UPower.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/PowerService.h"

#include "Support/EventLoop.h"
#include "Support/EndsWithProgram.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <memory>

using namespace vetra;
using test::waitFor;

namespace {

// Debian's own interpreter, which has the python3-dbusmock package (another python3 may come
// first on PATH).
QString python() {
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// One template served by python3 -m dbusmock until the object goes.
class Mock {
public:
    Mock(const QString& tmpl, const QString& busName, const QString& parameters = {}) {
        QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), QStringLiteral("--template"), tmpl};
        if (!parameters.isEmpty()) args << QStringLiteral("-p") << parameters;
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test::endsWithProgram(proc_);
        proc_.start(python(), args);
        up_ = proc_.waitForStarted() && waitFor([&] {
                  return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value();
              });
        name_ = busName;
    }
    ~Mock() {
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) proc_.kill();
        proc_.waitForFinished(5000);
    }
    bool up() const { return up_; }
    // gdbus call on the mock's name; true on success.
    bool call(const QString& path, const QString& method, const QStringList& args) {
        QProcess g;
        g.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        g.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                                     QStringLiteral("--dest"), name_, QStringLiteral("--object-path"),
                                                     path, QStringLiteral("--method"), method} + args);
        return g.waitForFinished(10000) && g.exitCode() == 0;
    }

private:
    QProcess proc_;
    QString name_;
    bool up_ = false;
};

const QString display = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

} // namespace

TEST(PowerBus, ABatteryFallingFrom20To9GivesExactlyOneLowEvent) {
    Mock upower(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral("{\"OnBattery\": true}"));
    ASSERT_TRUE(upower.up());
    // Type battery, discharging, 21%, 40 minutes left, present.
    ASSERT_TRUE(upower.call(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.DBus.Mock.SetupDisplayDevice"),
                            {QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("21.0"), QStringLiteral("10.0"),
                             QStringLiteral("50.0"), QStringLiteral("5.0"), QStringLiteral("2400"), QStringLiteral("0"),
                             QStringLiteral("true"), QStringLiteral("battery"), QStringLiteral("1")}));

    auto supply = std::make_shared<UPowerSupply>(QDBusConnection::sessionBus());
    int batteryNotices = 0;
    const Subscription notices = supply->onBatteryChanged([&] { ++batteryNotices; });
    PowerService service(supply);
    QList<PowerEvent> events;
    QObject::connect(&service, &PowerService::powerEvent, [&](const PowerEvent& e, const PowerReading&) { events << e; });
    service.start();
    ASSERT_TRUE(waitFor([&] { return service.reading() && service.reading()->percent == 21; }));
    EXPECT_FALSE(service.reading()->onAC);
    EXPECT_EQ(service.reading()->minutesToEmpty, 40);
    EXPECT_TRUE(events.isEmpty());

    // The battery reaches 20% and then 9%: two steps, each with several property signals.
    const int before = batteryNotices;
    ASSERT_TRUE(upower.call(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.DBus.Mock.SetDeviceProperties"),
                            {display, QStringLiteral("{'Percentage': <20.0>, 'TimeToEmpty': <int64 1800>, 'Energy': <9.0>}")}));
    ASSERT_TRUE(waitFor([&] { return service.reading()->percent == 20; }));
    EXPECT_EQ(batteryNotices, before + 1) << "one change of several properties is told once";
    ASSERT_TRUE(upower.call(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.DBus.Mock.SetDeviceProperties"),
                            {display, QStringLiteral("{'Percentage': <9.0>, 'TimeToEmpty': <int64 600>}")}));
    ASSERT_TRUE(waitFor([&] { return service.reading()->percent == 9; }));
    test::turnTheLoop();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0], PowerEvent::low(20));
    EXPECT_EQ(events[1], PowerEvent::low(10));
}

TEST(PowerBus, DeviceBatteriesComeFromUPowerAndBlueZ) {
    Mock upower(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"));
    Mock bluez(QStringLiteral("bluez5"), QStringLiteral("org.bluez"));
    ASSERT_TRUE(upower.up());
    ASSERT_TRUE(bluez.up());
    ASSERT_TRUE(upower.call(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.DBus.Mock.AddObject"),
                            {QStringLiteral("/org/freedesktop/UPower/devices/mouse_hid"),
                             QStringLiteral("org.freedesktop.UPower.Device"),
                             QStringLiteral("{'Type': <uint32 5>, 'Model': <'MX Master 3'>, 'Percentage': <55.0>, "
                                            "'PowerSupply': <false>, 'IsPresent': <true>}"),
                             QStringLiteral("@a(ssss) []")}));
    // A laptop battery is not a device battery.
    ASSERT_TRUE(upower.call(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.DBus.Mock.AddDischargingBattery"),
                            {QStringLiteral("mock_BAT"), QStringLiteral("Battery"), QStringLiteral("30.0"), QStringLiteral("1200")}));
    ASSERT_TRUE(bluez.call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock.AddAdapter"),
                           {QStringLiteral("hci0"), QStringLiteral("computer")}));
    ASSERT_TRUE(bluez.call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock.AddDevice"),
                           {QStringLiteral("hci0"), QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Studio Buds")}));
    const QString dev = QStringLiteral("/org/bluez/hci0/dev_11_22_33_44_55_66");
    ASSERT_TRUE(bluez.call(dev, QStringLiteral("org.freedesktop.DBus.Mock.AddProperties"),
                           {QStringLiteral("org.bluez.Battery1"), QStringLiteral("{'Percentage': <byte 80>}")}));
    ASSERT_TRUE(bluez.call(dev, QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                           {QStringLiteral("org.bluez.Device1"), QStringLiteral("Icon"), QStringLiteral("<'audio-headphones'>")}));
    ASSERT_TRUE(bluez.call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock.ConnectDevice"),
                           {QStringLiteral("hci0"), QStringLiteral("11:22:33:44:55:66")}));

    DevicesService service({std::make_shared<UPowerSupply>(QDBusConnection::sessionBus()),
                            std::make_shared<BlueZBatteries>(QDBusConnection::sessionBus()), {}});
    service.refresh();
    ASSERT_TRUE(waitFor([&] { return service.loaded(); }));
    ASSERT_EQ(service.devices().size(), 2);
    EXPECT_EQ(service.devices()[0].name, QStringLiteral("MX Master 3"));
    EXPECT_EQ(service.devices()[0].kind, QStringLiteral("Mouse"));
    EXPECT_EQ(service.devices()[0].main, 55);
    EXPECT_EQ(service.devices()[1].name, QStringLiteral("Studio Buds"));
    EXPECT_EQ(service.devices()[1].kind, QStringLiteral("Headphones"));
    EXPECT_EQ(service.devices()[1].main, 80);
}

TEST(PowerBus, PowerSaverIsHeard) {
    Mock ppd(QStringLiteral("power_profiles_daemon"), QStringLiteral("net.hadess.PowerProfiles"));
    ASSERT_TRUE(ppd.up());
    PowerProfiles profiles(QDBusConnection::sessionBus());
    int changes = 0;
    const Subscription sub = profiles.onChanged([&] { ++changes; });
    profiles.start();
    test::turnTheLoop();
    EXPECT_FALSE(profiles.lowPower());
    ASSERT_TRUE(ppd.call(QStringLiteral("/net/hadess/PowerProfiles"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                         {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("ActiveProfile"), QStringLiteral("<'power-saver'>")}));
    ASSERT_TRUE(waitFor([&] { return profiles.lowPower(); }));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(ppd.call(QStringLiteral("/net/hadess/PowerProfiles"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                         {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("ActiveProfile"), QStringLiteral("<'balanced'>")}));
    ASSERT_TRUE(waitFor([&] { return !profiles.lowPower(); }));
    EXPECT_TRUE(PowerProfiles::lowFrom(QStringLiteral("balanced"), QStringLiteral("high-operating-temperature")));
}

TEST(PowerBus, KdeDoNotDisturbIsTheNotificationServersInhibition) {
    // A stand-in notification server with an Inhibited property.
    Mock notif(QStringLiteral("notification_daemon"), QStringLiteral("org.freedesktop.Notifications"));
    ASSERT_TRUE(notif.up());
    ASSERT_TRUE(notif.call(QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.DBus.Mock.AddProperty"),
                           {QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Inhibited"), QStringLiteral("<true>")}));
    LinuxDesktopFocus kde(QStringLiteral("KDE"), QDBusConnection::sessionBus());
    const auto r = QCoro::waitFor(kde.read());
    EXPECT_TRUE(r.available);
    EXPECT_EQ(r.focused, true);
    LinuxDesktopFocus xfce(QStringLiteral("XFCE"), QDBusConnection::sessionBus());
    EXPECT_FALSE(QCoro::waitFor(xfce.read()).available);
    EXPECT_EQ(LinuxDesktopFocus::kindOf(QStringLiteral("ubuntu:GNOME")), LinuxDesktopFocus::Kind::gnome);
}
