#include "VetraNative/Platform/SniTrayWatch.h"
#include "Support/EventLoop.h"
#include "VetraNative/Shell/MenuBar.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMutex>
#include <QSystemTrayIcon>
#include <QThread>

#include <atomic>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// A tray's StatusNotifierWatcher object, as a panel process would export it.
class WatcherObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return host; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        QMutexLocker lock(&mutex_);
        return items_;
    }

    std::atomic<bool> host = false;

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
    mutable QMutex mutex_;
    QStringList items_;
};

// The watcher on its own bus connection and its own thread: Qt asks it with blocking calls
// from the main thread. The object is registered, unregistered and deleted on its thread,
// while the connection still stands, since Qt parents helpers to it and follows its end.
class FakeWatcher {
public:
    explicit FakeWatcher(const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          object_(new WatcherObject) {
        thread_.start();
        object_->moveToThread(&thread_);
    }
    ~FakeWatcher() {
        leave();
        onOwnThread([object = object_] { delete object; });
        thread_.quit();
        thread_.wait();
    }

    QStringList items() const { return object_->items(); }

    void arrive() {
        onOwnThread([this] {
            bus_.registerObject(SniTrayWatch::path, object_, QDBusConnection::ExportAllContents);
            bus_.registerService(SniTrayWatch::service);
        });
    }
    void leave() {
        onOwnThread([this] {
            bus_.unregisterService(SniTrayWatch::service);
            bus_.unregisterObject(SniTrayWatch::path);
        });
    }
    void addHost() {
        object_->host = true;
        bus_.send(QDBusMessage::createSignal(SniTrayWatch::path, SniTrayWatch::service,
                                             QStringLiteral("StatusNotifierHostRegistered")));
    }

private:
    template <typename F> void onOwnThread(F work) {
        QMetaObject::invokeMethod(object_, work, Qt::BlockingQueuedConnection);
    }

    QDBusConnection bus_;
    WatcherObject* object_;
    QThread thread_;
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
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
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
