#include "VetraCore/System/Weather.h"

#include "../Connections/FakeHTTP.h"

#include <gtest/gtest.h>
#include <QDateTime>

using namespace vetra;
using namespace vetra::test;

namespace {

double utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch(); }

JSONValue answer(const char* text) { return *JSONValue::parse(QByteArray(text)); }

const WeatherPlace kBerlin{QStringLiteral("Berlin"), 52.52, 13.405};

} // namespace

TEST(OpenMeteo, ForecastURLCarriesTheFixedQuery) {
    const QString plain = OpenMeteo::forecastURL(kBerlin, false, QStringLiteral("https://h"));
    EXPECT_EQ(plain, QStringLiteral("https://h/v1/forecast?latitude=52.5200&longitude=13.4050"
                                    "&current=temperature_2m,weather_code,is_day"
                                    "&daily=temperature_2m_max,temperature_2m_min"
                                    "&hourly=precipitation,precipitation_probability,weather_code"
                                    "&forecast_days=1&timezone=auto"));
    const QString sydney = OpenMeteo::forecastURL({QStringLiteral("Sydney"), -33.86882, 151.20929}, true);
    EXPECT_TRUE(sydney.startsWith(OpenMeteo::forecastHost + QStringLiteral("/v1/forecast?latitude=-33.8688&longitude=151.2093")));
    EXPECT_TRUE(sydney.endsWith(QStringLiteral("&temperature_unit=fahrenheit")));
    EXPECT_FALSE(plain.contains(QStringLiteral("temperature_unit")));
}

TEST(OpenMeteo, SearchURLEncodesTheTypedText) {
    EXPECT_EQ(OpenMeteo::geocodeURL(QStringLiteral("São Paulo&x=1"), 8, QStringLiteral("https://g")),
              QStringLiteral("https://g/v1/search?name=S%C3%A3o%20Paulo%26x%3D1&count=8&format=json"));
}

TEST(OpenMeteo, ParsesAForecast) {
    const JSONValue json = answer(R"({"timezone":"Europe/Berlin","utc_offset_seconds":7200,
        "current_units":{"temperature_2m":"°F"},
        "current":{"temperature_2m":21.4,"weather_code":61.9,"is_day":0},
        "daily":{"temperature_2m_max":[24.0],"temperature_2m_min":[12.5]},
        "hourly":{"time":["2024-05-01T14:00","2024-05-01T15:00"],"precipitation":[0.4],
                  "precipitation_probability":[40,null],"weather_code":[61,3]}})");
    const auto w = OpenMeteo::parseForecast(json, kBerlin, 42);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->place, kBerlin);
    EXPECT_EQ(w->temp, 21.4);
    EXPECT_EQ(w->code, 61);
    EXPECT_FALSE(w->isDay);
    EXPECT_EQ(w->unit, QStringLiteral("°F"));
    EXPECT_EQ(w->high, 24.0);
    EXPECT_EQ(w->low, 12.5);
    EXPECT_EQ(w->fetched, 42);
    ASSERT_TRUE(w->hours);
    ASSERT_EQ(w->hours->size(), 2);
    EXPECT_EQ(w->hours->at(0), (WeatherHour{utc("2024-05-01T12:00:00Z"), 14, 0.4, 40, 61}));
    EXPECT_EQ(w->hours->at(1), (WeatherHour{utc("2024-05-01T13:00:00Z"), 15, 0, std::nullopt, 3}));
}

TEST(OpenMeteo, ForecastDefaultsAndRefusals) {
    struct Case {
        const char* name;
        const char* json;
        bool parses;
        bool isDay;
        const char* unit;
        bool hours;
    };
    const QList<Case> cases{
        {"no weather code", R"({"current":{"temperature_2m":1}})", false, true, "", false},
        {"no current", R"({"daily":{}})", false, true, "", false},
        {"not an object", R"([1])", false, true, "", false},
        {"bare", R"({"current":{"temperature_2m":1,"weather_code":0}})", true, true, "°C", false},
        {"day zero", R"({"current":{"temperature_2m":1,"weather_code":0,"is_day":0}})", true, false, "°C", false},
        {"huge code", R"({"current":{"temperature_2m":1,"weather_code":1e30},"hourly":{"time":[]}})", true, true, "°C", true},
    };
    for (const Case& c : cases) {
        const auto w = OpenMeteo::parseForecast(answer(c.json), kBerlin, 0);
        ASSERT_EQ(bool(w), c.parses) << c.name;
        if (!w) continue;
        EXPECT_EQ(w->isDay, c.isDay) << c.name;
        EXPECT_EQ(w->unit, QString::fromUtf8(c.unit)) << c.name;
        EXPECT_FALSE(w->high) << c.name;
        EXPECT_EQ(bool(w->hours), c.hours) << c.name;
    }
}

