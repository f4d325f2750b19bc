#include "VetraNative/Platform/TopWindows.h"

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

namespace vetra {

namespace {

bool topWindowsOnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// What the server holds of a window: whether it is mapped, and where on the root it is.
struct OnServer {
    uint8_t mapState = XCB_MAP_STATE_UNMAPPED;
    QPoint at;
};

std::optional<OnServer> onServer(X11Connection& x, xcb_window_t window) {
    const auto attributes = xcb_get_window_attributes(x.xcb(), window);
    const auto place = xcb_translate_coordinates(x.xcb(), window, x.root(), 0, 0);
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(x.xcb(), attributes, nullptr);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(x.xcb(), place, nullptr);
    x.drainSoon();
    std::optional<OnServer> held;
    if (a && t) held = OnServer{a->map_state, QPoint(t->dst_x, t->dst_y)};
    std::free(a);
    std::free(t);
    return held;
}

} // namespace

TopWindows& TopWindows::shared() {
    static auto* instance = new TopWindows;
    return *instance;
}

bool TopWindows::seeThroughNow() {
    if (!topWindowsOnX11()) return false;
    const auto x = X11Connection::shared();
    return x && x->compositing();
}

bool TopWindows::prepare(QWidget* window) {
    if (window->windowType() == Qt::ToolTip)
        window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                               Qt::X11BypassWindowManagerHint);
    const bool through = seeThroughNow();
    window->setAttribute(Qt::WA_TranslucentBackground, through);
    // Qt sets a see-through window to lay no ground of its own and keeps that once the
    // see-through goes: a window made opaque again would show what its fresh backing store
    // holds (black) wherever its paint does not cover.
    if (!through) window->setAttribute(Qt::WA_NoSystemBackground, false);
    return through;
}

namespace {

// Says something to the X server about a window at each of its shows, on whatever native
// window Qt has then. Qt sends the show event before it maps the native window, so what is
// said is on the window when the window manager takes it in.
class SaidAtShow : public QObject {
public:
    SaidAtShow(const char* name, std::function<void(X11Connection&, xcb_window_t)> say, QWidget* window)
        : QObject(window), say_(std::move(say)) {
        setObjectName(QString::fromLatin1(name));
    }
    // Once per window and name.
    static void install(QWidget* window, const char* name, std::function<void(X11Connection&, xcb_window_t)> say) {
        if (window->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return;
        window->installEventFilter(new SaidAtShow(name, std::move(say), window));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show || !topWindowsOnX11()) return false;
        const auto x = X11Connection::shared();
        if (!x || !x->available()) return false;
        auto* window = static_cast<QWidget*>(watched);
        QWindow* handle = window->windowHandle();
        say_(*x, xcb_window_t(handle ? handle->winId() : window->winId()));
        return false;
    }

private:
    std::function<void(X11Connection&, xcb_window_t)> say_;
};

} // namespace

namespace {

// Qt's own connection to the server, under the xcb platform.
xcb_connection_t* qtConnection();

// The window the window manager framed `id` in, or `id` itself when no manager frames it: the
// root's child that holds it, where picom reads whether to shadow it.
xcb_window_t outermost(X11Connection& x, xcb_window_t id) {
    xcb_window_t at = id;
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.xcb(), xcb_query_tree(x.xcb(), at), nullptr);
        const xcb_window_t parent = tree ? tree->parent : XCB_NONE;
        std::free(tree);
        if (parent == XCB_NONE || parent == x.root()) break;
        at = parent;
    }
    x.drainSoon();
    return at;
}

void sayNoShadow(X11Connection& x, xcb_window_t id) {
    const uint32_t noShadow = 0;
    xcb_change_property(x.xcb(), XCB_PROP_MODE_REPLACE, id, x.atom("_COMPTON_SHADOW"), XCB_ATOM_CARDINAL, 32, 1,
                        &noShadow);
}

