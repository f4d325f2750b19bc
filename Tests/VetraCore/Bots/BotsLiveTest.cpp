#include "VetraCore/Bots/BotsLive.h"
#include "VetraCore/Support/NextSignal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <qcoro/qcorotask.h>
#include <QObject>

#include <cmath>
#include <map>

using namespace vetra;

namespace {

// Hand-driven timers: `advance` runs what falls due, in order.
struct LiveClock {
    double now = 1'000'000;
    struct Pending {
        double due;
        std::function<void()> fn;
        bool cancelled = false;
    };
    std::map<int, Pending> pending;
    int next = 0;
    QList<double> delays; // every delay asked for

    BotsLive::Cancel schedule(double ms, std::function<void()> fn) {
        const int id = next++;
        pending[id] = Pending{now + ms, std::move(fn)};
        delays.append(ms);
        return [this, id] { pending.erase(id); };
    }
    void advance(double ms) {
        const double until = now + ms;
        for (;;) {
            auto soonest = pending.end();
            for (auto it = pending.begin(); it != pending.end(); ++it)
                if (it->second.due <= until &&
                    (soonest == pending.end() || it->second.due < soonest->second.due))
                    soonest = it;
            if (soonest == pending.end()) break;
            now = soonest->second.due;
            auto fn = std::move(soonest->second.fn);
            pending.erase(soonest);
            fn();
        }
        now = until;
    }
    bool armed(double ms) const {
        for (const auto& [id, p] : pending)
            if (std::abs(p.due - now - ms) < 1e-6) return true;
        return false;
    }
};

class LiveGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

struct LiveTarget : BotsLiveTarget {
    QList<BotsSnapshot> got;
    bool destroyed = false;
    void send(const BotsSnapshot& s) override { got.append(s); }
    bool isDestroyed() const override { return destroyed; }
};

struct LiveRig {
    LiveClock clock;
    LiveGate gate;
    bool hold = false; // snapshots wait for the gate
    bool fail = false;
    int snapshots = 0;
    BotsSnapshot next;
    double expiry = INFINITY;
    struct Watch {
        QString dir;
        std::function<void(const std::optional<QString>&)> onChange;
        std::function<void()> onGone;
        bool stopped = false;
    };
    std::vector<std::shared_ptr<Watch>> watches;
    QStringList unwatchable;
    QList<BotsWatchedFolder> folders{
        {QStringLiteral("/bridge"), [](const QString& n) { return n == QStringLiteral("b.json"); }},
        {QStringLiteral("/store"), [](const QString&) { return true; }}};

    BotsLive::Deps deps() {
        BotsLive::Deps d;
        d.folders = [this] { return folders; };
        d.snapshot = [this]() -> QCoro::Task<std::optional<BotsSnapshot>> {
            ++snapshots;
            if (hold) co_await nextSignal(&gate, &LiveGate::opened);
            if (fail) co_return std::nullopt;
            // A copy: the task's return takes its value by moving it.
            std::optional<BotsSnapshot> copy = next;
            co_return copy;
        };
        d.expiry = [this] { return expiry; };
        d.watch = [this](const QString& dir, std::function<void(const std::optional<QString>&)> onChange,
                         std::function<void()> onGone) -> std::optional<BotsLive::Cancel> {
            if (unwatchable.contains(dir)) return std::nullopt;
            auto w = std::make_shared<Watch>(Watch{dir, std::move(onChange), std::move(onGone)});
            watches.push_back(w);
            return [w] { w->stopped = true; };
        };
        d.schedule = [this](double ms, std::function<void()> fn) {
            return clock.schedule(ms, std::move(fn));
        };
        d.now = [this] { return clock.now; };
        return d;
    }
    int liveWatches() const {
        return int(std::count_if(watches.begin(), watches.end(), [](const auto& w) { return !w->stopped; }));
    }
};

BotsSnapshot liveSnapshot(const char* id) {
    BotsSnapshot s;
    s.bots = {BotRow::named(QString::fromLatin1(id))};
    return s;
}

} // namespace

TEST(BotsLive, BurstsSettleIntoOneSnapshot) {
    LiveRig rig;
    rig.next = liveSnapshot("a");
    BotsLive live(rig.deps());
    LiveTarget t;
    live.want(&t, true);
    EXPECT_EQ(live.watchCount(), 2);
    rig.clock.advance(0);
    ASSERT_EQ(t.got.size(), 1);
    for (int i = 0; i < 5; ++i) {
        rig.watches[1]->onChange(std::nullopt);
        rig.clock.advance(50);
    }
    EXPECT_EQ(rig.snapshots, 1); // the first event's 400 ms stand
    rig.clock.advance(200);
    EXPECT_EQ(rig.snapshots, 2);
    EXPECT_EQ(t.got.size(), 1); // the same for the viewer: not sent again
    // An entry that does not matter causes nothing; an event without a name always counts.
    rig.watches[0]->onChange(QStringLiteral(".b.json.tmp-x"));
    rig.clock.advance(1000);
    EXPECT_EQ(rig.snapshots, 2);
    rig.watches[0]->onChange(QStringLiteral("b.json"));
    rig.next = liveSnapshot("b");
    rig.clock.advance(400);
    EXPECT_EQ(t.got.size(), 2);
}

