// What plays on the desktop, through the session bus (run it in a private bus:
// dbus-run-session -- build/Benchmarks/NowPlayingBench).
//   track change: a player on its own connection says a new track (PropertiesChanged);
//     time until the now-playing service has published it (target: p99 under 20 ms).
//   idle wakes: the service over a paused player for 3 s; timer events the process gets a
//     second (target: 0).
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Platform/MediaPlayers.h"

#include "Support/OffscreenMain.h"
#include "Support/Samples.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

// A media player answering the properties the reader asks for, on a connection of its own.
class BenchPlayer : public QDBusVirtualObject {
public:
    explicit BenchPlayer(const QString& name)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)), name_(name) {
        bus_.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
        bus_.registerService(name);
    }
    ~BenchPlayer() override {
        bus_.unregisterService(name_);
        QDBusConnection::disconnectFromBus(name_);
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.interface() != QLatin1String("org.freedesktop.DBus.Properties")) return false;
        const QString iface = m.arguments().value(0).toString();
        if (m.member() == QLatin1String("GetAll")) {
            bus.send(m.createReply(QVariant::fromValue(iface.endsWith(QLatin1String("Player")) ? player() : root())));
            return true;
        }
        if (m.member() == QLatin1String("Get")) {
            const QString prop = m.arguments().value(1).toString();
            const QVariant value = (iface.endsWith(QLatin1String("Player")) ? player() : root()).value(prop);
            bus.send(m.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }
    void say(int track, bool playing) {
        track_ = track;
        playing_ = playing;
        QDBusMessage s = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("PropertiesChanged"));
        s << QStringLiteral("org.mpris.MediaPlayer2.Player") << player() << QStringList();
        bus_.send(s);
    }

private:
    QVariantMap root() const { return {{QStringLiteral("Identity"), QStringLiteral("Bench")}, {QStringLiteral("DesktopEntry"), QStringLiteral("bench")}}; }
    QVariantMap player() const {
        QVariantMap meta{{QStringLiteral("xesam:title"), QStringLiteral("Track %1").arg(track_)},
                         {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Band")}},
                         {QStringLiteral("mpris:length"), qlonglong(200'000'000)},
                         {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/t/%1").arg(track_)))}};
        return {{QStringLiteral("Metadata"), meta},
                {QStringLiteral("PlaybackStatus"), playing_ ? QStringLiteral("Playing") : QStringLiteral("Paused")},
                {QStringLiteral("Position"), qlonglong(1'000'000)},
                {QStringLiteral("CanPlay"), true}, {QStringLiteral("CanPause"), true}, {QStringLiteral("CanGoNext"), true},
                {QStringLiteral("CanGoPrevious"), true}, {QStringLiteral("CanSeek"), true}, {QStringLiteral("CanControl"), true}};
    }
    QDBusConnection bus_;
    QString name_;
    int track_ = 0;
    bool playing_ = true;
};

struct ServiceOverBus {
    MprisPlayers players{QDBusConnection::sessionBus(), &MusicPeek::uptimeNow};
    std::unique_ptr<NowPlayingService> service;
    ServiceOverBus() {
        NowPlayingService::Deps d;
        d.players = &players;
        d.now = &MusicPeek::uptimeNow;
        service = std::make_unique<NowPlayingService>(std::move(d));
        service->start();
    }
    QString title() const { return service->current() ? service->current()->title : QString(); }
};

void BM_TrackChangeToPublished(benchmark::State& state) {
    if (!QDBusConnection::sessionBus().isConnected()) return state.SkipWithError("no session bus");
    BenchPlayer player(QStringLiteral("org.mpris.MediaPlayer2.bench"));
    ServiceOverBus rig;
    bench::spinUntil([&] { return !rig.title().isEmpty(); }, 3000);
    QList<double> ms;
    int track = 0;
    for (auto _ : state) {
        ++track;
        const QString want = QStringLiteral("Track %1").arg(track);
        QElapsedTimer t;
        t.start();
        player.say(track, true);
        bench::spinUntil([&] { return rig.title() == want; }, 2000);
        const double took = double(t.nsecsElapsed()) / 1e6;
        if (rig.title() != want) return state.SkipWithError("the track was not published");
        ms << took;
        state.SetIterationTime(took / 1000);
    }
    state.counters["p50_ms"] = bench::percentile(ms, 50);
    state.counters["p99_ms"] = bench::percentile(ms, 99);
    state.counters["max_ms"] = bench::percentile(ms, 100);
}
BENCHMARK(BM_TrackChangeToPublished)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// Counts every timer event delivered in the process.
class TimerEvents : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer) ++count;
        return false;
    }
};

void BM_IdleWakes(benchmark::State& state) {
    if (!QDBusConnection::sessionBus().isConnected()) return state.SkipWithError("no session bus");
    BenchPlayer player(QStringLiteral("org.mpris.MediaPlayer2.benchidle"));
    ServiceOverBus rig;
    bench::spinUntil([&] { return !rig.title().isEmpty(); }, 3000);
    player.say(1, false);
    bench::spinUntil([&] { return rig.service->current() && !rig.service->current()->playing(); }, 3000);
    bench::spinUntil([] { return false; }, 300);
    TimerEvents timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bench::spinUntil([] { return false; }, 3000);
        seconds += double(t.elapsed()) / 1000;
    }
    QCoreApplication::instance()->removeEventFilter(&timers);
    state.counters["timer_events_per_s"] = seconds > 0 ? timers.count / seconds : -1;
}
BENCHMARK(BM_IdleWakes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