// Keeps a see-through window free of a compositor's shadow at each of its shows. picom reads
// `_COMPTON_SHADOW` on the root's child that holds the window whatever its settings, so a
// window a manager frames has it said on the frame too: a manager frames a window as it maps
// it, so the frame is looked for again a moment after each show and whenever a new manager
// takes the screen. The window's own events are left unselected: a window that moves in
// every frame would send a notice of each move. picom's sample settings, and compton's, read
// `_GTK_FRAME_EXTENTS` on the window itself.
class NoShadow : public QObject {
public:
    explicit NoShadow(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("noShadow"));
        connect(&TopWindows::shared(), &TopWindows::managerReplaced, this, [this] { onFrame(); });
    }
    // The keeper of `window`, if it has one. Found by name: a class without its own meta-object
    // would match any child.
    static bool kept(const QWidget* window) {
        return window->findChild<QObject*>(QStringLiteral("noShadow"), Qt::FindDirectChildrenOnly) != nullptr;
    }

    void shown(X11Connection& x, xcb_window_t id) {
        if (!window_ || !TopWindows::seeThrough(window_)) return;
        id_ = id;
        sayNoShadow(x, id);
        const std::array<uint32_t, 4> none{0, 0, 0, 0};
        xcb_change_property(x.xcb(), XCB_PROP_MODE_REPLACE, id, x.atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32,
                            uint32_t(none.size()), none.data());
        x.flush();
        // Shown again, it may still stand in the frame of its last show; shown anew, the
        // manager frames it once it has the map.
        onFrame();
        QTimer::singleShot(0, this, [this] {
            forgetShadowMadeUnmapped();
            onFrame();
        });
        // Soon, as a compositor shadows the frame from its map until it is said there: the
        // window fades in meanwhile, its shadow with it.
        for (const int after : std::array{4, 10, 20, 50, 500, 2000})
            QTimer::singleShot(after, this, [this] { onFrame(); });
    }

private:
    // xcompmgr -c works out whether to shadow a window the window manager sizes before it maps
    // it (openbox sizes every frame it makes) from memory it has not yet set, and keeps the
    // shadow it made then at full strength whatever the window's opacity, until the window's
    // size changes. Once mapped it knows the window for see-through and makes none: so the
    // window, just mapped, is sized one row taller and back. Its shape leaves the row undrawn.
    // Over Qt's own connection, after Qt's map of the window.
    void forgetShadowMadeUnmapped() {
        if (!window_ || !window_->isVisible() || !TopWindows::seeThrough(window_) || id_ == XCB_NONE) return;
        xcb_connection_t* c = qtConnection();
        if (!c) return;
        // The size Qt asked for, not the server's: a resize still on its way through the window
        // manager is not the server's yet, and asking for the old size back would undo it.
        const double ratio = window_->devicePixelRatioF();
        const auto width = uint32_t(std::lround(window_->width() * ratio));
        const auto height = uint32_t(std::lround(window_->height() * ratio));
        if (width == 0 || height == 0) return;
        const std::array<uint32_t, 2> taller{width, height + 1}, same{width, height};
        xcb_configure_window(c, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, taller.data());
        xcb_configure_window(c, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, same.data());
        xcb_flush(c);
    }

    void onFrame() {
        if (!window_ || !window_->isVisible() || !TopWindows::seeThrough(window_) || id_ == XCB_NONE) return;
        const auto x = X11Connection::shared();
        if (!x || !x->available()) return;
        const xcb_window_t frame = outermost(*x, id_);
        if (frame == id_ || frame == said_) return;
        sayNoShadow(*x, frame);
        said_ = frame;
        x->flush();
    }

    QPointer<QWidget> window_;
    xcb_window_t id_ = XCB_NONE;
    xcb_window_t said_ = XCB_NONE;
};

} // namespace

void TopWindows::castsNoShadow(QWidget* window) {
    if (NoShadow::kept(window)) return;
    QPointer<NoShadow> keeper = new NoShadow(window);
    SaidAtShow::install(window, "saidNoShadow", [keeper](X11Connection& x, xcb_window_t id) {
        if (keeper) keeper->shown(x, id);
    });
}

