// The downloads watcher on a temporary XDG download folder: partial files appear, grow and
// finish, watched through inotify.
#include "VetraNative/App/Boot/SystemBoot.h"
#include "VetraNative/Summary/SummaryAppSources.h"
#include "VetraNative/System/Views/DownloadsTile.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Bots/BotsFolderWatch.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/FileWatcher.h"
#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace vetra;
using test::waitFor;

namespace {

void writeBytes(const QString& path, int bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(bytes, 'x'));
}

struct WatchRig {
    test::TempDir dir;
    QString folder = dir.path() + QStringLiteral("/T\u00e9l\u00e9chargements");
    VetraStore store{dir.path() + QStringLiteral("/data")};
    std::unique_ptr<DownloadsWatcher> watcher;
    QStringList finished;
    WatchRig() {
        QDir().mkpath(folder);
        watcher = std::make_unique<DownloadsWatcher>(DownloadsWatcher::Deps{&store, folder});
        QObject::connect(watcher.get(), &DownloadsWatcher::finished, watcher.get(), [this](const Download& d, const QString& path) {
            finished << d.name;
            EXPECT_EQ(path, folder + QLatin1Char('/') + d.name);
        });
    }
};

// The inotify instances this process holds open.
int inotifyInstances() {
    int n = 0;
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (fds.hasNext())
        if (QFileInfo(fds.next()).symLinkTarget().endsWith(QLatin1String("anon_inode:inotify"))) ++n;
    return n;
}

} // namespace

TEST(DownloadsWatcher, AFolderMadeAfterTurningOnIsWatchedOnceItIsThere) {
    test::TempDir dir;
    VetraStore store{dir.path() + QStringLiteral("/data")};
    // Two levels are missing: a fresh home without the folder's parent either.
    const QString folder = dir.path() + QStringLiteral("/home/Downloads");
    DownloadsWatcher watcher({&store, folder});
    watcher.turnOn();
    ASSERT_TRUE(watcher.watching());
    EXPECT_TRUE(watcher.watchingParent());
    EXPECT_TRUE(watcher.denied());
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(waitFor([&] { return !watcher.watchingParent() && !watcher.denied(); }));
    writeBytes(folder + QStringLiteral("/film.mkv.part"), 10);
    ASSERT_TRUE(waitFor([&] { return watcher.active().size() == 1; }));
    // Gone again and made again, as a sync tool might: followed through both.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return watcher.watchingParent() && watcher.denied(); }));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(folder + QStringLiteral("/b.zip.crdownload"), 10);
    ASSERT_TRUE(waitFor([&] { return watcher.active().size() == 1 && watcher.active()[0].bytes == 10 && !watcher.denied(); }));
}

// The downloads and the bots watch from the main thread's one file watcher: no inotify
// instance of their own, and one path watched by both keeps its watch for the other.
TEST(DownloadsWatcher, SharesTheAppsOneFileWatcherWithTheBots) {
    test::TempDir dir;
    VetraStore store{dir.path() + QStringLiteral("/data")};
    const QString folder = dir.path() + QStringLiteral("/Downloads");
    QDir().mkpath(folder);
    FileWatcher::shared();
    const int before = inotifyInstances();
    DownloadsWatcher watcher({&store, folder});
    watcher.turnOn();
    ASSERT_TRUE(watcher.watching());
    int heard = 0;
    auto stop = BotsFolderWatch::watch(folder, [&](const std::optional<QString>&) { ++heard; }, {});
    ASSERT_TRUE(stop);
    EXPECT_EQ(inotifyInstances(), before);
    writeBytes(folder + QStringLiteral("/a.part"), 10);
    ASSERT_TRUE(waitFor([&] { return heard > 0 && watcher.active().size() == 1; }));
    // The bots let go of the folder; the downloads still hear it.
    (*stop)();
    writeBytes(folder + QStringLiteral("/b.part"), 10);
    ASSERT_TRUE(waitFor([&] { return watcher.active().size() == 2; }));
}

