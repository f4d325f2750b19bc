#pragma once

#include "VetraCore/Music/NowPlayingRecord.h"

#include <QWidget>

namespace vetra {

class IconButton;
class NowPlayingService;

// One row in the Music sheet for the track another player plays while the tile is about the
// app's own songs: its artwork, title, where it plays, and a play/pause button that drives
// that player. It shows the record it was made with and the service's artwork as it is now.
class AlsoPlaying : public QWidget {
    Q_OBJECT
public:
    AlsoPlaying(NowPlayingService& service, NowPlaying np, QWidget* parent = nullptr);
    IconButton* toggle() const { return toggle_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    NowPlayingService& service_;
    NowPlaying np_;
    IconButton* toggle_;
};

// Draws a square artwork with rounded corners over its pink ground, or the music note
// when there is none.
void paintCover(QPainter& p, const QRectF& square, const QImage& art, double radius, const QWidget* on);
// Draws a source tag at `origin` (its top left, 14 points high) and gives its width.
double paintSourceTag(QPainter& p, QPointF origin, const SourceTag& tag, double maxWidth, const QWidget* on);

} // namespace vetra
