#include "VetraCore/System/Weather.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <QUrl>

#include <cmath>
#include <limits>

namespace vetra {

namespace weatherDetail {

constexpr double hourMs = 3'600'000;

// A JSON number cut toward zero to an int; numbers beyond an int's range read as absent.
std::optional<int> truncatedInt(const std::optional<JSONValue>& v) {
    if (!v) return std::nullopt;
    const auto n = v->number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    const double t = std::trunc(*n);
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(t);
}

std::optional<double> firstNumber(const std::optional<JSONValue>& block, const QString& key) {
    if (!block || block->kind() != JSONValue::Kind::Object) return std::nullopt;
    const auto list = block->member(key);
    if (!list || list->kind() != JSONValue::Kind::Array || list->items().isEmpty()) return std::nullopt;
    const JSONValue first = list->items().first();
    return first.number();
}

const JSONArray& arrayOrEmpty(const std::optional<JSONValue>& v) {
    static const JSONArray empty;
    if (!v || v->kind() != JSONValue::Kind::Array) return empty;
    return v->items();
}

QString queryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, ",")); }

} // namespace weatherDetail

using namespace weatherDetail;

// ---- model ----

std::optional<QString> WeatherPlace::zoneCity(const QString& zone) {
    const QStringList pieces = zone.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() < 2) return std::nullopt;
    static const QStringList regions{"Africa",    "America", "Asia",   "Atlantic",
                                     "Australia", "Europe",  "Indian", "Pacific"};
    if (!regions.contains(pieces.first())) return std::nullopt;
    QString city = pieces.last();
    city.replace(QLatin1Char('_'), QLatin1Char(' '));
    static const QList<std::pair<QString, QString>> renamed{{"Calcutta", "Kolkata"},  {"Saigon", "Ho Chi Minh City"},
                                                            {"Kiev", "Kyiv"},         {"Katmandu", "Kathmandu"},
                                                            {"Rangoon", "Yangon"},    {"Bombay", "Mumbai"}};
    for (const auto& [older, newer] : renamed)
        if (city == older) return newer;
    return city;
}

WeatherMatch::WeatherMatch(WeatherPlace place, std::optional<QString> region, std::optional<QString> country)
    : place_(std::move(place)), region_(std::move(region)), country_(std::move(country)) {
    if (region_ && (region_->isEmpty() || *region_ == place_.name)) region_.reset();
    if (country_ && country_->isEmpty()) country_.reset();
}

QString WeatherMatch::id() const {
    return place_.name + QLatin1Char('|') + region_.value_or(QString()) + QLatin1Char('|') +
           country_.value_or(QString());
}

QString WeatherMatch::detail() const {
    QStringList parts;
    if (region_) parts << *region_;
    if (country_) parts << *country_;
    return parts.join(QStringLiteral(", "));
}

double WeatherMatch::km(const WeatherMatch& other) const {
    constexpr double rad = 0.017453292519943295;
    const double lat1 = place_.lat * rad, lat2 = other.place_.lat * rad;
    const double x = (other.place_.lon - place_.lon) * rad * std::cos((lat1 + lat2) * 0.5);
    const double y = lat2 - lat1;
    return 6371 * std::sqrt(x * x + y * y);
}

bool isSnowWeatherCode(int code) {
    return code == 71 || code == 73 || code == 75 || code == 77 || code == 85 || code == 86;
}

bool isWetWeatherCode(int code) {
    return (code >= 51 && code <= 67) || code == 80 || code == 81 || code == 82 || (code >= 95 && code <= 99) ||
           isSnowWeatherCode(code);
}

bool WeatherHour::wet() const { return mm >= 0.1 || (chance && *chance >= 60); }
bool WeatherHour::snow() const { return isSnowWeatherCode(code); }

