#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/System/Weather.h"
#include "VetraCore/Theme/ThemeName.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace vetra {

class IconButton;
class PindleField;
class SoftLight;
class StillCanvas;
class TileScroll;
class WeatherService;

// The weather card of the panel, "weather": the place's forecast over a painted sky, a
// place search, a waiting line or a welcome. Every weather value is read from the service
// when a view is built; the tile keeps only whether the search is open and the search's
// own fields. Main thread only.
class WeatherTile : public QObject, public Tile {
    Q_OBJECT
public:
    explicit WeatherTile(WeatherService& service, QObject* parent = nullptr);
    // Over a run's weather service (the catalog's maker).
    static std::shared_ptr<Tile> make(WeatherService& service);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* actions(TileContext& ctx) override;
    TileGlyph glyph() const override;
    QWidget* backdrop(TileContext& ctx) override;
    bool night() const override;
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;

    WeatherService& service() const { return service_; }

    // ---- search state ----
    bool editing() const { return editing_; }
    void setEditing(bool on);
    const QString& query() const { return query_; }
    void setQuery(const QString& text);
    const QList<WeatherMatch>& matches() const { return matches_; }
    int pick() const { return pick_; }
    void setPick(int pick);
    bool searching() const { return searching_; }
    bool searchFailed() const { return searchFailed_; }
    // Searches for the query after a pause of `pauseMs`; a newer query cancels it.
    void search();
    // Uses the match's place and closes the search.
    void choose(const WeatherMatch& match);
    // Return in the field: the highlighted match, else the typed text.
    void submit();
    // Arrow keys: true when handled.
    bool move(int step);
    // Switches to the computer's location and closes the search.
    void useLocation();
    int pauseMs = 300;

    // The head action shows unless the welcome does.
    bool hasAction() const;

signals:
    void changed();

private:
    TileSpec spec_;
    WeatherService& service_;
    bool editing_ = false;
    QString query_;
    QList<WeatherMatch> matches_;
    int pick_ = 0;
    bool searching_ = false;
    bool searchFailed_ = false;
    quint64 searchRun_ = 0;
    QTimer pause_;
};

// What the weather body shows.
enum class WeatherBodyCase { search, face, waiting, welcome };

// The tile's body: rebuilt whenever the service or the tile's search state changes.
class WeatherBody : public QWidget {
    Q_OBJECT
public:
    WeatherBody(WeatherTile& tile, QWidget* parent = nullptr);
    static WeatherBodyCase decide(bool editing, bool hasWeather, bool useLocation, bool hasCity);
    WeatherBodyCase shown() const { return case_; }
    QWidget* content() const { return content_; }
    void refresh();

private:
    void rebuild();
    WeatherTile& tile_;
    QVBoxLayout* frame_;
    QPointer<QWidget> content_;
    WeatherBodyCase case_ = WeatherBodyCase::welcome;
    bool built_ = false;
    std::optional<Weather> builtWeather_;
    std::optional<QString> builtProblem_;
    bool builtLoading_ = false;
    bool builtGuessed_ = false;
};

// The painted sky behind the card.
class WeatherSky : public QWidget {
    Q_OBJECT
public:
    struct Palette {
        QString top, bottom, bloom;
        bool operator==(const Palette&) const = default;
    };
    static Palette palette(const std::optional<Weather>& weather, int hour);
    // The 60 rain streaks and 22 stars of a canvas (exposed for tests).
    static QList<QLineF> rainStreaks(QSizeF size);
    struct Star {
        QRectF box;
        double opacity;
    };
    static QList<Star> stars(QSizeF size);

    explicit WeatherSky(WeatherService& service, QWidget* parent = nullptr);
    // "weather-rain", "weather-stars" or empty.
    QString overlay() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void sync();
    void syncLight();
    WeatherService& service_;
    SoftLight* light_ = nullptr;
    StillCanvas* canvas_ = nullptr;
    QString bloom_;
    std::optional<std::pair<QString, Palette>> shown_;
};

// The forecast face: the temperature, words, high and low, the sky's symbol, the rain line
// and the coming hours.
class WeatherFace : public QWidget {
    Q_OBJECT
public:
    WeatherFace(const Weather& w, std::optional<QString> rain, std::optional<QString> problem, bool guessed,
                double now, std::function<void()> exactLocation, QWidget* parent = nullptr);
    // The hours not yet ended, at most six.
    static QList<WeatherHour> upcoming(const Weather& w, double now);
    // The rain chance an hour shows: its chance, else 70 when wet by amount, else 0.
    static int percent(const WeatherHour& hour);
    // "3 pm, Rain, 40 percent rain".
    static QString spoken(const WeatherHour& hour);
    QString rainText() const;
    QString rainToken() const;
    QString rainSymbol() const;
    const QList<WeatherHour>& strip() const { return strip_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Weather w_;
    std::optional<QString> rain_;
    std::optional<QString> problem_;
    QList<WeatherHour> strip_;
};

// The place search shown while the tile edits.
class WeatherWhere : public QWidget {
    Q_OBJECT
public:
    explicit WeatherWhere(WeatherTile& tile, QWidget* parent = nullptr);
    PindleField* field() const { return field_; }
    // The status line's text, or empty when the list or the location row shows.
    QString status() const;
    QList<QWidget*> rows() const;
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    WeatherTile& tile_;
    PindleField* field_;
    QVBoxLayout* lower_;
    QPointer<QWidget> lowerContent_;
    QString status_;
    QList<QWidget*> rows_;
};

} // namespace vetra
