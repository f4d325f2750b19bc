// The live watcher over real inotify and real timers, in a temporary home.
#include "VetraNative/Bots/BotsFolderWatch.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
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
    BotsLive live(rig.deps());
    WatchTarget target;
    live.want(&target, true);
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 1; }));
    // Twenty quick writes of two watched files settle into one refresh.
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 20; ++i) {
        rig.write(rig.bridgeDir + QStringLiteral("/bots-bridge.json"), QByteArray::number(i));
        rig.write(rig.storeDir + QStringLiteral("/A.blob"), QByteArray::number(i));
    }
    ASSERT_LT(burst.elapsed(), 300);
    ASSERT_TRUE(test::waitFor([&] { return target.sent == 2; }, 5000));
    test::turnTheLoop(); // 100 ms and more: nothing else follows
    QThread::msleep(450);
    test::turnTheLoop();
    EXPECT_EQ(rig.snapshots, 2);
    // A file that does not matter (the writer's hidden temporary file) refreshes nothing.
    rig.write(rig.bridgeDir + QStringLiteral("/.bots-bridge.json.tmp-abcdef"));
    QThread::msleep(500);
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
