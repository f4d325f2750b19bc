#include "VetraNative/Layers/LayerHost.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Support/GiveBack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <QBackingStore>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QGraphicsEffect>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QHideEvent>
#include <QWindow>
#include <QShowEvent>
#include <QTimer>
#include <QPaintEvent>
#include <QResizeEvent>

namespace vetra {

LayerHost::LayerHost(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    FrameClock::shared().addHost(this);
}

LayerHost::~LayerHost() {
    FrameClock::shared().removeHost(this);
    if (root_) root_->setHost(nullptr);
}

void LayerHost::setRootLayer(const LayerPtr& root) {
    if (root_) root_->setHost(nullptr);
    root_ = root;
    if (root_) {
        root_->removeFromSuperlayer();
        root_->setHost(this);
    }
    fitRoot();
    markDirty();
}

void LayerHost::setRootFollowsSize(bool follows) {
    rootFollowsSize_ = follows;
    fitRoot();
}

void LayerHost::fitRoot() const {
    if (!root_ || !rootFollowsSize_) return;
    const QRectF frame(0, 0, width(), height());
    if (root_->frame() != frame) root_->setFrame(frame);
}

void LayerHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    forgetStill();
    forgetGround();
    fitRoot();
    syncWidgets();
}

void LayerHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    framePending_ = false;
    forgetStill();
    forgetGround();
}

void LayerHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While hidden its animations stood still (`Layer::advanceAnimations`): they move on now.
    // A host that has not painted yet has nothing of its own to repaint: the next frame finds
    // it shown and its loops due.
    if (hasPainted()) markDirty();
    else FrameClock::shared().requestFrame();
}

bool shownWhole(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->isVisible()) return false;
    return true;
}

bool hiddenOnPurpose(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
    return false;
}

void LayerHost::setKeepsStillPicture(bool keep) {
    keepsStill_ = keep;
    forgetStill();
}

void LayerHost::setStillKeptUnused(std::chrono::milliseconds unused) {
    stillKeptUnused_ = unused;
    if (stillUnused_) stillUnused_->setInterval(unused);
}

void LayerHost::forgetStill() {
    if (stillUnused_) stillUnused_->stop();
    still_ = QImage();
    stillCover_.forget();
    loopPictures_.clear();
    changedAt_ = currentMediaTime();
    stillRepaints_ = 0;
}

void LayerHost::setFlipped(bool flipped) {
    flipped_ = flipped;
    markDirty();
}

