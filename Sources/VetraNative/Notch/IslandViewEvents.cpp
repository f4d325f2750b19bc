// The pointer over the island: what it is over, the bubble's hover and drag, the label and
// chip clicks, the wings' clicks, right clicks, a held file dragged out and files dropped in.
// Each event goes to the part under the pointer.
#include "VetraNative/Notch/IslandView.h"

#include "VetraNative/Notch/IslandMoves.h"

#include <algorithm>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

namespace vetra {

// ---------------------------------------------------------------- what the pointer is over

Span IslandView::wingSpan(PillPlacement::Side side) const {
    const Shape& pill = geometry_.pill;
    const double w = std::max(wingW_, 0.0);
    if (side == PillPlacement::Side::left) return {pill.left, pill.left + w};
    return {pill.right - w, pill.right};
}

QList<WingIconSpan> IslandView::iconSpans() const {
    QList<WingIconSpan> spans = faces_.spans();
    if (const auto live = live_.span(stage_.root()))
        spans << WingIconSpan{WingIcon::live(), {live->lower - WingIcons::slop, live->upper + WingIcons::slop}};
    return spans;
}

std::optional<QRectF> IslandView::labelRect() const {
    if (const auto& on = label_.on()) return on->rect;
    return std::nullopt;
}

std::optional<QRectF> IslandView::bubbleHoverRect() const { return bubble_.hoverRect(labelRect()); }

std::optional<IslandHover> IslandView::hoverTarget(const QPointF& widgetPoint) const {
    const QPointF p = toLayerSpace(widgetPoint);
    if (const auto bubble = bubbleHoverRect(); bubble && bubble->adjusted(-2, -2, 2, 2).contains(p))
        return IslandHover::of(IslandHover::Kind::bubble);
    const IslandMode mode = this->mode();
    const bool parked = restBare() || rest_.tucked();
    const bool wingsLive = parked ? mode == IslandMode::peek : mode != IslandMode::expanded;
    const bool wide = widthCap_ == PillWidth::wide;
    std::optional<Span> musicZone, shelfZone;
    if (wingsLive && (musicOn_ || chip_.musicPeek())) {
        if (wide) {
            musicZone = wideSlots().musicZone;
        } else if (fit_.music) {
            musicZone = wingSpan(*fit_.music);
        }
    }
    if (wingsLive && shelfHeld_ > 0) {
        if (wide) {
            shelfZone = wideSlots().shelfZone;
        } else if (fit_.shelf) {
            shelfZone = wingSpan(placement_.faces);
        }
    }
    const bool peeking = mode == IslandMode::peek;
    const Shape rest = mode == IslandMode::collapsed ? geometry_.restHover
                       : mode == IslandMode::peek    ? geometry_.peek
                                                     : geometry_.panel;
    return IslandHover::at(p.x(), geometry_.height - p.y(), rest, Shape{0, 0, geometry_.pill.height}, musicZone,
                           chip_.musicPeek() && peeking, shelfZone, chip_.shelfPeek() && peeking,
                           wingsLive ? iconSpans() : QList<WingIconSpan>(), peeking ? chip_.iconPeek() : std::nullopt);
}

// ---------------------------------------------------------------- the rest's pointer watch

void IslandView::watchBare() {
    const bool parked = (restBare() || rest_.tucked()) && mode() == IslandMode::collapsed;
    rest_.follow((parked || rest_.armed()) && isVisible() && !(offscreen && offscreen()));
}

void IslandView::pointerMoved() {
    const bool parked = (restBare() || rest_.tucked()) && mode() == IslandMode::collapsed;
    if (!(parked || rest_.armed()) || !isVisible() || !pointerPos) return;
    // From the window's placed frame: Qt's own mapping can still hold the window's first
    // position (0, 0) when the window manager's answer to the placing move raced the map.
    const QPoint origin = window()->geometry().topLeft() + mapTo(window(), QPoint(0, 0));
    reportHover(hoverTarget(QPointF(pointerPos() - origin)));
}

void IslandView::reportHover(const std::optional<IslandHover>& hover) {
    if (hover == lastHover_ && !hoverSpent_) return;
    lastHover_ = hover;
    hoverSpent_ = false;
    if (onHover) onHover(hover);
}

bool IslandView::pointerOverWindow() const {
    // Off screen there is no pointer to ask: what the events said stands.
    if (!window() || !pointerPos || (offscreen && offscreen())) return true;
    return window()->geometry().contains(pointerPos());
}

bool IslandView::pointerOnPill() const {
    if (!window() || !pointerPos || (offscreen && offscreen())) return false;
    const QPointF p = toLayerSpace(mapFromGlobal(pointerPos()));
    const Shape& pill = geometry_.pill;
    return p.x() >= pill.left && p.x() <= pill.right && p.y() >= geometry_.height - pill.height &&
           p.y() <= geometry_.height;
}

void IslandView::showEvent(QShowEvent* event) {
    LayerHost::showEvent(event);
    watchBare();
}

void IslandView::hideEvent(QHideEvent* event) {
    LayerHost::hideEvent(event);
    watchBare();
}

// ---------------------------------------------------------------- moves

void IslandView::mouseMoveEvent(QMouseEvent* event) {
    if (bubble_.pressed()) {
        bubble_.drag(toLayerSpace(event->position()));
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && dragShelfFile(event->position())) return;
    pointAt(event->position());
    const auto hover = hoverTarget(event->position());
    hoverBubble(hover, toLayerSpace(event->position()));
    // The gate sees every report: leaving the island reopens it even when nothing changed.
    if (bubble_.allows(hover)) reportHover(hover);
    LayerHost::mouseMoveEvent(event);
}

// Qt drops a move to the point where the pointer last was, so a pointer that comes back to
// that very point reports only its entry: the entry is a hover of its own.
void IslandView::enterEvent(QEnterEvent* event) {
    LayerHost::enterEvent(event);
    const auto hover = hoverTarget(event->position());
    if (bubble_.allows(hover)) reportHover(hover);
}

void IslandView::leaveEvent(QEvent* event) {
    pointerLeftWindow();
    LayerHost::leaveEvent(event);
}

void IslandView::pointerLeftWindow() {
    // Off the window is off the bubble: its fan folds and its label goes.
    hoverBubble(std::nullopt, {});
    reportHover(std::nullopt);
}

void IslandView::hoverBubble(const std::optional<IslandHover>& hover, const QPointF& point) {
    const IslandBubble::Hover over = bubble_.hover(hover == IslandHover::of(IslandHover::Kind::bubble), point);
    if (over.off) {
        if (label_.on()) hideLabel();
        return;
    }
    if (!over.item) return;
    const PillFit::Coin& coin = over.item->second;
    const std::optional<QString> who = bubble_.agent(coin);
    if (const auto& on = label_.on(); on && on->kind == coin.kind && on->agent == who) return;
    showLabel(over.item->first, coin.kind, WingIcons::icon(coin.kind, who));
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

// ---------------------------------------------------------------- the label and the icon peek

void IslandView::showLabel(const QRectF& anchor, PillFit::Bubble kind, const std::optional<WingIcon>& icon) {
    const std::optional<PeekLine> line = icon ? iconLine(*icon) : std::nullopt;
    if (!line) {
        hideLabel();
        return;
    }
    IslandLabel::Around around{geometry_.width, mascotShown_, petAtlas_,
                               live_.line() ? std::optional(live_.line()->kind) : std::nullopt};
    label_.show(anchor, kind, *line, around);
    updateReach();
}

void IslandView::hideLabel() {
    const bool built = label_.back() != nullptr;
    label_.hide();
    if (built) updateReach();
}

bool IslandView::onLabel(const QPointF& widgetPoint) const {
    const QPointF p = toLayerSpace(widgetPoint);
    if (label_.contains(p)) return true;
    if (mode() != IslandMode::peek || !chip_.iconPeek() || stage_.moving()) return false;
    const Shape& peek = geometry_.peek;
    const double down = geometry_.height - p.y();
    return down > NotchLayout::pillHeight() &&
           QRectF(peek.left, geometry_.height - peek.height, peek.width(), peek.height).contains(p);
}

bool IslandView::labelClick(const QPointF& widgetPoint) {
    const QPointF p = toLayerSpace(widgetPoint);
    if (label_.hideHit(p)) {
        const QString agent = *label_.on()->agent;
        label_.pressHide();
        hideLabel();
        if (onHideAgent) onHideAgent(agent);
        return true;
    }
    if (mode() == IslandMode::peek && chip_.hideHit(p)) {
        chip_.pressHide();
        if (onHideAgent) onHideAgent(chip_.iconPeek()->agentId);
        return true;
    }
    if (const auto& on = label_.on(); on && on->rect.contains(p)) {
        label_.pressBack();
        if (onBubbleItem) onBubbleItem(on->kind, on->agent);
        return true;
    }
    if (onLabel(widgetPoint)) {
        if (const auto target = hoverTarget(widgetPoint)) {
            // The whole chip gives under the click, about the middle of the peek shape.
            const Shape& peek = geometry_.peek;
            const QPointF centre(peek.left + peek.width() / 2, geometry_.height - peek.height / 2);
            const LayerPtr& chip = stage_.chipLayer();
            IslandMoves::pressBounce(chip, stage_.root()->convertPoint(centre, chip.get()));
            if (onWingClick) onWingClick(*target);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- presses and clicks

void IslandView::mousePressEvent(QMouseEvent* event) {
    // Approving may need a hold: the press starts it, the release before it ends stops it.
    // A press on the pill calms the approve button's pulse.
    if (event->button() == Qt::RightButton && rightClick(event)) return;
    const QPointF p = toLayerSpace(event->position());
    if (event->button() == Qt::LeftButton && mode() == IslandMode::peek) chip_.pressFile(p);
    if (event->button() == Qt::LeftButton && bubble_.press(p)) return;
    if (event->button() == Qt::LeftButton) {
        ask_.pressed(event->type() == QEvent::MouseButtonDblClick);
        ask_.calm();
    }
    if (event->button() == Qt::LeftButton && ask_.needsHold() && answer(event->position()) == true) ask_.beginHold();
    LayerHost::mousePressEvent(event);
}

void IslandView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return LayerHost::mouseReleaseEvent(event);
    chip_.dropFile();
    if (bubble_.release()) return;
    ask_.released();
    if (ask_.isHolding()) {
        ask_.cancelHold();
        return;
    }
    // A press that was a card's and whose card has been answered (a completed hold, the
    // second click of a double click on Approve) or has gone is nobody's click.
    if (ask_.pressOnCard() && !ask_.asking()) return;
    const IslandMode mode = this->mode();
    // A card whose buttons still wait, or a press that began before they were ready, answers
    // nothing: not on its buttons, nor as a click on the card (which answers "in the terminal").
    if (mode == IslandMode::peek && ask_.asking() && !ask_.pressTakes() && hoverTarget(event->position())) return;
    if (mode != IslandMode::expanded && labelClick(event->position())) return;
    if (const auto yes = answer(event->position()); yes && !(*yes && ask_.needsHold())) {
        ask_.end();
        if (onAnswer) onAnswer(*yes);
        return;
    }
    if (mode == IslandMode::peek) {
        const QPointF p = toLayerSpace(event->position());
        if (const auto hit = chip_.musicHit(p); hit && hit->kind != MusicPeek::Hit::Kind::none) {
            if (onMusic) onMusic(*hit);
            return;
        }
        // A file answers a double click; one click only picks it up.
        if (const auto hit = chip_.shelfHit(p)) {
            if (hit->kind != IslandShelfCard::Hit::Kind::file && onShelf) onShelf(*hit);
            return;
        }
    }
    if (mode != IslandMode::expanded && hoverTarget(event->position())) {
        if (!clickWings(event->position()) && onPillClick) onPillClick();
        return;
    }
    LayerHost::mouseReleaseEvent(event);
}

void IslandView::wheelEvent(QWheelEvent* event) {
    // Over the bubble a scroll turns its stack; anywhere else (the open panel too) it is the
    // host's.
    if (mode() != IslandMode::expanded) {
        const bool precise = !event->pixelDelta().isNull();
        const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
        if (bubble_.scroll(toLayerSpace(event->position()), delta, precise, event->phase())) {
            event->accept();
            return;
        }
    }
    LayerHost::wheelEvent(event);
}

bool IslandView::clickWings(const QPointF& widgetPoint) {
    if (const auto target = hoverTarget(widgetPoint);
        target && (target->kind == IslandHover::Kind::icon || target->kind == IslandHover::Kind::music)) {
        if (onWingClick) onWingClick(*target);
        return true;
    }
    // The "+N" label is small: a little slack around it still counts.
    if (faces_.moreHit(toLayerSpace(widgetPoint))) {
        if (onMoreFaces) onMoreFaces();
        return true;
    }
    return false;
}

bool IslandView::rightClick(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (mode() == IslandMode::expanded) {
        // Hovering opens the panel before a right-click can reach the pill, so the open
        // panel's top strip, where the pill stands, answers with the pill's menu too; the
        // rest of the panel keeps its own right clicks.
        const QPointF p = event->position();
        const Shape& panel = geometry_.panel;
        if (p.y() > geometry_.pill.height || p.x() < panel.left || p.x() > panel.right) return false;
        if (onPillMenu) onPillMenu(global);
        return true;
    }
    if (mode() == IslandMode::peek) {
        if (const auto hit = chip_.shelfHit(toLayerSpace(event->position()));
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
    if (event->button() == Qt::LeftButton && mode() == IslandMode::peek) {
        if (const auto hit = chip_.shelfHit(toLayerSpace(event->position()));
            hit && hit->kind == IslandShelfCard::Hit::Kind::file) {
            if (onShelf) onShelf(*hit);
            return;
        }
    }
    LayerHost::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- a held file dragged out

bool IslandView::dragShelfFile(const QPointF& widgetPoint) {
    if (!chip_.holdsFile()) return false;
    const QPointF p = toLayerSpace(widgetPoint);
    const std::optional<IslandChip::FileDrag> file = chip_.dragFile(p);
    if (!file) return true;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({file->url});
    drag->setMimeData(data);
    if (!file->picture.isNull()) {
        const QRectF& frame = file->frame;
        const QSize size = frame.size().toSize();
        drag->setPixmap(QPixmap::fromImage(file->picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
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

void IslandView::dragEnterEvent(QDragEnterEvent* event) {
    // Files only: a drag of anything else is not for the shelf.
    if (!acceptsDrop(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onFileDrag) onFileDrag();
}

void IslandView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void IslandView::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    if (onFileDrop(fileURLs(event->mimeData()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace vetra