TEST(DownloadsWatcher, OffUntilTurnedOnAndTheChoiceIsRemembered) {
    WatchRig rig;
    EXPECT_FALSE(rig.watcher->enabled());
    rig.watcher->start();
    EXPECT_FALSE(rig.watcher->watching());
    writeBytes(rig.folder + QStringLiteral("/a.zip.part"), 10);
    rig.watcher->scan();
    EXPECT_EQ(rig.watcher->active().size(), 1) << "a scan works while not watching";
    rig.watcher->turnOn();
    EXPECT_TRUE(rig.watcher->watching());
    EXPECT_EQ(rig.store.value(QStringLiteral("downloads.watch")), JSONValue(true));
    DownloadsWatcher again({&rig.store, rig.folder});
    EXPECT_TRUE(again.enabled());
}

TEST(DownloadsWatcher, PartialFilesAppearGrowAndFinish) {
    WatchRig rig;
    rig.watcher->turnOn();
    ASSERT_TRUE(rig.watcher->watching());
    writeBytes(rig.folder + QStringLiteral("/film.mkv.part"), 1000);
    writeBytes(rig.folder + QStringLiteral("/Unconfirmed 42.crdownload"), 10);
    ASSERT_TRUE(waitFor([&] { return rig.watcher->active().size() == 2; }));
    EXPECT_EQ(rig.watcher->active()[0].name, QStringLiteral("Download"));
    writeBytes(rig.folder + QStringLiteral("/film.mkv.part"), 5000);
    ASSERT_TRUE(waitFor([&] { return rig.watcher->active().value(1).bytes == 5000; }));

    // The browser renames the finished file into place.
    ASSERT_TRUE(QFile::rename(rig.folder + QStringLiteral("/film.mkv.part"), rig.folder + QStringLiteral("/film.mkv")));
    ASSERT_TRUE(waitFor([&] { return rig.watcher->active().size() == 1; }));
    EXPECT_EQ(rig.finished, QStringList{QStringLiteral("film.mkv")});
    ASSERT_EQ(rig.watcher->recent().size(), 1);
    // A cancelled download just goes.
    ASSERT_TRUE(QFile::remove(rig.folder + QStringLiteral("/Unconfirmed 42.crdownload")));
    ASSERT_TRUE(waitFor([&] { return rig.watcher->active().isEmpty(); }));
    EXPECT_EQ(rig.finished.size(), 1);
}

