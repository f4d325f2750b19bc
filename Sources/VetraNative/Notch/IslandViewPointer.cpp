// Where the pointer is over the pill's wings, and the clicks, right clicks, drags and drops
// that are not the chip's or the bubble's.
#include "VetraNative/Notch/IslandView.h"

#include <algorithm>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace vetra {

Span IslandView::wingSpan(PillPlacement::Side side) const {
    const Shape& pill = geometry_.pill;
    const double w = std::max(wingW_, 0.0);
    if (side == PillPlacement::Side::left) return {pill.left, pill.left + w};
    return {pill.right - w, pill.right};
}

QList<WingIconSpan> IslandView::iconSpans() const {
    QList<WingIconSpan> spans;
    for (const QString& id : petOrder_) {
        const LayerPtr pet = pets_.value(id);
        // A face carried into the bubble is not in the wing.
        if (!pet || pet->superlayer() != petsLayer_.get() || pet->hidden()) continue;
        const QRectF f = pet->frame();
        spans << WingIconSpan{WingIcon::agent(id), {f.left() - WingIcons::slop, f.right() + WingIcons::slop}};
    }
    if (live_ && liveRingBox_ && liveRingBox_->superlayer() == liveLayer_.get() && !liveRingBox_->hidden()) {
        QRectF r = liveRingBox_->convertRect(liveRingBox_->bounds(), root_.get());
        if (liveText_ && !liveText_->hidden() && !live_->text.isEmpty())
            r = r.united(liveText_->convertRect(liveText_->bounds(), root_.get()));
        spans << WingIconSpan{WingIcon::live(), {r.left() - WingIcons::slop, r.right() + WingIcons::slop}};
    }
    return spans;
}

// ---------------------------------------------------------------- clicks

bool IslandView::clickWings(const QPointF& widgetPoint) {
    if (const auto target = hoverTarget(widgetPoint);
        target && (target->kind == IslandHover::Kind::icon || target->kind == IslandHover::Kind::music)) {
        if (onWingClick) onWingClick(*target);
        return true;
    }
    // The "+N" label is small: a little slack around it still counts.
    const QPointF p = toLayerSpace(widgetPoint);
    if (moreLabel_->opacity() > 0 && moreLabel_->superlayer() == petsLayer_.get() &&
        moreLabel_->frame().adjusted(-4, -6, 4, 6).contains(p)) {
        if (onMoreFaces) onMoreFaces();
        return true;
    }
    return false;
}

bool IslandView::rightClick(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (mode_ == IslandMode::expanded) {
        // Hovering opens the panel before a right-click can reach the pill, so the open
        // panel's top strip, where the pill stands, answers with the pill's menu too; the
        // rest of the panel keeps its own right clicks.
        const QPointF p = event->position();
        const Shape& panel = geometry_.panel;
        if (p.y() > geometry_.pill.height || p.x() < panel.left || p.x() > panel.right) return false;
        if (onPillMenu) onPillMenu(global);
        return true;
    }
    if (shelfPeek_ && mode_ == IslandMode::peek && shelfCard_) {
        if (const auto hit = shelfCard_->hit(toLayerSpace(event->position()));
            hit && hit->kind == IslandShelfCard::Hit::Kind::file) {
            if (onShelfMenu) onShelfMenu(hit->index, global);
            return true;
        }
    }
    if (onPillMenu) onPillMenu(global);
    return true;
}

void IslandView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on a held file opens it; a single one only picks it up for a drag.
    if (event->button() == Qt::LeftButton && mode_ == IslandMode::peek && shelfPeek_ && shelfCard_) {
        if (const auto hit = shelfCard_->hit(toLayerSpace(event->position()));
            hit && hit->kind == IslandShelfCard::Hit::Kind::file) {
            if (onShelf) onShelf(*hit);
            return;
        }
    }
    LayerHost::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- dragging a file out

bool IslandView::dragShelfFile(const QPointF& widgetPoint) {
    if (!pressed_) return false;
    const auto [index, at] = *pressed_;
    const QPointF p = toLayerSpace(widgetPoint);
    if (QLineF(at, p).length() <= 3) return true;
    pressed_.reset();
    if (index < 0 || index >= shelfFiles_.size() || !shelfFiles_[index].url) return true;
    // The picture follows the pointer from where the file sat in the card.
    QRectF frame = shelfCard_ ? shelfCard_->frame(index).value_or(QRectF()) : QRectF();
    if (frame.isEmpty()) frame = {p.x() - 20, p.y() - 20, 40, 40};
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({*shelfFiles_[index].url});
    drag->setMimeData(data);
    QImage picture = shelfCard_ ? shelfCard_->image(index) : QImage();
    if (!picture.isNull()) {
        const QSize size = frame.size().toSize();
        drag->setPixmap(QPixmap::fromImage(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // The hot spot keeps the pointer where it grabbed the file (widget space is y-down).
        drag->setHotSpot(QPointF(p.x() - frame.left(), frame.bottom() - p.y()).toPoint());
    }
    if (runDrag) {
        runDrag(drag);
    } else {
        drag->exec(Qt::CopyAction);
    }
    drag->deleteLater();
    return true;
}

// ---------------------------------------------------------------- drops

QList<QUrl> IslandView::fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files << url;
    }
    return files;
}

bool IslandView::acceptsDrop(const QMimeData* data, const QObject* source) const {
    // A file dragged out of the island (or any part of it) is not taken back.
    for (const QObject* o = source; o; o = o->parent())
        if (o == this) return false;
    return onFileDrop && !fileURLs(data).isEmpty();
}

void IslandView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace vetra

namespace vetra {

void IslandView::showVetra(bool on) {
    if (!crown_->hidden()) crown_->setOpacity(on ? 1 : 0);
    const LayerPtr face = vetraHost();
    if (!face) return;
    fadeTo(face, on ? 1 : 0, 0.2, QStringLiteral("show"));
}

void IslandView::fadeTo(const LayerPtr& layer, double to, double seconds, const QString& key) {
    if (layer->opacity() == to) return;
    // A fade under way turns back from where it shows now, not from where it was headed.
    const double shown =
        layer->animation(key) ? layervalue::toDouble(layer->presentationValue("opacity")) : layer->opacity();
    layer->addAnimation(BasicAnimation("opacity", shown, to, seconds), key);
    layer->setOpacity(to);
}

void IslandView::pointAt(const QPointF& widgetPoint) {
    // The pointing hand over what a click opens: a bubble label or an icon peek's chip.
    const bool hand = onLabel(widgetPoint);
    if (hand == (cursor().shape() == Qt::PointingHandCursor)) return;
    if (hand) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

} // namespace vetra
