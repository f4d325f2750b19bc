#include "VetraCore/System/Weather.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

constexpr double kHour = 3'600'000;

WeatherHour hourAt(double at, int hour, double mm = 0, std::optional<int> chance = {}, int code = 0) {
    return WeatherHour{at, hour, mm, chance, code};
}

Weather weatherWith(int code, std::optional<QList<WeatherHour>> hours) {
    Weather w;
    w.place = {QStringLiteral("Berlin"), 52.52, 13.405};
    w.code = code;
    w.hours = std::move(hours);
    return w;
}

} // namespace

TEST(WeatherModel, ZoneCityNamesTheCityOfContinentalZones) {
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"America/New_York", "New York"},
        {"America/Argentina/Buenos_Aires", "Buenos Aires"},
        {"Asia/Calcutta", "Kolkata"},
        {"Europe/Kiev", "Kyiv"},
        {"Pacific/Port_Moresby", "Port Moresby"},
        {"America/Indiana/Indianapolis", "Indianapolis"},
        {"America//Chicago", "Chicago"},
        {"Etc/UTC", std::nullopt},
        {"UTC", std::nullopt},
        {"Antarctica/Casey", std::nullopt},
        {"Arctic/Longyearbyen", std::nullopt},
        {"Etc/GMT+5", std::nullopt},
        {"Europe", std::nullopt},
    };
    for (const auto& [zone, city] : cases)
        EXPECT_EQ(WeatherPlace::zoneCity(zone), city) << zone.toStdString();
}

TEST(WeatherModel, MatchDropsARegionThatRepeatsTheName) {
    const WeatherMatch berlin({QStringLiteral("Berlin"), 52.52, 13.4}, QStringLiteral("Berlin"), QStringLiteral("Germany"));
    EXPECT_FALSE(berlin.region());
    EXPECT_EQ(berlin.id(), QStringLiteral("Berlin||Germany"));
    EXPECT_EQ(berlin.detail(), QStringLiteral("Germany"));
    const WeatherMatch bare({QStringLiteral("Berlin"), 52.52, 13.4}, QStringLiteral("Berlin"), QString());
    EXPECT_EQ(bare.detail(), QString());
    const WeatherMatch paris({QStringLiteral("Paris"), 48.85, 2.35}, QStringLiteral("Île-de-France"),
                             QStringLiteral("France"));
    EXPECT_EQ(paris.id(), QStringLiteral("Paris|Île-de-France|France"));
    EXPECT_EQ(paris.detail(), QStringLiteral("Île-de-France, France"));
    EXPECT_NEAR(berlin.km(paris), 877, 15);
}

TEST(WeatherModel, WetAndSnowHours) {
    EXPECT_TRUE(hourAt(0, 0, 0.1).wet());
    EXPECT_FALSE(hourAt(0, 0, 0.09, 59).wet());
    EXPECT_TRUE(hourAt(0, 0, 0, 60).wet());
    EXPECT_FALSE(hourAt(0, 0, 0).wet());
    EXPECT_TRUE(hourAt(0, 0, 0, {}, 86).snow());
    EXPECT_FALSE(hourAt(0, 0, 0, {}, 61).snow());
    for (int code : {51, 67, 80, 82, 95, 97, 98, 99, 71})
        EXPECT_TRUE(isWetWeatherCode(code)) << code;
    for (int code : {50, 68, 70, 72, 79, 83, 94, 3})
        EXPECT_FALSE(isWetWeatherCode(code)) << code;
}

