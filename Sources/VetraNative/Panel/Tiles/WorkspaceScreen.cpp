#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"

#include "VetraCore/Panel/RailView.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Panel/WheelRouter.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <functional>

namespace vetra {

namespace {

constexpr double stripHeight = 28;
constexpr double railPadTop = 4;
constexpr double railPadBottom = 16;
constexpr double railPadSide = 16;
// The least reach of the cards filled either side of the rail's view, in points, for a view
// not laid out yet (a panel built hidden at the start).
constexpr int minimumFillReach = 1200;

SkinSpec::Controls family() { return spec(Theme::skin()).controls; }

const MotionCurve& panelCurve(const MotionCurve& spring) {
    if (!spec(Theme::skin()).motion.animatesPanel) return Motion::cut();
    return ThemeController::shared().reduceMotion() ? Motion::fade() : spring;
}

// A scroller that moves only when asked (a chip, the wheel, a reveal): the toolkit's own
// scroll area brings whatever takes the focus into view, so a focus handed on by a widget
// that hides would glide the rail to another card.
class StillScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

QScrollArea* horizontalScroller(QWidget* parent) {
    auto* s = new StillScroller(parent);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->setWidgetResizable(false);
    s->setAutoFillBackground(false);
    s->viewport()->setAutoFillBackground(false);
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

QFont chipFont() {
    QFont f = Theme::font(Theme::Face::text, 13, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.13 * spec(Theme::skin()).fonts.tracking);
    return f;
}

double chipPadding() {
    switch (family()) {
    case SkinSpec::Controls::og:
    case SkinSpec::Controls::native: return 12;
    case SkinSpec::Controls::gel: return 10;
    case SkinSpec::Controls::outline: return 8;
    }
    return 12;
}

// The rail's content: the cards in a row, their shadows painted behind them.
class RailRow : public QWidget {
public:
    using QWidget::QWidget;
    QList<QPointer<TileFrame>>* frames = nullptr;
    // A glide, the wheel or a written offset moved the row.
    std::function<void()> moved;

protected:
    void moveEvent(QMoveEvent*) override {
        if (moved) moved();
    }
    void paintEvent(QPaintEvent* e) override {
        if (!frames) return;
        QPainter p(this);
        // Shadows reach well beyond their card: cull by a generous margin.
        const QRect exposed = e->rect().adjusted(-120, -120, 120, 120);
        for (const auto& f : *frames)
            if (f && f->isVisible() && f->geometry().intersects(exposed)) f->paintShadow(p);
    }
};

// The strip's content: the chips, and behind them the track and the sliding highlight.
class StripRow : public QWidget {
public:
    using QWidget::QWidget;
    const QRectF* highlight = nullptr;
    bool hasOn = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        const QRectF inner = QRectF(rect()).adjusted(railPadSide, 0, -railPadSide, 0);
        if (family() == SkinSpec::Controls::outline && inner.width() > 0)
            p.fillRect(QRectF(inner.left(), height() - 1, inner.width(), 1),
                       TokenStyle::resolved(QStringLiteral("ink"), scheme));
        if (family() == SkinSpec::Controls::gel && width() > 24)
            paintGelShape(p, QRectF(rect()).adjusted(12, 3, -12, -3), Gel::white, false);
        if (!hasOn || !highlight || highlight->isEmpty()) return;
        const QRectF h = *highlight;
        switch (family()) {
        case SkinSpec::Controls::og:
        case SkinSpec::Controls::native: {
            paintShadowBehind(p, h, ShadowShape::capsule(), QStringLiteral("sh-tab-on"), scheme);
            const QPainterPath cap = ShadowShape::capsule().path(h);
            p.fillPath(cap, TokenStyle::resolved(QStringLiteral("tab-on"), scheme));
            paintShadowOver(p, h, ShadowShape::capsule(), QStringLiteral("sh-tab-on"), scheme);
            break;
        }
        case SkinSpec::Controls::outline:
            p.fillRect(QRectF(h.left(), h.bottom() - 2.5, h.width(), 2.5),
                       TokenStyle::resolved(QStringLiteral("ink"), scheme));
            break;
        case SkinSpec::Controls::gel: paintGelShape(p, h.adjusted(0, 3, 0, -3), Gel::blue, false); break;
        }
    }
};

} // namespace

// --- chip ---

namespace {

// A page tab to assistive technology, which reads the selected chip as selected.
class TabChipAccessible : public QAccessibleWidget {
public:
    explicit TabChipAccessible(TabChip* chip) : QAccessibleWidget(chip, QAccessible::PageTab) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<const TabChip*>(widget())->on();
        return s;
    }
};

QAccessibleInterface* tabChipAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("vetra::TabChip") || !object || !object->isWidgetType()) return nullptr;
    return new TabChipAccessible(static_cast<TabChip*>(object));
}

} // namespace

