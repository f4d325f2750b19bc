#pragma once

#include "VetraCore/Music/NowPlayingRecord.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraNative/Music/Views/VideoFrame.h"

#include <QFont>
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

// One song of the sheet: its thumbnail, the title cleaned, a sub line (the artist found in
// the title, else what was handed in: a channel, "YouTube", or "Playing" or "Paused" for the
// current song) and its length; washed while highlighted or under the pointer.
class SongRow : public QWidget {
    Q_OBJECT
public:
    SongRow(QString id, QString title, QString sub, bool current, std::optional<QString> length, bool large,
            bool highlighted, std::function<void()> pick, QWidget* parent = nullptr);
    const QString& shownTitle() const { return shownTitle_; }
    const QString& shownSub() const { return shownSub_; }
    bool current() const { return current_; }
    bool highlighted() const { return highlighted_; }
    bool large() const { return large_; }
    const std::optional<QString>& length() const { return length_; }
    // The token the row lies on: "wash-2" while highlighted or hovered, else none.
    QString washToken() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString id_, title_, sub_, shownTitle_, shownSub_;
    bool current_;
    std::optional<QString> length_;
    bool large_, highlighted_;
    std::function<void()> pick_;
    QImage thumb_;
    bool hover_ = false;
};

// The words and controls over the poster, and the sheet over the whole card.
class MusicBody : public QWidget {
    Q_OBJECT
public:
    MusicBody(MusicTile& tile, TileContext& ctx, QWidget* parent = nullptr);
    // What a click at a point does: the named control, or nothing. The last four are words
    // and pictures the body paints, which a click passes by.
    enum class Hit { none, list, look, video, search, retry, prev, toggle, next, line, picture, title, artist, source };
    Hit hitAt(QPointF p) const;
    // One thing the body paints as the pointer and assistive technology meet it: its words
    // (the name read out), its help tip, where it lies, and whether it is on or can be used.
    struct Painted {
        Hit hit = Hit::none;
        QString name;
        QString tip;
        QRectF rect;
        bool enabled = true;
        bool on = false;
        bool operator==(const Painted&) const = default;
    };
    // What the body shows now, in reading order.
    QList<Painted> painted() const;
    // The progress line's reading: the elapsed time "of" the length, or that the length is not
    // known yet.
    QString positionText() const;
    // Does what a press of the control does; false for one that is not there or is off.
    bool press(Hit hit, unsigned long userTime = 0);
    // Seeks ten seconds on (1) or back (-1), within the song; false when the line cannot seek.
    bool stepPosition(int direction);
    // The row of the progress line (its times and line), which lights while the pointer is over it.
    QRectF positionRow() const;
    bool lit() const;
    QWidget* sheetView() const { return sheet_; }
    VideoFrame* videoFrame() const { return video_; }
    // The largest title size at which the text fits two lines of `width`.
    static double titleSize(const QString& text, double width);
    static double measuredTitleSize(const QString& text, double width);
    // Whether the poster pulses: the song plays where it can be seen.
    bool live() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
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
    // The resting face's pill: "Search a song", or "Try again" while the player cannot load.
    QRectF restingPill() const;
    // Follows the pointer: the control under it (its hover look and help tip) and the line's row.
    void pointAt(std::optional<QPointF> at);
    // Where the song's elapsed time and length stand now (the drag's place while one goes on).
    struct Place {
        double e = 0, L = 0, f = 0;
    };
    Place place(const PosterSong& song) const;
    // Where the playing block's words lie: the title, and under it the source mark and the
    // artist beside the transport.
    struct Words {
        double byY = 0;
        double size = 0;
        QFont titleFont;
        QRectF titleRect, area, title, source, artist;
        std::optional<QString> iconOf;
        bool appIcon = false;
        double byLeft = 0, byRight = 0;
    };
    Words wordsOf(const PosterSong& song) const;

    MusicTile& tile_;
    TileContext& ctx_;
    QPointer<QWidget> sheet_;
    QPointer<VideoFrame> video_;
    QTimer tick_;
    std::optional<double> scrub_;
    Hit hovered_ = Hit::none;
    bool overRow_ = false;
    std::optional<bool> pulsing_; // what the pulse was last told
    WordsStill words_;
    Subscription seen_;
};

} // namespace vetra