QPointF LayerHost::toLayerSpace(const QPointF& widgetPoint) const {
    return flipped_ ? widgetPoint : QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

QPointF LayerHost::toWidgetSpace(const QPointF& layerPoint) const { return toLayerSpace(layerPoint); }

Layer* LayerHost::hitTest(const QPointF& widgetPoint) const {
    fitRoot();
    return root_ ? root_->hitTest(toLayerSpace(widgetPoint)) : nullptr;
}

void LayerHost::markDirty(bool requestFrame) {
    if (keepsStill_ || !loopPictures_.empty()) forgetStill();
    dirty_ = true;
    dirtyWhole_ = true;
    damage_ = QRegion();
    if (requestFrame) FrameClock::shared().requestFrame();
}

void LayerHost::markDirty(const QRectF& layerRect, bool requestFrame) {
    if (keepsStill_) forgetStill();
    dirty_ = true;
    if (!dirtyWhole_ && !layerRect.isEmpty()) {
        // Layer space to widget coordinates, out to whole points and a little beyond: edges are
        // smoothed over the pixels next to them.
        const QRectF widgetRect = flipped_ ? layerRect
                                           : QRectF(layerRect.x(), height() - layerRect.bottom(), layerRect.width(),
                                                    layerRect.height());
        damage_ += widgetRect.toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
        // Many small parts cost the painter more than their box does, and so do a few that
        // mostly fill it (a mascot's figure and the bubbles beside it): each part is another
        // pass of every widget beneath and another piece for the window system.
        if (damage_.rectCount() > 8) {
            damage_ = damage_.boundingRect();
        } else if (damage_.rectCount() > 1) {
            const QRect box = damage_.boundingRect();
            qint64 covered = 0;
            for (const QRect& r : damage_)
                covered += qint64(r.width()) * r.height();
            if (qint64(box.width()) * box.height() <= 2 * covered) damage_ = box;
        }
    }
    if (requestFrame) FrameClock::shared().requestFrame();
}

void LayerHost::presentFrame() {
    if (!dirty_) return;
    dirty_ = false;
    const bool whole = dirtyWhole_;
    const QRegion damage = std::exchange(damage_, QRegion());
    dirtyWhole_ = false;
    syncWidgets();
    if (!whole && damage.isEmpty()) return;
    ++presented_;
    frameAt_ = FrameClock::shared().frameTime();
    framePending_ = true;
    framesSeen_ = true;
    framePresenting(frameAt_);
    const QRegion area = paintedArea_.isEmpty() ? QRegion(rect()) : paintedArea_;
    const QRegion region = whole ? area : area & damage;
    if (!paintAlone(region)) update(region);
}

void LayerHost::hostWidget(const std::shared_ptr<WidgetLayer>& layer) {
    hosted_.push_back(layer);
    syncWidgets();
    markDirty();
}

QWidget* LayerHost::pictureTarget(const QPointF& at, QPointF* local) {
    const double time = currentMediaTime();
    // The last hosted draws above the ones before it.
    for (auto it = hosted_.rbegin(); it != hosted_.rend(); ++it) {
        const auto hosted = it->lock();
        if (!hosted || hosted->host() != this || !hosted->widget()) continue;
        const auto spot = hosted->pictureSpot(this, flipped_, time);
        if (!spot || !spot->visible.contains(at.toPoint())) continue;
        QWidget* widget = hosted->widget();
        const QPointF in = at - QPointF(spot->frame.topLeft());
        QWidget* child = widget->childAt(in.toPoint());
        QWidget* to = child ? child : widget;
        *local = in - QPointF(to->mapTo(widget, QPoint()));
        return to;
    }
    return nullptr;
}

void LayerHost::forward(QMouseEvent* event, QWidget* to, const QPointF& local) {
    QMouseEvent handed(event->type(), local, local + QPointF(to->mapTo(to->window(), QPoint())),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                       event->pointingDevice());
    forwarding_ = true;
    QCoreApplication::sendEvent(to, &handed);
    forwarding_ = false;
    event->setAccepted(handed.isAccepted());
}

bool LayerHost::event(QEvent* event) {
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (forwarding_ || !(press || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease))
        return QWidget::event(event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (press && !pressedThrough_) {
        QPointF local;
        if (QWidget* to = pictureTarget(mouse->position(), &local)) {
            pressedThrough_ = to;
            pressedOffset_ = local - mouse->position();
        }
    }
    QWidget* to = pressedThrough_.data();
    if (!to) return QWidget::event(event);
    forward(mouse, to, mouse->position() + pressedOffset_);
    // The picture stays as it was taken till the live widget is back: one taken of a hidden
    // widget that a click has just changed can show it half made (a screen's new name over
    // the old screen, a clock not laid out yet).
    if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) pressedThrough_.clear();
    return true;
}

void LayerHost::syncWidgets() {
    // Placing or drawing a widget can deliver events that ask for a sync again.
    if (syncing_) return;
    syncing_ = true;
    fitRoot();
    const double time = currentMediaTime();
    std::erase_if(hosted_, [](const std::weak_ptr<WidgetLayer>& w) { return w.expired(); });
    const auto hosted = hosted_;
    for (const auto& weak : hosted) {
        if (auto layer = weak.lock(); layer && layer->host() == this) layer->sync(this, flipped_, time);
    }
    syncing_ = false;
}

void LayerHost::paintTree(QPainter& painter, const QRectF& area, double mediaTime) const {
    if (!root_) return;
    fitRoot();
    if (!flipped_) {
        painter.translate(0, height());
        painter.scale(1, -1);
    }
    RenderContext context;
    context.mediaTime = mediaTime;
    context.yUp = !flipped_;
    LayerRenderer::paint(painter, *root_, context, area);
}

void LayerHost::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The copy is kept only while the frames may use it: a host whose owner says no for a
    // while (the open panel's island) holds no picture of its window's size meanwhile.
    if (alone_ && framesMayPaintAlone()) keepGround(painter, event->region());
    else if (!ground_.isNull()) forgetGround();
    // A window starts from clear glass. A host inside another widget draws over what its
    // parent painted: clearing there would punch a hole through it (black on an opaque
    // window).
    if (isWindow()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setClipRect(event->rect());
    paintBody(painter);
}

void LayerHost::paintBody(QPainter& painter) {
    painted_ = true;
    // The repaint a frame asked for shows the tree at that frame's time, which the frame's
    // damage and the looks it worked out were for; only when it comes late (a busy loop, a
    // host shown again) does it show the time it is drawn at.
    const double now = currentMediaTime();
    const double late = now - frameAt_;
    if (holdsFrameTime_ && framesSeen_) paintedAt_ = frameAt_;
    else paintedAt_ = framePending_ && late >= 0 && late < 1 / FrameClock::shared().refreshRate() ? frameAt_ : now;
    framePending_ = false;
    paintedRatio_ = painter.device()->devicePixelRatio();
    if (keepsStill_ && paintStill(painter, paintedAt_)) return;
    if (loopPeriod_ > 0 && paintLoopPicture(painter)) return;
    ++treeDraws_;
    paintTree(painter, QRectF(rect()), paintedAt_);
}

namespace {

// The windows whose pictures frames painted into alone, and where, until the frame's flush.
QHash<QWidget*, std::pair<QPointer<QWidget>, QRegion>>& paintedAlone() {
    static QHash<QWidget*, std::pair<QPointer<QWidget>, QRegion>> windows;
    return windows;
}

bool thirtyTwoBits(QImage::Format format) {
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

// The window's picture, when it is one the frame can paint into: a picture of the window's
// size, 32 bits a pixel, at a whole number of pixels a point.
QImage* windowPicture(QWidget* top) {
    QBackingStore* store = top->backingStore();
    if (!store || store->size() != top->size()) return nullptr;
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* picture = static_cast<QImage*>(device);
    const double dpr = picture->devicePixelRatio();
    if (!thirtyTwoBits(picture->format()) || dpr != std::round(dpr)) return nullptr;
    return picture;
}

} // namespace

void LayerHost::setPaintsFramesAlone(bool alone) {
    alone_ = alone;
    forgetGround();
}

void LayerHost::forgetGround() {
    ground_ = QImage();
    groundKept_ = QRegion();
}

void LayerHost::keepGround(QPainter& painter, const QRegion& region) {
    QWidget* top = window();
    const QPaintEngine* engine = painter.paintEngine();
    // Only a repaint into the window's own picture shows what lies beneath (not a grab, not a
    // picture of the host alone).
    const QImage* picture = top != this ? windowPicture(top) : nullptr;
    if (!engine || !picture || engine->paintDevice() != picture) return;
    const QTransform device = painter.deviceTransform();
    const double dpr = picture->devicePixelRatio();
    const QPoint at = mapTo(top, QPoint(0, 0));
    const QPoint origin = at * int(dpr);
    if (device.type() > QTransform::TxScale || device.m11() != dpr || device.m22() != dpr ||
        device.map(QPointF(0, 0)) != QPointF(origin)) {
        forgetGround();
        return;
    }
    const QSize pixels = size() * int(dpr);
    if (ground_.size() != pixels || ground_.format() != picture->format() || groundOrigin_ != origin) {
        ground_ = QImage(pixels, picture->format());
        groundOrigin_ = origin;
        groundKept_ = QRegion();
    }
    // What of the host lies inside the window; the rest is never shown.
    const QRect inside = QRect(QPoint(0, 0), top->size()).translated(-at) & rect();
    for (const QRect& r : region) {
        const QRect part = r & inside;
        if (part.isEmpty()) continue;
        const QRect from(part.topLeft() * int(dpr) + origin, part.size() * int(dpr));
        const qsizetype bytes = qsizetype(from.width()) * 4;
        for (int y = from.top(); y <= from.bottom(); ++y)
            std::memcpy(ground_.scanLine(y - origin.y()) + qsizetype(from.left() - origin.x()) * 4,
                        picture->constScanLine(y) + qsizetype(from.left()) * 4, size_t(bytes));
        groundKept_ += part;
    }
}

bool LayerHost::paintAlone(const QRegion& region) {
    if (!alone_ || ground_.isNull() || isWindow() || !isVisible() || !updatesEnabled() || !framesMayPaintAlone())
        return false;
    // The host's own widgets show over its tree: a frame under one of them is a repaint.
    for (const QObject* child : children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w && !w->isWindow() && w->isVisible() && region.intersects(w->geometry())) return false;
    }
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    QImage* picture = windowPicture(top);
    if (!handle || !handle->isExposed() || !picture) return false;
    const int dpr = int(picture->devicePixelRatio());
    const QPoint at = mapTo(top, QPoint(0, 0));
    if (at * dpr != groundOrigin_ || ground_.size() != size() * dpr) return false;
    // What of the host shows in its window: inside every widget it sits in and their masks,
    // under no widget stacked above it, through no effect.
    QRegion shown = QRegion(rect()).translated(at);
    for (QWidget* w = this; w != top; w = w->parentWidget()) {
        if (w->graphicsEffect() && w->graphicsEffect()->isEnabled()) return false;
        QWidget* parent = w->parentWidget();
        const QPoint parentAt = parent->mapTo(top, QPoint(0, 0));
        if (!w->mask().isEmpty()) shown &= w->mask().translated(w->mapTo(top, QPoint(0, 0)));
        shown &= QRegion(parent->rect()).translated(parentAt);
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            auto* above = qobject_cast<QWidget*>(siblings[i]);
            if (above && !above->isWindow() && above->isVisible() &&
                shown.intersects(above->geometry().translated(parentAt)))
                return false;
        }
    }
    if (top->graphicsEffect() && top->graphicsEffect()->isEnabled()) return false;
    if (!top->mask().isEmpty()) shown &= top->mask();
    const QRegion paint = region.translated(at) & shown;
    if (!(paint.translated(-at) - groundKept_).isEmpty()) return false;
    if (!paint.isEmpty()) {
        QBackingStore* store = top->backingStore();
        store->beginPaint(paint);
        QPaintDevice* device = store->paintDevice();
        // Clipped as a widget's repaint is, by the engine's own clip in device pixels and the
        // painter's to its box: the bands the tree's blends are cut into are sized for that
        // (thinner ones under a clip of its own would each go to Qt's thread pool).
        QPaintEngine* engine = device->paintEngine();
        engine->setSystemClip(QTransform::fromScale(dpr, dpr).map(paint));
        {
            QPainter painter(device);
            painter.setClipRect(paint.boundingRect());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            drawPixelsInBands(painter, groundOrigin_, ground_);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // Placed as a widget's repaint places it, by the view, the world left to the tree
            // (whose clip is read through it).
            painter.setViewport(QRect(at, size()));
            painter.setWindow(rect());
            paintBody(painter);
        }
        engine->setSystemClip(QRegion());
        store->endPaint();
        auto& entry = paintedAlone()[top];
        entry.first = top;
        entry.second += paint;
    } else {
        painted_ = true;
        paintedAt_ = frameAt_;
        framePending_ = false;
    }
    ++aloneFrames_;
    return true;
}

