// The weather tile's rules and views, offscreen, over a service with a scripted web client.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/System/Views/WeatherTile.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/Theme/ThemeController.h"

#include "../../../VetraCore/Connections/FakeHTTP.h"
#include "Support/CardShots.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

using namespace vetra;
using namespace vetra::test;

namespace {

constexpr double kHourMs = 3'600'000;

Weather nightRain() {
    Weather w;
    w.place = {QStringLiteral("Rome"), 41.9, 12.5};
    w.temp = 14.6;
    w.code = 61;
    w.isDay = false;
    w.fetched = Clock::now();
    return w;
}

struct TileRig {
    TempDir dir;
    VetraStore store{dir.path()};
    FakeHTTP http;
    std::unique_ptr<WeatherService> service;
    std::unique_ptr<WeatherTile> tile;

    TileRig() {
        WeatherService::Deps d;
        d.store = &store;
        d.http = &http;
        d.now = [] { return Clock::now(); };
        d.zone = [] { return QByteArray("Etc/UTC"); };
        d.forecastHost = QStringLiteral("https://f");
        d.geocodeHost = QStringLiteral("https://g");
        service = std::make_unique<WeatherService>(std::move(d));
        tile = std::make_unique<WeatherTile>(*service);
        tile->pauseMs = 1;
    }
    void storeWeather(const Weather& w) {
        store.encode(QStringLiteral("weather"), w);
        store.encode(QStringLiteral("weather.city"), w.place);
        WeatherService::Deps d;
        d.store = &store;
        d.http = &http;
        d.now = [] { return Clock::now(); };
        d.forecastHost = QStringLiteral("https://f");
        d.geocodeHost = QStringLiteral("https://g");
        tile.reset();
        service = std::make_unique<WeatherService>(std::move(d));
        tile = std::make_unique<WeatherTile>(*service);
        tile->pauseMs = 1;
    }
};

JSONValue places(int n) {
    JSONArray results;
    for (int i = 0; i < n; ++i)
        results.append(JSONValue::object({{"name", QStringLiteral("Rome %1").arg(i)},
                                          {"latitude", 41.9 + i},
                                          {"longitude", 12.5},
                                          {"country", "Italy"}}));
    return JSONValue::object({{"results", results}});
}

} // namespace

