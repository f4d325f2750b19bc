// One frame of the Weather, Clocks and GitHub tiles' bodies at 2x, as the panel paints them.
// The budget is 4 ms a frame.
#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Day/Views/ClocksTile.h"
#include "VetraNative/GitHub/Views/GitHubTile.h"
#include "VetraNative/System/Views/WeatherTile.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/System/WeatherService.h"

#include <QTemporaryDir>

#include <algorithm>

using namespace vetra;

namespace {

QList<ContribDay> oldestFirst(QList<ContribDay> days) {
    std::reverse(days.begin(), days.end());
    return days;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

VetraStore& store() {
    static VetraStore s(folder().path());
    return s;
}

void WeatherFrame(benchmark::State& state) {
    TileContext ctx;
    Weather w;
    w.place = {QStringLiteral("Rome"), 41.9, 12.5};
    w.temp = 21;
    w.high = 24;
    w.low = 14;
    w.code = 61;
    w.fetched = Clock::now();
    QList<WeatherHour> hours;
    for (int i = 0; i < 6; ++i)
        hours.append(WeatherHour{Clock::now() + i * 3.6e6, i + 9, i * 0.2, i * 12, 61});
    w.hours = hours;
    store().encode(QStringLiteral("weather"), w);
    store().encode(QStringLiteral("weather.city"), w.place);
    WeatherService::Deps d;
    d.store = &store();
    d.http = &NetworkHTTP::shared();
    d.now = [] { return Clock::now(); };
    WeatherService service(std::move(d));
    WeatherTile tile(service);
    std::unique_ptr<QWidget> sky(tile.backdrop(ctx));
    QWidget* body = tile.body(ctx);
    sky->resize(300, 260);
    body->setParent(sky.get());
    body->setGeometry(12, 40, 276, 210);
    bench::WidgetFrame frame(*sky);
    for (auto _ : state)
        frame.paint();
}
BENCHMARK(WeatherFrame)->Unit(benchmark::kMillisecond);

void ClocksFrame(benchmark::State& state) {
    TileContext ctx;
    ClocksTile tile(store());
    for (const char* id : {"Asia/Tokyo", "Europe/Paris", "America/New_York", "Asia/Kolkata", "Australia/Sydney"})
        tile.model().add(WorldCities::Match{WorldClocks::city(QString::fromLatin1(id)), std::nullopt, QString::fromLatin1(id)});
    std::unique_ptr<QWidget> body(tile.body(ctx));
    body->resize(280, 260);
    bench::WidgetFrame frame(*body);
    for (auto _ : state)
        frame.paint();
}
BENCHMARK(ClocksFrame)->Unit(benchmark::kMillisecond);

void GitHubFrame(benchmark::State& state) {
    TileContext ctx;
    store().write(JSONObject{{QStringLiteral("github.user"), "octocat"}});
    store().encode(QStringLiteral("github.cache"), GitHubCalendar{"octocat", oldestFirst(GitHubTile::sample(Clock::now(), 200)), Clock::now()});
    GitHubService::Deps d;
    d.store = &store();
    d.http = &NetworkHTTP::shared();
    d.now = [] { return Clock::now(); };
    GitHubService service(std::move(d));
    GitHubTile tile(service);
    std::unique_ptr<QWidget> body(tile.body(ctx));
    body->resize(336, 260);
    bench::WidgetFrame frame(*body);
    for (auto _ : state)
        frame.paint();
}
BENCHMARK(GitHubFrame)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN();
