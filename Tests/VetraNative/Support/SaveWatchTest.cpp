// A full disk as a user meets it: the store and the time state written through the app's own
// writer onto a tmpfs with no room left. The failure is told once, where the user is, with
// what failed and that it will be tried again; once room returns everything is written,
// the timers too, without another change of theirs.
#include "VetraNative/Support/SaveWatch.h"

#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/FullDisk.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

struct Told {
    QStringList lines;
    SaveWatch::Deps deps(int retryMs = 50) {
        SaveWatch::Deps d;
        d.tell = [this](const QString& title, const QString& sentence) { lines << title + " / " + sentence; };
        d.retryMs = retryMs;
        return d;
    }
};

QJsonObject timeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

TEST(SaveWatch, AFullDiskIsToldOnceAndTheSettingsAreSavedOnceRoomReturns) {
    if (!test::FullDisk::allowed()) GTEST_SKIP() << test::FullDisk::why();
    test::FullDisk disk("SaveWatch.AFullDiskIsToldOnceAndTheSettingsAreSavedOnceRoomReturns");
    if (!disk.here()) return;
    VetraStore store(disk.folder());
    store.write({{"theme", JSONValue("light")}});
    Told told;
    SaveWatch watch(told.deps());
    watch.watch(store);
    disk.fill();

    store.write({{"theme", JSONValue("dark")}});
    store.write({{"pinnedSites", JSONValue("debian.org")}});
    ASSERT_TRUE(waitFor([&] { return !told.lines.isEmpty(); }));
    test::turnTheLoop();
    EXPECT_EQ(told.lines, QStringList{"Not saved / " + SaveWatch::failedSentence("your settings", ENOSPC)});
    EXPECT_EQ(told.lines.first().toStdString(),
              "Not saved / Pindle could not save your settings: No space left on device. It will try again.");

    disk.makeRoom();
    ASSERT_TRUE(waitFor([&] { return !watch.failing(SaveWatch::settingsWords()); })) << "never saved again";
    VetraStore fresh(disk.folder());
    EXPECT_EQ(fresh["theme"]->string(), QStringLiteral("dark"));
    EXPECT_EQ(fresh["pinnedSites"]->string(), QStringLiteral("debian.org"));
    EXPECT_EQ(told.lines.size(), 1) << "told once";
}

// A Focus timer started on a full disk: the time state is written again once room returns,
// although nothing about it changes meanwhile (it would otherwise be lost with the run).
TEST(SaveWatch, AFocusTimerStartedOnAFullDiskIsWrittenOnceRoomReturns) {
    if (!test::FullDisk::allowed()) GTEST_SKIP() << test::FullDisk::why();
    test::FullDisk disk("SaveWatch.AFocusTimerStartedOnAFullDiskIsWrittenOnceRoomReturns");
    if (!disk.here()) return;
    Told told;
    SaveWatch watch(told.deps());
    TimeEngine::Deps d;
    d.file = disk.folder() + QStringLiteral("/time.json");
    d.writeGapMs = 0;
    TimeEngine engine(std::move(d));
    engine.reportSavesTo(&watch);
    disk.fill();

    engine.act(TimeAction::plain(TimeAction::Kind::focusStart));
    EXPECT_EQ(told.lines, QStringList{"Not saved / Pindle could not save the timers: No space left on device. It will try again."});
    EXPECT_FALSE(timeFile(disk.folder() + "/time.json").value("focus").toObject().contains("endsAt"));

    disk.makeRoom();
    ASSERT_TRUE(waitFor([&] { return !watch.failing(TimeEngine::timersWords()); })) << "never written again";
    EXPECT_TRUE(timeFile(disk.folder() + "/time.json").value("focus").toObject().contains("endsAt"))
        << "the running Focus timer is on disk";
    EXPECT_EQ(told.lines.size(), 1);
}

// A settings file that did not read is kept aside by the first save, and the watch says where
// it was kept once the pill is up.
TEST(SaveWatch, AStoreKeptAsideAtStartSaysWhereItWasKept) {
    test::TempDir dir;
    dir.write(VetraStore::fileName(), "{\"theme\": \"dark\",");
    VetraStore store(dir.path());
    store.write({{"storeVersion", JSONValue(3.0)}});
    ASSERT_TRUE(store.keptAside());
    Told told;
    SaveWatch watch(told.deps());
    watch.watch(store);
    ASSERT_TRUE(waitFor([&] { return !told.lines.isEmpty(); }));
    EXPECT_EQ(told.lines, QStringList{"Settings started afresh / " + SaveWatch::keptAsideSentence(*store.keptAside())});
    EXPECT_TRUE(told.lines.first().contains(dir.file(VetraStore::fileName()) + ".corrupt-")) << told.lines.first().toStdString();
}

// Where the app's watch says it: on the pill while the panel is shut, in the panel's toast
// while it is open.
TEST(SaveWatch, TheAppsWatchSaysItWhereTheUserIs) {
    TileContext ctx;
    test::RecordingPill pill(ctx);
    SaveWatch watch(SaveWatch::forPanel(ctx));
    watch.failed(QStringLiteral("the timers"), ENOSPC, [] { return false; });
    ASSERT_EQ(pill.peekLines(" / "), QStringList{"Not saved / " + SaveWatch::failedSentence("the timers", ENOSPC)});
    ctx.setPanelOpen(true);
    watch.failed(QStringLiteral("your settings"), ENOSPC, [] { return false; });
    EXPECT_EQ(ctx.toastText(), SaveWatch::failedSentence("your settings", ENOSPC));
    EXPECT_EQ(pill.peeks.size(), 1);
}
