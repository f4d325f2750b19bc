#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class MusicService;

// The video of the app's song in the Music tile: a black 16:9 card with rounded corners
// showing the video's large thumbnail, and, while the panel is open, the player program's
// own window with the video, lent into the card and given back when the card goes (the
// video plays on either way). Only one card holds the window; a card that is no longer the
// holder leaves it alone. Main thread only.
class VideoFrame : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrame(MusicService& music, QWidget* parent = nullptr);
    ~VideoFrame() override;

    // The current song's video id (none: the black card only).
    void setVideo(const std::optional<QString>& id);
    // Whether the video itself is to show (the panel is open).
    void setLive(bool live);
    // The card's picture inside its frame.
    QRectF picture() const;
    // The window shown in the card; 0 while none is.
    quint32 shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void follow();
    void placeHost();
    void giveBack();
    QCoro::Task<void> loadThumb(QString id);

    MusicService& music_;
    std::optional<QString> id_;
    QImage thumb_;
    bool live_ = false;
    QPointer<QWidget> host_; // the native child the window is lent into
    quint32 shown_ = 0;
};

} // namespace vetra