// A partial file nothing has written for a minute reads as stalled on the tile; the watcher
// looks again when the next one is due (no folder event comes from a file nobody writes), and
// a write brings it back. The clock is the test's; the write times are the files' own.
TEST(DownloadsWatcher, ADownloadThatStopsGrowingForAMinuteReadsAsStalled) {
    WatchRig rig;
    double now = 0;
    rig.watcher = std::make_unique<DownloadsWatcher>(
        DownloadsWatcher::Deps{&rig.store, rig.folder, nullptr, [&now] { return now; }});
    const auto writtenAt = [&](const QString& name, int bytes, double at) {
        const QString path = rig.folder + QLatin1Char('/') + name;
        writeBytes(path, bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(at)), QFileDevice::FileModificationTime));
    };
    const double start = 1'790'000'000'000;
    writtenAt(QStringLiteral("call.mp4.part"), 120, start);
    writtenAt(QStringLiteral("notes.pdf.part"), 10, start + 30'000);
    now = start + 1000;
    rig.watcher->turnOn();
    ASSERT_EQ(rig.watcher->active().size(), 2);
    DownloadsTile tile(rig.watcher.get());
    EXPECT_FALSE(rig.watcher->active()[0].stalled);
    EXPECT_EQ(tile.meta(), QStringLiteral("2 going"));
    EXPECT_TRUE(tile.live());
    // The first is due a minute after its last write, a moment past now.
    ASSERT_TRUE(rig.watcher->stallCheckArmedMs().has_value());
    EXPECT_NEAR(*rig.watcher->stallCheckArmedMs(), 59'000, 100);

    now = start + 61'000;
    rig.watcher->scan();
    EXPECT_TRUE(rig.watcher->active()[0].stalled) << "call.mp4, unwritten for 61 s";
    EXPECT_FALSE(rig.watcher->active()[1].stalled) << "notes.pdf, written 31 s ago";
    EXPECT_EQ(tile.meta(), QStringLiteral("1 going"));
    EXPECT_NEAR(*rig.watcher->stallCheckArmedMs(), 29'000, 100);

    now = start + 91'000;
    rig.watcher->scan();
    EXPECT_EQ(tile.meta(), QStringLiteral("2 stalled"));
    EXPECT_FALSE(tile.live());
    EXPECT_EQ(rig.watcher->stallCheckArmedMs(), std::nullopt) << "nothing left to turn stalled";
    EXPECT_EQ(DownloadsBody::headline(rig.watcher->active()[0]), QStringLiteral("Stalled"));
    EXPECT_EQ(DownloadRules::progressLine(rig.watcher->active()[0]), QStringLiteral("Stalled at 120 bytes"));

    writtenAt(QStringLiteral("call.mp4.part"), 240, now);
    rig.watcher->scan();
    EXPECT_FALSE(rig.watcher->active()[0].stalled) << "it grew again";
    EXPECT_EQ(tile.meta(), QStringLiteral("1 going"));
}

// One finished download reaches every feature that hears of it, whichever starts first: the
// notch's ask whether to show it (the app's start of the downloads) and the summary's done log
// (the summary over the app's sources), each over the one real watcher.
TEST(DownloadsWatcher, AFinishedDownloadReachesTheNotchsAskAndTheSummaryInEitherOrder) {
    for (const bool summaryFirst : {false, true}) {
        SCOPED_TRACE(summaryFirst ? "the summary starts first" : "the downloads start first");
        WatchRig rig;
        TileContext ctx;
        test::RecordingPill pill{ctx};
        const QList<PeekAsk>& asked = pill.asks;
        SummaryService summary({summaryAppSources(ctx, nullptr, [] { return static_cast<PanelModel*>(nullptr); }, nullptr,
                                                  nullptr, rig.watcher.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr),
                                &rig.store, &ctx});
        rig.watcher->turnOn();
        ASSERT_TRUE(rig.watcher->watching());
        if (summaryFirst) summary.start();
        SystemBoot::startDownloads(*rig.watcher, ctx);
        if (!summaryFirst) summary.start();

        writeBytes(rig.folder + QStringLiteral("/deck.pdf.part"), 100);
        ASSERT_TRUE(waitFor([&] { return rig.watcher->active().size() == 1; }));
        ASSERT_TRUE(QFile::rename(rig.folder + QStringLiteral("/deck.pdf.part"), rig.folder + QStringLiteral("/deck.pdf")));
        ASSERT_TRUE(waitFor([&] { return rig.watcher->active().isEmpty(); }));

        EXPECT_EQ(rig.finished, QStringList{QStringLiteral("deck.pdf")});
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].id, QStringLiteral("download:deck.pdf.part"));
        EXPECT_EQ(asked[0].title, QStringLiteral("deck.pdf"));
        EXPECT_EQ(asked[0].sub, QStringLiteral("Downloaded"));
        EXPECT_EQ(asked[0].ms, 8000);
        EXPECT_EQ(asked[0].tone, NoticeGlow::Tone::done());
        EXPECT_EQ(asked[0].yes, QStringLiteral("Show"));
        EXPECT_EQ(asked[0].no, QStringLiteral("Later"));
        ASSERT_EQ(summary.log().items.size(), 1);
        EXPECT_EQ(summary.log().items[0].title, QStringLiteral("deck.pdf"));
    }
}

TEST(DownloadsWatcher, RecentKeepsTheFiveNewestNewestFirst) {
    WatchRig rig;
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("%1/f%2.bin").arg(rig.folder).arg(i);
        writeBytes(name + QStringLiteral(".part"), 1);
        rig.watcher->scan();
        ASSERT_TRUE(QFile::rename(name + QStringLiteral(".part"), name));
        rig.watcher->scan();
    }
    ASSERT_EQ(rig.watcher->recent().size(), 5);
    EXPECT_EQ(rig.watcher->recent().first().name, QStringLiteral("f6.bin"));
    EXPECT_EQ(rig.watcher->recent().last().name, QStringLiteral("f2.bin"));
}

