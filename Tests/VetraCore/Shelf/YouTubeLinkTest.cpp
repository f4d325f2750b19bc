#include "VetraCore/Shelf/YouTubeLink.h"

#include <gtest/gtest.h>

using namespace vetra;

struct LinkCase {
    const char* text;
    std::optional<YouTubeLink> link;
};

class YouTubeLinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(YouTubeLinkTable, Parses) {
    EXPECT_EQ(YouTubeLink::parse(QString::fromUtf8(GetParam().text)), GetParam().link) << GetParam().text;
}

namespace {
const QString kId = QStringLiteral("dQw4w9WgXcQ");
std::optional<YouTubeLink> at(double s) { return YouTubeLink{kId, s}; }
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Grammar, YouTubeLinkTable,
    ::testing::Values(LinkCase{"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=90", at(90)},
                      LinkCase{"https://youtube.com/watch?v=dQw4w9WgXcQ&t=1m30s", at(90)},
                      LinkCase{"https://youtube.com/watch?v=dQw4w9WgXcQ&t=1h2m3s", at(3723)},
                      LinkCase{"https://youtube.com/watch?v=dQw4w9WgXcQ&start=45", at(45)},
                      LinkCase{"https://youtube.com/watch?v=dQw4w9WgXcQ&t=-5", at(0)},
                      LinkCase{"https://youtu.be/dQw4w9WgXcQ", at(0)},
                      LinkCase{"youtu.be/dQw4w9WgXcQ", at(0)},
                      LinkCase{"ftp://youtu.be/dQw4w9WgXcQ", std::nullopt},
                      LinkCase{"HTTPS://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", at(0)},
                      LinkCase{"https://m.youtube.com/shorts/dQw4w9WgXcQ", at(0)},
                      LinkCase{"https://music.youtube.com/watch?v=dQw4w9WgXcQ", at(0)},
                      LinkCase{"https://youtube.com/embed/dQw4w9WgXcQ", at(0)},
                      LinkCase{"https://youtube.com/live/dQw4w9WgXcQ", at(0)},
                      LinkCase{"https://youtube.com/v/dQw4w9WgXcQ", at(0)},
                      LinkCase{"https://youtube.com/shorts", std::nullopt},
                      LinkCase{"https://youtube.com/@channel/videos", std::nullopt},
                      LinkCase{"https://youtube.com", std::nullopt},
                      LinkCase{"https://youtu.be/dQw4w9WgXc", std::nullopt},
                      LinkCase{"https://youtu.be/dQw4w9WgXcQQ", std::nullopt},
                      LinkCase{"https://youtu.be/dQw4w9WgX.Q", std::nullopt},
                      LinkCase{"https://youtu.be/dQw4w9WgXcQ look", std::nullopt},
                      LinkCase{"  \nhttps://youtu.be/dQw4w9WgXcQ\n ", at(0)},
                      LinkCase{"https://notyoutube.com/watch?v=dQw4w9WgXcQ", std::nullopt},
                      LinkCase{"https://evil.youtube.com/watch?v=dQw4w9WgXcQ", std::nullopt},
                      LinkCase{"https://youtube.com.evil.io/watch?v=dQw4w9WgXcQ", std::nullopt}));

TEST(YouTubeLink, Seconds) {
    EXPECT_EQ(YouTubeLink::seconds(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(YouTubeLink::seconds(QString()), 0);
    EXPECT_EQ(YouTubeLink::seconds(QStringLiteral("2m")), 120);
    EXPECT_EQ(YouTubeLink::seconds(QStringLiteral("soon")), 0);
}
