#include "VetraNative/Notch/NotchPanel.h"

#include "VetraNative/Layers/LayerRenderer.h"
#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QBackingStore>
#include <QPointer>
#include <QImage>

#include <QKeyEvent>
#include <QPaintEvent>

#include <QWindow>

#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Platform/WindowPlace.h"
#include "VetraNative/Platform/X11Connection.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

namespace vetra {

namespace {

const QList<QByteArray> kStates = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                   "_NET_WM_STATE_SKIP_PAGER"};

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace

namespace NotchDock {

Qt::WindowFlags flags() {
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
           Qt::NoDropShadowWindowHint;
}

bool prepare(QWidget* window) {
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setFocusPolicy(Qt::NoFocus);
    // Popovers, tooltips and clicks away follow where Qt has the window: keep it true.
    new WindowPlaceKeeper(window);
    const bool translucent = TopWindows::prepare(window);
    // A new window manager reads the type and the states when it takes the window in.
    QObject::connect(&TopWindows::shared(), &TopWindows::managerReplaced, window, [window] {
        if (window->isVisible()) declare(window, true);
    });
    return translucent;
}

void declare(QWidget* window, bool withType) {
    if (!onX11()) return;
    const auto x = X11Connection::shared();
    if (!x->available()) return;
    const auto id = xcb_window_t(window->winId());
    if (withType) x->setWindowType(id, "_NET_WM_WINDOW_TYPE_DOCK");
    x->addWindowStates(id, kStates);
}

} // namespace NotchDock

NotchPanel::NotchPanel(IslandView* island, bool overFullScreen)
    : QWidget(nullptr, NotchDock::flags()), island_(island), overFullScreen_(overFullScreen && onX11()) {
    if (overFullScreen_) setWindowFlag(Qt::X11BypassWindowManagerHint);
    translucent_ = NotchDock::prepare(this);
    // No compositor's shadow falls round the island: its window casts none, and so under a
    // compositor it keeps its whole frame while the island morphs in it.
    TopWindows::keepsFrame(this);
    // Without a compositor the window paints its own ground under the island (paintEvent).
    if (!translucent_) setAttribute(Qt::WA_OpaquePaintEvent);
    island_->setParent(this);
    island_->move(0, 0);
    resize(island_->size());
    // The panel never becomes the active window, and Qt shows tooltips only in an active one
    // unless told: a row cut short and a site's letter name themselves on hover all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    afterFrameTimer_.setSingleShot(true);
    connect(&afterFrameTimer_, &QTimer::timeout, this, &NotchPanel::runAfterFrame);
    // The window manager reads the type and the states when it maps the window.
    NotchDock::declare(this, true);
}

NotchPanel::~NotchPanel() {
    emit going();
    // A window rebuilt before its frame came still owes what waited for it: an opening's
    // notice is never lost with the window.
    runAfterFrame();
}

QRect NotchPanel::frameOn(const QRect& screen, const QSize& size, bool offscreen) {
    if (offscreen) return QRect(QPoint(-20000, -20000), size);
    const int left = screen.left() + (screen.width() - size.width()) / 2;
    return QRect(QPoint(left, screen.top()), size);
}

void NotchPanel::place(const QRect& screen, bool offscreen) {
    origin_ = frameOn(screen, island_->size(), offscreen).topLeft();
    refit();
}

QRect NotchPanel::frame() const { return QRect(origin_, island_->size()); }

void NotchPanel::refit() {
    const QRegion shown = reach_.isEmpty()
                              ? outlineRegion_
                              : outlineRegion_.united(translucent_ ? QRegion(reach_.boundingRect()) : reach_);
    // Without a compositor the window is the whole frame cut by its shape; with one it is the
    // whole frame too and takes clicks on what the island draws (`TopWindows::keepsFrame`).
    const bool moved = TopWindows::fit(this, island_, origin_, shown, island_->isMoving() ? drawnBefore_ : QRegion());
    exact_ = !moved || !island_->isMoving();
    drawnBefore_ = shown;
    shape_ = TopWindows::shapeOf(shown.translated(island_->pos()));
}

QPainterPath NotchPanel::outlinePath(const Shape& shape, double radius) {
    // Square at the top edge (the screen's edge), rounded below, by the very path the island
    // paints its ground with.
    const QRectF box(shape.left, 0, shape.width(), shape.height);
    return LayerRenderer::roundedRect(box, radius, Corners(Corner::MinXMaxY) | Corner::MaxXMaxY, false);
}

QRegion NotchPanel::outlineRegion(const Shape& shape, double radius) {
    // Without a compositor the X shape alone cuts the window, pixel by pixel: it holds exactly
    // the pixels the island's ground covers at least half (their centres inside the outline),
    // so no pixel of the window's own ground shows beside the drawn edge, and none of the
    // island is cut away.
    const QPainterPath path = outlinePath(shape, radius);
    const QRect bounds = path.boundingRect().toAlignedRect();
    if (bounds.isEmpty()) return {};
    // Every row above the rounded corners covers the same pixels: only the rows from the last
    // straight one down are worked out pixel by pixel, so a morph's frame costs a strip.
    const int straight = std::clamp(int(std::floor(shape.height - radius)) - 1, bounds.top(), bounds.bottom());
    const QRegion below =
        TopWindows::pixelsOf(path, 128, QRect(bounds.left(), straight, bounds.width(), bounds.bottom() - straight + 1));
    QRegion above;
    if (straight > bounds.top())
        for (const QRect& run : below & QRegion(bounds.left(), straight, bounds.width(), 1))
            above += QRect(run.left(), bounds.top(), run.width(), straight - bounds.top());
    return above + below;
}

void NotchPanel::setOutline(const Shape& shape, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(shape.width(), shape.height) / 2);
    // The same outline at rest after a morph takes the shape of that outline alone.
    if (shape == outline_ && r == radius_ && (exact_ || island_->isMoving())) return;
    if (shape != outline_ || r != radius_) outlineRegion_ = outlineRegion(shape, r);
    outline_ = shape;
    radius_ = r;
    innerOutline_.reset();
    refit();
}