void LayerHost::flushPaintedAlone() {
    auto windows = std::exchange(paintedAlone(), {});
    for (const auto& [top, region] : std::as_const(windows)) {
        // A window gone, hidden or resized since gets its own repaint anyway.
        if (!top || !top->isVisible() || !top->windowHandle() || !windowPicture(top)) continue;
        top->backingStore()->flush(region, top->windowHandle());
    }
}

QImage LayerHost::treePicture(const QSize& pixels, double dpr, double mediaTime) {
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    ++treeDraws_;
    paintTree(painter, QRectF(rect()), mediaTime);
    return picture;
}

namespace {
// Freed scratch buffers worth a walk of the allocator's lists: a panel's masks.
constexpr size_t kTrimWorth = size_t(1) << 20;
} // namespace

bool LayerHost::paintStill(QPainter& painter, double mediaTime) {
    const double dpr = painter.device()->devicePixelRatio();
    const QSize pixels(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    // Copied one pixel for one only at a whole pixel scale; another scale draws the tree.
    if (dpr != std::round(dpr) || pixels.isEmpty()) return false;
    if (!still_.isNull() && (still_.size() != pixels || still_.devicePixelRatio() != dpr)) {
        still_ = QImage();
        stillCover_.forget();
    }
    if (still_.isNull()) {
        // A tree that changes from frame to frame would make a whole picture for every frame
        // and use it once: only one that has stood still for a moment gets one, and only at
        // its second repaint since, so a single repaint (the hover that opens the panel) does
        // not wait for a whole picture first.
        constexpr double kStill = 0.25;
        if (mediaTime - changedAt_ < kStill || ++stillRepaints_ < 2) return false;
        still_ = treePicture(pixels, dpr, mediaTime);
        stillCover_.forget();
        if (!stillUnused_) {
            stillUnused_ = std::make_unique<QTimer>();
            stillUnused_->setSingleShot(true);
            stillUnused_->setInterval(stillKeptUnused_);
            // The tree has not changed: only the picture goes, and the repaints that come
            // after it draw the tree and make it again as for a tree just stood still.
            QObject::connect(stillUnused_.get(), &QTimer::timeout, this, [this] {
                still_ = QImage();
                stillCover_.forget();
                stillRepaints_ = 0;
                // A picture this size is heap the allocator would otherwise keep for the next.
                GiveBack::heap();
            });
            trimSoon_ = std::make_unique<QTimer>();
            trimSoon_->setSingleShot(true);
            trimSoon_->setInterval(0);
            QObject::connect(trimSoon_.get(), &QTimer::timeout, this, [] { GiveBack::heap(); });
        }
        // The offscreen buffers the tree's masks were drawn in (a panel's size, megabytes) wait
        // unused while it stands still; its next change draws them anew. Freed, they stay the
        // allocator's until it is asked to hand them back: asked once this repaint is on
        // screen, and only for buffers of some size, as a tree that changes and stands still
        // again every moment would otherwise ask every moment.
        const size_t kept = ScratchImage::keptBytes();
        ScratchImage::letGoKept();
        if (kept >= kTrimWorth) trimSoon_->start();
    }
    stillUnused_->start();
    // One picture pixel to one device pixel, in bands: in one draw the engine would hand the
    // panel-tall copy to its pool, waking its threads for every small repaint over it.
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale && device.m11() == dpr && device.m22() == dpr)
        drawPixelsInBands(painter, device.map(QPointF(0, 0)).toPoint(), still_, stillCover_.forCopy(still_));
    else
        painter.drawImage(QPointF(0, 0), still_);
    return true;
}

