#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Store/VetraStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;

struct NormalizeCase {
    const char* text;
    const char* result; // nullptr: none
};

class SiteNormalizeTable : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(SiteNormalizeTable, Normalizes) {
    auto got = SiteRules::normalize(QString::fromUtf8(GetParam().text));
    if (!GetParam().result) {
        EXPECT_FALSE(got) << GetParam().text;
        return;
    }
    ASSERT_TRUE(got) << GetParam().text;
    EXPECT_EQ(got->toString(QUrl::FullyEncoded), QString::fromUtf8(GetParam().result));
}

INSTANTIATE_TEST_SUITE_P(Rules, SiteNormalizeTable,
                         ::testing::Values(NormalizeCase{"example.com", "https://example.com"},
                                           NormalizeCase{"  example.com/a?b=1#c \n", "https://example.com/a?b=1#c"},
                                           NormalizeCase{"exa mple.com", nullptr},
                                           NormalizeCase{"localhost", "https://localhost"},
                                           NormalizeCase{"http://localhost:8080", "http://localhost:8080"},
                                           NormalizeCase{"intranet", nullptr},
                                           NormalizeCase{".example.com", nullptr},
                                           NormalizeCase{"https://example.com.", nullptr},
                                           NormalizeCase{"ftp://example.com", nullptr},
                                           NormalizeCase{"javascript://example.com", nullptr},
                                           NormalizeCase{"HTTP://example.com", "http://example.com"},
                                           NormalizeCase{"   ", nullptr}));

namespace {
struct SitesRig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    int writes = 0;
    Subscription sub = store.onWrite([this](const JSONObject&) { ++writes; });
};
} // namespace

TEST(PinnedSites, StartsWithTheDefaultsWithoutWriting) {
    SitesRig rig;
    PinnedSites sites(rig.store);
    ASSERT_EQ(sites.sites().size(), 6);
    EXPECT_EQ(sites.sites().first().id, QStringLiteral("default-gmail"));
    EXPECT_EQ(rig.writes, 0);
}

TEST(PinnedSites, AddingTwiceGivesTheSameSiteAndATrailingSlashIsAnother) {
    SitesRig rig;
    PinnedSites sites(rig.store);
    auto a = sites.add(QStringLiteral("www.example.com"), QStringLiteral("  Mine  "));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title, QStringLiteral("Mine"));
    EXPECT_EQ(sites.add(QStringLiteral("www.example.com")), a);
    auto b = sites.add(QStringLiteral("www.example.com/"), QStringLiteral("   "));
    ASSERT_TRUE(b);
    EXPECT_NE(b->id, a->id);
    EXPECT_EQ(b->title, QStringLiteral("example.com"));
    EXPECT_EQ(PinnedSites(rig.store).sites().size(), 8);
}

TEST(PinnedSites, AFullListRefusesNewSitesButFindsPinnedOnes) {
    SitesRig rig;
    PinnedSites sites(rig.store);
    for (int i = sites.sites().size(); i < PinnedSites::max; ++i)
        ASSERT_TRUE(sites.add(QStringLiteral("s%1.example.com").arg(i)));
    EXPECT_FALSE(sites.add(QStringLiteral("new.example.com")));
    EXPECT_TRUE(sites.add(QStringLiteral("s10.example.com")));
}

TEST(PinnedSites, StoredValuesAreReadAllOrNothingAndCheckedAgain) {
    SitesRig rig;
    rig.store.write(JSONObject{{PinnedSites::key(), JSONValue(JSONArray{})}});
    EXPECT_TRUE(PinnedSites(rig.store).sites().isEmpty());
    rig.store.write(JSONObject{
        {PinnedSites::key(),
         JSONValue(JSONArray{JSONValue::object({{"id", "x"}, {"url", "https://a.example"}, {"title", "A"}}),
                             JSONValue::object({{"id", "y"}, {"url", "https://b.example"}})})}});
    EXPECT_EQ(PinnedSites(rig.store).sites().size(), 6);
    // A record edited by hand to another scheme never reaches the opener.
    rig.store.write(JSONObject{
        {PinnedSites::key(),
         JSONValue(JSONArray{JSONValue::object({{"id", "x"}, {"url", "file:///etc/passwd"}, {"title", "A"}}),
                             JSONValue::object({{"id", "y"}, {"url", "https://b.example"}, {"title", "B"}})})}});
    PinnedSites checked(rig.store);
    ASSERT_EQ(checked.sites().size(), 1);
    EXPECT_EQ(checked.sites().first().id, QStringLiteral("y"));
}