void NotchPanel::afterNextFrame(std::function<void()> work) {
    afterFrame_.append(std::move(work));
    if (!afterFrameTimer_.isActive()) afterFrameTimer_.start(50);
}

void NotchPanel::runAfterFrame() {
    const auto work = std::exchange(afterFrame_, {});
    for (const auto& w : work)
        w();
}

void NotchPanel::leaveEvent(QEvent* event) {
    // The window always hears the pointer leave it. Its widgets hear it through the one last
    // under the pointer, and when that one was hidden or made anew under the pointer (a page
    // of the panel replaced once its ask was answered) Qt tells the window alone: the island
    // is told here too, or the open panel would never fold.
    island_->pointerLeftWindow();
    QWidget::leaveEvent(event);
}

void NotchPanel::paintEvent(QPaintEvent* event) {
    if (unpainted_) *unpainted_ -= event->region();
    // The frame goes to the screen once this paint returns; what waits for it runs next turn.
    if (!afterFrame_.isEmpty()) afterFrameTimer_.start(0);
    if (translucent_) return;
    const bool resting = island_ && island_->restingGround();
    // Away from its edge a resting island covers every pixel of its outline with its own
    // opaque ground: there the window's would be painted over at once. A step of a pulse or a
    // mascot inside the open panel lays nothing, one at the panel's side only the edge's band.
    const QRegion laid = resting ? event->region().subtracted(innerOutline().translated(island_->pos()))
                                 : event->region();
    if (laid.isEmpty()) return;
    for (const QRect& r : laid)
        groundLaid_ += qint64(r.width()) * r.height();
    // The outline is filled with the island's own ground as it shows in the frame painted (the
    // pill's black and the panel's ground as they blend while it moves), so the edge pixels
    // its antialiasing leaves half covered blend into the island, not into black.
    const auto ground = island_ ? island_->drawnGround() : std::nullopt;
    QPainter p(this);
    p.setClipRegion(laid);
    p.fillRect(rect(), Qt::black);
    if (ground) {
        p.setClipRegion(laid.intersected(outlineRegion_.translated(island_->pos())));
        p.fillRect(rect(), *ground);
    }
}