QString WeatherHour::label(int hour) {
    const int h = ((hour % 12) + 12) % 12;
    return QString::number(h == 0 ? 12 : h) + (hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

bool Weather::wetNow() const { return isWetWeatherCode(code); }

std::optional<WeatherHour> Weather::wetHour(double now) const {
    if (!hours) return std::nullopt;
    for (const WeatherHour& h : *hours)
        if (now < h.at + hourMs && h.wet()) return h;
    return std::nullopt;
}

std::optional<QString> Weather::rainSentence(double now) const {
    const std::optional<WeatherHour> wet = wetHour(now);
    if (!wetNow()) {
        if (!wet) return std::nullopt;
        if (wet->at > now)
            return (wet->snow() ? QStringLiteral("Snow") : QStringLiteral("Rain")) + QStringLiteral(" at ") +
                   WeatherHour::label(wet->hour);
    }
    QString kind = QStringLiteral("Rain");
    if (isSnowWeatherCode(code)) kind = QStringLiteral("Snow");
    else if (wet && wet->snow()) kind = QStringLiteral("Snow");
    if (hours)
        for (const WeatherHour& h : *hours)
            if (h.at > now && !h.wet()) return kind + QStringLiteral(" until ") + WeatherHour::label(h.hour);
    return kind + QStringLiteral(" now");
}

std::optional<QString> Weather::morningPeek(double now, const QString& day, int hour,
                                            const std::optional<QString>& lastDay) const {
    if (hour < 6 || hour > 11) return std::nullopt;
    if (lastDay && *lastDay == day) return std::nullopt;
    return rainSentence(now);
}

QString Weather::degrees(double t) {
    const double r = std::round(t);
    if (!std::isfinite(r) || std::fabs(r) > 9.0e15) return QStringLiteral("--°");
    const qint64 whole = static_cast<qint64>(r);
    return QString::number(whole) + QStringLiteral("°");
}

QString Weather::words() const { return OpenMeteo::words(code); }
QString Weather::symbol() const { return OpenMeteo::symbol(code, isDay); }

JSONValue JSONCodec<WeatherPlace>::encode(const WeatherPlace& p) {
    return JSONObjectBuilder().set("name", p.name).set("lat", p.lat).set("lon", p.lon).build();
}

std::optional<WeatherPlace> JSONCodec<WeatherPlace>::decode(const JSONValue& v) {
    JSONFields in(v);
    WeatherPlace p;
    in.required("name", p.name);
    in.required("lat", p.lat);
    in.required("lon", p.lon);
    return in.finish(p);
}

JSONValue JSONCodec<WeatherHour>::encode(const WeatherHour& h) {
    return JSONObjectBuilder()
        .set("at", h.at)
        .set("hour", h.hour)
        .set("mm", h.mm)
        .setIfPresent("chance", h.chance)
        .set("code", h.code)
        .build();
}

std::optional<WeatherHour> JSONCodec<WeatherHour>::decode(const JSONValue& v) {
    JSONFields in(v);
    WeatherHour h;
    in.required("at", h.at);
    in.required("hour", h.hour);
    in.required("mm", h.mm);
    in.optional("chance", h.chance);
    in.required("code", h.code);
    return in.finish(h);
}

JSONValue JSONCodec<Weather>::encode(const Weather& w) {
    return JSONObjectBuilder()
        .set("place", w.place)
        .set("temp", w.temp)
        .setIfPresent("high", w.high)
        .setIfPresent("low", w.low)
        .set("code", w.code)
        .set("isDay", w.isDay)
        .set("unit", w.unit)
        .set("fetched", w.fetched)
        .setIfPresent("hours", w.hours)
        .build();
}

std::optional<Weather> JSONCodec<Weather>::decode(const JSONValue& v) {
    JSONFields in(v);
    Weather w;
    in.required("place", w.place);
    in.required("temp", w.temp);
    in.optional("high", w.high);
    in.optional("low", w.low);
    in.required("code", w.code);
    in.required("isDay", w.isDay);
    in.required("unit", w.unit);
    in.required("fetched", w.fetched);
    in.optional("hours", w.hours);
    return in.finish(w);
}

// ---- Open-Meteo ----

std::optional<QString> OpenMeteo::searchText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (Text::graphemeCount(trimmed) < 2) return std::nullopt;
    return trimmed;
}

bool OpenMeteo::fresh(const std::optional<Weather>& weather, const std::optional<WeatherPlace>& place, double now) {
    if (!weather || !place) return false;
    return weather->place == *place && weather->fetched <= now && now < weather->fetched + maxAge;
}

QList<WeatherMatch> OpenMeteo::merge(const std::optional<WeatherMatch>& best, const QList<WeatherMatch>& matches,
                                     int limit) {
    QList<WeatherMatch> out;
    if (limit <= 0) return out;
    if (!best) return matches.mid(0, limit);
    WeatherMatch lead = *best;
    QList<WeatherMatch> rest = matches;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i].km(*best) < 30) {
            lead = rest.takeAt(i);
            break;
        }
    }
    out.append(lead);
    for (const WeatherMatch& m : rest)
        if (m.id() != lead.id()) out.append(m);
    return out.mid(0, limit);
}

