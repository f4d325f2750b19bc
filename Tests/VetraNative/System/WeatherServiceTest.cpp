// The weather service against a scripted web client, a stand-in location source and a
// store in a temporary folder.
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/System/WeatherService.h"

#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDateTime>

using namespace vetra;
using namespace vetra::test;

namespace {

constexpr double kMinute = 60'000;

// A location service that answers when the test says so.
class StandInLocation : public LocationSource {
public:
    void request(std::function<void(std::optional<GeoFix>)> done) override {
        ++requests;
        pending.append(std::move(done));
    }
    void answer(std::optional<GeoFix> fix) {
        const auto waiting = std::move(pending);
        pending.clear();
        for (const auto& done : waiting)
            done(fix);
    }
    int requests = 0;
    QList<std::function<void(std::optional<GeoFix>)>> pending;
};

JSONValue forecastJSON(double temp = 18) {
    return *JSONValue::parse(QStringLiteral(R"({"current":{"temperature_2m":%1,"weather_code":61,"is_day":1},
        "hourly":{"time":["2025-05-01T09:00"],"precipitation":[1]}})").arg(temp));
}

JSONValue placesJSON(const char* name, double lat, double lon) {
    return *JSONValue::parse(QStringLiteral(R"({"results":[{"name":"%1","latitude":%2,"longitude":%3,"country":"X"}]})")
                                 .arg(QString::fromUtf8(name))
                                 .arg(lat)
                                 .arg(lon));
}

struct Rig {
    TempDir dir;
    VetraStore store{dir.path()};
    FakeHTTP http;
    StandInLocation location;
    double now = QDateTime::fromString(QStringLiteral("2025-05-01T09:30:00"), Qt::ISODate).toMSecsSinceEpoch();
    QByteArray zone = "Europe/Paris";
    bool focus = false;
    QList<QStringList> peeks;
    Visibility* visibility = nullptr;
    std::optional<bool> locationService; // unset: not asked
    std::unique_ptr<WeatherService> service;