namespace {

// Qt's own connection to the server, under the xcb platform.
xcb_connection_t* qtConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Keeps a window the window manager takes in off every taskbar and pager, at each of its
// shows. A window manager reads _NET_WM_STATE once, when it takes the window in; from then on
// the property is its own and it honours only what it is asked.
//
// Before the map the states go on the window over Qt's own connection. Qt reads the property
// to merge its own states and then maps the window, over that connection too: written over
// another one, the write can reach the server after Qt's read, and Qt's merge then puts the
// property back without it; it can even come before the server has made a window Qt made
// a moment ago.
//
// After the map a window manager that runs behind can still lose them: the unmap of the
// window's last hide, handled only now, withdraws the window and wipes its _NET_WM_STATE
// after the states went on, and the manager then takes the window in without them. So once
// the manager has taken the window in (it gives the window a WM_STATE) and its states lack
// one, the manager is asked for it: once each time it takes the window in, so a manager that
// will not has it asked of it no more.
class OffTaskbars : public QObject, private X11Listener {
public:
    explicit OffTaskbars(QWidget* window) : QObject(window), window_(window) { setObjectName(QStringLiteral("offTaskbars")); }
    // The keeper of `window`, if it has one. Found by name: a class without its own meta-object
    // would match any child.
    static bool kept(const QWidget* window) {
        return window->findChild<QObject*>(QStringLiteral("offTaskbars"), Qt::FindDirectChildrenOnly) != nullptr;
    }

    void shown(X11Connection& x, xcb_window_t id) {
        if (!listening_.isActive()) listening_ = x.listen(*this);
        id_ = id;
        asked_ = false;
        wanted_.clear();
        for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            if (const xcb_atom_t a = x.atom(name); a != XCB_ATOM_NONE) wanted_.append(a);
        wmState_ = x.atom("WM_STATE");
        netWmState_ = x.atom("_NET_WM_STATE");
        // Selected before the map, so the manager's taking the window in is never missed.
        x.selectEvents(id, XCB_EVENT_MASK_PROPERTY_CHANGE);
        writeBeforeMap();
    }

private:
    void writeBeforeMap() {
        xcb_connection_t* c = qtConnection();
        if (!c || netWmState_ == XCB_ATOM_NONE) return;
        QList<xcb_atom_t> states;
        const auto cookie = xcb_get_property(c, 0, id_, netWmState_, XCB_ATOM_ATOM, 0, 1024);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
            if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                states = QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        for (const xcb_atom_t a : std::as_const(wanted_))
            if (!states.contains(a)) states.append(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, netWmState_, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                            states.constData());
    }

    // Whether the window manager holds the window now: WM_STATE is normal or iconic.
    bool takenIn(X11Connection& x) const {
        const auto cookie = xcb_get_property(x.xcb(), 0, id_, wmState_, wmState_, 0, 2);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(x.xcb(), cookie, nullptr);
        x.drainSoon();
        bool held = false;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            const uint32_t state = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // ICCCM's NormalState and IconicState: WithdrawnState (0), or no WM_STATE at all, is a
            // window no manager holds.
            held = state == 1 || state == 3;
        }
        std::free(reply);
        return held;
    }

    void x11Event(const xcb_generic_event_t& event) override {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window != id_ || (notify.atom != wmState_ && notify.atom != netWmState_)) return;
        if (!window_ || !window_->isVisible()) return;
        const auto x = X11Connection::shared();
        if (!x->available()) return;
        if (!takenIn(*x)) {
            // Withdrawn: the next manager to take the window in is asked anew.
            asked_ = false;
            return;
        }
        if (asked_) return;
        const QList<xcb_atom_t> states = x->windowStates(id_);
        QList<xcb_atom_t> missing;
        for (const xcb_atom_t a : std::as_const(wanted_))
            if (!states.contains(a)) missing.append(a);
        if (missing.isEmpty()) return;
        asked_ = true;
        xcb_ewmh_request_change_wm_state(x->ewmh(), x->screenNumber(), id_, XCB_EWMH_WM_STATE_ADD, missing.value(0),
                                         missing.value(1, XCB_ATOM_NONE), XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
        x->flush();
    }

    void x11Lost() override { listening_.cancel(); }

    QPointer<QWidget> window_;
    Subscription listening_;
    xcb_window_t id_ = XCB_NONE;
    xcb_atom_t wmState_ = XCB_ATOM_NONE;
    xcb_atom_t netWmState_ = XCB_ATOM_NONE;
    QList<xcb_atom_t> wanted_;
    bool asked_ = false;
};

} // namespace

void TopWindows::keepOffTaskbars(QWidget* window) {
    if (OffTaskbars::kept(window)) return;
    QPointer<OffTaskbars> keeper = new OffTaskbars(window);
    SaidAtShow::install(window, "saidOffTaskbars", [keeper](X11Connection& x, xcb_window_t id) {
        if (keeper) keeper->shown(x, id);
    });
}

