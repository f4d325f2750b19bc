#include "VetraNative/Music/MusicService.h"

#include "../../VetraCore/Connections/FakeHTTP.h"
#include "ScriptedMusic.h"
#include "Support/EventLoop.h"
#include "Support/FakeVideoSite.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::ScriptedPage;
using vetra::test::waitFor;

namespace {

const QString kSite = QStringLiteral("https://www.youtube.com");

Suggestion song(const char* id, const char* title, std::optional<double> seconds = std::nullopt) {
    return Suggestion{QString::fromLatin1(id), QString::fromUtf8(title), QStringLiteral("Channel"), seconds};
}

// The service over a scripted page, a scripted site, a hand-stepped grace timer and a clock
// the test moves.
struct ServiceRig {
    vetra::test::TempDir dir;
    VetraStore store{dir.path()};
    vetra::test::FakeHTTP http;
    vetra::test::SteppedTimers timers;
    ScriptedPage* page = nullptr;
    double now = 5'000'000;
    bool panelOpen = false;
    QStringList toasts;
    QList<std::optional<NowPlayingInfo>> announced;
    std::unique_ptr<MusicService> music;

    explicit ServiceRig(const JSONObject& stored = {}) {
        if (!stored.isEmpty()) store.write(stored);
        MusicService::Deps d;
        d.store = &store;
        d.http = &http;
        auto scripted = std::make_unique<ScriptedPage>();
        page = scripted.get();
        d.page = std::move(scripted);
        d.now = [this] { return now; };
        d.panelOpen = [this] { return panelOpen; };
        d.toast = [this](const QString& t) { toasts << t; };
        d.setTimer = timers.set();
        d.clearTimer = timers.clear();
        d.readyTimeoutMs = 40;
        d.debounceMs = 40;
        music = std::make_unique<MusicService>(std::move(d));
        QObject::connect(&music->announced(), &MusicNowPlaying::changed,
                         [this](const std::optional<NowPlayingInfo>& i) { announced << i; });
    }
    // The songs in the queue, newest first: their ids.
    QStringList queue() const {
        QStringList ids;
        for (const Track& t : music->tracks()) ids << t.videoId;
        return ids;
    }
    QString currentId() const { return music->current() ? music->current()->videoId : QString(); }
    // Plays ids oldest first, so the queue reads newest first like [last ... first].
    void queueUp(std::initializer_list<const char*> ids) {
        for (const char* id : ids) music->playSuggestion(song(id, id));
    }
    std::optional<JSONValue> stored(const char* key) { return store.value(QString::fromLatin1(key)); }
};

} // namespace

TEST(MusicService, ReadsItsStoredKeysWithTheirDefaults) {
    struct Case {
        JSONValue volume;
        JSONValue look;
        JSONValue video;
        int wantVolume;
        MusicLook wantLook;
        bool wantVideo;
    };
    const Case cases[] = {
        {55.9, "vinyl", true, 55, MusicLook::vinyl, true},
        {-3, "Vinyl", false, 0, MusicLook::cover, false},
        {250, "cover", "yes", 100, MusicLook::cover, false},
        {"loud", JSONValue(), 1, 70, MusicLook::cover, false},
        {true, "VINYL", JSONValue(), 70, MusicLook::cover, false},
    };
    for (const Case& c : cases) {
        ServiceRig rig({{QStringLiteral("musicVolume"), c.volume},
                        {QStringLiteral("musicLook"), c.look},
                        {QStringLiteral("musicVideo"), c.video}});
        EXPECT_EQ(rig.music->volume(), c.wantVolume) << c.volume.write()->constData();
        EXPECT_EQ(rig.music->look(), c.wantLook) << c.look.write()->constData();
        EXPECT_EQ(rig.music->video(), c.wantVideo);
    }
    ServiceRig queued({{QStringLiteral("musicQueue"),
                        JSONValue::array({JSONValue::object({{"title", "Kept"}, {"channel", "C"}, {"query", "q"}, {"videoId", "aaaaaaaaaaa"}})})},
                       {QStringLiteral("musicSeconds"), JSONValue::object({{"aaaaaaaaaaa", 201}})}});
    EXPECT_EQ(queued.currentId(), QStringLiteral("aaaaaaaaaaa"));
    EXPECT_EQ(queued.music->lengthOf(QStringLiteral("aaaaaaaaaaa")), 201);
    ServiceRig broken({{QStringLiteral("musicQueue"), "not a list"}, {QStringLiteral("musicSeconds"), 3}});
    EXPECT_TRUE(broken.music->tracks().isEmpty());
}