TEST(BotsLive, AKickDoesNotBringASettleForward) {
    LiveRig rig;
    BotsLive live(rig.deps());
    LiveTarget t;
    live.want(&t, true);
    rig.clock.advance(0);
    rig.watches[0]->onChange(std::nullopt);
    rig.clock.advance(100);
    live.want(&t, true); // asks for a refresh at once
    rig.clock.advance(200);
    EXPECT_EQ(rig.snapshots, 1);
    rig.clock.advance(100);
    EXPECT_EQ(rig.snapshots, 2);
    // Wanting the same target twice keeps one target, and each want brings a full send.
    EXPECT_EQ(t.got.size(), 2);
}

TEST(BotsLive, ChangesDuringARefreshFoldIntoOneMore) {
    LiveRig rig;
    rig.hold = true;
    BotsLive live(rig.deps());
    LiveTarget t;
    live.want(&t, true);
    rig.clock.advance(0);
    EXPECT_TRUE(live.busy());
    for (int i = 0; i < 3; ++i)
        rig.watches[1]->onChange(std::nullopt);
    rig.clock.advance(1000);
    EXPECT_EQ(rig.snapshots, 1);
    rig.hold = false;
    emit rig.gate.opened();
    QCoreApplication::processEvents(); // the awaiting refresh resumes from the event loop
    EXPECT_TRUE(rig.clock.armed(400));
    rig.clock.advance(399);
    EXPECT_EQ(rig.snapshots, 1);
    rig.clock.advance(1);
    EXPECT_EQ(rig.snapshots, 2);
    rig.clock.advance(5000);
    EXPECT_EQ(rig.snapshots, 2);
}

TEST(BotsLive, AFailedSnapshotSendsNothingAndArmsNoExpiry) {
    LiveRig rig;
    rig.next = liveSnapshot("a");
    rig.expiry = rig.clock.now + 600'000;
    BotsLive live(rig.deps());
    LiveTarget t;
    live.want(&t, true);
    rig.clock.advance(0);
    ASSERT_EQ(t.got.size(), 1);
    EXPECT_TRUE(rig.clock.armed(600'250)); // ten minutes and 250 ms
    rig.fail = true;
    rig.clock.delays.clear();
    rig.watches[0]->onChange(std::nullopt);
    rig.clock.advance(400);
    EXPECT_EQ(t.got.size(), 1);
    EXPECT_EQ(rig.clock.delays, QList<double>{400}); // no new expiry timer
}

TEST(BotsLive, ExpiryTimers) {
    struct Case {
        double ahead;
        std::optional<double> timer;
    };
    const Case cases[] = {
        {600'000, 600'250}, {600, 1000}, {-5000, 1000}, {INFINITY, std::nullopt}, {NAN, std::nullopt}};
    for (const Case& c : cases) {
        LiveRig rig;
        rig.expiry = rig.clock.now + c.ahead;
        BotsLive live(rig.deps());
        LiveTarget t;
        live.want(&t, true);
        rig.clock.advance(0);
        if (c.timer) {
            EXPECT_TRUE(rig.clock.armed(*c.timer)) << c.ahead;
        } else {
            EXPECT_TRUE(rig.clock.pending.empty()) << c.ahead;
        }
    }
}

TEST(BotsLive, TargetsComeAndGo) {
    LiveRig rig;
    rig.unwatchable = {QStringLiteral("/bridge")};
    rig.expiry = rig.clock.now + 60'000;
    BotsLive live(rig.deps());
    LiveTarget a, b;
    live.want(&a, true);
    live.want(&b, true);
    EXPECT_EQ(live.watchCount(), 1); // the folder that cannot be opened is skipped
    rig.clock.advance(0);
    live.want(&a, false);
    EXPECT_TRUE(live.watching());
    EXPECT_EQ(rig.liveWatches(), 1);
    live.want(&b, false);
    EXPECT_FALSE(live.watching());
    EXPECT_EQ(rig.liveWatches(), 0);
    EXPECT_TRUE(rig.clock.pending.empty()); // settle and expiry timers cancelled
}

TEST(BotsLive, GoneFoldersAndDestroyedTargets) {
    LiveRig rig;
    BotsLive live(rig.deps());
    LiveTarget t;
    live.want(&t, true);
    rig.clock.advance(0);
    rig.watches[0]->onGone();
    EXPECT_EQ(live.watchCount(), 1);
    EXPECT_TRUE(rig.watches[0]->stopped);
    rig.watches[1]->onChange(std::nullopt);
    rig.clock.advance(400);
    EXPECT_EQ(rig.watches.size(), 2u); // no new watcher while targets remain
    t.destroyed = true;
    rig.next = liveSnapshot("new");
    rig.watches[1]->onChange(std::nullopt);
    rig.clock.advance(400);
    EXPECT_EQ(t.got.size(), 1);
    EXPECT_FALSE(live.watching());
    EXPECT_EQ(rig.liveWatches(), 0);
}

#include "BotsLiveTest.moc"
