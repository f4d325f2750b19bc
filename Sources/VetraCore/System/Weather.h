#pragma once

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// A named place with coordinates: the chosen city, the computer's location, a search result.
struct WeatherPlace {
    QString name;
    double lat = 0;
    double lon = 0;

    // The city a time-zone identifier names ("America/New_York" gives "New York"); nothing
    // for zones outside the continents and oceans ("Etc/UTC", "Antarctica/Casey").
    static std::optional<QString> zoneCity(const QString& zone);

    bool operator==(const WeatherPlace&) const = default;
};

// One result of a place search. Built only through its constructor, which drops a region
// that repeats the name and empty texts.
class WeatherMatch {
public:
    WeatherMatch(WeatherPlace place, std::optional<QString> region, std::optional<QString> country);

    const WeatherPlace& place() const { return place_; }
    const std::optional<QString>& region() const { return region_; }
    const std::optional<QString>& country() const { return country_; }
    // "name|region|country", absent parts empty.
    QString id() const;
    // Region and country, those present, joined by ", ".
    QString detail() const;
    // Equirectangular distance in km (no wrap at the 180th meridian).
    double km(const WeatherMatch& other) const;

    bool operator==(const WeatherMatch&) const = default;

private:
    WeatherPlace place_;
    std::optional<QString> region_;
    std::optional<QString> country_;
};

// One hour of the forecast.
struct WeatherHour {
    double at = 0;      // start of the hour, ms since 1970
    int hour = 0;       // hour of day in the place's own time
    double mm = 0;      // precipitation in the hour
    std::optional<int> chance; // probability of precipitation, percent
    int code = 0;       // WMO weather code

    bool wet() const;
    bool snow() const;
    // "12 am", "3 pm".
    static QString label(int hour);

    bool operator==(const WeatherHour&) const = default;
};

// One snapshot of the weather at a place.
struct Weather {
    WeatherPlace place; // the place asked for, never a name from the answer
    double temp = 0;
    std::optional<double> high;
    std::optional<double> low;
    int code = 0;
    bool isDay = true;
    QString unit = QStringLiteral("°C");
    double fetched = 0;
    std::optional<QList<WeatherHour>> hours;

    bool wetNow() const;
    // The first hour not yet ended that is wet.
    std::optional<WeatherHour> wetHour(double now) const;
    // "Rain at 3 pm", "Rain until 5 pm", "Snow now", or nothing when it stays dry.
    std::optional<QString> rainSentence(double now) const;
    // The rain sentence between 6 and 11 in the morning, once a day (`day` is today's key,
    // `lastDay` the key of the last peek shown).
    std::optional<QString> morningPeek(double now, const QString& day, int hour,
                                       const std::optional<QString>& lastDay) const;
    // Whole degrees with the degree sign: "21°", "-3°".
    static QString degrees(double t);
    // The words and symbol of the current code.
    QString words() const;
    QString symbol() const;

    bool operator==(const Weather&) const = default;
};

bool isWetWeatherCode(int code);
bool isSnowWeatherCode(int code);

template <> struct JSONCodec<WeatherPlace> {
    static JSONValue encode(const WeatherPlace& p);
    static std::optional<WeatherPlace> decode(const JSONValue& v);
};
template <> struct JSONCodec<WeatherHour> {
    static JSONValue encode(const WeatherHour& h);
    static std::optional<WeatherHour> decode(const JSONValue& v);
};
template <> struct JSONCodec<Weather> {
    static JSONValue encode(const Weather& w);
    static std::optional<Weather> decode(const JSONValue& v);
};

// The Open-Meteo forecast and geocoding services: request addresses, answer parsing, the
// words and symbols of the weather codes, and the rules over the model that go with them.
namespace OpenMeteo {

// The public hosts. Fixed in the code; tests hand the client a local server instead.
inline const QString forecastHost = QStringLiteral("https://api.open-meteo.com");
inline const QString geocodeHost = QStringLiteral("https://geocoding-api.open-meteo.com");

inline constexpr double maxAge = 3'600'000;
inline constexpr int searchCount = 8;

// The typed text worth searching for: trimmed, two or more characters.
std::optional<QString> searchText(const QString& text);
// The snapshot is for this place and under an hour old.
bool fresh(const std::optional<Weather>& weather, const std::optional<WeatherPlace>& place, double now);
// Search results with the system geocoder's best answer first (replaced by a listed place
// within 30 km of it), duplicates of the lead dropped, at most `limit`.
QList<WeatherMatch> merge(const std::optional<WeatherMatch>& best, const QList<WeatherMatch>& matches, int limit);

QString forecastURL(const WeatherPlace& place, bool fahrenheit, const QString& host = forecastHost);
QString geocodeURL(const QString& text, int count, const QString& host = geocodeHost);

std::optional<Weather> parseForecast(const JSONValue& json, const WeatherPlace& place, double now);
std::optional<QList<WeatherHour>> parseHours(const JSONValue& json);
QList<WeatherMatch> parseMatches(const JSONValue& json);
std::optional<WeatherPlace> parseGeocode(const JSONValue& json);

QString words(int code);
QString symbol(int code, bool isDay);

} // namespace OpenMeteo

// Sends the Open-Meteo requests over an HTTP client and checks the answers. Holds no
// mutable state; the hosts are the public ones unless a test passes its own.
class WeatherClient {
public:
    WeatherClient(HTTPClient& http, std::function<double()> now, QString forecastHost = OpenMeteo::forecastHost,
                  QString geocodeHost = OpenMeteo::geocodeHost);

    // Throw HTTPTransportError: the transport's own, or "Open-Meteo answered <status>".
    QCoro::Task<Weather> forecast(WeatherPlace place, bool fahrenheit) const;
    QCoro::Task<QList<WeatherMatch>> search(QString text) const;
    QCoro::Task<std::optional<WeatherPlace>> geocode(QString text) const;

    static constexpr double timeout = 15;

private:
    struct Answer {
        int status = 0;
        JSONValue json;
    };
    // A 2xx answer whose body is JSON; anything else throws the refusal of its status.
    QCoro::Task<Answer> fetchJSON(QString url) const;
    static HTTPTransportError refusal(int status);
    HTTPClient* http_;
    std::function<double()> now_;
    QString forecastHost_;
    QString geocodeHost_;
};

} // namespace vetra