TEST(WeatherSky, PaletteFollowsCodeDayAndHour) {
    const auto w = [](int code, bool day) {
        Weather x;
        x.code = code;
        x.isDay = day;
        return std::optional<Weather>(x);
    };
    struct Case {
        std::optional<Weather> weather;
        int hour;
        WeatherSky::Palette palette;
    };
    const QList<Case> cases{
        {std::nullopt, 12, {"tone-sky", "tone-butter", "surface"}},
        {w(0, true), 19, {"tone-apricot", "tone-butter", "tone-sand"}},
        {w(0, true), 20, {"tone-sky", "tone-butter", "surface"}},
        {w(1, false), 2, {"tone-violet", "tone-lilac", "glow"}},
        {w(48, false), 2, {"tone-mist", "ground", "surface"}},
        {w(86, true), 12, {"tone-sky", "surface", "surface"}},
        {w(96, true), 12, {"tone-lilac", "tone-mist", "tone-violet"}},
        {w(2, true), 7, {"tone-sky", "tone-mist", "surface"}},
        {w(3, false), 7, {"tone-violet", "tone-sky", "glow"}},
        {w(61, true), 12, {"tone-mist", "tone-sky", "tint-blue"}},
        {w(97, false), 12, {"tone-violet", "tone-mist", "glow"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeatherSky::palette(c.weather, c.hour), c.palette) << (c.weather ? c.weather->code : -1) << " " << c.hour;
}

TEST(WeatherSky, RainAndStarsArePlacedByFormula) {
    const auto rain = WeatherSky::rainStreaks(QSizeF(300, 200));
    ASSERT_EQ(rain.size(), 60);
    EXPECT_EQ(rain[0], QLineF(0, 0, -4, 12));
    EXPECT_EQ(rain[1], QLineF(59, 97, 55, 109));
    // A canvas under a point wide draws as one point wide: no remainder by zero.
    EXPECT_EQ(WeatherSky::rainStreaks(QSizeF(0.5, 0.5)).size(), 60);
    const auto stars = WeatherSky::stars(QSizeF(300, 200));
    ASSERT_EQ(stars.size(), 22);
    EXPECT_EQ(stars[0].box, QRectF(0, 0, 2.8, 2.8));
    EXPECT_EQ(stars[0].opacity, 0.7);
    EXPECT_EQ(stars[1].box, QRectF(71, 37, 1.6, 1.6));
    EXPECT_EQ(stars[1].opacity, 0.4);
}

TEST(WeatherFace, UpcomingHoursAndTheirCells) {
    const double now = 100 * kHourMs;
    Weather w;
    QList<WeatherHour> hours;
    for (int i = -2; i < 9; ++i)
        hours.append(WeatherHour{now + i * kHourMs - kHourMs / 2, (12 + i) % 24, 0, std::nullopt, 1});
    w.hours = hours;
    const auto up = WeatherFace::upcoming(w, now);
    ASSERT_EQ(up.size(), 6);
    EXPECT_EQ(up[0].at, now - kHourMs / 2);
    w.hours = QList<WeatherHour>{WeatherHour{now, 3, 0, std::nullopt, 0}};
    EXPECT_EQ(WeatherFace::upcoming(w, now).size(), 1);
    w.hours.reset();
    EXPECT_TRUE(WeatherFace::upcoming(w, now).isEmpty());

    struct Cell {
        WeatherHour hour;
        int percent;
        QString spoken;
    };
    const QList<Cell> cells{
        {{0, 15, 0.1, std::nullopt, 61}, 70, "3 pm, Rain, 70 percent rain"},
        {{0, 15, 0.05, std::nullopt, 3}, 0, "3 pm, Overcast"},
        {{0, 9, 0, 19, 2}, 19, "9 am, Partly cloudy"},
        {{0, 9, 0, 29, 2}, 29, "9 am, Partly cloudy, 29 percent rain"},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(WeatherFace::percent(c.hour), c.percent);
        EXPECT_EQ(WeatherFace::spoken(c.hour), c.spoken);
    }
}

TEST(WeatherFace, RainLineFollowsRainAndProblemApart) {
    Weather w = nightRain();
    const WeatherFace dry(w, std::nullopt, std::nullopt, false, 0, {});
    EXPECT_EQ(dry.rainText(), QStringLiteral("Dry for the rest of today"));
    EXPECT_EQ(dry.rainSymbol(), QStringLiteral("sun.max.fill"));
    EXPECT_EQ(dry.rainToken(), QStringLiteral("ink"));
    const WeatherFace both(w, QStringLiteral("Rain now"), WeatherService::unreachable, true, 0, {});
    EXPECT_EQ(both.rainText(), WeatherService::unreachable);
    EXPECT_EQ(both.rainSymbol(), QStringLiteral("umbrella.fill"));
    EXPECT_EQ(both.rainToken(), QStringLiteral("ink-pink"));
    EXPECT_TRUE(both.findChild<QWidget*>(QStringLiteral("exactLocation")));
    EXPECT_FALSE(dry.findChild<QWidget*>(QStringLiteral("exactLocation")));
}

TEST(WeatherTile, BodyCases) {
    using C = WeatherBodyCase;
    EXPECT_EQ(WeatherBody::decide(true, true, true, true), C::search);
    EXPECT_EQ(WeatherBody::decide(false, true, false, false), C::face);
    EXPECT_EQ(WeatherBody::decide(false, false, true, false), C::waiting);
    EXPECT_EQ(WeatherBody::decide(false, false, false, true), C::waiting);
    EXPECT_EQ(WeatherBody::decide(false, false, false, false), C::welcome);
}

TEST(WeatherTile, WelcomeWithNothingChosen) {
    TileContext ctx;
    TileRig rig;
    WeatherTile& t = *rig.tile;
    EXPECT_EQ(t.spec().id, QStringLiteral("weather"));
    EXPECT_EQ(t.spec().order, 50);
    EXPECT_FALSE(t.hasAction());
    EXPECT_EQ(t.glyph().symbol, QStringLiteral("cloud.sun.fill"));
    EXPECT_EQ(t.meta(), QString());
    EXPECT_FALSE(t.night());
    std::unique_ptr<QWidget> body(t.body(ctx));
    EXPECT_EQ(static_cast<WeatherBody*>(body.get())->shown(), WeatherBodyCase::welcome);
}

TEST(WeatherTile, NightForecastTurnsTheCardDarkUnlessEditing) {
    TileContext ctx;
    TileRig rig;
    rig.storeWeather(nightRain());
    WeatherTile& t = *rig.tile;
    EXPECT_TRUE(t.night());
    EXPECT_EQ(t.meta(), QStringLiteral("Rome"));
    EXPECT_EQ(t.glyph().symbol, QStringLiteral("cloud.rain.fill"));
    EXPECT_TRUE(t.hasAction());
    std::unique_ptr<QWidget> body(t.body(ctx));
    auto* b = static_cast<WeatherBody*>(body.get());
    EXPECT_EQ(b->shown(), WeatherBodyCase::face);
    t.setEditing(true);
    EXPECT_FALSE(t.night());
    EXPECT_EQ(b->shown(), WeatherBodyCase::search);
    t.panelClosed(ctx);
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(b->shown(), WeatherBodyCase::face);
}

// On the night card the large temperature is drawn in the dark scheme's ink, as the rest of
// the card is, whatever the app's own look: light figures on the night sky.
TEST(WeatherTile, TheNightCardsTemperatureIsInTheCardsOwnInk) {
    for (const ThemePref look : {ThemePref::light, ThemePref::dark}) {
        SCOPED_TRACE(look == ThemePref::light ? "light" : "dark");
        ThemeController::shared().choose(look);
        TileContext ctx;
        TileRig rig;
        rig.storeWeather(nightRain());
        TileFrame frame(*rig.tile, ctx, 260, nullptr);
        frame.resize(int(rig.tile->spec().width), 260);
        frame.show();
        turnTheLoop();
        auto* hero = frame.findChild<BigTime*>();
        ASSERT_NE(hero, nullptr);
        ASSERT_EQ(hero->text(), Weather::degrees(nightRain().temp));
        const QImage image = drawAt2x(frame);
        keepShot(image, QStringLiteral("weather-night-%1").arg(look == ThemePref::light ? "light" : "dark"));
        const QRect figures(hero->mapTo(&frame, QPoint()) * 2, hero->size() * 2);
        // The day's ink is as dark as the night sky itself: the figures are found by the
        // night's ink, light, which nothing else there is.
        const QColor night = TokenStyle::resolved(QStringLiteral("ink"), ThemeName::dark);
        int inNightInk = 0;
        for (int y = figures.top(); y <= figures.bottom(); ++y)
            for (int x = figures.left(); x <= figures.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                inNightInk += std::abs(c.red() - night.red()) + std::abs(c.green() - night.green()) +
                                  std::abs(c.blue() - night.blue()) <
                              40;
            }
        // The strokes of "15°" at twice the scale: hundreds of pixels.
        EXPECT_GT(inNightInk, 200) << "the figures are not in the night card's ink";
    }
    ThemeController::shared().choose(ThemePref::light);
}

// A place chosen whose forecast could not be fetched still names the place in the head.
TEST(WeatherTile, AFailedForecastKeepsThePlaceInTheHead) {
    TileRig rig;
    rig.http.on("https://f/", HTTPTransportError(QStringLiteral("offline")));
    QCoro::waitFor(rig.service->use(WeatherPlace{QStringLiteral("Rome"), 41.9, 12.5}));
    ASSERT_TRUE(waitFor([&] { return rig.service->problem().has_value() && !rig.service->loading(); }));
    EXPECT_FALSE(rig.service->weather());
    EXPECT_EQ(rig.tile->meta(), QStringLiteral("Rome"));
}

TEST(WeatherTile, SearchListsMatchesAndReturnPicksTheHighlightedOne) {
    TileContext ctx;
    TileRig rig;
    rig.http.onJSON("https://g/", 200, places(3));
    WeatherTile& t = *rig.tile;
    t.setEditing(true);
    std::unique_ptr<QWidget> body(t.body(ctx));
    auto* where = qobject_cast<WeatherWhere*>(static_cast<WeatherBody*>(body.get())->content());
    ASSERT_TRUE(where);
    // One character: no request, the location row and credit.
    t.setQuery(QStringLiteral("R"));
    t.search();
    EXPECT_FALSE(t.searching());
    EXPECT_TRUE(where->findChild<QWidget*>(QStringLiteral("useMyLocation")));
    t.setQuery(QStringLiteral("Rom"));
    t.search();
    t.setQuery(QStringLiteral("Rome"));
    t.search();
    EXPECT_TRUE(t.searching());
    EXPECT_EQ(where->status(), QStringLiteral("Looking…"));
    ASSERT_TRUE(waitFor([&] { return !t.searching(); }));
    ASSERT_EQ(rig.http.sent.size(), 1);
    EXPECT_TRUE(rig.http.sent[0].url.contains(QStringLiteral("name=Rome&count=8")));
    ASSERT_EQ(t.matches().size(), 3);
    EXPECT_EQ(where->rows().size(), 3);
    EXPECT_FALSE(t.move(-1) && t.pick() != 0);
    EXPECT_TRUE(t.move(1));
    EXPECT_TRUE(t.move(1));
    EXPECT_TRUE(t.move(1));
    EXPECT_EQ(t.pick(), 2);
    rig.http.onJSON("https://f/", 200, JSONValue::object({}));
    t.submit();
    EXPECT_FALSE(t.editing());
    EXPECT_TRUE(t.query().isEmpty());
    ASSERT_TRUE(waitFor([&] { return rig.service->city().has_value() && !rig.service->loading(); }));
    EXPECT_EQ(rig.service->city()->name, QStringLiteral("Rome 2"));
}

TEST(WeatherTile, SearchFailureAndNothingFound) {
    TileContext ctx;
    TileRig rig;
    WeatherTile& t = *rig.tile;
    t.setEditing(true);
    std::unique_ptr<QWidget> body(t.body(ctx));
    auto* where = qobject_cast<WeatherWhere*>(static_cast<WeatherBody*>(body.get())->content());
    rig.http.on("https://g/", HTTPTransportError(QStringLiteral("offline")));
    t.setQuery(QStringLiteral("Rome"));
    t.search();
    ASSERT_TRUE(waitFor([&] { return !t.searching(); }));
    EXPECT_TRUE(t.searchFailed());
    EXPECT_EQ(where->status(), WeatherService::unreachable);
    EXPECT_FALSE(t.move(1));
    rig.http.onJSON("https://g/", 200, JSONValue::object({}));
    t.setQuery(QStringLiteral("Atlantis"));
    t.search();
    ASSERT_TRUE(waitFor([&] { return !t.searching(); }));
    EXPECT_EQ(where->status(), QStringLiteral("No place called Atlantis."));
    // Return on typed text with no match keeps the editor open with the service's sentence.
    rig.http.onJSON("https://g/", 200, JSONValue::object({}));
    t.submit();
    ASSERT_TRUE(waitFor([&] { return rig.service->problem().has_value(); }));
    EXPECT_TRUE(t.editing());
    EXPECT_EQ(rig.service->problem(), QStringLiteral("No place called Atlantis."));
}

TEST(WeatherTile, PaintsEveryCaseAtTwiceTheScale) {
    TileContext ctx;
    TileRig rig;
    Weather w = nightRain();
    QList<WeatherHour> hours;
    for (int i = 0; i < 6; ++i)
        hours.append(WeatherHour{Clock::now() + i * kHourMs, (20 + i) % 24, i * 0.3, i * 15, i % 2 ? 61 : 3});
    w.hours = hours;
    w.high = 17;
    w.low = 9;
    rig.storeWeather(w);
    for (bool editing : {false, true}) {
        rig.tile->setEditing(editing);
        std::unique_ptr<QWidget> sky(rig.tile->backdrop(ctx));
        std::unique_ptr<QWidget> body(rig.tile->body(ctx));
        sky->resize(300, 260);
        body->setParent(sky.get());
        body->setGeometry(12, 12, 276, 236);
        QImage image(600, 520, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        sky->render(&image);
        // Something was drawn over the whole card.
        EXPECT_NE(image.pixelColor(10, 10).alpha(), 0);
        EXPECT_NE(image.pixelColor(590, 510).alpha(), 0);
    }
}

TEST(WeatherSky, ANewSkyCrossFadesFromTheOldOne) {
    double t = 100;
    FrameClock::shared().setTimeSource([&] { return t; });
    TileRig rig;
    rig.storeWeather(nightRain());
    WeatherSky sky(*rig.service);
    sky.resize(300, 200);
    sky.show();
    EXPECT_EQ(sky.overlay(), QStringLiteral("weather-rain"));
    EXPECT_FALSE(sky.findChild<QWidget*>(QStringLiteral("kitCrossFade"))) << "the first sky just shows";
    rig.http.onJSON("https://f/", 200,
                    *JSONValue::parse(QStringLiteral(R"({"current":{"temperature_2m":5,"weather_code":0,"is_day":0}})")));
    [](WeatherService* s) -> QCoro::Task<> { co_await s->refresh(true); }(rig.service.get());
    ASSERT_TRUE(waitFor([&] { return sky.overlay() == QStringLiteral("weather-stars"); }));
    QWidget* fading = sky.findChild<QWidget*>(QStringLiteral("kitCrossFade"));
    ASSERT_TRUE(fading) << "the rain fades out over the stars";
    EXPECT_EQ(fading->geometry(), sky.rect());
    QPointer<QWidget> gone(fading);
    for (int i = 0; i < 5 && gone; ++i) {
        t += 1;
        FrameClock::shared().tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(gone) << "and is gone once faded";
    FrameClock::shared().setTimeSource({});
}