QString OpenMeteo::forecastURL(const WeatherPlace& place, bool fahrenheit, const QString& host) {
    QString url = host + QStringLiteral("/v1/forecast?latitude=") + QString::asprintf("%.4f", place.lat) +
                  QStringLiteral("&longitude=") + QString::asprintf("%.4f", place.lon) +
                  QStringLiteral("&current=") + queryValue(QStringLiteral("temperature_2m,weather_code,is_day")) +
                  QStringLiteral("&daily=") + queryValue(QStringLiteral("temperature_2m_max,temperature_2m_min")) +
                  QStringLiteral("&hourly=") +
                  queryValue(QStringLiteral("precipitation,precipitation_probability,weather_code")) +
                  QStringLiteral("&forecast_days=1&timezone=auto");
    if (fahrenheit) url += QStringLiteral("&temperature_unit=fahrenheit");
    return url;
}

QString OpenMeteo::geocodeURL(const QString& text, int count, const QString& host) {
    return host + QStringLiteral("/v1/search?name=") + QString::fromLatin1(QUrl::toPercentEncoding(text)) +
           QStringLiteral("&count=") + QString::number(count) + QStringLiteral("&format=json");
}

std::optional<Weather> OpenMeteo::parseForecast(const JSONValue& json, const WeatherPlace& place, double now) {
    if (json.kind() != JSONValue::Kind::Object) return std::nullopt;
    const auto current = json.member(QStringLiteral("current"));
    if (!current || current->kind() != JSONValue::Kind::Object) return std::nullopt;
    const auto temp = current->member(QStringLiteral("temperature_2m"));
    const auto codeValue = current->member(QStringLiteral("weather_code"));
    if (!temp || !temp->number() || !codeValue || !codeValue->number()) return std::nullopt;
    Weather w;
    w.place = place;
    w.temp = *temp->number();
    // A code beyond an int reads as no code we know.
    w.code = truncatedInt(codeValue).value_or(-1);
    const auto daily = json.member(QStringLiteral("daily"));
    w.high = firstNumber(daily, QStringLiteral("temperature_2m_max"));
    w.low = firstNumber(daily, QStringLiteral("temperature_2m_min"));
    const auto isDay = current->member(QStringLiteral("is_day"));
    w.isDay = !(isDay && isDay->number() && *isDay->number() == 0);
    const auto units = json.member(QStringLiteral("current_units"));
    std::optional<QString> unit;
    if (units && units->kind() == JSONValue::Kind::Object) {
        if (const auto u = units->member(QStringLiteral("temperature_2m"))) unit = u->string();
    }
    w.unit = unit.value_or(QStringLiteral("°C"));
    w.fetched = now;
    w.hours = parseHours(json);
    return w;
}

