#include "VetraNative/Shell/MenuBar.h"
#include "VetraNative/Shell/SniTrayWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <atomic>

using namespace vetra;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// A tray's StatusNotifierWatcher, on its own bus connection and its own thread, as a
// panel process would answer: Qt asks it with blocking calls from the main thread.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    explicit FakeWatcher(const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
        thread_.start();
        moveToThread(&thread_);
    }
    ~FakeWatcher() override {
        leave();
        thread_.quit();
        thread_.wait();
    }

    bool hostRegistered() const { return host_; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        QMutexLocker lock(&mutex_);
        return items_;
    }

    void arrive() {
        bus_.registerObject(SniTrayWatch::path, this, QDBusConnection::ExportAllContents);
        bus_.registerService(SniTrayWatch::service);
    }
    void leave() {
        bus_.unregisterService(SniTrayWatch::service);
        bus_.unregisterObject(SniTrayWatch::path);
    }
    void addHost() {
        host_ = true;
        bus_.send(QDBusMessage::createSignal(SniTrayWatch::path, SniTrayWatch::service,
                                             QStringLiteral("StatusNotifierHostRegistered")));
    }

public slots:
    void RegisterStatusNotifierItem(const QString& item) {
        QMutexLocker lock(&mutex_);
        items_ << item;
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString&);
    void StatusNotifierItemUnregistered(const QString&);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection bus_;
    std::atomic<bool> host_ = false;
    QThread thread_;
    mutable QMutex mutex_;
    QStringList items_;
};

} // namespace

TEST(SniTrayWatch, FollowsTheWatcherAndItsHost) {
    SniTrayWatch watch;
    EXPECT_FALSE(watch.present());
    FakeWatcher tray(QStringLiteral("panel-a"));
    tray.arrive();
    // A watcher without a host shows nothing yet.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(watch.present());
    tray.addHost();
    EXPECT_TRUE(waitFor([&] { return watch.present(); }));
    tray.leave();
    EXPECT_TRUE(waitFor([&] { return !watch.present(); }));
}

TEST(SniTrayWatch, AStatusNotifierTrayThatStartsAfterTheAppGetsTheIcon) {
    auto* hosts = new SniTrayWatch;
    FakeAppearance appearance;
    MenuBar bar;
    bar.setTrayHosts(hosts);
    bar.setAppearance(&appearance);
    bar.install();
    EXPECT_FALSE(bar.isInstalled());

    FakeWatcher tray(QStringLiteral("panel-b"));
    tray.arrive();
    tray.addHost();
    EXPECT_TRUE(waitFor([&] { return bar.isInstalled(); }));
    // Qt speaks the status-notifier protocol: the icon registers itself with the tray.
    EXPECT_TRUE(waitFor([&] { return !tray.items().isEmpty(); })) << "the icon never reached the tray";
    delete hosts;
}

#include "SniTrayWatchTest.moc"
