#pragma once

#include "VetraCore/Music/NowPlayingRecord.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraNative/Music/Views/VideoFrame.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPainter;

namespace vetra {

class MusicService;
class NowPlayingService;

// The song the poster shows and what its controls do: an outside player's track or the app's
// own song.
struct PosterSong {
    QString title;
    QString artist;
    std::optional<NowPlaying> source; // none: the app's own player
    PlayClock clock;
    double dur = 0;
    bool playing = false;
    std::function<void(double)> seek; // none: the line cannot be dragged
    bool prevOff = false, nextOff = false, off = false;
    std::function<void()> prev, toggle, next;
};

// The panel's Music tile, "music": the outside player's track or the app's own song on its
// poster, with title, source, transport and progress, a resting face when nothing plays,
// and a sheet for search, up next and recent songs. Main thread only.
class MusicTile : public QObject, public Tile {
    Q_OBJECT
public:
    // `pulse` beats the tile's poster; it outlives the tile and its views.
    MusicTile(MusicService* music, NowPlayingService* nowPlaying, MusicPulse& pulse, QObject* parent = nullptr);
    // The tile over the run's own player, now-playing service and pulse.
    static std::shared_ptr<Tile> make(MusicService& music, NowPlayingService& nowPlaying, MusicPulse& pulse);

    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    QWidget* backdrop(TileContext& ctx) override;
    TileGlyph glyph() const override;
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;
    bool escape(TileContext& ctx) override;

    // The outside track the tile shows, when the app's own player does not win.
    std::optional<NowPlaying> external() const;
    // The app's song shows as its video rather than on the poster.
    bool showsVideo() const;
    std::optional<PosterSong> song() const;
    // Whether there is a song to show (without making it).
    bool hasSong() const;
    // The poster's picture and its identity.
    std::pair<QString, QImage> art() const;
    bool sheet() const { return sheet_; }
    void setSheet(bool open);
    MusicService* music() const { return music_; }
    NowPlayingService* nowPlaying() const { return nowPlaying_; }
    MusicPulse& pulse() const { return pulse_; }

signals:
    void changed();

private:
    void loadArt();

    TileSpec spec_;
    MusicService* music_;
    NowPlayingService* nowPlaying_;
    MusicPulse& pulse_;
    bool sheet_ = false;
    QString ytArtId_;
    QImage ytArt_;
};

// The tile's backdrop: the poster stage, configured from the tile as its song, picture,
// look, appearance, playing or the openness of the panel (`ctx`) change.
class PosterBackdrop : public QWidget {
    Q_OBJECT
public:
    PosterBackdrop(MusicTile& tile, TileContext& ctx, QWidget* parent = nullptr);
    PosterStage* stage() const { return stage_; }
    PosterStage::Config config() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void refresh();
    MusicTile& tile_;
    TileContext& ctx_;
    PosterStage* stage_;
};

// Words that change only with the song, drawn once into a picture and then shown: text
// this large is filled as outlines on every paint otherwise.
class WordsStill {
public:
    void paint(QPainter& p, const QRectF& area, const QString& key, const std::function<void(QPainter&)>& draw);

private:
    QString key_;
    QRectF area_;
    QImage image_;
};

// The words and controls over the poster, and the sheet over the whole card.
class MusicBody : public QWidget {
    Q_OBJECT
public:
    MusicBody(MusicTile& tile, TileContext& ctx, QWidget* parent = nullptr);
    // What a click at a point does: the named control, or nothing.
    enum class Hit { none, list, look, video, search, retry, prev, toggle, next, line };
    Hit hitAt(QPointF p) const;
    QWidget* sheetView() const { return sheet_; }
    VideoFrame* videoFrame() const { return video_; }
    // The largest title size at which the text fits two lines of `width`.
    static double titleSize(const QString& text, double width);
    // Whether the poster pulses: the song plays where it can be seen.
    bool live() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();
    QRectF lineRect() const;
    QRectF transportRect(int which) const;
    // The top bar's round buttons, right to left: the sheet, the look, the video.
    QRectF barRect(int fromRight) const;
    bool showsLookButton() const;
    bool showsVideoButton() const;

    MusicTile& tile_;
    TileContext& ctx_;
    QPointer<QWidget> sheet_;
    QPointer<VideoFrame> video_;
    QTimer tick_;
    std::optional<double> scrub_;
    std::optional<bool> pulsing_; // what the pulse was last told
    WordsStill words_;
    Subscription seen_;
};

} // namespace vetra
