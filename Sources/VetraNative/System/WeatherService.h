#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraCore/System/Weather.h"
#include "VetraNative/Platform/LocationSource.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class HTTPClient;
class TileContext;
class VetraStore;
class Visibility;

// One open location request: the fix, once it came, and the signal its waiters resume on.
class OneShotWait : public QObject {
    Q_OBJECT
public:
    std::optional<GeoFix> fix;
    bool done = false;
signals:
    void settled();
};

// Hands one location request to every caller that waits at the same time.
class OneShotLocator {
public:
    explicit OneShotLocator(LocationSource* source) : source_(source) {}
    // A fix, or nothing when there is no location service or it said no.
    QCoro::Task<std::optional<GeoFix>> locate();
    bool open() const { return bool(wait_); }

private:
    LocationSource* source_;
    std::shared_ptr<OneShotWait> wait_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~OneShotLocator() { *alive_ = false; }
    OneShotLocator(const OneShotLocator&) = delete;
    OneShotLocator& operator=(const OneShotLocator&) = delete;
};

// The owner of the weather: which place is forecast (a picked or typed city, the city the
// time zone names, or the computer's location), the latest snapshot and the sentence shown
// when something went wrong. Keeps them in the store, refreshes an hour after each forecast
// and on wake, and once a morning puts a rain warning on the notch. Main thread only.
class WeatherService : public QObject {
    Q_OBJECT
public:
    static inline const QString locationOff = QStringLiteral("Location is off for Pindle. Type a city instead.");
    // A computer with no location service to ask at all, which no setting turns on.
    static inline const QString noLocationService =
        QStringLiteral("This computer has no location service. Type a city instead.");
    static inline const QString unreachable = QStringLiteral("Could not reach Open-Meteo.");

    struct Deps {
        VetraStore* store = nullptr;
        HTTPClient* http = nullptr;
        LocationSource* location = nullptr; // none: location is off
        // Whether a location service is there to ask (GeoClue); unset: taken to be there.
        std::function<bool()> locationService;
        Visibility* visibility = nullptr;    // whose wakes refresh; none: only start() does
        std::function<double()> now;         // wall clock, ms
        std::function<QByteArray()> zone;    // the system's time-zone id
        std::function<bool()> fahrenheit;    // the locale measures in Fahrenheit
        // The morning peek's hooks: focus mode and the notch peek (unset: not shown).
        std::function<bool()> focusMode;
        std::function<void(const QString&, const QString&, double)> peek;
        QString forecastHost = OpenMeteo::forecastHost;
        QString geocodeHost = OpenMeteo::geocodeHost;
    };

    explicit WeatherService(Deps deps, QObject* parent = nullptr);
    ~WeatherService() override;
    // What the app's service is made from: the app's store, web client and tile context, and
    // `location` (outliving the service).
    static Deps forApp(LocationSource* location, TileContext& ctx);

    const std::optional<Weather>& weather() const { return weather_; }
    const std::optional<WeatherPlace>& city() const { return city_; }
    bool useLocation() const { return useLocation_; }
    // The forecast is for where the computer is: the location was chosen and a fix came.
    bool located() const { return useLocation_ && here_.has_value(); }
    // Whether this computer has a location service to ask (the fact the problem sentence
    // reads too): without one the tile offers no location, only typing a city.
    bool hasLocationService() const { return !deps_.locationService || deps_.locationService(); }
    bool loading() const { return loading_; }
    const std::optional<QString>& problem() const { return problem_; }
    bool guessed() const { return guessed_; }

    // Listens for the visibility's wakes and starts the first refresh.
    void start();
    QCoro::Task<> refresh(bool force);
    // Open-Meteo's matches; nothing when it could not be reached.
    QCoro::Task<std::optional<QList<WeatherMatch>>> search(QString text);
    QCoro::Task<> use(WeatherPlace place);
    QCoro::Task<> useMyLocation();
    QCoro::Task<> setCity(QString text);
    // Starts a refresh and forgets it (panel openings, wake, the timer).
    void refreshSoon();

    // The armed refresh timer's delay in ms, or nothing (tests).
    std::optional<double> armedDelay() const;

signals:
    void changed();

private:
    QCoro::Task<> guessFromTimeZone();
    QCoro::Task<std::optional<WeatherPlace>> place();
    void chose();
    void arm();
    void morningPeek();
    template <class T> void set(T& field, const T& value);

    Deps deps_;
    WeatherClient client_;
    OneShotLocator locator_;
    std::optional<Weather> weather_;
    std::optional<WeatherPlace> city_;
    bool useLocation_ = false;
    bool loading_ = false;
    std::optional<QString> problem_;
    bool guessed_ = false;
    std::optional<WeatherPlace> here_;
    QTimer timer_;
    double armedDelay_ = 0;
    Subscription wake_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vetra