TabChip::TabChip(const QString& id, const QString& title, QWidget* parent) : QWidget(parent), id_(id), title_(title) {
    // Installed before the chip first tells assistive technology anything, so that no
    // plain interface of it is made and kept first.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tabChipAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
}

QSize TabChip::sizeHint() const {
    double w = QFontMetricsF(chipFont()).horizontalAdvance(title_) + 2 * chipPadding();
    if (live_) w += 6 + 6;
    return QSize(int(std::ceil(w)), int(stripHeight));
}

void TabChip::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void TabChip::setLive(bool live) {
    if (live == live_) return;
    live_ = live;
    updateGeometry();
    refreshPulse();
    update();
}

void TabChip::refreshPulse() {
    const bool pulse = live_ && !ThemeController::shared().reduceMotion();
    if (!pulse) {
        if (pulseAnim_) pulseAnim_->stop();
        pulse_ = 1;
        return;
    }
    if (!pulseAnim_) {
        pulseAnim_ = new QVariantAnimation(this);
        pulseAnim_->setDuration(900);
        pulseAnim_->setEasingCurve(QEasingCurve::InOutSine);
        pulseAnim_->setStartValue(0.0);
        pulseAnim_->setEndValue(1.0);
        connect(pulseAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            pulse_ = v.toDouble();
            update();
        });
        // Forever, reversing each time.
        connect(pulseAnim_, &QVariantAnimation::finished, this, [this] {
            pulseAnim_->setDirection(pulseAnim_->direction() == QAbstractAnimation::Forward
                                         ? QAbstractAnimation::Backward
                                         : QAbstractAnimation::Forward);
            if (live_) pulseAnim_->start();
        });
    }
    if (pulseAnim_->state() != QAbstractAnimation::Running) pulseAnim_->start();
}

void TabChip::enterEvent(QEnterEvent* e) {
    hover_ = true;
    moved_ = false;
    enteredAt_ = e->globalPosition();
    update();
}

bool TabChip::event(QEvent* e) {
    // The toolkit also sends a move where the pointer already stood; only a real move counts.
    if (e->type() == QEvent::HoverMove && hover_ && !moved_) {
        const QPointF at = mapToGlobal(static_cast<QHoverEvent*>(e)->position());
        if ((at - enteredAt_).manhattanLength() >= 1) {
            moved_ = true;
            emit hoverChanged(true);
        }
    }
    return QWidget::event(e);
}

void TabChip::leaveEvent(QEvent*) {
    hover_ = false;
    moved_ = false;
    pressed_ = false;
    update();
    emit hoverChanged(false);
}

void TabChip::dropStaleHover() {
    if (!hover_) return;
    if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))) return;
    hover_ = false;
    moved_ = false;
    pressed_ = false;
    update();
    emit hoverChanged(false);
}

void TabChip::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void TabChip::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    const QPainterPath capsule = ShadowShape::capsule().path(QRectF(rect()));
    if (capsule.contains(e->position())) emit clicked();
}

void TabChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const auto fam = family();
    const bool pill = fam == SkinSpec::Controls::og || fam == SkinSpec::Controls::native;
    const PressLook look = pressLook(pressed_, true, ThemeController::shared().reduceMotion());
    p.setOpacity(look.opacity);
    if (look.scale != 1) {
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(look.scale, look.scale);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    if (!on_ && hover_ && pill) {
        const QPainterPath cap = ShadowShape::capsule().path(QRectF(rect()));
        p.fillPath(cap, TokenStyle::resolved(QStringLiteral("wash-1"), scheme));
    }
    QString ink = QStringLiteral("muted-deep");
    if (on_) ink = pill ? QStringLiteral("tab-on-ink") : QStringLiteral("ink");
    else if (hover_) ink = QStringLiteral("ink");
    const QFont font = chipFont();
    const double textW = QFontMetricsF(font).horizontalAdvance(title_);
    const double pad = chipPadding();
    p.setFont(font);
    p.setPen(TokenStyle::resolved(ink, scheme));
    PaintCache::text(p, QRectF(pad, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title_, font,
                     TokenStyle::resolved(ink, scheme));
    if (live_) {
        const double scale = 0.75 + 0.25 * pulse_;
        const double alpha = 0.55 + 0.45 * pulse_;
        const QPointF c(pad + textW + 6 + 3, height() / 2.0);
        p.setOpacity(look.opacity * alpha);
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(on_ ? QStringLiteral("tab-on-dot") : QStringLiteral("pink"), scheme));
        p.drawEllipse(c, 3 * scale, 3 * scale);
    }
}

// --- strip ---

TabStrip::TabStrip(TileRegistry& registry, TileContext& ctx, RailController& rail, QWidget* parent)
    : QWidget(parent), registry_(registry), ctx_(ctx), rail_(rail) {
    setFixedHeight(int(stripHeight));
    scroll_ = horizontalScroller(this);
    auto* row = new StripRow;
    row->highlight = &highlight_;
    row_ = row;
    scroll_->setWidget(row_);
    row_->setAutoFillBackground(false); // the scroll area turns it on
    mask_ = new FadeMask(scroll_, 40, [] { return Theme::panelGround(); });
    slide_ = new QVariantAnimation(this);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toRectF();
        row_->update();
    });
    new ScrollAnchor(ScrollRole::tabStrip(), scroll_);
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        for (TabChip* chip : std::as_const(chips_)) chip->dropStaleHover();
    });
    connect(&registry_, &TileRegistry::tilesChanged, this, &TabStrip::rebuild);
    connect(&ctx_, &TileContext::activeTabChanged, this, [this] {
        refreshChips();
        moveHighlight(true);
    });
    connect(&ctx_, &TileContext::panelOpenChanged, this, &TabStrip::refreshChips);
    connect(&rail_, &RailController::stripFadeChanged, this, [this] { mask_->setSide(rail_.stripFade()); });
    rebuild();
}

QList<TabChip*> TabStrip::chips() const {
    QList<TabChip*> out;
    for (const QString& id : order_)
        out.append(chips_.value(id));
    return out;
}

void TabStrip::rebuild() {
    QStringList ids;
    for (const Tile* t : registry_.tabs())
        ids.append(t->spec().id);
    for (auto it = chips_.begin(); it != chips_.end();) {
        if (!ids.contains(it.key())) {
            delete it.value();
            it = chips_.erase(it);
        } else {
            ++it;
        }
    }
    order_.clear();
    for (const QString& id : ids) {
        const Tile* tile = registry_.tile(id);
        if (!tile) continue;
        order_.append(id);
        if (chips_.contains(id)) continue;
        auto* chip = new TabChip(id, tile->spec().label, row_);
        chip->installEventFilter(this);
        connect(chip, &TabChip::clicked, this, [this, id] { rail_.send(id); });
        connect(chip, &TabChip::hoverChanged, this, [this, id](bool on) { rail_.hover(id, on); });
        chips_.insert(id, chip);
        chip->show();
    }
    refreshChips();
    layoutChips();
    moveHighlight(false);
}

void TabStrip::refreshChips() {
    const bool shown = ctx_.panelOpen() && window() && window()->isVisible();
    for (const QString& id : order_) {
        TabChip* chip = chips_.value(id);
        const Tile* tile = registry_.tile(id);
        chip->setOn(ctx_.activeTab() == id);
        chip->setLive(tile && tile->live() && shown);
    }
    static_cast<StripRow*>(row_)->hasOn = chips_.contains(ctx_.activeTab());
    layoutChips();
}