    WeatherService& make() {
        WeatherService::Deps d;
        d.store = &store;
        d.http = &http;
        d.location = &location;
        if (locationService) d.locationService = [this] { return *locationService; };
        d.now = [this] { return now; };
        d.zone = [this] { return zone; };
        d.fahrenheit = [] { return false; };
        d.focusMode = [this] { return focus; };
        d.peek = [this](const QString& t, const QString& s, double ms) { peeks.append({t, s, QString::number(ms)}); };
        d.visibility = visibility;
        d.forecastHost = QStringLiteral("https://f");
        d.geocodeHost = QStringLiteral("https://g");
        service = std::make_unique<WeatherService>(std::move(d));
        return *service;
    }
    void runTask(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
};

} // namespace

TEST(WeatherService, FirstLaunchGuessesTheCityFromTheTimeZone) {
    Rig rig;
    rig.http.onJSON("https://g/", 200, placesJSON("Paris", 48.85, 2.35));
    rig.http.onJSON("https://f/", 200, forecastJSON());
    WeatherService& s = rig.make();
    rig.runTask(s.refresh(false));
    ASSERT_TRUE(s.city());
    EXPECT_EQ(s.city()->name, QStringLiteral("Paris"));
    EXPECT_TRUE(s.guessed());
    EXPECT_EQ(rig.store[QStringLiteral("weather.fromTimeZone")], JSONValue(true));
    ASSERT_TRUE(s.weather());
    EXPECT_EQ(s.weather()->place, *s.city());
    EXPECT_TRUE(rig.http.sent[0].url.startsWith(QStringLiteral("https://g/v1/search?name=Paris&count=1")));
    EXPECT_EQ(fromJSON<Weather>(*rig.store[QStringLiteral("weather")]), s.weather());
    EXPECT_EQ(s.armedDelay(), OpenMeteo::maxAge);
    // Picking a place ends the guess.
    rig.http.onJSON("https://f/", 200, forecastJSON(20));
    rig.runTask(s.use({QStringLiteral("Rome"), 41.9, 12.5}));
    EXPECT_FALSE(s.guessed());
    EXPECT_EQ(rig.store[QStringLiteral("weather.fromTimeZone")], JSONValue(false));
    EXPECT_EQ(s.weather()->temp, 20);
}

// A wake of the visibility the service was built over reads the weather again once it is old;
// a service built over none hears no wake, and a wake of another visibility reaches neither.
TEST(WeatherService, AWakeOfItsOwnVisibilityReadsTheWeatherAgain) {
    struct Case {
        const char* name;
        bool given;
        int forecastsAfterWake;
    };
    for (const Case& c : {Case{"its own visibility", true, 2}, Case{"no visibility", false, 1}}) {
        SCOPED_TRACE(c.name);
        ScreenSleep screens;
        Visibility::Deps vd;
        vd.screens = &screens;
        vd.offscreen = true;
        Visibility visibility(vd);
        ScreenSleep otherScreens;
        Visibility::Deps od;
        od.screens = &otherScreens;
        od.offscreen = true;
        Visibility other(od);
        Rig rig;
        rig.http.onJSON("https://g/", 200, placesJSON("Paris", 48.85, 2.35));
        rig.http.onJSON("https://f/", 200, forecastJSON());
        if (c.given) rig.visibility = &visibility;
        WeatherService& s = rig.make();
        const auto forecasts = [&] {
            int n = 0;
            for (const auto& r : rig.http.sent) n += r.url.startsWith(QStringLiteral("https://f/")) ? 1 : 0;
            return n;
        };
        s.start();
        ASSERT_TRUE(test::waitFor([&] { return forecasts() == 1 && !s.loading(); }));
        rig.now += 2 * OpenMeteo::maxAge;
        emit otherScreens.sleeping(true);
        emit otherScreens.sleeping(false);
        test::turnTheLoop();
        EXPECT_EQ(forecasts(), 1) << "another visibility's wake";
        emit screens.sleeping(true);
        emit screens.sleeping(false);
        if (c.forecastsAfterWake > 1) {
            ASSERT_TRUE(test::waitFor([&] { return forecasts() == c.forecastsAfterWake; }));
        }
        test::turnTheLoop();
        EXPECT_EQ(forecasts(), c.forecastsAfterWake);
    }
}

TEST(WeatherService, NoCityForAZoneWithoutOneAsksNothing) {
    Rig rig;
    rig.zone = "Etc/UTC";
    WeatherService& s = rig.make();
    rig.runTask(s.refresh(false));
    EXPECT_TRUE(rig.http.sent.isEmpty());
    EXPECT_FALSE(s.armedDelay());
    EXPECT_FALSE(s.problem());
}

TEST(WeatherService, AFreshSnapshotIsNotFetchedAgain) {
    Rig rig;
    rig.http.onJSON("https://f/", 200, forecastJSON());
    WeatherService& s = rig.make();
    rig.runTask(s.use({QStringLiteral("Rome"), 41.9, 12.5}));
    ASSERT_EQ(rig.http.sent.size(), 1);
    rig.now += 59 * kMinute;
    rig.runTask(s.refresh(false));
    EXPECT_EQ(rig.http.sent.size(), 1);
    // Never sooner than a minute.
    EXPECT_EQ(s.armedDelay(), kMinute);
}

TEST(WeatherService, AFailedForecastKeepsTheOldSnapshotAndRetriesInAMinute) {
    Rig rig;
    rig.http.onJSON("https://f/", 200, forecastJSON());
    WeatherService& s = rig.make();
    rig.runTask(s.use({QStringLiteral("Rome"), 41.9, 12.5}));
    const auto before = s.weather();
    rig.now += 3 * 60 * kMinute;
    rig.http.onJSON("https://f/", 500, JSONValue::object({}));
    rig.runTask(s.refresh(false));
    EXPECT_EQ(s.problem(), WeatherService::unreachable);
    EXPECT_EQ(s.weather(), before);
    EXPECT_EQ(s.armedDelay(), kMinute);
    EXPECT_FALSE(s.loading());
}

TEST(WeatherService, LocationFixesAreSharedAndRoundedToTwoDecimals) {
    Rig rig;
    rig.http.sticky = true;
    rig.http.onJSON("https://f/", 200, forecastJSON());
    WeatherService& s = rig.make();
    auto first = s.useMyLocation();
    EXPECT_TRUE(s.loading());
    // A second refresh meanwhile is dropped and asks for no second fix.
    rig.runTask(s.refresh(true));
    EXPECT_EQ(rig.location.requests, 1);
    rig.location.answer(GeoFix{52.51937, 13.40549});
    rig.runTask(std::move(first));
    ASSERT_TRUE(s.weather());
    EXPECT_EQ(s.weather()->place, (WeatherPlace{QStringLiteral("Here"), 52.52, 13.41}));
    EXPECT_TRUE(rig.http.sent.last().url.contains(QStringLiteral("latitude=52.5200&longitude=13.4100")));
    // A fresh snapshot for the last fix needs no new fix.
    rig.runTask(s.refresh(false));
    EXPECT_EQ(rig.location.requests, 1);
}

TEST(WeatherService, DeniedLocationFallsBackToTheCityOrSaysSo) {
    Rig rig;
    rig.http.sticky = true;
    rig.http.onJSON("https://f/", 200, forecastJSON());
    rig.zone = "Etc/UTC";
    WeatherService& s = rig.make();
    auto asked = s.useMyLocation();
    rig.location.answer(std::nullopt);
    rig.runTask(std::move(asked));
    EXPECT_EQ(s.problem(), WeatherService::locationOff);
    EXPECT_FALSE(s.weather());
    EXPECT_TRUE(rig.http.sent.isEmpty());

    rig.store.encode(QStringLiteral("weather.city"), WeatherPlace{QStringLiteral("Rome"), 41.9, 12.5});
    WeatherService& withCity = rig.make();
    auto again = withCity.refresh(true);
    rig.location.answer(std::nullopt);
    rig.runTask(std::move(again));
    ASSERT_TRUE(withCity.weather());
    EXPECT_EQ(withCity.weather()->place.name, QStringLiteral("Rome"));
    EXPECT_FALSE(withCity.problem());
}

TEST(WeatherService, SetCityReportsWhatWentWrong) {
    Rig rig;
    WeatherService& s = rig.make();
    rig.runTask(s.setCity(QStringLiteral("   ")));
    EXPECT_TRUE(rig.http.sent.isEmpty());
    rig.http.onJSON("https://g/", 200, JSONValue::object({}));
    rig.runTask(s.setCity(QStringLiteral(" Atlantis ")));
    EXPECT_EQ(s.problem(), QStringLiteral("No place called Atlantis."));
    rig.http.on("https://g/", HTTPTransportError(QStringLiteral("offline")));
    rig.runTask(s.setCity(QStringLiteral("Rome")));
    EXPECT_EQ(s.problem(), WeatherService::unreachable);
    rig.http.onJSON("https://g/", 200, placesJSON("Rome", 41.9, 12.5));
    rig.http.onJSON("https://f/", 200, forecastJSON());
    rig.runTask(s.setCity(QStringLiteral(" Rome ")));
    EXPECT_TRUE(rig.http.sent[rig.http.sent.size() - 2].url.contains(QStringLiteral("name=Rome&count=8")));
    EXPECT_EQ(s.city()->name, QStringLiteral("Rome"));
    EXPECT_FALSE(s.problem());
    EXPECT_EQ(rig.store[QStringLiteral("weather.useLocation")], JSONValue(false));
}

TEST(WeatherService, MorningPeekOncePerDayAndNotInFocus) {
    Rig rig;
    rig.http.sticky = true;
    rig.http.onJSON("https://f/", 200, forecastJSON());
    WeatherService& s = rig.make();
    rig.focus = true;
    rig.runTask(s.use({QStringLiteral("Rome"), 41.9, 12.5}));
    EXPECT_TRUE(rig.peeks.isEmpty());
    EXPECT_FALSE(rig.store[QStringLiteral("weather.rainPeekDay")]);
    rig.focus = false;
    rig.runTask(s.refresh(false));
    ASSERT_EQ(rig.peeks.size(), 1);
    EXPECT_EQ(rig.peeks[0], (QStringList{QStringLiteral("Rain now"), QStringLiteral("Rome"), QStringLiteral("5000")}));
    EXPECT_TRUE(rig.store[QStringLiteral("weather.rainPeekDay")]);
    rig.runTask(s.refresh(false));
    EXPECT_EQ(rig.peeks.size(), 1);
}

// A location service that answers nothing is off for Pindle; a computer without one is told
// so, and neither is called the other.
TEST(WeatherService, NoLocationServiceIsToldApartFromLocationOff) {
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "a service that said nothing" : "no service");
        Rig rig;
        rig.zone = "Etc/UTC";
        rig.locationService = there;
        WeatherService& s = rig.make();
        auto asked = s.useMyLocation();
        rig.location.answer(std::nullopt);
        rig.runTask(std::move(asked));
        EXPECT_EQ(s.problem(), there ? WeatherService::locationOff : WeatherService::noLocationService);
    }
}
