// The live watcher over real inotify, in a temporary home; its settle time passes by hand
// where a case counts refreshes, and by real timers elsewhere.
#include "VetraNative/Bots/BotsFolderWatch.h"

#include "Support/EventLoop.h"
#include "Support/HandDelays.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vetra;

namespace {

struct WatchTarget : BotsLiveTarget {
    int sent = 0;
    void send(const BotsSnapshot&) override { ++sent; }
    bool isDestroyed() const override { return false; }
};

struct WatchRig {
    test::TempDir home;
    QString bridgeDir = home.file(QStringLiteral(".local/share/vetra"));
    QString storeDir = home.file(QStringLiteral(".config/Grok Bot/sand-client-persistence"));
    int snapshots = 0;

    BotsLive::Deps deps() {
        BotsLive::Deps d;
        d.folders = [this] {
            return QList<BotsWatchedFolder>{
                {bridgeDir, [](const QString& n) { return n == QStringLiteral("bots-bridge.json"); }},
                {storeDir, [](const QString& n) { return n.endsWith(QStringLiteral(".blob")); }}};
        };
        d.snapshot = [this]() -> QCoro::Task<std::optional<BotsSnapshot>> {
            BotsSnapshot s;
            s.pendingOut = ++snapshots; // every snapshot differs, so every one is sent
            co_return s;
        };
        d.expiry = [] { return INFINITY; };
        d.watch = &BotsFolderWatch::watch;
        d.now = [] { return 0.0; };
        return d;
    }
    void write(const QString& path, const QByteArray& bytes = "{}") {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

} // namespace

TEST(BotsFolderWatch, OneSnapshotPerBurst) {
    WatchRig rig;
    QDir().mkpath(rig.bridgeDir);
    QDir().mkpath(rig.storeDir);
    test::HandDelays time;
    QStringList heard; // every entry the watch told of, those that do not matter too
    BotsLive::Deps deps = rig.deps();
    deps.schedule = [&](double ms, std::function<void()> fn) { return time.schedule(ms, std::move(fn)); };
    deps.watch = [&](const QString& dir, std::function<void(const std::optional<QString>&)> onChange,
                     std::function<void()> onGone) {
        return BotsFolderWatch::watch(
            dir,
            [&heard, onChange](const std::optional<QString>& name) {
                heard << name.value_or(QString());
                onChange(name);
            },
            std::move(onGone));
    };
    BotsLive live(deps);
    WatchTarget target;
    live.want(&target, true);
    time.pass(0);
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 1; }));
    // Twenty writes of two watched files, however long they take, then a mark: the one
    // inotify queue brings every event of the burst before the mark's.
    for (int i = 0; i < 20; ++i) {
        rig.write(rig.bridgeDir + QStringLiteral("/bots-bridge.json"), QByteArray::number(i));
        rig.write(rig.storeDir + QStringLiteral("/A.blob"), QByteArray::number(i));
    }
    rig.write(rig.bridgeDir + QStringLiteral("/mark"));
    ASSERT_TRUE(test::waitFor([&] { return heard.contains(QStringLiteral("mark")); }, 5000));
    EXPECT_EQ(time.waiting(), 1) << "the burst waits for one settle time";
    time.pass(BotsLive::settleMs - 1);
    EXPECT_EQ(rig.snapshots, 1);
    time.pass(1);
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 2; }, 5000)) << "the burst settled into one refresh";
    EXPECT_EQ(time.waiting(), 0) << "nothing else follows";
    // A file that does not matter (the writer's hidden temporary file) refreshes nothing.
    rig.write(rig.bridgeDir + QStringLiteral("/.bots-bridge.json.tmp-abcdef"));
    ASSERT_TRUE(test::waitFor([&] { return heard.contains(QStringLiteral(".bots-bridge.json.tmp-abcdef")); }, 5000));
    EXPECT_EQ(time.waiting(), 0);
    time.pass(10 * BotsLive::settleMs);
    test::turnTheLoop();
    EXPECT_EQ(rig.snapshots, 2);
    live.want(&target, false);
    EXPECT_EQ(BotsFolderWatch::watchesHeld(), 0);
}

TEST(BotsFolderWatch, AMissingFolderThatAppearsIsPickedUp) {
    WatchRig rig;
    QDir().mkpath(rig.bridgeDir);
    BotsLive live(rig.deps());
    WatchTarget target;
    live.want(&target, true);
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 1; }));
    EXPECT_EQ(live.watchCount(), 2); // the missing store is watched from its nearest parent
    // The companion app's folders appear level by level, then a store file.
    QDir().mkpath(rig.storeDir);
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 2; }, 5000));
    rig.write(rig.storeDir + QStringLiteral("/B.blob"));
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 3; }, 5000));
    // The folder going away is a change too, and it is followed again once it returns.
    ASSERT_TRUE(QDir(rig.home.file(QStringLiteral(".config"))).removeRecursively());
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 4; }, 5000));
    QDir().mkpath(rig.storeDir);
    rig.write(rig.storeDir + QStringLiteral("/C.blob"));
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 5; }, 5000));
    live.want(&target, false);
}

TEST(BotsFolderWatch, SharedPathsKeepTheirWatch) {
    WatchRig rig;
    QDir().mkpath(rig.bridgeDir);
    int a = 0, b = 0;
    auto stopA = BotsFolderWatch::watch(rig.bridgeDir, [&](const std::optional<QString>&) { ++a; }, {});
    auto stopB = BotsFolderWatch::watch(rig.bridgeDir, [&](const std::optional<QString>&) { ++b; }, {});
    ASSERT_TRUE(stopA && stopB);
    EXPECT_EQ(BotsFolderWatch::watchesHeld(), 1);
    (*stopA)();
    rig.write(rig.bridgeDir + QStringLiteral("/bots-bridge.json"));
    ASSERT_TRUE(test::waitFor([&] { return b > 0; }, 5000));
    EXPECT_EQ(a, 0);
    (*stopB)();
    EXPECT_EQ(BotsFolderWatch::watchesHeld(), 0);
}