TEST(DownloadsWatcher, AFolderThatCannotBeListedIsDeniedAndTheOldListStays) {
    WatchRig rig;
    writeBytes(rig.folder + QStringLiteral("/a.zip.part"), 10);
    rig.watcher->scan();
    ASSERT_EQ(rig.watcher->active().size(), 1);
    const QString aside = rig.folder + QStringLiteral(".aside");
    ASSERT_TRUE(QDir().rename(rig.folder, aside));
    rig.watcher->scan();
    EXPECT_TRUE(rig.watcher->denied());
    EXPECT_EQ(rig.watcher->active().size(), 1);
    ASSERT_TRUE(QDir().rename(aside, rig.folder));
    DownloadsTile tile(rig.watcher.get());
    TileContext ctx;
    tile.panelOpened(ctx);
    EXPECT_FALSE(rig.watcher->denied()) << "opening the panel lists the folder again";
    EXPECT_EQ(tile.meta(), QStringLiteral("1 going"));
    EXPECT_TRUE(tile.live());
}

TEST(DownloadsWatcher, TheFolderIsTheXdgOne) {
    test::TempDir home;
    QDir().mkpath(home.path() + QStringLiteral("/cfg"));
    QFile dirs(home.path() + QStringLiteral("/cfg/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n");
    dirs.close();
    {
        test::ScopedEnv homeVar("HOME", home.path().toUtf8());
        test::ScopedEnv config("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/cfg")).toUtf8());
        Env::resetForTesting();
        EXPECT_EQ(DownloadsWatcher::xdgDownloadFolder(), home.path() + QStringLiteral("/Descargas"));
        test::ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
        Env::resetForTesting();
        EXPECT_EQ(DownloadsWatcher::xdgDownloadFolder(), home.path() + QStringLiteral("/Downloads"))
            << "no user-dirs.dirs under ~/.config";
    }
    Env::resetForTesting();
}

TEST(DownloadsTile, BodyStates) {
    WatchRig rig;
    TileContext ctx;
    DownloadsBody body(*rig.watcher, ctx);
    EXPECT_EQ(body.state(), DownloadsBody::State::welcome);
    EXPECT_EQ(body.shownNames(), (QStringList{QStringLiteral("Team call recording.mp4"), QStringLiteral("brand-assets.zip"),
                                              QStringLiteral("ubuntu-24.04-desktop-amd64.iso")}))
        << "the sample's lead is the first with a total";
    rig.watcher->turnOn();
    EXPECT_EQ(body.state(), DownloadsBody::State::empty);
    writeBytes(rig.folder + QStringLiteral("/b.iso.part"), 10);
    rig.watcher->scan();
    EXPECT_EQ(body.state(), DownloadsBody::State::list);
    EXPECT_EQ(DownloadsBody::headline({{}, {}, 15, 10}), QStringLiteral("100%"));
    EXPECT_EQ(DownloadsBody::headline({{}, {}, 1, 1000}), QStringLiteral("0%"));
    EXPECT_EQ(DownloadsBody::headline({{}, {}, 1, std::nullopt}), QStringLiteral("Downloading"));
    EXPECT_EQ(ProgressRing::arcFraction(0.001), 0.02);
}

// The welcome's dimmed sample shows its three downloads: it is drawn by the preview while
// hidden, so it must lay out without ever being shown.
TEST(DownloadsTile, TheWelcomeSampleDrawsItsRows) {
    WatchRig rig;
    TileContext ctx;
    DownloadsBody body(*rig.watcher, ctx);
    ASSERT_EQ(body.state(), DownloadsBody::State::welcome);
    body.resize(268, 320);
    body.show();
    vetra::test::turnTheLoop();
    auto* preview = body.findChild<PreviewEmpty*>();
    ASSERT_TRUE(preview);
    QImage image(preview->sampleArea()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    preview->sampleArea()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 40;
    EXPECT_GT(inked, 1500) << "three sample rows, not an empty strip";
}
