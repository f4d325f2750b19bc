#include "VetraNative/Panel/Tiles/TileKitScroll.h"

#include "VetraCore/Panel/WheelTrace.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDateTime>
#include <QScrollArea>
#include <QScrollBar>

namespace vetra {

namespace {

const MediaTimingFunction& glideCurve() {
    static const MediaTimingFunction curve(0.23, 1.0, 0.32, 1.0);
    return curve;
}

int horizontal(const QScrollArea* view) { return view->horizontalScrollBar()->value(); }

// Puts the content where the real offset and a layer shift `dx` show it.
void placeContent(QScrollArea* view, double dx) {
    if (QWidget* content = view->widget())
        content->move(int(std::lround(-view->horizontalScrollBar()->value() + dx)),
                      -view->verticalScrollBar()->value());
}

void writeOffset(QScrollArea* view, ScrollRoute::Axis axis, double value) {
    QScrollBar* bar = axis == ScrollRoute::Axis::x ? view->horizontalScrollBar() : view->verticalScrollBar();
    bar->setValue(int(std::lround(value)));
    placeContent(view, 0);
}

void traceNote(const QString& text) {
    const QString path = WheelTrace::path();
    WheelTrace::apply(path, WheelTrace().note(text, QDateTime::currentDateTimeUtc(), WheelTrace::sizeOf(path)));
}

// An animated write of a scroller's real offset, carried by a layer on the frame clock.
class OffsetGlide : public QObject {
public:
    OffsetGlide(QScrollArea* view, double from, double to, std::function<void()> done)
        : QObject(view), view_(view), layer_(Layer::create()) {
        BasicAnimation anim(QStringLiteral("sublayerTransform"), Transform::translation(from, 0),
                            Transform::translation(to, 0), LayerScroll::glideS);
        anim.timingFunction = glideCurve();
        QPointer<OffsetGlide> self(this);
        anim.completion = [self, done = std::move(done)](bool) {
            if (self) self->deleteLater();
            if (done) done();
        };
        layer_->setSublayerTransform(Transform::translation(to, 0));
        frames_ = connect(&FrameClock::shared(), &FrameClock::frame, this, [this] { present(); });
        layer_->addAnimation(anim, QStringLiteral("glide"));
    }
    ~OffsetGlide() override { disconnect(frames_); }

private:
    void present() {
        if (view_) writeOffset(view_, ScrollRoute::Axis::x, layer_->presentation().sublayerTransform.translationX);
    }
    QPointer<QScrollArea> view_;
    LayerPtr layer_;
    QMetaObject::Connection frames_;
};

} // namespace

size_t qHash(const ScrollRole& role, size_t seed) {
    return ::qHash(role.strip ? -1 : int(role.screen), seed);
}

// --- registry ---

ScrollRegistry& ScrollRegistry::shared() {
    static ScrollRegistry registry;
    return registry;
}

void ScrollRegistry::registerView(ScrollRole role, QScrollArea* view) {
    for (const auto& c : observers_.take(role))
        QObject::disconnect(c);
    roles_.insert(role, view);
    if (!view) return;
    auto moved = [this, role] {
        QScrollArea* now = qobject_cast<QScrollArea*>(roles_.value(role).data());
        const auto it = onMove.constFind(role);
        if (now && it != onMove.cend() && *it) (*it)(now);
    };
    observers_.insert(role, {QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, view, moved),
                             QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, moved)});
    const auto it = onMove.constFind(role);
    if (it != onMove.cend() && *it) (*it)(view);
}

void ScrollRegistry::unregisterView(ScrollRole role, const QWidget* view) {
    const auto it = roles_.constFind(role);
    if (it != roles_.cend() && it->data() == view) registerView(role, nullptr);
}

int ScrollRegistry::reclaim(QWidget* root) {
    int count = 0;
    if (root) {
        for (ScrollAnchor* anchor : root->findChildren<ScrollAnchor*>()) {
            if (!anchor->area()) continue;
            registerView(anchor->role(), anchor->area());
            ++count;
        }
    }
    traceNote(QStringLiteral("reclaimed ") + QString::number(count) + QStringLiteral(" scroll anchors"));
    return count;
}

QList<QScrollArea*> ScrollRegistry::rows(PanelScreen except) const {
    QList<QScrollArea*> out;
    for (auto it = roles_.cbegin(); it != roles_.cend(); ++it)
        if (auto* view = qobject_cast<QScrollArea*>(it.value().data()); view && !it.key().strip && it.key().screen != except)
            out.append(view);
    return out;
}

bool ScrollRegistry::isRegistered(const QWidget* view) const {
    if (!view) return false;
    for (const auto& held : roles_)
        if (held.data() == view) return true;
    return false;
}

QScrollArea* ScrollRegistry::scrollView(ScrollRole role) const {
    return qobject_cast<QScrollArea*>(roles_.value(role).data());
}