std::optional<QList<WeatherHour>> OpenMeteo::parseHours(const JSONValue& json) {
    if (json.kind() != JSONValue::Kind::Object) return std::nullopt;
    const auto hourly = json.member(QStringLiteral("hourly"));
    if (!hourly || hourly->kind() != JSONValue::Kind::Object) return std::nullopt;
    const auto times = hourly->member(QStringLiteral("time"));
    if (!times || times->kind() != JSONValue::Kind::Array) return std::nullopt;
    double offset = 0;
    if (const auto o = json.member(QStringLiteral("utc_offset_seconds")); o && o->number()) offset = *o->number() * 1000;
    // The hourly texts are wall-clock times of the place. Read in the answer's own time zone
    // each hour gets its own offset, so the hours around a daylight-saving change are right;
    // the one offset of the answer serves only when the zone is missing or unknown here.
    std::optional<LocalCal> zone;
    if (const auto z = json.member(QStringLiteral("timezone")); z && z->string()) {
        const QByteArray id = z->string()->toUtf8();
        if (!id.isEmpty() && QTimeZone::isTimeZoneIdAvailable(id)) zone.emplace(id);
    }
    // Held here: the arrays are read by reference from these.
    const auto amountsValue = hourly->member(QStringLiteral("precipitation"));
    const auto chancesValue = hourly->member(QStringLiteral("precipitation_probability"));
    const auto codesValue = hourly->member(QStringLiteral("weather_code"));
    const JSONArray& amounts = arrayOrEmpty(amountsValue);
    const JSONArray& chances = arrayOrEmpty(chancesValue);
    const JSONArray& codes = arrayOrEmpty(codesValue);
    QList<WeatherHour> out;
    const JSONArray& list = times->items();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto text = list[i].string();
        if (!text || text->size() != 16) continue;
        const QDate date = QDate::fromString(text->left(10), QStringLiteral("yyyy-MM-dd"));
        if (text->at(10) != QLatin1Char('T') || !date.isValid()) continue;
        bool hourOk = false, minuteOk = false;
        const int hour = text->mid(11, 2).toInt(&hourOk);
        const int minute = text->mid(14, 2).toInt(&minuteOk);
        if (!hourOk || !minuteOk || text->at(13) != QLatin1Char(':') || hour < 0 || hour > 23 || minute < 0 ||
            minute > 59 || !text->at(11).isDigit() || !text->at(14).isDigit())
            continue;
        WeatherHour h;
        if (zone) {
            const auto at = zone->tryMake(date.year(), date.month() - 1, date.day(), hour, minute, 0);
            if (!at) continue;
            h.at = *at;
        } else {
            h.at = QDateTime(date, QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch() - offset;
        }
        h.hour = hour;
        if (i < amounts.size() && amounts[i].number()) h.mm = *amounts[i].number();
        if (i < chances.size()) h.chance = truncatedInt(chances[i]);
        if (i < codes.size()) h.code = truncatedInt(codes[i]).value_or(0);
        out.append(h);
    }
    return out;
}

QList<WeatherMatch> OpenMeteo::parseMatches(const JSONValue& json) {
    QList<WeatherMatch> out;
    if (json.kind() != JSONValue::Kind::Object) return out;
    const auto results = json.member(QStringLiteral("results"));
    if (!results || results->kind() != JSONValue::Kind::Array) return out;
    for (const JSONValue& r : results->items()) {
        if (r.kind() != JSONValue::Kind::Object) continue;
        const auto name = r.member(QStringLiteral("name"));
        const auto lat = r.member(QStringLiteral("latitude"));
        const auto lon = r.member(QStringLiteral("longitude"));
        if (!name || !name->string() || !lat || !lat->number() || !lon || !lon->number()) continue;
        const auto admin = r.member(QStringLiteral("admin1"));
        const auto country = r.member(QStringLiteral("country"));
        WeatherMatch m(WeatherPlace{*name->string(), *lat->number(), *lon->number()},
                       admin ? admin->string() : std::nullopt, country ? country->string() : std::nullopt);
        const QString id = m.id();
        bool seen = false;
        for (const WeatherMatch& earlier : out)
            if (earlier.id() == id) seen = true;
        if (!seen) out.append(std::move(m));
    }
    return out;
}