void LayerHost::setLoopRate(double perSecond) {
    loopRate_ = perSecond;
    loopPictures_.clear();
}

void LayerHost::setLoopPeriod(double seconds) {
    loopPeriod_ = seconds;
    loopPictures_.clear();
}

namespace {

// Whether everything that moves in the tree is a loop that never ends: a one-shot animation
// (a fade, a moment) shows each of its frames once, and takes every one as it comes.
bool movesInLoopsOnly(const Layer& layer) {
    if (!layer.animatesInLoopsOnly()) return false;
    if (const Layer* mask = layer.mask().get(); mask && !movesInLoopsOnly(*mask)) return false;
    return std::all_of(layer.sublayers().begin(), layer.sublayers().end(),
                       [](const LayerPtr& l) { return movesInLoopsOnly(*l); });
}

} // namespace

int LayerHost::loopSteps() const {
    if (!(loopRate_ > 0) || !(loopPeriod_ > 0)) return 0;
    const double steps = loopPeriod_ * loopRate_;
    const double whole = std::round(steps);
    return whole >= 1 && whole <= 64 && std::abs(steps - whole) < 1e-6 ? int(whole) : 0;
}

int LayerHost::loopPicturesKept() const {
    return int(std::count_if(loopPictures_.begin(), loopPictures_.end(),
                             [](const QImage& picture) { return !picture.isNull(); }));
}