TEST(MusicService, VolumeIsClampedAndWrittenEveryTimeButChangesOnlyOnce) {
    ServiceRig rig;
    int changes = 0;
    QObject::connect(rig.music.get(), &MusicService::changed, [&changes] { ++changes; });
    int writes = 0;
    const Subscription watch = rig.store.onWrite([&writes](const JSONObject& patch) { writes += patch.contains("musicVolume"); });
    rig.music->setVolume(40);
    rig.music->setVolume(40);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(writes, 2);
    rig.music->setVolume(150);
    EXPECT_EQ(rig.music->volume(), 100);
    EXPECT_EQ(rig.stored("musicVolume")->number(), 100);
    EXPECT_EQ(rig.page->log.filter(QStringLiteral("volume")), (QStringList{"volume 40", "volume 40", "volume 100"}));
}

TEST(MusicService, NextAndPreviousWalkTheQueueAndNextPrefersUpNext) {
    ServiceRig rig;
    rig.queueUp({"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc"});
    ASSERT_EQ(rig.queue(), (QStringList{"ccccccccccc", "bbbbbbbbbbb", "aaaaaaaaaaa"}));
    struct Case {
        int from;
        bool next;
        const char* plays;
    };
    const Case cases[] = {{1, true, "ccccccccccc"}, {1, false, "aaaaaaaaaaa"}, {0, true, "aaaaaaaaaaa"}, {2, false, "ccccccccccc"}};
    for (const Case& c : cases) {
        rig.music->playIndex(c.from, 0);
        c.next ? rig.music->playNext() : rig.music->playPrev();
        EXPECT_EQ(rig.currentId(), QString::fromLatin1(c.plays)) << c.from << c.next;
    }
    // With songs up next, next plays the first of them, at the front of the queue.
    rig.panelOpen = true;
    const JSONValue upNext = JSONValue::object(
        {{"playlistPanelVideoRenderer", JSONValue::object({{"videoId", "eeeeeeeeeee"},
                                                           {"title", JSONValue::object({{"simpleText", "Up Next"}})},
                                                           {"shortBylineText", JSONValue::object({{"simpleText", "Ch"}})}})}});
    rig.http.onJSON(kSite + "/youtubei/v1/next", 200, JSONValue::object({{"contents", JSONValue::array({upNext})}}));
    rig.music->playIndex(1, 0);
    rig.music->ensureSuggestions();
    ASSERT_TRUE(waitFor([&] { return !rig.music->suggestions().isEmpty(); }));
    rig.music->playNext();
    EXPECT_EQ(rig.currentId(), QStringLiteral("eeeeeeeeeee"));
    EXPECT_EQ(rig.queue().value(0), QStringLiteral("eeeeeeeeeee"));
}

TEST(MusicService, RefusedSongsAreSkippedTwiceThenPlaybackStops) {
    ServiceRig rig;
    rig.queueUp({"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc", "ddddddddddd"});
    rig.page->ready();
    rig.page->callbacks.error(150);
    // From the newest, a skip goes round to the oldest, then one step newer.
    EXPECT_EQ(rig.currentId(), QStringLiteral("aaaaaaaaaaa"));
    rig.page->callbacks.error(150);
    EXPECT_EQ(rig.currentId(), QStringLiteral("bbbbbbbbbbb"));
    EXPECT_TRUE(rig.toasts.isEmpty());
    rig.page->callbacks.error(150);
    EXPECT_EQ(rig.currentId(), QStringLiteral("bbbbbbbbbbb"));
    EXPECT_FALSE(rig.music->playing());
    EXPECT_EQ(rig.toasts, QStringList{QStringLiteral("YouTube will not play that one here. Try another song.")});
    // A song that plays resets the count.
    rig.music->play();
    rig.page->state(1);
    rig.page->callbacks.error(101);
    EXPECT_TRUE(rig.music->playing());

    ServiceRig alone;
    alone.queueUp({"aaaaaaaaaaa"});
    alone.page->callbacks.error(5);
    EXPECT_FALSE(alone.music->playing());
    EXPECT_EQ(alone.toasts.size(), 1);
}

