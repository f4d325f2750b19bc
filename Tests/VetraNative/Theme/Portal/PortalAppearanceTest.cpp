#include "VetraNative/Platform/PortalAppearance.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QEventLoop>
#include <QTimer>

using namespace vetra;
using vetra::test::waitFor;

namespace {

using SettingsMap = QMap<QString, QVariantMap>;

// The stand-in portal talks over a connection of its own, as a real portal would.
QDBusConnection portalBus() {
    static QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    return bus;
}

QVariant accentValue(double r, double g, double b) {
    QDBusArgument arg;
    arg.beginStructure();
    arg << r << g << b;
    arg.endStructure();
    return QVariant::fromValue(arg);
}

// Serves org.freedesktop.portal.Settings the way desktop portals do.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    SettingsMap values;
    int reads = 0;

public slots:
    SettingsMap ReadAll(const QStringList& namespaces) {
        ++reads;
        SettingsMap out;
        for (const auto& ns : namespaces)
            if (values.contains(ns)) out.insert(ns, values.value(ns));
        return out;
    }

public:
    void change(const QString& ns, const QString& key, const QVariant& value) {
        values[ns][key] = value;
        QDBusMessage signal = QDBusMessage::createSignal(PortalAppearance::path, PortalAppearance::interface,
                                                         QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        portalBus().send(signal);
    }
};

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<SettingsMap>();
        auto bus = portalBus();
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(PortalAppearance::path, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(PortalAppearance::service));
    }
    void TearDown() override {
        auto bus = portalBus();
        bus.unregisterService(PortalAppearance::service);
        bus.unregisterObject(PortalAppearance::path);
    }
    StandInPortal portal;
};

} // namespace

TEST_F(PortalTest, ReadsTheSchemeAccentAndAnimationsThenFollowsChanges) {
    portal.values[QStringLiteral("org.freedesktop.appearance")] = {
        {QStringLiteral("color-scheme"), QVariant::fromValue(uint(1))},
        {QStringLiteral("accent-color"), accentValue(0.2, 0.4, 0.6)}};
    portal.values[QStringLiteral("org.gnome.desktop.interface")] = {
        {QStringLiteral("enable-animations"), QVariant(false)}};

    PortalAppearance source;
    int schemeChanges = 0, optionChanges = 0;
    QObject::connect(&source, &AppearanceSource::schemeChanged, [&] { ++schemeChanges; });
    QObject::connect(&source, &AppearanceSource::displayOptionsChanged, [&] { ++optionChanges; });
    source.start();
    ASSERT_TRUE(waitFor([&] { return source.answered(); }));
    EXPECT_TRUE(source.state().dark);
    ASSERT_TRUE(source.state().accent.has_value());
    EXPECT_NEAR(source.state().accent->greenF(), 0.4, 0.01);
    EXPECT_EQ(source.state().animations, false);
    EXPECT_EQ(schemeChanges, 1);
    EXPECT_EQ(optionChanges, 1);

    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                  QVariant::fromValue(uint(2)));
    ASSERT_TRUE(waitFor([&] { return !source.state().dark; }));
    EXPECT_EQ(schemeChanges, 2);

    // An out-of-range accent means the desktop has none.
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                  accentValue(-1, -1, -1));
    ASSERT_TRUE(waitFor([&] { return !source.state().accent.has_value(); }));
    EXPECT_EQ(optionChanges, 2);

    // Unrelated keys change nothing.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
                  QStringLiteral("Cantarell 11"));
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                  QVariant(true));
    ASSERT_TRUE(waitFor([&] { return source.state().animations == true; }));
    EXPECT_EQ(optionChanges, 3);
    EXPECT_EQ(schemeChanges, 2);
}

