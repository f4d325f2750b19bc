#include "VetraNative/Music/Views/VideoFrame.h"

#include "VetraNative/Music/ArtworkCache.h"
#include "VetraNative/Music/MusicService.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace vetra {

namespace {

// The one window the player program lends, moved between the cards that show it. Only the
// card it was last put into may put it away, so an old card going after a new one appeared
// leaves the new one's video in place.
class LentWindow {
public:
    static LentWindow& shared() {
        static LentWindow lent;
        return lent;
    }
    void into(QWidget* host, quint32 id) {
        if (id != id_) {
            // The earlier program's window went with that program.
            delete window_;
            window_ = QWindow::fromWinId(WId(id));
            id_ = id;
        }
        if (!window_ || !host->windowHandle()) return;
        host_ = host;
        window_->setParent(host->windowHandle());
        window_->setGeometry(QRect(QPoint(), host->size()));
        window_->show();
    }
    void resize(QWidget* host) {
        if (host_ == host && window_) window_->setGeometry(QRect(QPoint(), host->size()));
    }
    // Out of the card before the card's own window goes, which would take it along.
    void park(QWidget* host) {
        if (host_ != host || !window_) return;
        window_->hide();
        window_->setParent(nullptr);
        host_ = nullptr;
    }

private:
    quint32 id_ = 0;
    QWindow* window_ = nullptr;
    QPointer<QWidget> host_;
};

bool canLend() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace

VideoFrame::VideoFrame(MusicService& music, QWidget* parent) : QWidget(parent), music_(music) {
    setAccessibleName(QStringLiteral("Video"));
    connect(&music_, &MusicService::changed, this, &VideoFrame::follow);
}

VideoFrame::~VideoFrame() {
    // Giving the video back tells the service's listeners, and this card hears no more.
    disconnect(&music_, nullptr, this, nullptr);
    giveBack();
}

void VideoFrame::setVideo(const std::optional<QString>& id) {
    if (id == id_) return;
    id_ = id;
    thumb_ = id ? ArtworkCache::shared().cached(QStringLiteral("l:") + *id) : QImage();
    if (id && thumb_.isNull()) loadThumb(*id);
    update();
}

QCoro::Task<void> VideoFrame::loadThumb(QString id) {
    QPointer<VideoFrame> self(this);
    const QImage image = co_await ArtworkCache::shared().image(id, true);
    if (!self || self->id_ != id) co_return;
    self->thumb_ = image;
    self->update();
}

void VideoFrame::setLive(bool live) {
    if (live == live_) return;
    live_ = live;
    follow();
}

QRectF VideoFrame::picture() const {
    const QSizeF fit = QSizeF(16, 9).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
}

void VideoFrame::follow() {
    const bool wanted = live_ && isVisible() && canLend() && music_.current();
    if (!wanted) return giveBack();
    if (music_.videoHolder() != this) {
        if (shown_) {
            // A newer card took the video.
            LentWindow::shared().park(host_);
            delete host_;
            shown_ = 0;
            return;
        }
        music_.lendVideo(this);
    }
    const quint32 window = music_.videoWindow();
    if (!window || window == shown_) return;
    if (!host_) {
        host_ = new QWidget(this);
        // A window of its own for the lent one to sit in; the panel around it stays as it
        // is (a native ancestor would make the whole panel windows of their own).
        host_->setAttribute(Qt::WA_DontCreateNativeAncestors);
        host_->setAttribute(Qt::WA_NativeWindow);
        placeHost();
        host_->show();
    }
    LentWindow::shared().into(host_, window);
    shown_ = window;
}

void VideoFrame::giveBack() {
    if (host_) {
        LentWindow::shared().park(host_);
        delete host_;
    }
    shown_ = 0;
    music_.returnVideo(this);
}

void VideoFrame::showEvent(QShowEvent*) { follow(); }
void VideoFrame::hideEvent(QHideEvent*) { giveBack(); }

void VideoFrame::placeHost() {
    const QRect r = picture().toAlignedRect();
    host_->setGeometry(r);
    // The card's rounded corners cut the lent window too.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, r.width(), r.height()), 16, 16);
    host_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    LentWindow::shared().resize(host_);
}

void VideoFrame::resizeEvent(QResizeEvent*) {
    if (host_) placeHost();
}

void VideoFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = picture();
    QPainterPath card;
    card.addRoundedRect(r, 16, 16);
    // A soft shadow under the card.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath halo;
        halo.addRoundedRect(r.translated(0, 6).adjusted(-i * 2, -i * 2, i * 2, i * 2), 16 + i * 2, 16 + i * 2);
        p.fillPath(halo, QColor::fromRgbF(0, 0, 0, float(0.3 / 4 / i)));
    }
    p.fillPath(card, Qt::black);
    if (!thumb_.isNull()) {
        p.save();
        p.setClipPath(card);
        const QSizeF fill = QSizeF(thumb_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(r.center() - QPointF(fill.width() / 2, fill.height() / 2), fill), thumb_);
        p.restore();
    }
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 0.5));
    p.drawPath(card);
}

} // namespace vetra