bool LayerHost::paintLoopPicture(QPainter& painter) {
    const int steps = loopSteps();
    const double dpr = painter.device()->devicePixelRatio();
    const QSize pixels(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    const QTransform device = painter.deviceTransform();
    // Copied one pixel for one only at a whole pixel scale, straight onto the device.
    if (steps == 0 || !root_ || dpr != std::round(dpr) || pixels.isEmpty() || device.type() > QTransform::TxScale ||
        device.m11() != dpr || device.m22() != dpr)
        return false;
    if (!movesInLoopsOnly(*root_)) {
        loopPictures_.clear();
        return false;
    }
    // The picture of a step shows the tree at the step's start, on the grid of media time every
    // host of this rate shares; the same step of the next period shows the very same.
    const double step = 1 / loopRate_;
    const double slot = std::floor(paintedAt_ / step + 1e-6);
    const double at = slot * step;
    const int index = int(std::fmod(slot, double(steps)));
    if (int(loopPictures_.size()) != steps) loopPictures_.assign(steps, QImage());
    QImage& picture = loopPictures_[index];
    if (picture.size() != pixels || picture.devicePixelRatio() != dpr) {
        picture = treePicture(pixels, dpr, at);
    }
    paintedAt_ = at;
    drawPixelsInBands(painter, device.map(QPointF(0, 0)).toPoint(), picture);
    return true;
}

QImage LayerHost::renderToImage(double scale) const {
    QImage image(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    paintTree(painter, QRectF(rect()), currentMediaTime());
    return image;
}

} // namespace vetra
