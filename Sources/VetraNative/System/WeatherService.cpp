#include "VetraNative/System/WeatherService.h"

#include "VetraNative/Platform/BusNames.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/System/Visibility.h"

#include <qcoro/qcorotask.h>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>
#include <QUrl>

#include <cmath>

namespace vetra {

namespace weatherServiceDetail {

const QString keyWeather = QStringLiteral("weather");
const QString keyCity = QStringLiteral("weather.city");
const QString keyUseLocation = QStringLiteral("weather.useLocation");
const QString keyFromTimeZone = QStringLiteral("weather.fromTimeZone");
const QString keyRainPeekDay = QStringLiteral("weather.rainPeekDay");

bool storedBool(VetraStore& store, const QString& key) {
    const auto v = store[key];
    return v && v->boolValue() ? *v->boolValue() : false;
}

double twoDecimals(double x) { return std::round(x * 100) / 100; }

} // namespace weatherServiceDetail

using namespace weatherServiceDetail;

// ---- locator ----

QCoro::Task<std::optional<GeoFix>> OneShotLocator::locate() {
    if (!source_) co_return std::nullopt;
    std::shared_ptr<OneShotWait> wait = wait_;
    if (!wait) {
        wait = std::make_shared<OneShotWait>();
        wait_ = wait;
        std::weak_ptr<OneShotWait> weak = wait;
        source_->request([this, weak, alive = alive_](std::optional<GeoFix> fix) {
            const auto w = weak.lock();
            if (!w || w->done) return;
            w->fix = fix;
            w->done = true;
            if (*alive && wait_ == w) wait_.reset();
            emit w->settled();
        });
    }
    if (!wait->done) co_await nextSignal(wait.get(), &OneShotWait::settled);
    co_return std::optional<GeoFix>(wait->fix);
}

// ---- service ----

WeatherService::WeatherService(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      client_(*deps_.http, deps_.now, deps_.forecastHost, deps_.geocodeHost), locator_(deps_.location) {
    VetraStore& store = *deps_.store;
    weather_ = store.decode<Weather>(keyWeather);
    city_ = store.decode<WeatherPlace>(keyCity);
    useLocation_ = storedBool(store, keyUseLocation);
    guessed_ = storedBool(store, keyFromTimeZone);
    timer_.setSingleShot(true);
    // Coarse: the timer's deadline may slip by seconds, like the 30 s leeway it stands for.
    timer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { refreshSoon(); });
}

WeatherService::~WeatherService() { *alive_ = false; }

WeatherService::Deps WeatherService::forApp(LocationSource* location, TileContext& ctx) {
    Deps d;
    d.store = &VetraStore::shared();
    d.http = &NetworkHTTP::shared();
    d.location = location;
    d.locationService = [] { return BusNames::locationServiceAnswers(); };
    d.now = [] { return Clock::now(); };
    d.zone = [] { return QTimeZone::systemTimeZoneId(); };
    d.fahrenheit = [] { return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem; };
    TileContext* context = &ctx;
    d.focusMode = [context] { return context->focusMode(); };
    // A stand-in Open-Meteo for screenshots and app tests; loopback only, so no setting
    // can send the user's places to another host.
    if (const auto fake = Env::standIn(QStringLiteral("VETRA_FAKE_WEATHER"))) {
        d.forecastHost = *fake;
        d.geocodeHost = *fake;
    }
    d.peek = [context](const QString& title, const QString& sub, double ms) {
        context->peek(title, sub, ms);
    };
    return d;
}

template <class T> void WeatherService::set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
}

void WeatherService::start() {
    if (deps_.visibility) wake_ = deps_.visibility->addWakeListener([this] { refreshSoon(); });
    refreshSoon();
}

void WeatherService::refreshSoon() {
    // The task runs to its end on its own; the service lives as long as the program.
    [](WeatherService* self) -> QCoro::Task<> { co_await self->refresh(false); }(this);
}

std::optional<double> WeatherService::armedDelay() const {
    if (!timer_.isActive()) return std::nullopt;
    return armedDelay_;
}

QCoro::Task<> WeatherService::refresh(bool force) {
    const auto alive = alive_;
    if (!useLocation_ && !city_) {
        co_await guessFromTimeZone();
        if (!*alive) co_return;
    }
    if ((!useLocation_ && !city_) || loading_) co_return;
    set(loading_, true);
    const double now = deps_.now();
    const bool quick = !force && useLocation_ && here_ && OpenMeteo::fresh(weather_, here_, now);
    if (!quick) {
        const std::optional<WeatherPlace> p = co_await place();
        if (!*alive) co_return;
        if (!p) {
            // No place: a location service that said nothing (off for Pindle) is told apart
            // from a computer with none.
            set(problem_, useLocation_ ? std::optional<QString>(hasLocationService() ? locationOff : noLocationService)
                                       : std::nullopt);
        } else if (force || !OpenMeteo::fresh(weather_, p, deps_.now())) {
            const bool fahrenheit = deps_.fahrenheit && deps_.fahrenheit();
            std::optional<Weather> fetched;
            try {
                fetched = co_await client_.forecast(*p, fahrenheit);
            } catch (const HTTPTransportError&) {
            }
            if (!*alive) co_return;
            if (fetched) {
                set(weather_, fetched);
                set(problem_, std::optional<QString>());
                deps_.store->encode(keyWeather, *fetched);
            } else {
                set(problem_, std::optional<QString>(unreachable));
            }
        }
    }
    set(loading_, false);
    arm();
    morningPeek();
}