TEST(WeatherModel, WetHourCountsAnHourUntilItEnds) {
    const double now = 10 * kHour;
    const Weather began = weatherWith(3, QList<WeatherHour>{hourAt(now - 59 * 60'000, 9, 1)});
    EXPECT_TRUE(began.wetHour(now));
    const Weather ended = weatherWith(3, QList<WeatherHour>{hourAt(now - kHour, 9, 1)});
    EXPECT_FALSE(ended.wetHour(now));
}

TEST(WeatherModel, RainSentences) {
    const double now = 14 * kHour + 20 * 60'000;
    struct Case {
        const char* name;
        int code;
        std::optional<QList<WeatherHour>> hours;
        std::optional<QString> sentence;
    };
    const QList<Case> cases{
        {"rain later", 3, QList<WeatherHour>{hourAt(14 * kHour, 14), hourAt(15 * kHour, 15, 0.5)}, "Rain at 3 pm"},
        {"snow later", 3, QList<WeatherHour>{hourAt(15 * kHour, 15, 0, 80, 73)}, "Snow at 3 pm"},
        {"rain until", 61,
         QList<WeatherHour>{hourAt(14 * kHour, 14, 1), hourAt(15 * kHour, 15, 1), hourAt(17 * kHour, 17)},
         "Rain until 5 pm"},
        {"snow now", 71, QList<WeatherHour>{hourAt(15 * kHour, 15, 1)}, "Snow now"},
        {"no hours rain", 61, std::nullopt, "Rain now"},
        {"no hours snow", 71, std::nullopt, "Snow now"},
        {"dry", 3, QList<WeatherHour>{hourAt(15 * kHour, 15)}, std::nullopt},
        // A wet hour under way while the code is dry still reads as rain now.
        {"wet hour begun", 2, QList<WeatherHour>{hourAt(14 * kHour, 14, 1), hourAt(16 * kHour, 16)}, "Rain until 4 pm"},
        // The current hour never serves as the dry hour of "until".
        {"current hour dry", 61, QList<WeatherHour>{hourAt(14 * kHour, 14)}, "Rain now"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weatherWith(c.code, c.hours).rainSentence(now), c.sentence) << c.name;
}

TEST(WeatherModel, MorningPeekOnlyInTheMorningAndOnceADay) {
    const Weather w = weatherWith(61, std::nullopt);
    const QString day = QStringLiteral("2025-03-07");
    EXPECT_FALSE(w.morningPeek(0, day, 5, std::nullopt));
    EXPECT_FALSE(w.morningPeek(0, day, 12, std::nullopt));
    EXPECT_FALSE(w.morningPeek(0, day, 6, day));
    EXPECT_EQ(w.morningPeek(0, day, 11, std::nullopt), QStringLiteral("Rain now"));
    EXPECT_EQ(w.morningPeek(0, day, 6, QStringLiteral("2025-03-06")), QStringLiteral("Rain now"));
}

TEST(WeatherModel, LabelsAndDegrees) {
    const QList<std::pair<int, QString>> labels{{0, "12 am"}, {12, "12 pm"}, {15, "3 pm"}, {23, "11 pm"}, {9, "9 am"}};
    for (const auto& [h, text] : labels)
        EXPECT_EQ(WeatherHour::label(h), text);
    const QList<std::pair<double, QString>> degrees{
        {-0.4, "0°"}, {2.5, "3°"}, {-2.5, "-3°"}, {21.2, "21°"}, {std::nan(""), "--°"}, {1e300, "--°"}};
    for (const auto& [t, text] : degrees)
        EXPECT_EQ(Weather::degrees(t), text) << t;
}

TEST(WeatherModel, SearchTextNeedsTwoCharacters) {
    EXPECT_FALSE(OpenMeteo::searchText(QStringLiteral("  R \n")));
    EXPECT_EQ(OpenMeteo::searchText(QStringLiteral(" Ro ")), QStringLiteral("Ro"));
    EXPECT_FALSE(OpenMeteo::searchText(QStringLiteral("e\u0301")));
}

TEST(WeatherModel, FreshnessIsAnHourForTheSamePlace) {
    Weather w = weatherWith(0, std::nullopt);
    w.fetched = 1'000'000;
    const WeatherPlace place = w.place;
    EXPECT_TRUE(OpenMeteo::fresh(w, place, w.fetched));
    EXPECT_TRUE(OpenMeteo::fresh(w, place, w.fetched + OpenMeteo::maxAge - 1));
    EXPECT_FALSE(OpenMeteo::fresh(w, place, w.fetched + OpenMeteo::maxAge));
    EXPECT_FALSE(OpenMeteo::fresh(w, place, w.fetched - 1));
    WeatherPlace moved = place;
    moved.lat += 0.00001;
    EXPECT_FALSE(OpenMeteo::fresh(w, moved, w.fetched));
    EXPECT_FALSE(OpenMeteo::fresh(std::nullopt, place, w.fetched));
    EXPECT_FALSE(OpenMeteo::fresh(w, std::nullopt, w.fetched));
}

TEST(WeatherModel, MergePutsTheBestAnswerFirst) {
    const auto m = [](const char* name, double lat, double lon, const char* country = "X") {
        return WeatherMatch({QString::fromUtf8(name), lat, lon}, std::nullopt, QString::fromUtf8(country));
    };
    QList<WeatherMatch> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(m("City", i * 10.0, 0, QByteArray::number(i).constData()));
    EXPECT_EQ(OpenMeteo::merge(std::nullopt, ten, 8), ten.mid(0, 8));
    const WeatherMatch b = m("B", 50, 10);
    const WeatherMatch a = m("A", 50.1, 10.1);
    const WeatherMatch c = m("C", 10, 10);
    const WeatherMatch d = m("A", 20, 20);
    EXPECT_EQ(OpenMeteo::merge(b, {a, c, d}, 8), (QList<WeatherMatch>{a, c}));
    const WeatherMatch twin = m("B", 0, 0);
    EXPECT_EQ(OpenMeteo::merge(b, {c, twin}, 8), (QList<WeatherMatch>{b, c}));
    EXPECT_TRUE(OpenMeteo::merge(b, {c}, 0).isEmpty());
}

TEST(WeatherModel, StoredFormRoundTripsAndRejectsMissingKeys) {
    Weather w = weatherWith(61, QList<WeatherHour>{hourAt(1000, 9, 0.5, 40, 61), hourAt(2000, 10)});
    w.high = 12.5;
    w.fetched = 123;
    const auto json = toJSON(w);
    ASSERT_TRUE(json);
    EXPECT_EQ(fromJSON<Weather>(*json), w);
    // No null is written for absent values.
    EXPECT_FALSE(json->member("low"));
    EXPECT_FALSE(json->member("hours")->items()[1].member("chance"));
    JSONObject broken = json->members();
    broken.remove("isDay");
    EXPECT_FALSE(fromJSON<Weather>(JSONValue(broken)));
    JSONObject fractional = json->members();
    fractional.insert("code", 61.5);
    EXPECT_FALSE(fromJSON<Weather>(JSONValue(fractional)));
}