void TopWindows::standsOverDocks(QWidget* window) {
    if (!topWindowsOnX11()) return;
    const auto x = X11Connection::shared();
    if (!x || !x->available()) return;
    QWindow* handle = window->windowHandle();
    const auto id = xcb_window_t(handle ? handle->winId() : window->winId());
    // The GNOME window hints' layers: 8 holds the docks, 10 is the one above them.
    const uint32_t aboveDocks = 10;
    xcb_change_property(x->xcb(), XCB_PROP_MODE_REPLACE, id, x->atom("_WIN_LAYER"), XCB_ATOM_CARDINAL, 32, 1,
                        &aboveDocks);
    x->flush();
}

double TopWindows::fade(QWidget* window, double shown) {
    shown = std::clamp(shown, 0.0, 1.0);
    const bool blended = seeThrough(window);
    const double own = blended ? shown : 1.0;
    if (window->windowOpacity() != own) window->setWindowOpacity(own);
    return blended ? 1.0 : shown;
}

bool TopWindows::seeThrough(const QWidget* window) { return window->testAttribute(Qt::WA_TranslucentBackground); }

QRegion TopWindows::shapeOf(const QRegion& drawn) {
    // A shape wholly outside the window: nothing drawn, nothing taking clicks, still mapped.
    return drawn.isEmpty() ? QRegion(0, -1, 1, 1) : drawn;
}

namespace {

// The frame a window manager holds a shaped window in. A manager that frames a shaped window
// cuts its frame to the window's shape, copied when it hears the shape changed: until then a
// window that shrank shows, beside what it draws, what the frame holds (its black ground, or
// the window's last picture where the frame lays none). So each shape the window takes is
// copied to its frame at once, on Qt's own connection right behind the window's own, where a
// frame adds nothing to its window (no border, no title: the notch's dock). The frame is
// looked for once a show, as a manager makes a new frame at each map, and again when a new
// manager takes the screen.
class FrameShape : public QObject {
public:
    static FrameShape* of(QWidget* window) {
        if (auto* kept =
                window->findChild<FrameShape*>(QStringLiteral("frameShape"), Qt::FindDirectChildrenOnly))
            return kept;
        return new FrameShape(window);
    }

    void forget() {
        frame_ = XCB_NONE;
        lookedAt_.invalidate();
    }

    // Called just after the window took a new shape.
    void follow() {
        if (!window_ || !window_->isVisible() || !window_->testAttribute(Qt::WA_WState_Created)) return;
        xcb_connection_t* c = qtConnection();
        QWindow* handle = window_->windowHandle();
        if (!c || !handle) return;
        const auto id = xcb_window_t(handle->winId());
        if (id != id_) {
            id_ = id;
            forget();
        }
        if (frame_ == XCB_NONE) {
            // A window not framed yet (just shown, or under no manager) is looked at again
            // only now and then, not at every frame of a motion.
            if (lookedAt_.isValid() && lookedAt_.elapsed() < 250) return;
            lookedAt_.start();
            if (!find()) return;
        }
        xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, frame_, 0, 0,
                          id_);
    }

private:
    explicit FrameShape(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("frameShape"));
        connect(&TopWindows::shared(), &TopWindows::managerReplaced, this, [this] { forget(); });
        QPointer<FrameShape> self(this);
        SaidAtShow::install(window, "frameShapeForgotten", [self](X11Connection&, xcb_window_t) {
            if (self) self->forget();
        });
    }

    // The frame, where it is the window's size and holds the window at its corner; none where
    // the window stands alone or the manager adds to it.
    bool find() {
        const auto x = X11Connection::shared();
        if (!x || !x->available()) return false;
        const xcb_window_t frame = outermost(*x, id_);
        if (frame == id_) return false;
        const auto frameSize = xcb_get_geometry(x->xcb(), frame);
        const auto ownSize = xcb_get_geometry(x->xcb(), id_);
        const auto place = xcb_translate_coordinates(x->xcb(), id_, frame, 0, 0);
        xcb_get_geometry_reply_t* f = xcb_get_geometry_reply(x->xcb(), frameSize, nullptr);
        xcb_get_geometry_reply_t* w = xcb_get_geometry_reply(x->xcb(), ownSize, nullptr);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(x->xcb(), place, nullptr);
        x->drainSoon();
        const bool bare = f && w && t && t->dst_x == 0 && t->dst_y == 0 && f->width == w->width &&
                          f->height == w->height && f->border_width == 0;
        std::free(f);
        std::free(w);
        std::free(t);
        if (bare) frame_ = frame;
        return bare;
    }

    QPointer<QWidget> window_;
    xcb_window_t id_ = XCB_NONE;
    xcb_window_t frame_ = XCB_NONE;
    QElapsedTimer lookedAt_;
};