void TabStrip::layoutChips() {
    double x = railPadSide;
    for (const QString& id : order_) {
        TabChip* chip = chips_.value(id);
        const QSize s = chip->sizeHint();
        chip->setGeometry(int(std::lround(x)), 0, s.width(), int(stripHeight));
        rail_.chipFrames.insert(id, QRectF(chip->geometry()));
        x += s.width() + 2;
    }
    if (!order_.isEmpty()) x -= 2;
    const int contentW = int(std::ceil(x + railPadSide));
    row_->resize(contentW, int(stripHeight));
}

void TabStrip::moveHighlight(bool animated) {
    TabChip* chip = chips_.value(ctx_.activeTab());
    if (!chip) {
        row_->update();
        return;
    }
    const QRectF to(chip->geometry());
    const MotionCurve& curve = panelCurve(Motion::spring());
    slide_->stop();
    if (!animated || highlight_.isEmpty() || curve.lengthMs() <= 0) {
        highlight_ = to;
        row_->update();
        return;
    }
    slide_->setStartValue(highlight_);
    slide_->setEndValue(to);
    slide_->setDuration(curve.lengthMs());
    slide_->setEasingCurve(curve.easing());
    slide_->start();
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        if (auto* chip = qobject_cast<TabChip*>(watched)) {
            rail_.chipFrames.insert(chip->id(), QRectF(chip->geometry()));
            if (chip->id() == ctx_.activeTab() && slide_->state() != QAbstractAnimation::Running)
                highlight_ = QRectF(chip->geometry());
        }
    }
    return false;
}

void TabStrip::showEvent(QShowEvent*) {
    refreshChips();
    rail_.shown();
}

void TabStrip::resizeEvent(QResizeEvent*) {
    scroll_->setGeometry(rect());
    layoutChips();
}

// --- screen ---

WorkspaceScreen::WorkspaceScreen(TileRegistry& registry, TileContext& ctx, RailController& rail, QWidget* parent)
    : QWidget(parent), registry_(registry), ctx_(ctx), rail_(rail) {
    strip_ = new TabStrip(registry_, ctx_, rail_, this);
    railScroll_ = horizontalScroller(this);
    auto* row = new RailRow;
    row->frames = &frames_;
    // The cards it carries rise and sink by where the pointer now rests.
    row->moved = [this] {
        fillNear();
        followPointer(std::nullopt);
    };
    row_ = row;
    railScroll_->setWidget(row_);
    row_->setAutoFillBackground(false);
    // The rail's cards update often (transcript rows, clocks); over the panel's ground the
    // fades are covers, so an update repaints the card alone.
    mask_ = new FadeMask(railScroll_, 36, [] { return Theme::panelGround(); });
    new ScrollAnchor(ScrollRole::row(PanelScreen::workspace), railScroll_);
    connect(&rail_, &RailController::railFadeChanged, this, [this] { mask_->setSide(rail_.railFade()); });
    connect(&rail_, &RailController::aquaScrollChanged, this, [this] {
        if (aqua_ && rail_.aquaScroll())
            aqua_->setThumb(ScrollThumb{rail_.aquaScroll()->start, rail_.aquaScroll()->length});
    });
    connect(&registry_, &TileRegistry::tilesChanged, this, &WorkspaceScreen::rebuild);
    connect(railScroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &WorkspaceScreen::checkFade);
    connect(&ThemeController::shared(), &ThemeController::skinChanged, this, [this] {
        layoutRail();
        resizeEvent(nullptr);
    });
    mask_->setSide(rail_.railFade());
    railScroll_->viewport()->installEventFilter(this);
    strip_->scroller()->viewport()->installEventFilter(this);
    // A press on a card's button or field is taken there and never reaches the rail's view:
    // the application's filter sees every press first, so a click anywhere on a card lights
    // that card's tab.
    qApp->installEventFilter(this);
    connect(&ctx_, &TileContext::activeTabChanged, this, &WorkspaceScreen::fillNear);
    rebuild();
}

