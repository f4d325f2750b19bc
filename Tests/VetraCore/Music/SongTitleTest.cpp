#include "VetraCore/Music/SongTitle.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(SongTitle, CleansTitlesAndChannels) {
    struct Case {
        const char* title;
        const char* channel;
        const char* song;
        const char* artist;
    };
    const Case cases[] = {
        {"Artist Name - Song Name (Official Music Video)", "Artist NameVEVO", "Song Name", "Artist Name"},
        {"Song Name [Lyrics]", "Artist Name - Topic", "Song Name", "Artist Name"},
        {"Song Name \u3010MV\u3011", "SomeLabel", "Song Name", "SomeLabel"},
        {"Song Name | Artist Name | Live at Home", "Channel", "Song Name | Artist Name", "Channel"},
        {"Song Name - Official Audio", "ArtistVEVO", "Song Name", "Artist"},
        {"Artist \u2013 Song (Remastered 2011)", "Uploader", "Song (Remastered 2011)", "Artist"},
        {"(Official Video)", "Band", "(Official Video)", "Band"},
        {"- Song", "Ch", "Song", "Ch"},
        {"Artist - Song - Live", "Ch", "Song - Live", "Artist"},
        {"Artist-Song", "Ch", "Artist-Song", "Ch"},
        {"Song \u2014 Band", "Ch", "Band", "Song"},
        {"Song (official HD video) [4K]", "Ch", "Song", "Ch"},
        {"Song \uFF5C Extra", "Ch", "Song", "Ch"},
    };
    for (const Case& c : cases) {
        const auto got = SongTitle::clean(QString::fromUtf8(c.title), QString::fromUtf8(c.channel));
        EXPECT_EQ(got.title, QString::fromUtf8(c.song)) << c.title;
        EXPECT_EQ(got.artist, QString::fromUtf8(c.artist)) << c.title;
    }
}

TEST(SongTitle, ArtistsFromChannels) {
    const std::pair<const char*, const char*> cases[] = {
        {"lunaMoonVEVO", "luna Moon"}, {"Some ArtistVEVO", "Some Artist"}, {"VEVO", "VEVO"},
        {"AVEVO", "A"},                {"  Band  - Topic ", "Band"},          {"", ""},
    };
    for (const auto& [channel, artist] : cases) EXPECT_EQ(SongTitle::artist(QString::fromUtf8(channel)), QString::fromUtf8(artist)) << channel;
}