TEST(MusicService, TypingSearchesAfterAPauseAndReturnPlaysTheHighlight) {
    ServiceRig rig;
    rig.http.sticky = true;
    rig.http.onText(kSite + "/results", 200,
                    vetra::test::FakeVideoSite::resultsPage({song("aaaaaaaaaaa", "First", 200), song("bbbbbbbbbbb", "Second", 150)}));
    rig.music->setQuery(QStringLiteral("  n "));
    EXPECT_EQ(rig.music->search(), MusicService::Search::idle);
    EXPECT_EQ(rig.music->query(), QStringLiteral("  n "));
    rig.music->setQuery(QStringLiteral("ni"));
    rig.music->setQuery(QStringLiteral("nig"));
    ASSERT_TRUE(waitFor([&] { return rig.music->search() == MusicService::Search::ready; }));
    ASSERT_EQ(rig.http.sent.size(), 1);
    EXPECT_TRUE(rig.http.sent[0].url.contains(QStringLiteral("search_query=nig&")));
    EXPECT_EQ(rig.music->results().size(), 2);
    EXPECT_EQ(rig.music->lengthOf(QStringLiteral("bbbbbbbbbbb")), 150);
    rig.music->moveHighlight(1);
    rig.music->moveHighlight(1);
    EXPECT_EQ(rig.music->highlight(), 1);
    rig.music->submitSearch();
    EXPECT_EQ(rig.currentId(), QStringLiteral("bbbbbbbbbbb"));
    EXPECT_TRUE(rig.music->query().isEmpty());
    EXPECT_EQ(rig.music->search(), MusicService::Search::idle);

    // Return before the answer came searches at once instead. The answer comes after a
    // timer: with one at hand the parse on the worker could end before the call returns.
    rig.http.delayMs = 5;
    rig.music->setQuery(QStringLiteral("day"));
    rig.music->submitSearch();
    EXPECT_EQ(rig.music->search(), MusicService::Search::loading);
    ASSERT_TRUE(waitFor([&] { return rig.music->search() == MusicService::Search::ready; }));
    EXPECT_EQ(rig.http.sent.size(), 2);
    EXPECT_EQ(rig.currentId(), QStringLiteral("bbbbbbbbbbb"));
}

// Lengths come with every search and mix; only the queue's and the lists' are kept, as the
// stored copy keeps only the queue's, so a long evening of searching does not grow them.
TEST(MusicService, LengthsAreKeptForTheQueueAndTheListsOnly) {
    ServiceRig rig;
    const auto id = [](int i) { return QStringLiteral("song%1").arg(i, 7, 10, QLatin1Char('0')); };
    for (int i = 0; i < 40; ++i) {
        rig.http.onText(kSite + "/results", 200,
                        vetra::test::FakeVideoSite::resultsPage({Suggestion{id(i), QStringLiteral("Song"),
                                                                            QStringLiteral("Channel"), 100.0 + i}}));
        rig.music->setQuery(QStringLiteral("query %1").arg(i));
        ASSERT_TRUE(waitFor([&] {
            return rig.music->search() == MusicService::Search::ready && !rig.music->results().isEmpty() &&
                   rig.music->results().first().videoId == id(i);
        })) << i;
        if (i == 3) rig.music->submitSearch(); // one of them is played, so queued
    }
    EXPECT_EQ(rig.queue(), QStringList{id(3)});
    EXPECT_EQ(rig.music->lengthOf(id(3)), 103) << "a queued song keeps its length";
    EXPECT_EQ(rig.music->lengthOf(id(39)), 139) << "the listed result keeps its length";
    for (int i : {0, 1, 2, 4, 20, 38})
        EXPECT_EQ(rig.music->lengthOf(id(i)), std::nullopt) << "a result no longer listed: " << i;
}

