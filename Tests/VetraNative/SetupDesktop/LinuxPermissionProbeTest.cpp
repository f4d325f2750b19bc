#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Setup/FlowScreens.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraNative/Setup/PermissionProbe.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Panel/Kit/SetupKit.h"

#include "Support/EventLoop.h"
#include "Support/PulseServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace vetra;
using Setup::PermissionGrant;
using Setup::PermissionKind;

namespace {

// A stand-in notification server: answers GetServerInformation and, like KDE's, exposes
// whether notifications are inhibited.
class FakeNotifications : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    explicit FakeNotifications(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool inhibited() const { return false; }
public slots:
    QString GetServerInformation(QString& vendor, QString& version, QString& spec) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }
};

// Reads on a worker thread while the main thread serves the stand-in's D-Bus calls.
PermissionGrant readServed(PermissionProbe& probe, PermissionKind kind) {
    PermissionGrant grant = PermissionGrant::notAsked;
    std::atomic<bool> done = false;
    QThread* worker = QThread::create([&] {
        grant = probe.read(kind);
        done = true;
    });
    worker->start();
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker->wait();
    delete worker;
    return grant;
}

} // namespace

TEST(LinuxPermissionProbe, NotificationsAndFocusFollowTheNotificationServer) {
    auto probe = makeLinuxPermissionProbe(nullptr, nullptr, QStringLiteral("KDE"));
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    EXPECT_EQ(readServed(*probe, PermissionKind::notifications), PermissionGrant::unavailable);

    QObject host;
    new FakeNotifications(&host);
    ASSERT_TRUE(QDBusConnection::sessionBus().registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                             &host));
    ASSERT_TRUE(
        QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.Notifications")));
    EXPECT_EQ(readServed(*probe, PermissionKind::notifications), PermissionGrant::granted);
    EXPECT_EQ(readServed(*probe, PermissionKind::focus), PermissionGrant::granted);
    // The focus service reads no switch on a desktop that is neither KDE nor GNOME, so the
    // welcome must not call it allowed there, even with a notification server answering.
    for (const char* desktop : {"", "openbox", "XFCE"}) {
        auto other = makeLinuxPermissionProbe(nullptr, nullptr, QString::fromLatin1(desktop));
        EXPECT_EQ(readServed(*other, PermissionKind::focus), PermissionGrant::unavailable) << desktop;
    }
    QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

// The probe waits on its own queue while the main thread makes blocking calls of its own on the
// shared session connection. Qt's blocking call stores that connection's last error with no
// lock, so a probe that made one there would race the main thread's calls on it: the probe's
// failed reads must leave the shared connection's last error as the main thread's call left it.
TEST(LinuxPermissionProbe, ReadsOnItsQueueLeaveTheSharedConnectionToTheMainThread) {
    QDBusConnection shared = QDBusConnection::sessionBus();
    ASSERT_TRUE(shared.isConnected());
    ASSERT_FALSE(shared.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value());
    ASSERT_FALSE(shared.lastError().isValid()) << "the main thread's own call answered";
    auto probe = makeLinuxPermissionProbe(nullptr, nullptr, QStringLiteral("KDE"));
    // Neither has a server to answer it here, so each read ends in an error reply.
    for (PermissionKind kind : {PermissionKind::notifications, PermissionKind::focus}) {
        EXPECT_EQ(readServed(*probe, kind), PermissionGrant::unavailable) << Setup::rawValue(kind).toStdString();
        EXPECT_FALSE(shared.lastError().isValid())
            << Setup::rawValue(kind).toStdString() << " left " << shared.lastError().name().toStdString();
    }
}

TEST(LinuxPermissionProbe, KindsLinuxHasNoPermissionForAreUnavailableAndXTestAnswers) {
    auto probe = makeLinuxPermissionProbe();
    for (PermissionKind kind : {PermissionKind::calendar, PermissionKind::reminders})
        EXPECT_EQ(probe->read(kind), PermissionGrant::unavailable) << Setup::rawValue(kind).toStdString();
    // Speech is there when its model is and there is a microphone to hear with.
    const bool hears = PulseAudio::shared()->hasCaptureSource();
    EXPECT_EQ(probe->read(PermissionKind::speech),
              PocketSphinxRecognizer::Model::installed().present() && hears ? PermissionGrant::granted
                                                                             : PermissionGrant::unavailable)
        << "speech is there when its model is, with a microphone: " << hears;
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty());
    EXPECT_EQ(probe->read(PermissionKind::accessibility), PermissionGrant::granted);
    // A display that does not answer.
    EXPECT_EQ(makeLinuxPermissionProbe(X11Connection::open(":9999"))->read(PermissionKind::accessibility),
              PermissionGrant::unavailable);
}

TEST(LinuxPermissionProbe, SoundServerSourcesAndTheOutputMonitor) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "no pulseaudio";
    auto probe = makeLinuxPermissionProbe();
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
        EXPECT_EQ(probe->read(PermissionKind::microphone), PermissionGrant::unavailable);
        EXPECT_EQ(probe->read(PermissionKind::audio), PermissionGrant::unavailable);
        qunsetenv("PULSE_SERVER");
    }
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    // A null sink alone: its monitor opens, but no capture source exists.
    EXPECT_EQ(probe->read(PermissionKind::audio), PermissionGrant::granted);
    EXPECT_EQ(probe->read(PermissionKind::microphone), PermissionGrant::unavailable);
    ASSERT_EQ(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                            QStringLiteral("source_name=mic")}),
              0);
    EXPECT_EQ(probe->read(PermissionKind::microphone), PermissionGrant::granted);
}

// The welcome's music step over the real check: without a sound server it must not promise
// the bars; with one whose output monitor opens it reads as allowed.
TEST(LinuxPermissionProbe, TheMusicStepShowsWhetherTheSoundServerLetsTheBarsIn) {
    const auto musicStep = [](const char* want) {
        Permissions permissions(makeLinuxPermissionProbe(nullptr, PulseAudio::open()));
        AudioAccess audio(&permissions);
        FlowMusic view(audio);
        view.show();
        EXPECT_TRUE(test::waitFor([&] { return audio.state() != AudioPermissionState::unknown; }, 10000));
        EXPECT_EQ(view.findChild<TagPill*>()->text().toStdString(), want);
    };
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    musicStep("Not available");
    qunsetenv("PULSE_SERVER");
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "no pulseaudio";
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    musicStep("Allowed");
}

#include "LinuxPermissionProbeTest.moc"
