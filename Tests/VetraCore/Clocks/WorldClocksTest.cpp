#include "VetraCore/Clocks/WorldClocks.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>

using namespace vetra;

namespace {

double at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch(); }

QStringList systemZones() {
    QStringList out;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        out.append(QString::fromUtf8(id));
    return out;
}

} // namespace

TEST(WorldCities, TableLoadsWithKnownZonesInPopulationOrder) {
    const auto& all = WorldCities::all();
    ASSERT_GT(all.size(), 400);
    EXPECT_EQ(all.first().name, QStringLiteral("Shanghai"));
    EXPECT_EQ(all.last().name, QStringLiteral("Ngerulmud"));
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(QTimeZone::isTimeZoneIdAvailable(all[i].zone.toUtf8())) << all[i].zone.toStdString();
        EXPECT_EQ(all[i].country.size(), 2) << all[i].name.toStdString();
        if (i) {
            EXPECT_LE(all[i].population, all[i - 1].population) << all[i].name.toStdString();
        }
    }
}

TEST(WorldCities, WordsFoldCaseAccentsAndWidth) {
    const QList<std::pair<QString, QStringList>> cases{
        {"Köln", {"koln"}},
        {"Port-aux-Français", {"port", "aux", "francais"}},
        {"St. Petersburg", {"st", "petersburg"}},
        {"ＡＢＣ 12", {"abc", "12"}},
        {" -- ", {}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(WorldCities::words(text), words) << text.toStdString();
}

TEST(WorldCities, SearchRanksExactPrefixAndInnerMatches) {
    const QStringList zones = systemZones();
    const auto first = [&](const char* q) {
        const auto m = WorldCities::search(QString::fromUtf8(q), 8, WorldCities::all(), zones);
        return m.isEmpty() ? QString() : m.first().name;
    };
    for (const char* q : {"nyc", "NYC", "new york", "york", "new"})
        EXPECT_EQ(first(q), QStringLiteral("New York City")) << q;
    for (const char* q : {"koln", "Köln", "KÖLN", "cologne"})
        EXPECT_EQ(first(q), QStringLiteral("Köln")) << q;
    EXPECT_TRUE(WorldCities::search(QStringLiteral(" .- "), 8, WorldCities::all(), zones).isEmpty());
    // A zone whose city the table does not list is found under its own name.
    const auto mons = WorldCities::search(QStringLiteral("olympus"), 8, WorldCities::all(), {QStringLiteral("Mars/Olympus_Mons")});
    ASSERT_EQ(mons.size(), 1);
    EXPECT_EQ(mons[0], (WorldCities::Match{QStringLiteral("Olympus Mons"), std::nullopt, QStringLiteral("Mars/Olympus_Mons")}));
    // A zone whose city is in the table is not offered twice.
    const auto ba = WorldCities::search(QStringLiteral("buenos"), 8, WorldCities::all(),
                                        {QStringLiteral("America/Argentina/Buenos_Aires")});
    ASSERT_EQ(ba.size(), 1);
    EXPECT_EQ(ba[0].country, QStringLiteral("AR"));
    EXPECT_EQ(WorldCities::search(QStringLiteral("a"), 8, WorldCities::all(), zones).size(), 8);
}

TEST(WorldCities, BadRowsAreSkipped) {
    const auto cities = WorldCities::parse(QStringLiteral("A|X|UTC|1|\nB|X|UTC|\nC|X|UTC|x|\nD|X|UTC|2|a|b\nE|X|UTC|3|e1,,e2"));
    ASSERT_EQ(cities.size(), 2);
    EXPECT_EQ(cities[1].aliases, (QStringList{"e1", "e2"}));
    EXPECT_EQ(cities[1].keys.size(), 3);
}

TEST(WorldClocks, ListRules) {
    EXPECT_EQ(WorldClocks::sanitize({"Asia/Tokyo", "Nowhere/City", "Asia/Tokyo", "Europe/Paris"}),
              (QStringList{"Asia/Tokyo", "Europe/Paris"}));
    const QStringList ten{"Asia/Tokyo",       "Europe/Paris",  "Europe/Berlin",   "America/New_York", "Asia/Kolkata",
                          "Australia/Sydney", "Europe/London", "America/Chicago", "Africa/Cairo",     "Asia/Dubai"};
    EXPECT_EQ(WorldClocks::sanitize(ten), ten.mid(0, 8));
    EXPECT_EQ(WorldClocks::add(QStringLiteral("Asia/Dubai"), ten.mid(0, 8)), ten.mid(0, 8));
    EXPECT_EQ(WorldClocks::add(QStringLiteral("Asia/Tokyo"), {"Europe/Paris", "Asia/Tokyo"}),
              (QStringList{"Europe/Paris", "Asia/Tokyo"}));
    EXPECT_EQ(WorldClocks::remove(QStringLiteral("Asia/Dubai"), {"Nowhere/City"}), QStringList{"Nowhere/City"});
    EXPECT_EQ(WorldClocks::city(QStringLiteral("America/Argentina/Buenos_Aires")), QStringLiteral("Buenos Aires"));
    EXPECT_EQ(WorldClocks::city(QStringLiteral("UTC")), QStringLiteral("UTC"));
}

TEST(WorldClocks, OffsetTexts) {
    struct Case {
        const char* zone;
        const char* local;
        const char* now;
        const char* words;
        const char* shortText;
    };
    const QList<Case> cases{
        {"Asia/Kolkata", "UTC", "2025-01-10T12:00:00Z", "5 h 30 min ahead", "+5:30"},
        {"Asia/Tokyo", "America/Los_Angeles", "2025-01-11T04:00:00Z", "Tomorrow, 17 h ahead", "Tomorrow · +17h"},
        {"America/New_York", "Asia/Tokyo", "2025-01-10T23:00:00Z", "Yesterday, 14 h behind", "Yesterday · \u221214h"},
        {"Europe/Paris", "Europe/Paris", "2025-01-10T12:00:00Z", "Same time", "Same time"},
        {"Europe/London", "Europe/Paris", "2025-01-10T12:00:00Z", "1 h behind", "\u22121h"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorldClocks::offsetWords(c.zone, c.local, at(c.now)), QString::fromUtf8(c.words)) << c.zone;
        EXPECT_EQ(WorldClocks::offsetShort(c.zone, c.local, at(c.now)), QString::fromUtf8(c.shortText)) << c.zone;
    }
    EXPECT_EQ(WorldClocks::utcOffset("Asia/Kathmandu", at("2025-01-10T12:00:00Z")), QStringLiteral("UTC+5:45"));
    EXPECT_EQ(WorldClocks::utcOffset("Asia/Tokyo", at("2025-01-10T12:00:00Z")), QStringLiteral("UTC+9"));
    EXPECT_EQ(WorldClocks::utcOffset("America/Los_Angeles", at("2025-01-10T12:00:00Z")), QStringLiteral("UTC\u22128"));
    EXPECT_EQ(WorldClocks::utcOffset("UTC", at("2025-01-10T12:00:00Z")), QStringLiteral("UTC"));
}

TEST(WorldClocks, RowsUseCustomNamesAndLocalTimes) {
    const auto rows = WorldClocks::rows({"Asia/Tokyo", "Nowhere/City", "Europe/Paris"}, {{"Asia/Tokyo", "Home"}, {"Asia/Dubai", "X"}},
                                        at("2025-01-10T12:05:00Z"), "UTC");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].city, QStringLiteral("Home"));
    EXPECT_EQ(rows[0].time, QStringLiteral("9:05 pm"));
    EXPECT_EQ(rows[1].city, QStringLiteral("Paris"));
    EXPECT_EQ(rows[1].time, QStringLiteral("1:05 pm"));
    EXPECT_EQ(rows[1].shortText, QStringLiteral("+1h"));
}
