#pragma once

#include "VetraCore/Music/NowPlayingRecord.h"
#include "VetraCore/Panel/Tile.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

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
    MusicTile(MusicService* music, NowPlayingService* nowPlaying, QObject* parent = nullptr);
    static std::shared_ptr<Tile> make();

    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    QWidget* backdrop(TileContext& ctx) override;
    TileGlyph glyph() const override;
    void panelOpened(TileContext& ctx) override;
    bool escape(TileContext& ctx) override;

    // The outside track the tile shows, when the app's own player does not win.
    std::optional<NowPlaying> external() const;
    std::optional<PosterSong> song() const;
    // The poster's picture and its identity.
    std::pair<QString, QImage> art() const;
    bool sheet() const { return sheet_; }
    void setSheet(bool open);
    MusicService* music() const { return music_; }
    NowPlayingService* nowPlaying() const { return nowPlaying_; }

signals:
    void changed();

private:
    void loadArt();

    TileSpec spec_;
    MusicService* music_;
    NowPlayingService* nowPlaying_;
    bool sheet_ = false;
    QString ytArtId_;
    QImage ytArt_;
};

// The poster behind the tile: the artwork filling the card over its deep colour, with a shade
// at the top and the deep colour rising from the bottom so the words stay readable.
class MusicPoster : public QWidget {
    Q_OBJECT
public:
    explicit MusicPoster(MusicTile& tile, QWidget* parent = nullptr);
    // The ground colour taken from the artwork's lower half.
    static QColor deep(const QImage& art, bool dark);
    // The accent of the line and the knob, from the artwork's strongest hue.
    static QColor accent(const QImage& art);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MusicTile& tile_;
};

// The words and controls over the poster, and the sheet over the whole card.
class MusicBody : public QWidget {
    Q_OBJECT
public:
    MusicBody(MusicTile& tile, TileContext& ctx, QWidget* parent = nullptr);
    // What a click at a point does: the named control, or nothing.
    enum class Hit { none, list, search, retry, prev, toggle, next, line };
    Hit hitAt(QPointF p) const;
    QWidget* sheetView() const { return sheet_; }
    // The largest title size at which the text fits two lines of `width`.
    static double titleSize(const QString& text, double width);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    QRectF lineRect() const;
    QRectF transportRect(int which) const;

    MusicTile& tile_;
    TileContext& ctx_;
    QPointer<QWidget> sheet_;
    QTimer tick_;
    std::optional<double> scrub_;
};

} // namespace vetra