std::optional<WeatherPlace> OpenMeteo::parseGeocode(const JSONValue& json) {
    const QList<WeatherMatch> matches = parseMatches(json);
    if (matches.isEmpty()) return std::nullopt;
    return matches.first().place();
}

QString OpenMeteo::words(int code) {
    switch (code) {
    case 0: return QStringLiteral("Clear");
    case 1: return QStringLiteral("Mostly clear");
    case 2: return QStringLiteral("Partly cloudy");
    case 3: return QStringLiteral("Overcast");
    case 45:
    case 48: return QStringLiteral("Fog");
    case 51:
    case 53:
    case 55: return QStringLiteral("Drizzle");
    case 56:
    case 57: return QStringLiteral("Freezing drizzle");
    case 61:
    case 63: return QStringLiteral("Rain");
    case 65: return QStringLiteral("Heavy rain");
    case 66:
    case 67: return QStringLiteral("Freezing rain");
    case 71:
    case 73:
    case 77: return QStringLiteral("Snow");
    case 75: return QStringLiteral("Heavy snow");
    case 80:
    case 81:
    case 82: return QStringLiteral("Showers");
    case 85:
    case 86: return QStringLiteral("Snow showers");
    case 95: return QStringLiteral("Thunderstorm");
    case 96:
    case 99: return QStringLiteral("Thunderstorm, hail");
    default: return QStringLiteral("Unknown");
    }
}

QString OpenMeteo::symbol(int code, bool isDay) {
    switch (code) {
    case 0:
    case 1: return isDay ? QStringLiteral("sun.max") : QStringLiteral("moon.stars");
    case 2: return isDay ? QStringLiteral("cloud.sun") : QStringLiteral("cloud.moon");
    case 45:
    case 48: return QStringLiteral("cloud.fog");
    case 51:
    case 53:
    case 55:
    case 56:
    case 57: return QStringLiteral("cloud.drizzle");
    case 61:
    case 63:
    case 65:
    case 66:
    case 67:
    case 80:
    case 81:
    case 82: return QStringLiteral("cloud.rain");
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86: return QStringLiteral("cloud.snow");
    case 95:
    case 96:
    case 99: return QStringLiteral("cloud.bolt.rain");
    default: return QStringLiteral("cloud");
    }
}

// ---- client ----

WeatherClient::WeatherClient(HTTPClient& http, std::function<double()> now, QString forecastHost, QString geocodeHost)
    : http_(&http), now_(std::move(now)), forecastHost_(std::move(forecastHost)), geocodeHost_(std::move(geocodeHost)) {}

QCoro::Task<WeatherClient::Answer> WeatherClient::fetchJSON(QString url) const {
    HTTPRequest request{QStringLiteral("GET"), url, {}, std::nullopt, timeout};
    const HTTPResponse response = co_await http_->send(request);
    const auto json = response.ok() ? response.json() : std::nullopt;
    if (!json) throw refusal(response.status);
    co_return Answer{response.status, *json};
}

HTTPTransportError WeatherClient::refusal(int status) {
    return HTTPTransportError(QStringLiteral("Open-Meteo answered ") + QString::number(status));
}

QCoro::Task<Weather> WeatherClient::forecast(WeatherPlace place, bool fahrenheit) const {
    const Answer answer = co_await fetchJSON(OpenMeteo::forecastURL(place, fahrenheit, forecastHost_));
    auto weather = OpenMeteo::parseForecast(answer.json, place, now_());
    if (!weather) throw refusal(answer.status);
    co_return *weather;
}

QCoro::Task<QList<WeatherMatch>> WeatherClient::search(QString text) const {
    const Answer answer = co_await fetchJSON(OpenMeteo::geocodeURL(text, OpenMeteo::searchCount, geocodeHost_));
    co_return OpenMeteo::parseMatches(answer.json);
}

QCoro::Task<std::optional<WeatherPlace>> WeatherClient::geocode(QString text) const {
    const Answer answer = co_await fetchJSON(OpenMeteo::geocodeURL(text, 1, geocodeHost_));
    co_return OpenMeteo::parseGeocode(answer.json);
}

} // namespace vetra