const QRegion& NotchPanel::innerOutline() {
    if (!innerOutline_) {
        // Pixels whose neighbours two pixels away on every side lie inside the outline too:
        // the island's antialiased edge leaves none of them partly covered.
        constexpr int band = 2;
        QRegion inner = outlineRegion_;
        for (const QPoint step : {QPoint(band, 0), QPoint(-band, 0), QPoint(0, band), QPoint(0, -band)})
            inner &= outlineRegion_.translated(step);
        innerOutline_ = inner;
    }
    return *innerOutline_;
}

void NotchPanel::setReach(const QRegion& reach) {
    if (reach == reach_) return;
    reach_ = reach;
    refit();
}

void NotchPanel::setVisible(bool visible) {
    if (visible && !isVisible()) readyBackingStore();
    QWidget::setVisible(visible);
    if (!visible) top_.stop();
    else if (overFullScreen_) top_.keep(xcb_window_t(winId()));
    else NotchDock::declare(this, false);
}

void NotchPanel::readyBackingStore() {
    // Qt paints a window whole, and sends it all to the server, when its backing store has
    // not yet got the window's size: at the first show that is the whole frame (about 1.5 MB)
    // for the few thousand pixels of the pill the shape lets through. A store already of the
    // window's size takes only what the show marks, which the shape bounds, and Qt never paints
    // outside the shape. What no paint reached is laid with the window's ground on the turn
    // after the first frame, before a shape grown later can let it through: laid before the
    // show, the whole frame's writing would come before the first frame.
    if (!onX11()) return;
    QBackingStore* store = backingStore();
    if (!store || store->size() == size()) return;
    store->resize(size());
    unpainted_ = QRegion(rect());
    afterNextFrame([self = QPointer<NotchPanel>(this)] {
        if (self) self->layGround();
    });
}

void NotchPanel::layGround() {
    const std::optional<QRegion> unpainted = std::exchange(unpainted_, std::nullopt);
    QBackingStore* store = backingStore();
    if (!unpainted || !store || store->size() != size()) return;
    // Inside the shape Qt paints whatever shows, a child painting alone too.
    const QRegion bare = unpainted->subtracted(mask());
    if (bare.isEmpty()) return;
    store->beginPaint(bare);
    {
        QPainter p(store->paintDevice());
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setClipRegion(bare);
        p.fillRect(rect(), translucent_ ? Qt::transparent : Qt::black);
    }
    store->endPaint();
}

void NotchPanel::acceptFocus(bool on) {
    acceptsFocus_ = on;
    setAttribute(Qt::WA_X11DoNotAcceptFocus, !on);
    if (QWindow* window = windowHandle()) {
        // Through the window, so the input hint reaches the window manager without a remap.
        Qt::WindowFlags flags = window->flags();
        flags.setFlag(Qt::WindowDoesNotAcceptFocus, !on);
        window->setFlags(flags);
    }
}

QString NotchPanel::keyName(int key, Qt::KeyboardModifiers modifiers) {
    // Only plain keys: a shortcut with a modifier belongs to the key menu.
    if (modifiers & ~Qt::KeypadModifier) return {};
    switch (key) {
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("Return");
    case Qt::Key_Backspace: return QStringLiteral("Backspace");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    default: return {};
    }
}

void NotchPanel::keyPressEvent(QKeyEvent* event) {
    const QString name = keyName(event->key(), event->modifiers());
    if (!name.isEmpty() && onKey && onKey(name)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vetra