// Whether a window manager frames the window: Qt makes tooltips and popups, and windows that
// bypass the manager, override-redirect.
bool managerFrames(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return type != Qt::ToolTip && type != Qt::Popup &&
           !(window->windowFlags() & Qt::X11BypassWindowManagerHint);
}

// The window takes `shape` (Qt's mask, its X shape), and without a compositor the frame a
// manager holds it in takes it too.
void setShape(QWidget* window, const QRegion& shape) {
    FrameShape* frame = topWindowsOnX11() && !TopWindows::seeThrough(window) && managerFrames(window)
                            ? FrameShape::of(window)
                            : nullptr;
    const QRegion before = window->mask();
    window->setMask(shape);
    if (frame && window->mask() != before) frame->follow();
}

} // namespace

void TopWindows::shape(QWidget* window, const QRegion& drawn) { setShape(window, shapeOf(drawn)); }

namespace {

// The pixels of a coverage picture (one byte each) at `coverage` or more, placed at `at`. The
// region is handed its bands whole: rows whose runs match share one band, so a card's straight
// middle is a single rectangle. Adding a rectangle per row instead costs a region operation
// per row, a few milliseconds of every morph's start.
QRegion bandsOf(const QImage& covered, const QPoint& at, int coverage) {
    QList<QRect> bands;
    QList<QRect> row, previous;
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (const QRect& run : std::as_const(previous))
            bands.append(QRect(run.left(), bandTop, run.width(), bottom - bandTop));
    };
    for (int y = 0; y < covered.height(); ++y) {
        const uchar* line = covered.constScanLine(y);
        row.clear();
        int x = 0;
        while (x < covered.width()) {
            while (x < covered.width() && line[x] < coverage) ++x;
            const int start = x;
            while (x < covered.width() && line[x] >= coverage) ++x;
            if (x > start) row.append(QRect(at.x() + start, 0, x - start, 1));
        }
        if (row == previous) continue;
        closeBand(at.y() + y);
        previous = row;
        bandTop = at.y() + y;
    }
    closeBand(at.y() + covered.height());
    QRegion region;
    region.setRects(bands.constData(), int(bands.size()));
    return region;
}

} // namespace

QRegion TopWindows::pixelsOf(const QPainterPath& path, int coverage, const QRect& within) {
    QRect bounds = path.boundingRect().toAlignedRect();
    if (!within.isNull()) bounds &= within;
    if (bounds.isEmpty()) return {};
    QImage covered(bounds.size(), QImage::Format_Grayscale8);
    covered.fill(0);
    QPainter p(&covered);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-bounds.topLeft());
    p.fillPath(path, Qt::white);
    p.end();
    return bandsOf(covered, bounds.topLeft(), coverage);
}

QRegion TopWindows::pixelsOf(const QImage& picture, const QPoint& at, int coverage) {
    if (picture.isNull()) return {};
    return bandsOf(picture.convertToFormat(QImage::Format_Alpha8), at, coverage);
}

QRect TopWindows::fitted(const QPoint& origin, const QRegion& drawn) {
    const QRect box = drawn.isEmpty() ? QRect(0, 0, 1, 1) : drawn.boundingRect();
    return box.translated(origin);
}