QCoro::Task<std::optional<WeatherPlace>> WeatherService::place() {
    // Copies: g++ 12 moves a member named in co_return out of the object.
    if (!useLocation_) co_return std::optional<WeatherPlace>(city_);
    const auto alive = alive_;
    const std::optional<GeoFix> fix = co_await locator_.locate();
    if (!*alive) co_return std::nullopt;
    // No reverse geocoder on the desktop: the computer's own place is "Here".
    if (fix) here_ = WeatherPlace{QStringLiteral("Here"), twoDecimals(fix->lat), twoDecimals(fix->lon)};
    co_return std::optional<WeatherPlace>(here_ ? here_ : city_);
}

QCoro::Task<> WeatherService::guessFromTimeZone() {
    const auto name = WeatherPlace::zoneCity(QString::fromUtf8(deps_.zone ? deps_.zone() : QByteArray()));
    if (!name) co_return;
    const auto alive = alive_;
    std::optional<WeatherPlace> found;
    try {
        found = co_await client_.geocode(*name);
    } catch (const HTTPTransportError&) {
        co_return;
    }
    if (!*alive || !found || useLocation_ || city_) co_return;
    set(city_, found);
    set(guessed_, true);
    deps_.store->encode(keyCity, *found);
    deps_.store->write(JSONObject{{keyFromTimeZone, true}});
}

void WeatherService::chose() {
    if (!guessed_) return;
    set(guessed_, false);
    deps_.store->write(JSONObject{{keyFromTimeZone, false}});
}

QCoro::Task<> WeatherService::use(WeatherPlace place) {
    set(city_, std::optional<WeatherPlace>(place));
    chose();
    set(useLocation_, false);
    deps_.store->write(JSONObject{{keyUseLocation, false}});
    deps_.store->encode(keyCity, place);
    co_await refresh(true);
}

QCoro::Task<> WeatherService::useMyLocation() {
    set(useLocation_, true);
    chose();
    deps_.store->write(JSONObject{{keyUseLocation, true}});
    here_.reset();
    co_await refresh(true);
}

QCoro::Task<> WeatherService::setCity(QString text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) co_return;
    const auto alive = alive_;
    const auto found = co_await search(trimmed);
    if (!*alive) co_return;
    if (!found) {
        set(problem_, std::optional<QString>(unreachable));
    } else if (found->isEmpty()) {
        set(problem_, std::optional<QString>(QStringLiteral("No place called ") + trimmed + QStringLiteral(".")));
    } else {
        co_await use(found->first().place());
    }
}

QCoro::Task<std::optional<QList<WeatherMatch>>> WeatherService::search(QString text) {
    // Open-Meteo's search is the one source here: the desktop has no forward geocoder.
    std::optional<QList<WeatherMatch>> found;
    try {
        found = co_await client_.search(text);
    } catch (const HTTPTransportError&) {
        co_return std::nullopt;
    }
    co_return OpenMeteo::merge(std::nullopt, *found, OpenMeteo::searchCount);
}

void WeatherService::arm() {
    timer_.stop();
    if (!useLocation_ && !city_) return;
    const double now = deps_.now();
    const double delay =
        weather_ ? std::max(weather_->fetched + OpenMeteo::maxAge - now, 60'000.0) : OpenMeteo::maxAge;
    armedDelay_ = delay;
    timer_.start(static_cast<int>(std::min(delay, 2'000'000'000.0)));
}

void WeatherService::morningPeek() {
    const double now = deps_.now();
    const LocalCal cal = LocalCal::current();
    const LocalCal::Parts parts = cal.parts(now);
    const QString day = QString::asprintf("%04lld-%02lld-%02lld", static_cast<long long>(parts.year),
                                          static_cast<long long>(parts.month + 1), static_cast<long long>(parts.day));
    if (deps_.focusMode && deps_.focusMode()) return;
    if (!weather_) return;
    const auto stored = (*deps_.store)[keyRainPeekDay];
    const std::optional<QString> last = stored ? stored->string() : std::nullopt;
    const auto sentence = weather_->morningPeek(now, day, static_cast<int>(parts.hour), last);
    if (!sentence) return;
    deps_.store->write(JSONObject{{keyRainPeekDay, day}});
    if (deps_.peek) deps_.peek(*sentence, weather_->place.name, 5000);
}

} // namespace vetra