// The first read ends once, after what its answer changed was announced, so what waits for
// the desktop's look is built in it; a later read (the portal restarted) ends nothing again.
TEST_F(PortalTest, TheFirstReadEndsOnceAfterItsChangesWereAnnounced) {
    portal.values[QStringLiteral("org.freedesktop.appearance")] = {
        {QStringLiteral("accent-color"), accentValue(0.2, 0.4, 0.6)}};
    PortalAppearance source;
    QStringList heard;
    QObject::connect(&source, &AppearanceSource::displayOptionsChanged, [&] { heard << QStringLiteral("options"); });
    QObject::connect(&source, &PortalAppearance::firstReadEnd, [&] { heard << QStringLiteral("end"); });
    EXPECT_FALSE(source.firstReadEnded());
    source.start();
    ASSERT_TRUE(waitFor([&] { return source.firstReadEnded(); }));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("options"), QStringLiteral("end")}));

    auto bus = portalBus();
    bus.unregisterService(PortalAppearance::service);
    ASSERT_TRUE(bus.registerService(PortalAppearance::service));
    ASSERT_TRUE(waitFor([&] { return portal.reads >= 2; }, 5000));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(heard.count(QStringLiteral("end")), 1);
}

TEST(PortalAbsent, TheFirstReadEndsWithoutAnAnswer) {
    PortalAppearance source;
    int ends = 0;
    QObject::connect(&source, &PortalAppearance::firstReadEnd, [&] { ++ends; });
    source.start();
    ASSERT_TRUE(waitFor([&] { return source.firstReadEnded(); }, 5000));
    EXPECT_FALSE(source.answered());
    EXPECT_EQ(ends, 1);
}

TEST(PortalAbsent, StaysLightWithoutAnswer) {
    PortalAppearance source;
    int changes = 0;
    QObject::connect(&source, &AppearanceSource::schemeChanged, [&] { ++changes; });
    source.start();
    EXPECT_FALSE(waitFor([&] { return source.answered(); }, 300));
    EXPECT_FALSE(source.state().dark);
    EXPECT_FALSE(source.state().accent.has_value());
    EXPECT_EQ(changes, 0);
}

// The portal starts after the app (the session was still coming up): its dark scheme is
// followed as soon as it takes its name, without waiting for a change.
TEST(PortalLate, APortalThatAppearsLaterIsRead) {
    qDBusRegisterMetaType<SettingsMap>();
    PortalAppearance source;
    int changes = 0;
    QObject::connect(&source, &AppearanceSource::schemeChanged, [&] { ++changes; });
    source.start();
    EXPECT_FALSE(waitFor([&] { return source.answered(); }, 300));
    EXPECT_FALSE(source.state().dark);

    StandInPortal portal;
    portal.values[QStringLiteral("org.freedesktop.appearance")] = {
        {QStringLiteral("color-scheme"), QVariant::fromValue(uint(1))}};
    auto bus = portalBus();
    ASSERT_TRUE(bus.registerObject(PortalAppearance::path, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(PortalAppearance::service));
    EXPECT_TRUE(waitFor([&] { return source.state().dark; }, 5000)) << "read when it appeared";
    EXPECT_EQ(changes, 1);
    EXPECT_GE(portal.reads, 1);
    bus.unregisterService(PortalAppearance::service);
    bus.unregisterObject(PortalAppearance::path);
}

TEST(PortalValues, SchemeAndAccentReaders) {
    EXPECT_EQ(PortalAppearance::darkFrom(QVariant::fromValue(uint(1))), true);
    EXPECT_EQ(PortalAppearance::darkFrom(QVariant::fromValue(uint(0))), false);
    EXPECT_EQ(PortalAppearance::darkFrom(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))))),
              true);
    EXPECT_EQ(PortalAppearance::darkFrom(QVariant()), std::nullopt);
    EXPECT_TRUE(PortalAppearance::accentFrom(QVariantList{0.1, 0.2, 0.3}).has_value());
    EXPECT_FALSE(PortalAppearance::accentFrom(QVariantList{0.1, 2.0, 0.3}).has_value());
    EXPECT_FALSE(PortalAppearance::accentFrom(QVariantList{0.1, 0.2}).has_value());
}

#include "PortalAppearanceTest.moc"