TEST(MusicService, AppSongsEnterTheQueueWithTheirTitles) {
    ServiceRig rig;
    EXPECT_EQ(rig.music->playVideo(QStringLiteral("aaaaaaaaaaa"), QString()), QStringLiteral("Resolving"));
    EXPECT_EQ(rig.music->current()->title, QStringLiteral("Resolving"));
    rig.page->ready();
    rig.page->state(1, 0, 200, QStringLiteral("Real Title"), QStringLiteral("Real Channel"));
    EXPECT_EQ(rig.music->playVideo(QStringLiteral("aaaaaaaaaaa"), QString()), QStringLiteral("Real Title"));
    EXPECT_EQ(rig.music->playVideo(QStringLiteral("bbbbbbbbbbb"), QStringLiteral("night drive")), QStringLiteral("night drive"));
    rig.music->playLink(QStringLiteral("ccccccccccc"), QStringLiteral("A link"), 42);
    EXPECT_EQ(rig.queue(), (QStringList{"ccccccccccc", "bbbbbbbbbbb", "aaaaaaaaaaa"}));
    EXPECT_TRUE(rig.page->log.contains(QStringLiteral("load ccccccccccc 42")));
    const auto stored = rig.store.decode<QList<Track>>(QStringLiteral("musicQueue"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(2).title, QStringLiteral("Real Title"));
    // Only lengths of queued songs are kept in the store.
    EXPECT_EQ(rig.stored("musicSeconds")->write(), QByteArray(R"({"aaaaaaaaaaa":200})"));
}

TEST(MusicService, AReadyPagePlaysWhatWaitsOrCuesTheNewestSong) {
    ServiceRig waiting;
    waiting.queueUp({"aaaaaaaaaaa"});
    EXPECT_EQ(waiting.page->log, (QStringList{"mount"})); // the load waits for the page
    waiting.page->ready();
    EXPECT_EQ(waiting.page->log, (QStringList{"mount", "volume 70", "load aaaaaaaaaaa 0", "volume 70"}));

    ServiceRig stored({{QStringLiteral("musicQueue"),
                        JSONValue::array({JSONValue::object({{"title", "Kept"}, {"channel", ""}, {"query", ""}, {"videoId", "bbbbbbbbbbb"}})})}});
    stored.music->life().need();
    stored.page->ready();
    EXPECT_EQ(stored.page->log, (QStringList{"mount", "volume 70", "cue bbbbbbbbbbb"}));
    EXPECT_FALSE(stored.music->playing());
}

TEST(MusicService, GoingOfflineStopsOnlyWhatPlays) {
    ServiceRig paused;
    int changes = 0;
    QObject::connect(paused.music.get(), &MusicService::changed, [&changes] { ++changes; });
    paused.music->setYt(MusicService::Yt::offline);
    EXPECT_EQ(paused.music->yt(), MusicService::Yt::offline);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(paused.announced.isEmpty());

    ServiceRig playing;
    playing.queueUp({"aaaaaaaaaaa"});
    playing.page->ready();
    playing.page->state(1, 10, 200, QStringLiteral("Song"));
    ASSERT_TRUE(playing.music->clock().playing);
    playing.music->setYt(MusicService::Yt::offline);
    EXPECT_FALSE(playing.music->playing());
    EXPECT_FALSE(playing.music->clock().playing);
    EXPECT_EQ(playing.announced.last(), std::nullopt);

    // A page that never turns ready is offline after the ready time-out; a late one recovers.
    ServiceRig late;
    late.queueUp({"aaaaaaaaaaa"});
    ASSERT_TRUE(waitFor([&] { return late.music->yt() == MusicService::Yt::offline; }));
    late.page->ready();
    EXPECT_EQ(late.music->yt(), MusicService::Yt::ready);
}

TEST(MusicService, SeeksAreRememberedForTheNextPlayOnceASongWasLoaded) {
    ServiceRig before({{QStringLiteral("musicQueue"),
                        JSONValue::array({JSONValue::object({{"title", "Kept"}, {"channel", ""}, {"query", ""}, {"videoId", "bbbbbbbbbbb"}})})}});
    before.music->seek(50);
    before.music->play();
    before.page->ready();
    EXPECT_TRUE(before.page->log.contains(QStringLiteral("load bbbbbbbbbbb 0")));

    ServiceRig rig;
    rig.queueUp({"aaaaaaaaaaa"});
    rig.page->ready();
    rig.page->state(1, 0, 200, QStringLiteral("Song"));
    rig.music->pause();
    // The grace runs out: the page goes, where the song was is kept.
    rig.now += 30'000;
    ASSERT_EQ(rig.timers.fire(PlayerLife::graceMs), 1);
    EXPECT_EQ(rig.music->yt(), MusicService::Yt::idle);
    EXPECT_EQ(rig.page->log.last(), QStringLiteral("unmount"));
    rig.music->seek(75);
    EXPECT_DOUBLE_EQ(rig.music->clock().pos, 75);
    rig.page->log.clear();
    rig.music->play();
    rig.page->ready();
    EXPECT_TRUE(rig.page->log.contains(QStringLiteral("load aaaaaaaaaaa 75"))) << rig.page->log.join(u',').toStdString();
}

TEST(MusicService, ThePageIsLetGoNinetySecondsAfterTheLastNeed) {
    ServiceRig rig;
    rig.queueUp({"aaaaaaaaaaa"});
    rig.page->ready();
    rig.page->state(1, 0, 200, QStringLiteral("Song"));
    rig.page->state(2, 20, 200, QStringLiteral("Song"));
    ASSERT_EQ(rig.timers.pending.size(), 1);
    EXPECT_EQ(rig.timers.pending.first().ms, 90000);
    // Playing again within the grace keeps the page.
    rig.page->state(1, 20, 200, QStringLiteral("Song"));
    EXPECT_TRUE(rig.timers.pending.isEmpty());
    rig.music->pause();
    EXPECT_EQ(rig.timers.fire(90000), 1);
    EXPECT_FALSE(rig.page->mounted());
    EXPECT_FALSE(rig.music->life().mounted());
}

TEST(MusicService, AnnouncesOnlyWhatPlaysAndOnlyChanges) {
    ServiceRig rig;
    rig.music->playLink(QStringLiteral("aaaaaaaaaaa"), QString(), 0);
    EXPECT_TRUE(rig.announced.isEmpty()); // an empty title is not announced
    rig.page->ready();
    rig.page->state(1, 0, 200, QStringLiteral("Song"));
    rig.page->state(1, 1, 200, QStringLiteral("Song"));
    EXPECT_EQ(rig.announced, (QList<std::optional<NowPlayingInfo>>{NowPlayingInfo{QStringLiteral("Song"), true}}));
    rig.music->pause();
    EXPECT_EQ(rig.announced.last(), std::nullopt);
}

TEST(MusicService, ADeadPageIsMadeAgainAndResumesWhereItWas) {
    ServiceRig rig;
    rig.queueUp({"aaaaaaaaaaa"});
    rig.page->ready();
    rig.page->state(1, 30, 200, QStringLiteral("Song"));
    rig.now += 5000;
    rig.page->log.clear();
    rig.page->callbacks.gone();
    EXPECT_EQ(rig.page->log, (QStringList{"unmount", "mount"}));
    EXPECT_FALSE(rig.music->playing());
    rig.music->play();
    rig.page->ready();
    EXPECT_TRUE(rig.page->log.contains(QStringLiteral("load aaaaaaaaaaa 35")));
}