TEST(PinnedSites, RemoveAlwaysWritesAndSetBrowserOnlyOnChange) {
    SitesRig rig;
    PinnedSites sites(rig.store);
    sites.remove(QStringLiteral("nope"));
    EXPECT_EQ(rig.writes, 1);
    sites.setBrowser(QStringLiteral("default-github"), std::nullopt);
    EXPECT_EQ(rig.writes, 1);
    sites.setBrowser(QStringLiteral("default-github"), QStringLiteral("firefox"));
    EXPECT_EQ(rig.writes, 2);
    EXPECT_EQ(PinnedSites(rig.store).sites()[3].browser, QStringLiteral("firefox"));
}

// Reordering: a site lands where it is dropped, the rest keep their order, the new order is
// saved; a move to where it already stands writes nothing.
TEST(PinnedSites, MovingASiteKeepsTheOthersInOrder) {
    SitesRig rig;
    PinnedSites sites(rig.store);
    const auto ids = [](const PinnedSites& s) {
        QStringList out;
        for (const PinnedSite& site : s.sites()) out << site.id.mid(8); // without "default-"
        return out;
    };
    ASSERT_EQ(ids(sites), (QStringList{"gmail", "calendar", "youtube", "github", "claude", "notion"}));
    struct Case {
        const char* id;
        int to;
        QStringList after;
        int writes;
    };
    const Case cases[] = {
        {"notion", 0, {"notion", "gmail", "calendar", "youtube", "github", "claude"}, 1},
        {"gmail", 3, {"notion", "calendar", "youtube", "gmail", "github", "claude"}, 2},
        {"gmail", 3, {"notion", "calendar", "youtube", "gmail", "github", "claude"}, 2}, // already there
        {"calendar", 99, {"notion", "youtube", "gmail", "github", "claude", "calendar"}, 3}, // clamped to the end
        {"youtube", -5, {"youtube", "notion", "gmail", "github", "claude", "calendar"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(sites.move(QStringLiteral("default-") + c.id, c.to));
        EXPECT_EQ(ids(sites), c.after);
        EXPECT_EQ(rig.writes, c.writes);
    }
    EXPECT_FALSE(sites.move(QStringLiteral("nope"), 0));
    EXPECT_EQ(rig.writes, 4);
    EXPECT_EQ(ids(PinnedSites(rig.store)), cases[4].after); // kept for the next launch
}

TEST(SiteRules, IconLinks) {
    const QString html = QStringLiteral(
        "<link rel=\"icon\" href=\"/a.png\"><LINK REL='apple-touch-icon' HREF='/t.png'>"
        "<link rel=stylesheet href=/s.css><link rel=\"icon\" href=\"/x.SVG\">"
        "<link rel=\"shortcut icon\" href=\"i.ico?a=1&amp;b=2\"><link rel=\"icon\" href=\"data:image/png;base64,x\">"
        "<link rel=\"icon\" href=\"javascript:alert(1)\">");
    EXPECT_EQ(SiteRules::iconLinks(html, QUrl(QStringLiteral("https://e.example/dir/"))),
              (QStringList{"https://e.example/t.png", "https://e.example/a.png", "https://e.example/dir/i.ico?a=1&b=2"}));
    EXPECT_EQ(SiteRules::attr(QStringLiteral("<link href=\"\">"), QStringLiteral("href")), QString());
}

struct ImageCase {
    QByteArray bytes;
    bool image;
};
class SiteImageTable : public ::testing::TestWithParam<ImageCase> {};
TEST_P(SiteImageTable, Sniffs) { EXPECT_EQ(SiteRules::isImage(GetParam().bytes), GetParam().image); }
INSTANTIATE_TEST_SUITE_P(Rules, SiteImageTable,
                         ::testing::Values(ImageCase{QByteArray("\x00\x00\x01\x00", 4), true},
                                           ImageCase{QByteArray("\xFF\xD8\xFF"), false},
                                           ImageCase{QByteArray("\xFF\xD8\xFF\xE0"), true},
                                           ImageCase{QByteArray("\x89PNG\r\n"), true},
                                           ImageCase{QByteArray("GIF89a"), true},
                                           ImageCase{QByteArray("RIFF\0\0\0\0WEBP", 12), true},
                                           ImageCase{QByteArray("RIFF\0\0\0\0WAVE", 12), false},
                                           ImageCase{QByteArray("<svg xmlns"), false}));