ScrollAnchor::ScrollAnchor(ScrollRole role, QScrollArea* area) : QObject(area), role_(role), area_(area), raw_(area) {
    ScrollRegistry::shared().registerView(role_, area);
}

ScrollAnchor::~ScrollAnchor() {
    // Usually the area is being destroyed with us (we are its child) and the role reads
    // as empty already; an anchor removed on its own clears its role.
    ScrollRegistry::shared().unregisterView(role_, raw_);
}

// --- layer scroll ---

LayerScroll& LayerScroll::shared() {
    static LayerScroll* scroll = new LayerScroll; // lives for the process
    return *scroll;
}

LayerScroll::LayerScroll() : layer_(Layer::create()) {
    rest_.setSingleShot(true);
    rest_.setInterval(restMs);
    connect(&rest_, &QTimer::timeout, this, [this] { settle(); });
    connect(&FrameClock::shared(), &FrameClock::frame, this, [this] { present(); });
}

std::optional<double> LayerScroll::pending(const QScrollArea* view) const {
    if (view_ && view_.data() == view) return x_;
    return std::nullopt;
}

void LayerScroll::present() {
    if (view_) placeContent(view_, layer_->presentation().sublayerTransform.translationX);
}

void LayerScroll::settle() {
    rest_.stop();
    resting_ = false;
    if (!view_) {
        view_ = nullptr;
        return;
    }
    QPointer<QScrollArea> view = view_;
    view_ = nullptr;
    ++generation_;
    layer_->removeAnimation(QStringLiteral("glide"));
    layer_->setSublayerTransform(Transform());
    writeOffset(view, ScrollRoute::Axis::x, x_);
}

void LayerScroll::move(QScrollArea* view, double x) {
    if (view_.data() != view) settle();
    PanelPopovers::shared().dismissAll();
    view_ = view;
    x_ = x;
    ++generation_;
    layer_->removeAnimation(QStringLiteral("glide"));
    layer_->setSublayerTransform(Transform::translation(horizontal(view) - x, 0));
    present();
    if (onMove) onMove();
    resting_ = true;
    if (!later) {
        rest_.start();
        return;
    }
    // A later move, glide or write takes this one's place, as a restarted timer would.
    const int generation = generation_;
    later(restMs, [this, generation] {
        if (generation_ == generation) settle();
    });
}

void LayerScroll::glide(QScrollArea* view, double x, std::function<void()> done) {
    settle();
    const double from = horizontal(view);
    view_ = view;
    x_ = x;
    const int generation = ++generation_;
    BasicAnimation anim(QStringLiteral("sublayerTransform"), Transform(), Transform::translation(from - x, 0), glideS);
    anim.timingFunction = glideCurve();
    anim.completion = [generation, done = std::move(done)](bool) {
        if (LayerScroll::shared().generation() == generation) LayerScroll::shared().settle();
        if (done) done();
    };
    layer_->setSublayerTransform(Transform::translation(from - x, 0));
    layer_->addAnimation(anim, QStringLiteral("glide"));
    if (onMove) onMove();
}

// --- the three ways ---

bool PanelScrollView::reduceMotion() { return ThemeController::shared().reduceMotion(); }

ScrollRoute::Metrics PanelScrollView::metrics(const QScrollArea* view, ScrollRoute::Axis axis) {
    const QWidget* content = view->widget();
    const QSize client = view->viewport()->size();
    const QSize size = content ? content->size() : client;
    if (axis == ScrollRoute::Axis::y)
        return {double(view->verticalScrollBar()->value()), double(size.height()), double(client.height())};
    const double pos = LayerScroll::shared().pending(view).value_or(horizontal(view));
    return {pos, double(size.width()), double(client.width())};
}

void PanelScrollView::set(QScrollArea* view, ScrollRoute::Axis axis, double value) {
    LayerScroll::shared().settle();
    writeOffset(view, axis, value);
}

void PanelScrollView::glide(QScrollArea* view, double x, std::function<void()> done) {
    LayerScroll::shared().settle();
    if (reduceMotion()) {
        set(view, ScrollRoute::Axis::x, x);
        if (done) done();
        return;
    }
    if (view == ScrollRegistry::shared().scrollView(ScrollRole::row(PanelScreen::workspace))) {
        LayerScroll::shared().glide(view, x, std::move(done));
        return;
    }
    new OffsetGlide(view, horizontal(view), x, std::move(done));
}

void PanelScrollView::wheel(QScrollArea* view, ScrollRoute::Axis axis, double value) {
    if (axis == ScrollRoute::Axis::x && view == ScrollRegistry::shared().scrollView(ScrollRole::row(PanelScreen::workspace)))
        LayerScroll::shared().move(view, value);
    else
        set(view, axis, value);
}

} // namespace vetra
