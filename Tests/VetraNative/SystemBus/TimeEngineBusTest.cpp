// The time engine hears a stand-in timedated on a private bus: a zone change moves armed
// alarms to the new wall clock.
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/Time/TimeEngine.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>

using namespace vetra;

TEST(TimeEngineBus, AZoneChangeReanchorsAlarms) {
    QDBusConnection stand = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("timedate"));
    ASSERT_TRUE(stand.registerService(QStringLiteral("org.freedesktop.timedate1")));
    test::TempDir dir;
    LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    TimeEngine::Deps d;
    d.file = dir.file(QStringLiteral("time.json"));
    d.cal = [&] { return cal; };
    TimeEngine engine(std::move(d));
    TimeChanges changes(QDBusConnection::sessionBus(), false);
    engine.listenTo(&changes, nullptr);
    engine.act(TimeAction::alarmAdd(7, 0, {}, {}));
    const double berlin = *engine.state().alarms[0].nextAt;

    cal = LocalCal(QByteArrayLiteral("America/New_York"));
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/timedate1"),
                                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("PropertiesChanged"));
    m.setArguments({QStringLiteral("org.freedesktop.timedate1"),
                    QVariantMap{{QStringLiteral("Timezone"), QStringLiteral("America/New_York")}}, QStringList()});
    stand.send(m);
    ASSERT_TRUE(test::waitFor([&] { return *engine.state().alarms[0].nextAt != berlin; }));
    EXPECT_EQ(cal.parts(*engine.state().alarms[0].nextAt).hour, 7);
    QDBusConnection::disconnectFromBus(QStringLiteral("timedate"));
}
