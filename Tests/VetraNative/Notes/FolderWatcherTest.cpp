// The vault folder watcher over real inotify: one call per settled burst, only for note files
// of the two folders.
#include "VetraNative/Notes/FolderWatcher.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace vetra;
using vetra::test::TempDir;
using vetra::test::waitFor;

namespace {

struct WatchRig {
    TempDir dir;
    QString vault = dir.file(QStringLiteral("vault"));
    QString notes = vault + QStringLiteral("/Vetra/Notes");
    int calls = 0;
    FolderWatcher watcher{[this] { ++calls; }};

    WatchRig() { QDir().mkpath(vault); }
    void write(const QString& path, const QByteArray& bytes = "x") const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Turns the loop long enough for a report that would come (0.3 s) to come.
    void settle(int ms = 700) const {
        QElapsedTimer t;
        t.start();
        waitFor([&] { return t.elapsed() > ms; }, ms + 1000);
    }
};

} // namespace

TEST(NotesFolderWatcher, AnOutsideEditRefreshesOnceWithinSevenTenthsOfASecond) {
    WatchRig rig;
    rig.write(rig.notes + QStringLiteral("/a.md"));
    rig.watcher.watch({rig.notes, rig.vault});
    EXPECT_EQ(rig.watcher.watched(), (QStringList{rig.vault, rig.notes}));
    for (const QString& path : {rig.notes + QStringLiteral("/a.md"), rig.vault + QStringLiteral("/top.md")}) {
        rig.calls = 0;
        QElapsedTimer t;
        t.start();
        rig.write(path, "changed");
        ASSERT_TRUE(waitFor([&] { return rig.calls > 0; }, 5000)) << path.toStdString();
        EXPECT_LT(t.elapsed(), 700) << path.toStdString();
        rig.settle(500);
        EXPECT_EQ(rig.calls, 1);
    }
    // Moving and removing count alike.
    rig.calls = 0;
    QFile::rename(rig.vault + QStringLiteral("/top.md"), rig.vault + QStringLiteral("/moved.md"));
    ASSERT_TRUE(waitFor([&] { return rig.calls == 1; }, 5000));
    rig.calls = 0;
    QFile::remove(rig.vault + QStringLiteral("/moved.md"));
    ASSERT_TRUE(waitFor([&] { return rig.calls == 1; }, 5000));
}

TEST(NotesFolderWatcher, ABurstOfFiveHundredChangesGivesOneRelist) {
    WatchRig rig;
    rig.watcher.watch({rig.notes, rig.vault});
    // The loop turns during the burst, so its events arrive in many batches.
    for (int i = 0; i < 500; ++i) {
        rig.write(rig.vault + QStringLiteral("/n%1.md").arg(i));
        if (i % 10 == 0) QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return rig.calls > 0; }, 5000));
    rig.settle();
    EXPECT_EQ(rig.calls, 1);
}

TEST(NotesFolderWatcher, HiddenOtherAndDeeperFilesCallNothing) {
    WatchRig rig;
    QDir().mkpath(rig.notes + QStringLiteral("/sub"));
    rig.watcher.watch({rig.notes, rig.vault});
    rig.write(rig.vault + QStringLiteral("/.n.md.tmp-abc123"));
    rig.write(rig.vault + QStringLiteral("/.hidden.md"));
    rig.write(rig.vault + QStringLiteral("/picture.png"));
    rig.write(rig.notes + QStringLiteral("/sub/deep.md"));
    rig.write(rig.vault + QStringLiteral("/Other/deep.md"));
    rig.settle();
    EXPECT_EQ(rig.calls, 0);
}

TEST(NotesFolderWatcher, TheNotesFolderAppearingIsSeenThroughItsParents) {
    WatchRig rig;
    rig.watcher.watch({rig.notes, rig.vault});
    EXPECT_EQ(rig.watcher.watched(), QStringList{rig.vault});
    QDir().mkpath(rig.vault + QStringLiteral("/Vetra"));
    ASSERT_TRUE(waitFor([&] { return rig.watcher.watched().size() == 2; }, 5000));
    EXPECT_EQ(rig.watcher.watched(), (QStringList{rig.vault, rig.vault + QStringLiteral("/Vetra")}));
    rig.settle();
    rig.calls = 0;
    QDir().mkpath(rig.notes);
    ASSERT_TRUE(waitFor([&] { return rig.watcher.watched().contains(rig.notes); }, 5000));
    rig.settle();
    rig.calls = 0;
    rig.write(rig.notes + QStringLiteral("/new.md"));
    ASSERT_TRUE(waitFor([&] { return rig.calls == 1; }, 5000));
}

TEST(NotesFolderWatcher, StoppingOrMissingFoldersDropAPendingReport) {
    WatchRig rig;
    rig.watcher.watch({rig.notes, rig.vault});
    rig.write(rig.vault + QStringLiteral("/a.md"));
    ASSERT_TRUE(waitFor([&] { return rig.watcher.pending(); }, 5000));
    rig.watcher.watch({});
    EXPECT_TRUE(rig.watcher.watched().isEmpty());
    rig.write(rig.vault + QStringLiteral("/b.md"));
    rig.settle();
    EXPECT_EQ(rig.calls, 0);

    rig.watcher.watch({rig.dir.file("missing/Vetra/Notes"), rig.dir.file("missing")});
    EXPECT_TRUE(rig.watcher.watched().isEmpty());

    rig.watcher.watch({rig.notes, rig.vault});
    rig.write(rig.vault + QStringLiteral("/c.md"));
    ASSERT_TRUE(waitFor([&] { return rig.watcher.pending(); }, 5000));
    rig.watcher.stop();
    rig.write(rig.vault + QStringLiteral("/d.md"));
    rig.settle();
    EXPECT_EQ(rig.calls, 0);
    EXPECT_EQ(rig.watcher.folders().size(), 2);
}

TEST(NotesFolderWatcher, TheVaultGoingAwayIsAChange) {
    WatchRig rig;
    rig.watcher.watch({rig.notes, rig.vault});
    QDir(rig.vault).removeRecursively();
    ASSERT_TRUE(waitFor([&] { return rig.calls == 1; }, 5000));
    EXPECT_TRUE(rig.watcher.watched().isEmpty());
}

// More changes than the kernel queues (16,384 events by default) before the loop turns: the
// queue overflows, which reads as one full relist, and watching goes on.
TEST(NotesFolderWatcher, AnOverflowIsOneRelistAndWatchingGoesOn) {
    WatchRig rig;
    rig.watcher.watch({rig.notes, rig.vault});
    for (int i = 0; i < 6000; ++i)
        rig.write(rig.vault + QStringLiteral("/n%1.md").arg(i));
    ASSERT_TRUE(waitFor([&] { return rig.calls > 0; }, 10000));
    rig.settle();
    EXPECT_EQ(rig.calls, 1);
    rig.calls = 0;
    rig.write(rig.vault + QStringLiteral("/after.md"));
    ASSERT_TRUE(waitFor([&] { return rig.calls == 1; }, 5000));
}