namespace {

// Where a window that keeps its frame takes clicks (window coordinates), kept on the window so
// each show can say it again on whatever native window Qt has then.
constexpr char kTakesClicksOn[] = "vetraTakesClicksOn";
constexpr char kKeepsFrame[] = "vetraKeepsFrame";
constexpr char kShapedWhole[] = "vetraShapedWhole";

// The window's X input shape, over Qt's own connection so it keeps its place among Qt's
// requests for the window. Its bounding shape is left whole: the window's clear pixels show
// what lies below.
void sayTakesClicksOn(QWidget* window) {
    xcb_connection_t* c = qtConnection();
    QWindow* handle = window->windowHandle();
    if (!c || !handle || !window->testAttribute(Qt::WA_WState_Created)) return;
    const QVariant kept = window->property(kTakesClicksOn);
    const xcb_window_t id = xcb_window_t(handle->winId());
    if (!kept.isValid()) {
        // Shaped again: its clicks follow its shape.
        xcb_xfixes_set_window_shape_region(c, id, XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
        xcb_flush(c);
        return;
    }
    const QRegion takes = kept.value<QRegion>();
    const double scale = handle->devicePixelRatio();
    QList<xcb_rectangle_t> rects;
    for (const QRect& r : takes) {
        const QRect at(QPoint(int(std::lround(r.left() * scale)), int(std::lround(r.top() * scale))),
                       QPoint(int(std::lround((r.right() + 1) * scale)) - 1, int(std::lround((r.bottom() + 1) * scale)) - 1));
        rects.append(xcb_rectangle_t{int16_t(at.x()), int16_t(at.y()), uint16_t(at.width()), uint16_t(at.height())});
    }
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, uint32_t(rects.size()), rects.constData());
    xcb_xfixes_set_window_shape_region(c, id, XCB_SHAPE_SK_INPUT, 0, 0, region);
    xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
}

// A see-through window that casts no shadow keeps its whole frame through a motion: its size
// and shape never change while it moves, so each of its frames reaches the compositor as one
// paint, never as a resize, a new shape and a paint it could show one at a time. Its clear
// pixels show what lies below; only its clicks are cut to what it draws.
bool keepFrame(QWidget* window, QWidget* content, const QPoint& origin, const QRegion& drawn) {
    const QRect geometry(origin, content->size());
    const bool moves = window->geometry() != geometry;
    if (content->pos() != QPoint()) content->move(QPoint());
    if (moves) window->setGeometry(geometry);
    // xfwm4 shadows a dock that is not shaped, see-through or not, round its whole rectangle:
    // there the window is shaped to that whole rectangle, which draws the same and is no dock
    // xfwm4 shadows. Elsewhere it has no shape.
    const QRegion whole =
        window->property(kShapedWhole).toBool() ? QRegion(QRect(QPoint(), geometry.size())) : QRegion();
    if (whole.isEmpty() && !window->mask().isEmpty()) window->clearMask();
    if (!whole.isEmpty() && window->mask() != whole) window->setMask(whole);
    const QVariant before = window->property(kTakesClicksOn);
    if (!before.isValid() || before.value<QRegion>() != drawn) {
        // Cut to what is drawn inside the paint itself, as the shape cut it otherwise: what
        // the frame before drew and this one does not is cleared in this frame's paint.
        content->setMask(TopWindows::shapeOf(drawn));
        window->setProperty(kTakesClicksOn, QVariant::fromValue(drawn));
        sayTakesClicksOn(window);
    }
    if (!before.isValid() && topWindowsOnX11())
        SaidAtShow::install(window, "saidTakesClicksOn", [window](X11Connection&, xcb_window_t) {
            sayTakesClicksOn(window);
        });
    return moves;
}

} // namespace

void TopWindows::keepsFrame(QWidget* window) {
    castsNoShadow(window);
    // Only a compositor known to spare the clear frame a shadow: picom (and compton before
    // it), which honours the ask, xcompmgr, whose -c shadows no window it knows for
    // see-through (once it has dropped a shadow made before the map: `castsNoShadow`), and
    // xfwm4's own, which shadows no shaped dock (the frame is shaped whole there). The window
    // is made again when the compositor changes, and asks again then.
    const auto x = topWindowsOnX11() ? X11Connection::shared() : nullptr;
    const QByteArray compositor = x && seeThrough(window) ? x->compositorClass() : QByteArray();
    window->setProperty(kKeepsFrame, compositor == "picom" || compositor == "compton" || compositor == "xcompmgr" ||
                                         compositor == "Xfwm4");
    window->setProperty(kShapedWhole, compositor == "Xfwm4");
}