TEST(OpenMeteo, HoursPairByIndexAndSkipBadTimes) {
    QByteArray times, rain;
    for (int h = 0; h < 24; ++h) {
        times += (h ? "," : "") + QByteArray("\"2024-05-01T") + (h < 10 ? "0" : "") + QByteArray::number(h) + ":00\"";
        if (h < 23) rain += (h ? "," : "") + QByteArray::number(h);
    }
    const auto all = OpenMeteo::parseHours(answer(("{\"hourly\":{\"time\":[" + times + "],\"precipitation\":[" + rain + "]}}").constData()));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 24);
    EXPECT_EQ(all->at(22).mm, 22);
    EXPECT_EQ(all->at(23).mm, 0);

    const auto skipped = OpenMeteo::parseHours(
        answer(R"({"hourly":{"time":["2024-05-01T14:00","14 o'clock",7,"2024-05-01T16:00"],"precipitation":[1,2,3,4]}})"));
    ASSERT_TRUE(skipped);
    ASSERT_EQ(skipped->size(), 2);
    EXPECT_EQ(skipped->at(1).mm, 4);
    EXPECT_EQ(skipped->at(1).hour, 16);

    const auto empty = OpenMeteo::parseHours(answer(R"({"hourly":{"time":[]}})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(OpenMeteo::parseHours(answer(R"({"hourly":{}})")));
}

// Berlin moves its clocks from 02:00 to 03:00 on 30 March 2025; the answer's single offset
// (+1 h, that of the day's start) would put every later hour an hour off.
TEST(OpenMeteo, HoursUseTheAnswersZoneOnADaylightSavingDay) {
    const auto hours = OpenMeteo::parseHours(answer(R"({"timezone":"Europe/Berlin","utc_offset_seconds":3600,
        "hourly":{"time":["2025-03-30T01:00","2025-03-30T03:00","2025-03-30T15:00"]}})"));
    ASSERT_TRUE(hours);
    ASSERT_EQ(hours->size(), 3);
    EXPECT_EQ(hours->at(0).at, utc("2025-03-30T00:00:00Z"));
    EXPECT_EQ(hours->at(1).at, utc("2025-03-30T01:00:00Z"));
    EXPECT_EQ(hours->at(2).at, utc("2025-03-30T13:00:00Z"));
    EXPECT_EQ(hours->at(2).hour, 15);
    // Without a zone it knows, the answer's offset is all there is.
    const auto offsetOnly = OpenMeteo::parseHours(answer(R"({"timezone":"Mars/Olympus","utc_offset_seconds":7200,
        "hourly":{"time":["2024-05-01T14:00"]}})"));
    EXPECT_EQ(offsetOnly->at(0).at, utc("2024-05-01T12:00:00Z"));
}

TEST(OpenMeteo, MatchesDropDuplicatesAndIncompleteResults) {
    const auto matches = OpenMeteo::parseMatches(answer(R"({"results":[
        {"name":"Springfield","latitude":39.8,"longitude":-89.6,"admin1":"Illinois","country":"United States"},
        {"name":"Springfield","latitude":40,"longitude":-89,"admin1":"Illinois","country":"United States"},
        {"name":"Berlin","latitude":52.5,"longitude":13.4,"admin1":"Berlin","country":"Germany"},
        {"name":"Nowhere","longitude":1}]})"));
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].place().lat, 39.8);
    EXPECT_FALSE(matches[1].region());
    EXPECT_TRUE(OpenMeteo::parseMatches(answer("{}")).isEmpty());
    EXPECT_EQ(OpenMeteo::parseGeocode(answer(R"({"results":[{"name":"Rome","latitude":41.9,"longitude":12.5}]})")),
              (WeatherPlace{QStringLiteral("Rome"), 41.9, 12.5}));
    EXPECT_FALSE(OpenMeteo::parseGeocode(answer("{}")));
}

TEST(OpenMeteo, CodeWordsAndSymbols) {
    EXPECT_EQ(OpenMeteo::words(97), QStringLiteral("Unknown"));
    EXPECT_EQ(OpenMeteo::words(-1), QStringLiteral("Unknown"));
    EXPECT_EQ(OpenMeteo::words(96), QStringLiteral("Thunderstorm, hail"));
    EXPECT_EQ(OpenMeteo::symbol(3, true), QStringLiteral("cloud"));
    EXPECT_EQ(OpenMeteo::symbol(1, false), QStringLiteral("moon.stars"));
    EXPECT_EQ(OpenMeteo::symbol(2, false), QStringLiteral("cloud.moon"));
    EXPECT_EQ(OpenMeteo::symbol(45, true), QStringLiteral("cloud.fog"));
    EXPECT_EQ(OpenMeteo::symbol(45, false), QStringLiteral("cloud.fog"));
    EXPECT_EQ(OpenMeteo::symbol(86, true), QStringLiteral("cloud.snow"));
}

TEST(OpenMeteo, ClientReportsRefusalsByStatus) {
    FakeHTTP http;
    WeatherClient client(http, [] { return 5.0; }, QStringLiteral("https://f"), QStringLiteral("https://g"));
    http.onJSON("https://f/", 503, JSONValue::object({}));
    http.onJSON("https://f/", 200, JSONValue::object({}));
    http.onText("https://f/", 200, QStringLiteral("not json"));
    http.on("https://f/", HTTPTransportError(QStringLiteral("timed out"), QStringLiteral("5")));
    for (const char* expected : {"Open-Meteo answered 503", "Open-Meteo answered 200", "Open-Meteo answered 200", "timed out"}) {
        const auto ran = run(client.forecast(kBerlin, false));
        ASSERT_TRUE(ran.error) << expected;
        try {
            std::rethrow_exception(ran.error);
        } catch (const HTTPTransportError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(expected));
        }
    }
    http.onJSON("https://g/", 200, JSONValue::object({}));
    const auto none = run(client.search(QStringLiteral("Atlantis")));
    ASSERT_TRUE(none.value);
    EXPECT_TRUE(none.value->isEmpty());
    http.onJSON("https://g/", 404, JSONValue::object({}));
    EXPECT_TRUE(run(client.geocode(QStringLiteral("Rome"))).error);
    EXPECT_TRUE(http.sent.last().url.contains(QStringLiteral("count=1")));
    EXPECT_EQ(http.sent.first().timeout, 15);
    EXPECT_EQ(http.sent.first().method, QStringLiteral("GET"));
}
