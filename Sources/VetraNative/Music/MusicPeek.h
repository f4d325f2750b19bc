#pragma once

#include "VetraCore/Music/PlayClock.h"
#include "VetraNative/Layers/Layer.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace vetra {

// What the now-playing card shows.
struct MusicCard {
    QString title;
    QString artist;
    QImage art;
    bool playing = false;
    PlayClock clock;
    bool canSeek = false;
    QImage source; // the playing app's icon, shown as a badge
    bool canToggle = false;
    bool canNext = false;
};

// The small now-playing card under the pill: cover with the app's badge, title and
// artist, play/pause and next, and a scrub line between elapsed and remaining times.
// Drawn with layers in the island's coordinates (y up). Main thread only.
class MusicPeek {
public:
    // What a click on the card means.
    struct Hit {
        enum class Kind { seek, toggle, next, open, none };
        Kind kind = Kind::none;
        double fraction = 0; // for seek
        bool operator==(const Hit&) const = default;
    };

    // `uptimeMs` gives system uptime in milliseconds (the track clock's time base).
    explicit MusicPeek(std::function<double()> uptimeMs = {});
    // The track clock's time base now: milliseconds of the steady clock.
    static double uptimeNow();
    ~MusicPeek();

    const LayerPtr& layer() const { return layer_; }
    const std::optional<MusicCard>& card() const { return card_; }
    QRectF body() const { return body_; }
    bool clockRunning() const { return clockTimer_.isActive(); }
    const std::pair<QString, QString>& shownTimes() const { return shownTimes_; }
    // The named parts, for the island and tests.
    const LayerPtr& cover() const { return cover_; }
    const LayerPtr& play() const { return play_; }
    const LayerPtr& next() const { return next_; }
    const LayerPtr& track() const { return track_; }
    const LayerPtr& fill() const { return fill_; }
    const LayerPtr& title() const { return title_; }
    const LayerPtr& artist() const { return artist_; }
    const LayerPtr& badge() const { return badge_; }

    void show(const MusicCard& card, const QRectF& body);
    void hide();
    // What a point in the island's coordinates hits; nothing outside the card.
    std::optional<Hit> hit(QPointF point) const;
    // Repaints the times (the clock calls it each second of track time).
    void paintTimes();

    struct Line {
        QImage image; // at 2 pixels per point; null when nothing can be drawn
        double height = 0;
    };
    // One line of text at twice the point resolution, shortened with "…" to `width`.
    static Line line(const QString& text, const QFont& font, const QColor& colour, double kern, double width);
    // The width of the time columns for a track length.
    static double timeWidth(double dur);

private:
    void setCover(const QImage& art);
    void runScrub();
    void runClock();
    double progress() const;

    std::function<double()> uptime_;
    LayerPtr layer_, cover_, badge_, title_, artist_, play_, next_, track_, fill_, elapsed_, remaining_;
    std::optional<MusicCard> card_;
    QRectF body_;
    QTimer clockTimer_;
    std::pair<QString, QString> shownTimes_;
};

} // namespace vetra
