#include "VetraCore/Music/MusicRules.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

Track song(const char* id, const char* title = "t") {
    return Track{QString::fromUtf8(title), QStringLiteral("c"), QStringLiteral("q"), QString::fromUtf8(id)};
}

Suggestion offer(const char* id, const char* title, std::optional<double> seconds = std::nullopt) {
    return Suggestion{QString::fromUtf8(id), QString::fromUtf8(title), QStringLiteral("ch"), seconds};
}

} // namespace

TEST(MusicRules, RecentsUpsertKeepsListedSongsAndCapsTheList) {
    const QList<Track> list{song("aaaaaaaaaaa"), song("bbbbbbbbbbb")};
    const auto same = Recents::upsert(list, Track{QStringLiteral("new title"), {}, {}, QStringLiteral("bbbbbbbbbbb")}, 50);
    EXPECT_EQ(same.tracks, list);
    EXPECT_EQ(same.index, 1);
    QList<Track> full;
    for (int i = 0; i < 50; ++i) full << song(QString::number(i).toUtf8().constData());
    const auto pushed = Recents::upsert(full, song("new"), 50);
    EXPECT_EQ(pushed.index, 0);
    EXPECT_EQ(pushed.tracks.size(), 50);
    EXPECT_EQ(pushed.tracks.first().videoId, QStringLiteral("new"));
    EXPECT_EQ(pushed.tracks.last().videoId, QStringLiteral("48"));
    for (int cap : {0, -3}) EXPECT_EQ(Recents::upsert(list, song("x"), cap).tracks, QList<Track>{song("x")});
}

TEST(MusicRules, UpdatePlayingChangesOnlyWhatItShould) {
    const QList<Track> list{song("a", "old")};
    EXPECT_EQ(Recents::updatePlaying(list, 0, QString(), QStringLiteral("x")), list);
    EXPECT_EQ(Recents::updatePlaying(list, -1, QStringLiteral("new"), std::nullopt), list);
    EXPECT_EQ(Recents::updatePlaying(list, 1, QStringLiteral("new"), std::nullopt), list);
    const auto titled = Recents::updatePlaying(list, 0, QStringLiteral("new"), QString());
    EXPECT_EQ(titled[0].title, QStringLiteral("new"));
    EXPECT_EQ(titled[0].channel, QStringLiteral("c"));
    EXPECT_EQ(Recents::updatePlaying(list, 0, QStringLiteral("new"), QStringLiteral("Chan"))[0].channel, QStringLiteral("Chan"));
}

TEST(MusicRules, SongKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"Artist - Track Name (Official Video)", "artist name track"},
        {"Track Name - Artist [Lyrics]", "artist name track"},
        {"Night Drive (Remastered 2011) - HQ Audio", "drive night"},
        {"Song Title (Official Video) [4K]", "title"},
        {"Official Music Video", ""},
        {"Caf\u00e9 \u00c9t\u00e9 {live}", "caf\u00e9 \u00e9t\u00e9"},
    };
    for (const auto& [title, key] : cases) EXPECT_EQ(Suggest::songKey(QString::fromUtf8(title)), QString::fromUtf8(key)) << title;
}

TEST(MusicRules, PickLeavesOutSeedRecentsLongMixesAndSecondUploads) {
    const QList<Track> recents{Track{QStringLiteral("Night Drive"), {}, {}, QStringLiteral("recent00001")}};
    const QList<Suggestion> candidates{
        offer("seed0000001", "Other"),
        offer("recent00001", "Recent again"),
        offer("night000002", "Drive Night (Official Video)"), // same words as a recent song
        offer("longmix0003", "Two hour mix", 721),
        offer("exact720004", "Exactly twelve", 720),
        offer("noisy000005", "Official Music Video"), // empty key: only its id counts
        offer("noisy000006", "Lyrics Video"),
        offer("first000007", "New Song"),
        offer("second00008", "Song New [HD]"),
        offer("nolength009", "Unknown length"),
    };
    const QList<Suggestion> got = Suggest::pick(candidates, recents, QStringLiteral("seed0000001"), 5);
    QStringList ids;
    for (const auto& s : got) ids << s.videoId;
    EXPECT_EQ(ids, (QStringList{"exact720004", "noisy000005", "noisy000006", "first000007", "nolength009"}));
    EXPECT_TRUE(Suggest::pick(candidates, recents, QString(), 0).isEmpty());
}