bool TopWindows::fit(QWidget* window, QWidget* content, const QPoint& origin, const QRegion& drawn,
                     const QRegion& drawnBefore) {
    if (seeThrough(window) && NoShadow::kept(window) && window->property(kKeepsFrame).toBool())
        return keepFrame(window, content, origin, drawn);
    // A window that kept its frame before (a compositor that went) is shaped again below, and
    // takes clicks where it is shaped.
    if (window->property(kTakesClicksOn).isValid()) {
        window->setProperty(kTakesClicksOn, QVariant());
        content->clearMask();
        sayTakesClicksOn(window);
    }
    // Where nothing blends the screen nothing shadows it either: the window keeps its whole
    // frame and its shape alone cuts it, so the frame never moves under the content.
    const QRect box = seeThrough(window) ? fitted(QPoint(), drawn) : QRect(QPoint(), content->size());
    const QRect geometry = box.translated(origin);
    const QRect before = window->geometry();
    const bool moves = before != geometry;
    const bool shrinks = moves && before.contains(geometry);
    QRegion shown = drawn.translated(-box.topLeft());
    // Fitted frame by frame, the shape goes before the new place, so a window manager that
    // copies it to the window's frame has it there before the frame takes the place. A window
    // that grows needs no more: at the old place its new shape covers what the frame before
    // drew. One that shrinks is shaped to both frames, each where it lies, until the next, so
    // what shows is in its shape whichever of the two comes first.
    const bool frameByFrame = moves && !drawnBefore.isEmpty();
    if (frameByFrame && shrinks) shown += drawnBefore.translated(origin - before.topLeft());
    shown = shapeOf(shown);
    // Otherwise a window that grows is made larger before it is shaped, and one that shrinks
    // is shaped before it is made smaller, so at no moment does it show more than is drawn.
    const bool shapeFirst = frameByFrame || shrinks;
    if (shapeFirst) setShape(window, shown);
    if (content->pos() != -box.topLeft()) content->move(-box.topLeft());
    if (moves) window->setGeometry(geometry);
    if (!shapeFirst) setShape(window, shown);
    return moves;
}

bool TopWindows::showAgain(QWidget* window) {
    if (!topWindowsOnX11() || !window || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) return false;
    const auto x = X11Connection::shared();
    if (!x->available()) return false;
    // The window Qt has now: Qt makes some windows anew without telling the widget.
    QWindow* handle = window->windowHandle();
    const auto id = xcb_window_t(handle ? handle->winId() : window->winId());
    const std::optional<OnServer> held = onServer(*x, id);
    if (!held) return false;
    // Where the app put the window. Qt's own window takes the place a manager that adopts the
    // window reports, so only the widget still tells where the app asked for it.
    const double scale = handle ? handle->devicePixelRatio() : 1.0;
    const QRect place = window->geometry();
    const QPoint wanted(int(std::lround(place.x() * scale)), int(std::lround(place.y() * scale)));
    const bool unmapped = held->mapState == XCB_MAP_STATE_UNMAPPED;
    // A window made while the manager changed can send its move to the manager that quits and
    // its map to the next one, or to none: the new manager then holds it, mapped, where it was
    // made. A window a manager keeps out of sight is left alone.
    const bool elsewhere = held->mapState == XCB_MAP_STATE_VIEWABLE && held->at != wanted;
    if (!unmapped && !elsewhere) return false;
    VLOG((unmapped ? QStringLiteral("windows: mapped again: ") : QStringLiteral("windows: placed again: ")) +
         window->metaObject()->className());
    // Its place went the same way as its map request: the window asks for it again first, so
    // the new manager takes it in where the app put it.
    const std::array<uint32_t, 4> values{uint32_t(int32_t(wanted.x())), uint32_t(int32_t(wanted.y())),
                                         uint32_t(std::max(1L, std::lround(place.width() * scale))),
                                         uint32_t(std::max(1L, std::lround(place.height() * scale)))};
    xcb_configure_window(x->xcb(), id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values.data());
    if (unmapped) xcb_map_window(x->xcb(), id);
    x->flush();
    return true;
}

void TopWindows::replacedManager() {
    for (QWidget* window : QApplication::topLevelWidgets())
        showAgain(window);
    emit managerReplaced();
}

void TopWindows::checkShown(QWidget* window) {
    if (!topWindowsOnX11() || !window) return;
    // Soon, and again later: a manager that is quitting can sit on the request for a while,
    // and one that starts takes a moment to answer.
    QPointer<QWidget> watched(window);
    for (const int after : std::array{500, 2000, 5000}) {
        QTimer::singleShot(after, window, [watched] {
            if (watched) showAgain(watched);
        });
    }
}

} // namespace vetra