QWidget* WorkspaceScreen::keysHome() const {
    for (TileFrame* f : frames())
        if (f->tile().spec().id == ctx_.activeTab()) return f->keysHome();
    return nullptr;
}

void WorkspaceScreen::stepCard(int by) {
    QStringList ids;
    for (const Tile* t : registry_.tiles()) ids.append(t->spec().id);
    if (ids.isEmpty()) return;
    const qsizetype at = ids.indexOf(ctx_.activeTab());
    const qsizetype n = ids.size();
    const QString id = ids[at < 0 ? 0 : ((at + by) % n + n) % n];
    TileFrame* card = nullptr;
    for (TileFrame* f : frames())
        if (f->tile().spec().id == id) card = f;
    QWidget* home = card ? card->keysHome() : nullptr;
    // The keys held for the card left behind are held for the one reached before the
    // selection moves: the selection lets go of whatever the old card held.
    if (KeyboardLeases* leases = KitKeyboard::leasesFor(this); home && leases && leases->keyboardHeld())
        KitKeyboard::take(home);
    rail_.reach(id);
    if (home) home->setFocus(Qt::TabFocusReason);
}

void WorkspaceScreen::followPointer(std::optional<QPoint> global) {
    QWidget* top = window();
    bool risen = false;
    for (const auto& f : frames_) risen = risen || (f && f->hover());
    // Asked of the X server only while there is something to learn from it.
    if (!global && !top->underMouse() && !risen) return;
    const QPoint at = global.value_or(QCursor::pos());
    // A move said by the pointer is over the window; a resting pointer may be anywhere.
    QWidget* under = global || top->underMouse() ? top->childAt(top->mapFromGlobal(at)) : nullptr;
    for (const auto& f : frames_)
        if (f) f->followPointer(at, under);
}

bool WorkspaceScreen::eventFilter(QObject* watched, QEvent* event) {
    // Every move of the pointer over the window, whichever widget it is for (the
    // application's filter sees those the toolkit sends no widget too).
    if (event->type() == QEvent::MouseMove) {
        auto* on = qobject_cast<QWidget*>(watched);
        const auto* move = static_cast<QMouseEvent*>(event);
        if (on && on->window() == window() && move->buttons() == Qt::NoButton && isVisible())
            followPointer(move->globalPosition().toPoint());
        return false;
    }
    if (event->type() == QEvent::KeyPress && isVisible()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        auto* on = qobject_cast<QWidget*>(watched);
        int by = 0;
        if (key->key() == Qt::Key_Tab && mods == Qt::ControlModifier) by = 1;
        else if ((key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) && mods == (Qt::ControlModifier | Qt::ShiftModifier))
            by = -1;
        if (by && on && on->window() == window()) {
            stepCard(by);
            return true;
        }
        return false;
    }
    // Wheel input that reaches the rail or the strip (no inner list took it) moves them
    // sideways, a vertical wheel included; the panel window's router, when it routes, takes
    // the events before any widget sees them.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* on = qobject_cast<QWidget*>(watched);
        const auto* press = static_cast<QMouseEvent*>(event);
        QWidget* view = railScroll_->viewport();
        if (on && press->button() == Qt::LeftButton && (on == view || view->isAncestorOf(on)))
            rail_.pressed(row_->mapFromGlobal(press->globalPosition()).x());
        return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    QScrollArea* area = watched == railScroll_->viewport()            ? railScroll_
                        : watched == strip_->scroller()->viewport() ? strip_->scroller()
                                                                      : nullptr;
    if (!area) return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const WheelDelta d = WheelDeltas::of(WheelInput{wheel->pixelDelta(), wheel->angleDelta()});
    const double raw = std::abs(d.dx) >= std::abs(d.dy) ? d.dx : d.dy;
    if (raw != 0) {
        const auto m = PanelScrollView::metrics(area, ScrollRoute::Axis::x);
        PanelScrollView::wheel(area, ScrollRoute::Axis::x, ScrollRoute::clamp(m, raw * d.unit * WheelGesture::gain));
    }
    return true;
}

