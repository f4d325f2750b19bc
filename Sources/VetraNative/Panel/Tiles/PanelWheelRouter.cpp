#include "VetraNative/Panel/Tiles/PanelWheelRouter.h"

#include "VetraCore/Panel/SwipeBack.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"

#include <QDateTime>
#include <QEvent>
#include <QScrollArea>
#include <QWheelEvent>
#include <QWindow>

namespace vetra {

namespace {

// The screen a registered scroller belongs to: its row's screen, the strip's workspace.
std::optional<PanelScreen> registeredScreen(const QWidget* w) {
    auto& registry = ScrollRegistry::shared();
    if (!registry.isRegistered(w)) return std::nullopt;
    if (registry.scrollView(ScrollRole::tabStrip()) == w) return PanelScreen::workspace;
    for (PanelScreen s : {PanelScreen::workspace, PanelScreen::agents, PanelScreen::bots})
        if (registry.scrollView(ScrollRole::row(s)) == w) return s;
    return std::nullopt;
}

// The front-most inner list under a point (in `view`'s coordinates).
QWidget* deepestScroller(QWidget* view, QPoint point) {
    if (view->isHidden()) return nullptr;
    const QObjectList& kids = view->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (!child || child->isWindow() || child->isHidden()) continue;
        if (QWidget* found = deepestScroller(child, child->mapFromParent(point))) return found;
    }
    if (qobject_cast<QScrollArea*>(view) && !ScrollRegistry::shared().isRegistered(view) && view->rect().contains(point))
        return view;
    return nullptr;
}

QString chainOf(QWidget* w) {
    if (!w) return QStringLiteral("nil");
    QStringList names;
    for (; w; w = w->parentWidget())
        names.append(QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1));
    return names.join(QStringLiteral(" < "));
}

} // namespace

ScrollRoute::View<QWidget*> PanelScrollView::view(PanelScreen current) {
    ScrollRoute::View<QWidget*> v;
    v.parent = [](QWidget* const& w) -> std::optional<QWidget*> {
        if (!w || w->isWindow() || !w->parentWidget()) return std::nullopt;
        return w->parentWidget();
    };
    v.scrolls = [](QWidget* const& w, ScrollRoute::Axis axis) {
        if (!qobject_cast<QScrollArea*>(w)) return false;
        return axis == ScrollRoute::Axis::x || !ScrollRegistry::shared().isRegistered(w);
    };
    v.metrics = [](QWidget* const& w, ScrollRoute::Axis axis) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) return PanelScrollView::metrics(area, axis);
        return ScrollRoute::Metrics{};
    };
    v.isOff = [current](QWidget* const& w) {
        if (w->isHidden()) return true;
        const auto screen = registeredScreen(w);
        return screen && *screen != current;
    };
    v.same = [](QWidget* const& a, QWidget* const& b) { return a == b; };
    return v;
}

PanelWheelRouter::PanelWheelRouter(TileContext& ctx, SwipeBack* back, QObject* parent) : QObject(parent), ctx_(ctx) {
    if (back) core_.onSwipeBack_ = [back] { return back->swipeBack(); };
    clockMs = [] { return currentMediaTime() * 1000; };
    write = [](const WheelTrace::Write& w) { WheelTrace::apply(WheelTrace::path(), w); };
}

QWidget* PanelWheelRouter::hit(QWidget* root, QPoint point, PanelScreen current) {
    // The other screens' rows stay out of the hit test, and come back on every path.
    QList<QScrollArea*> hidden;
    for (QScrollArea* row : ScrollRegistry::shared().rows(current))
        if (!row->isHidden()) {
            row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            hidden.append(row);
        }
    QWidget* result = root->childAt(point);
    if (!result && root->rect().contains(point)) result = root;
    for (QScrollArea* row : hidden)
        row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    for (QWidget* w = result; w; w = w->parentWidget())
        if (qobject_cast<QScrollArea*>(w) && !ScrollRegistry::shared().isRegistered(w)) return result;
    if (QWidget* inner = deepestScroller(root, point)) return inner;
    return result;
}

bool PanelWheelRouter::handle(const QWheelEvent& event, QWidget* window) {
    const QPointF at = event.position();
    const double now = clockMs();
    const WheelInput input{event.pixelDelta(), event.angleDelta()};
    WheelPanel<QWidget*> panel;
    panel.open = ctx_.panelOpen();
    const PanelScreen current = ctx_.screen().screen;
    panel.screen = rawValue(current);
    panel.view = PanelScrollView::view(current);
    panel.route = [current] {
        ScrollRoute::Route<QWidget*> r;
        if (QScrollArea* row = ScrollRegistry::shared().scrollView(ScrollRole::row(current))) r.row = row;
        if (current == PanelScreen::workspace)
            if (QScrollArea* strip = ScrollRegistry::shared().scrollView(ScrollRole::tabStrip())) r.strips.append(strip);
        return r;
    };
    panel.hasRoot = window != nullptr;
    panel.hit = [window, at, current]() -> std::optional<QWidget*> {
        QWidget* w = hit(window, at.toPoint(), current);
        return w ? std::optional<QWidget*>(w) : std::nullopt;
    };
    panel.movable = [window](QWidget* const& w) { return qobject_cast<QScrollArea*>(w) && w->window() == window; };
    panel.repicking = [window, current] {
        LayerScroll::shared().settle();
        if (!ScrollRegistry::shared().scrollView(ScrollRole::row(current)) && window)
            ScrollRegistry::shared().reclaim(window);
    };
    panel.name = [](QWidget* const& w) {
        return QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    };
    panel.hitChain = [window, at, current] { return chainOf(hit(window, at.toPoint(), current)); };

    const auto outcome = core_.handle(input, now, panel);
    if (outcome.move)
        PanelScrollView::wheel(static_cast<QScrollArea*>(outcome.move->node), outcome.move->axis, outcome.move->target);
    if (outcome.miss)
        if (auto line = trace_.miss(*outcome.miss, at, 0, 0, QDateTime::currentDateTimeUtc(), now / 1000,
                                    WheelTrace::sizeOf(WheelTrace::path())))
            write(*line);
    return outcome.consumed;
}

void PanelWheelRouter::watch(QWidget* window) {
    if (window_) window_->removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
    window_ = window;
    if (!window) return;
    window->installEventFilter(this);
    attach();
}

void PanelWheelRouter::attach() {
    // The window's platform window exists once it is shown; its events come before any
    // widget's, so the filter sits there.
    if (!window_ || !window_->windowHandle() || handle_ == window_->windowHandle()) return;
    if (handle_) handle_->removeEventFilter(this);
    handle_ = window_->windowHandle();
    handle_->installEventFilter(this);
}

bool PanelWheelRouter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) attach();
        return false;
    }
    if (watched != handle_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress: LayerScroll::shared().settle(); return false;
    case QEvent::Wheel: return handle(*static_cast<QWheelEvent*>(event), window_);
    default: return false;
    }
}

} // namespace vetra