TEST(MusicRules, ClockTextAndProgress) {
    const std::pair<double, const char*> texts[] = {{59.9, "0:59"}, {60, "1:00"}, {-3, "0:00"}, {3725, "62:05"},
                                                    {std::nan(""), "0:00"}, {720, "12:00"}, {5, "0:05"}};
    for (const auto& [s, text] : texts) EXPECT_EQ(Suggest::clock(s), QString::fromUtf8(text)) << s;
    EXPECT_EQ((PlayClock{10, 0, 0, true}).progress(5000), 0);
    EXPECT_EQ((PlayClock{30, 0, 120, false}).progress(99999), 0.25);
    EXPECT_EQ((PlayClock{100, 0, 120, true}).progress(60000), 1);
    EXPECT_EQ((PlayClock{std::nan(""), 0, 120, true}).progress(0), 0);
    EXPECT_EQ((PlayClock{30, 1000, 200, true}).position(6000), 35);
    EXPECT_EQ(PlayClock::tickMs(180, 100, 2), 1000);
    EXPECT_EQ(PlayClock::tickMs(600, 50, 1), 12000);
    EXPECT_EQ(PlayClock::tickMs(600, 50, 0.5), 12000);
    EXPECT_EQ(PlayClock::tickMs(0, 50, 1), 1000);
}

TEST(MusicRules, TracksAndSuggestionsKeepTheirStoredForm) {
    const Track t = song("abcdefghijk", "Title");
    EXPECT_EQ(fromJSON<Track>(JSONCodec<Track>::encode(t)), t);
    EXPECT_FALSE(fromJSON<Track>(JSONValue::object({{"title", "x"}, {"channel", "c"}, {"videoId", "v"}})));
    EXPECT_FALSE(fromJSON<Track>(JSONValue::object({{"title", 1}, {"channel", "c"}, {"query", "q"}, {"videoId", "v"}})));
    const Suggestion timed = offer("abcdefghijk", "x", 61);
    EXPECT_EQ(fromJSON<Suggestion>(JSONCodec<Suggestion>::encode(timed)), timed);
    const JSONValue untimed = JSONCodec<Suggestion>::encode(offer("abcdefghijk", "x"));
    EXPECT_FALSE(untimed[QStringLiteral("seconds")].has_value());
    EXPECT_EQ(parseMusicLook(QStringLiteral("vinyl")), MusicLook::vinyl);
    EXPECT_EQ(parseMusicLook(QStringLiteral("Vinyl")), std::nullopt);
}

namespace {

// Hand-stepped timers for the player's life.
struct LifeRig {
    QMap<int, std::function<void()>> armed;
    int next = 1;
    int mounts = 0, unmounts = 0;
    std::unique_ptr<PlayerLife> life = std::make_unique<PlayerLife>(
        90000, [this] { ++mounts; }, [this] { ++unmounts; },
        [this](double, std::function<void()> action) {
            armed.insert(next, std::move(action));
            return next++;
        },
        [this](int id) { armed.remove(id); });
    void fire() {
        const auto copy = armed;
        armed.clear();
        for (const auto& action : copy) action();
    }
};

} // namespace

TEST(MusicRules, PlayerLifeMountsOnNeedAndLetsGoAfterTheGrace) {
    LifeRig rig;
    rig.life->rest(); // nothing mounted: nothing to let go
    EXPECT_TRUE(rig.armed.isEmpty());
    rig.life->need();
    rig.life->need();
    EXPECT_EQ(rig.mounts, 1);
    rig.life->rest();
    rig.life->rest(); // a second rest does not postpone the first
    EXPECT_EQ(rig.armed.size(), 1);
    rig.life->need(); // needed again within the grace: the timer goes
    EXPECT_TRUE(rig.armed.isEmpty());
    rig.life->rest();
    rig.fire();
    EXPECT_EQ(rig.unmounts, 1);
    EXPECT_FALSE(rig.life->mounted());
    rig.life->need();
    EXPECT_EQ(rig.mounts, 2);
    rig.life->rest();
    auto pending = rig.armed;
    rig.life.reset(); // a timer that fires after its life is gone does nothing
    for (const auto& action : pending) action();
    EXPECT_EQ(rig.unmounts, 1);
}

TEST(MusicRules, TitleRoom) {
    EXPECT_EQ(NowPlayingFit::titleRoom(300, {40, 30}, 8), 160);
    EXPECT_EQ(NowPlayingFit::titleRoom(200, {40, 30}, 8), 113);
    EXPECT_EQ(NowPlayingFit::titleRoom(80, {40}, 8), 72);
    const auto width = [](const QString& s) { return double(s.size()) * 10; };
    EXPECT_EQ(NowPlayingFit::fitTitle(QStringLiteral("Short"), 100, width), QStringLiteral("Short"));
    EXPECT_TRUE(NowPlayingFit::fitTitle(QStringLiteral("A much longer title here"), 100, width).endsWith(QChar(0x2026)));
    EXPECT_EQ(NowPlayingFit::fitTitle(QString(), 100, width), QString());
}