QList<TileFrame*> WorkspaceScreen::frames() const {
    QList<TileFrame*> out;
    for (const auto& f : frames_)
        if (f) out.append(f);
    return out;
}

double WorkspaceScreen::cardHeight() const {
    const double h = railScroll_->height();
    return std::max(0.0, h - railPadBottom - railPadTop);
}

void WorkspaceScreen::rebuild() {
    for (const auto& f : frames_)
        delete f.data();
    frames_.clear();
    for (const Tile* listed : registry_.tiles()) {
        Tile* tile = registry_.tile(listed->spec().id);
        if (!tile) continue;
        auto* frame = new TileFrame(*tile, ctx_, cardHeight(), &rail_, row_, TileFrame::Fill::later);
        frames_.append(frame);
        frame->show();
    }
    layoutRail();
    fillNear();
}

void WorkspaceScreen::fillNear() {
    // What the rail shows, and a view's width either side of it: the cards a glide or the
    // wheel brings in next. The active card counts as shown, wherever the row rests now, since
    // the rail brings it into view as the panel opens.
    const int view = std::max(railScroll_->viewport()->width(), minimumFillReach);
    QList<std::pair<int, int>> spans{{-row_->x() - view, -row_->x() + 2 * view}};
    for (const auto& f : frames_)
        if (f && f->tile().spec().id == ctx_.activeTab()) spans.append({f->x() - view, f->x() + f->width() + view});
    for (const auto& f : frames_) {
        if (!f || f->filled()) continue;
        for (const auto& [from, to] : spans)
            if (f->x() + f->width() > from && f->x() < to) {
                f->fill();
                break;
            }
    }
}

void WorkspaceScreen::layoutRail() {
    const double gap = spec(Theme::skin()).spacing.tileGap;
    const double h = cardHeight();
    double x = railPadSide;
    for (const auto& f : frames_) {
        if (!f) continue;
        f->setCardHeight(h);
        f->setRestPosition(QPoint(int(std::lround(x)), int(railPadTop)));
        x += f->tile().spec().width + gap;
    }
    if (!frames_.isEmpty()) x -= gap;
    // A short rail still fills the view: the last card's shadow reaches past the side pad, and
    // the row's edge would cut it.
    const int contentW = int(std::ceil(x + railPadSide));
    row_->resize(std::max(contentW, railScroll_->maximumViewportSize().width()), std::max(0, railScroll_->height()));
    row_->update();
    checkFade();
}

void WorkspaceScreen::checkFade() {
    const auto m = PanelScrollView::metrics(railScroll_, ScrollRoute::Axis::x);
    const auto fade = RailView::sideFade(m.pos, m.size, m.client);
    const int code = fade ? int(*fade) : -1;
    if (code == lastFade_) return;
    lastFade_ = code;
    rail_.paintRailFade();
}

void WorkspaceScreen::showEvent(QShowEvent*) { rail_.shown(); }

void WorkspaceScreen::resizeEvent(QResizeEvent*) {
    const bool gel = family() == SkinSpec::Controls::gel;
    if (gel && !aqua_) {
        aqua_ = new AquaScroller(this);
        aqua_->show();
        rail_.paintRailFade();
        if (rail_.aquaScroll()) aqua_->setThumb(ScrollThumb{rail_.aquaScroll()->start, rail_.aquaScroll()->length});
    } else if (!gel && aqua_) {
        delete aqua_;
        aqua_ = nullptr;
    }
    const int stripTop = 4;
    strip_->setGeometry(0, stripTop, width(), int(stripHeight));
    const int railTop = stripTop + int(stripHeight) + 4;
    const int aquaH = aqua_ ? 15 + 10 : 0;
    railScroll_->setGeometry(0, railTop, width(), std::max(0, height() - railTop - aquaH));
    if (aqua_) aqua_->setGeometry(16, railScroll_->geometry().bottom() + 1, std::max(0, width() - 32), 15);
    layoutRail();
    fillNear();
}

} // namespace vetra
