#include "VetraNative/Panel/Tiles/TileScroll.h"

#include "VetraNative/Layers/PaintBands.h"

#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace vetra {

namespace {

// The "+N more" capsule's height, and the strip kept for it under the rows (a gap above it).
constexpr int kFooterHeight = 20;
constexpr int kFooterRoom = kFooterHeight + 4;

// Four stops: clear at an end that fades, opaque between.
QLinearGradient fourStops(QPointF from, QPointF to, double lead, double trail) {
    QLinearGradient g(from, to);
    g.setColorAt(0, lead > 0 ? Qt::transparent : Qt::black);
    g.setColorAt(std::clamp(lead, 0.0, 1.0), Qt::black);
    g.setColorAt(std::clamp(1 - trail, 0.0, 1.0), Qt::black);
    g.setColorAt(1, trail > 0 ? Qt::transparent : Qt::black);
    return g;
}

} // namespace

QBrush edgeFadeBrush(std::optional<RailView::Fade> fade, QSizeF size) {
    const double h = std::max(size.height(), 1.0);
    using F = RailView::Fade;
    const double t = fade && (*fade == F::top || *fade == F::both) ? 16 / h : 0;
    const double b = fade && (*fade == F::bottom || *fade == F::both) ? 24 / h : 0;
    return QBrush(fourStops(QPointF(0, 0), QPointF(0, h), t, b));
}

QBrush sideFadeBrush(std::optional<RailView::SideFade> fade, double width, QSizeF size) {
    const double w = std::max(size.width(), 1.0);
    const double f = width / w;
    using F = RailView::SideFade;
    const double l = fade && (*fade == F::left || *fade == F::both) ? f : 0;
    const double r = fade && (*fade == F::right || *fade == F::both) ? f : 0;
    return QBrush(fourStops(QPointF(0, 0), QPointF(w, 0), l, r));
}

// --- mask ---

// Draws the widget through one offscreen picture, as an opacity mask would, but cuts only
// the faded strips down by the brush: the opaque middle is copied as it was rendered, so a
// wide rail pays for two thin strips of blending, not for a mask over all of it. The
// picture itself is never painted on: it is shared with Qt's effect cache, and writing to it
// would copy all of it first.
class FadeMask::Effect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    // Strips that fade, in the widget's coordinates, and the brush over the whole widget.
    QList<QRectF> strips;
    QBrush brush;
    // Called when strips or brush change.
    void forgetMasks() { masks_.clear(); }

private:
    struct Mask {
        QTransform place;
        QSize size;
        QImage image;
    };
    // The brush over the strips as an alpha picture of `size` pixels, with `place` taking
    // widget points to its pixels. A rail keeps its masks while only its content moves.
    const QImage& maskFor(const QTransform& place, QSize size) {
        for (const Mask& m : masks_)
            if (m.place == place && m.size == size) return m.image;
        if (masks_.size() >= 4) masks_.removeFirst();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter paint(&image);
            paint.setCompositionMode(QPainter::CompositionMode_Source);
            paint.setWorldTransform(place);
            for (const QRectF& strip : strips)
                paint.fillRect(strip, brush);
        }
        masks_.append({place, size, std::move(image)});
        return masks_.last().image;
    }
    QList<Mask> masks_;

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const Qt::CoordinateSystem system = sourceIsPixmap() ? Qt::LogicalCoordinates : Qt::DeviceCoordinates;
        const QPixmap pixmap = sourcePixmap(system, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull()) return;
        const double dpr = pixmap.devicePixelRatio();
        // Widget points to the picture's pixels.
        QTransform toPixels = system == Qt::DeviceCoordinates ? painter->worldTransform() : QTransform();
        toPixels *= QTransform::fromTranslate(-offset.x(), -offset.y());
        toPixels *= QTransform::fromScale(dpr, dpr);
        const QRect all(QPoint(), pixmap.size());
        QRegion faded;
        for (const QRectF& strip : strips)
            faded += toPixels.mapRect(strip).toAlignedRect() & all;
        painter->save();
        if (system == Qt::DeviceCoordinates) painter->setWorldTransform(QTransform());
        // Picture pixels to where they land, one for one.
        const auto target = [&](const QRect& pixels) {
            return QRectF(offset.x() + pixels.x() / dpr, offset.y() + pixels.y() / dpr, pixels.width() / dpr,
                          pixels.height() / dpr);
        };
        for (const QRect& part : QRegion(all) - faded)
            painter->drawPixmap(target(part), pixmap, part);
        for (const QRect& part : faded) {
            QPixmap piece = pixmap.copy(part);
            piece.setDevicePixelRatio(1);
            {
                QPainter cut(&piece);
                cut.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                cut.drawImage(0, 0, maskFor(toPixels * QTransform::fromTranslate(-part.x(), -part.y()), part.size()));
            }
            piece.setDevicePixelRatio(dpr);
            painter->drawPixmap(target(part), piece, QRectF(QPointF(), part.size()));
        }
        painter->restore();
    }
};

// One faded side over the target, in the ground's colour: opaque at the outer edge, clear at
// the inner one. Over that ground it gives what the mask gives, ground * (1 - m) + content * m.
class FadeMask::Cover : public QWidget {
public:
    Cover(QWidget* parent, bool left, std::function<QColor()> ground)
        : QWidget(parent), left_(left), ground_(std::move(ground)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setClipRegion(event->region());
        const QColor solid = ground_();
        QColor clear = solid;
        clear.setAlpha(0);
        const double w = width();
        QLinearGradient g(QPointF(left_ ? 0 : w, 0), QPointF(left_ ? w : 0, 0));
        g.setColorAt(0, solid);
        g.setColorAt(1, clear);
        fillRectInBands(p, rect(), g);
    }

private:
    bool left_;
    std::function<QColor()> ground_;
};

FadeMask::FadeMask(QWidget* target, double width) : QObject(target), target_(target), width_(width), side_(true) {
    effect_ = new Effect(target);
    effect_->setEnabled(false);
    target->setGraphicsEffect(effect_);
    target->installEventFilter(this);
}

FadeMask::FadeMask(QWidget* target) : FadeMask(target, 0) { side_ = false; }

FadeMask::~FadeMask() {
    // The covers belong to the target's parent, which may outlive the target.
    for (const QPointer<Cover>& c : covers_)
        delete c.data();
}

FadeMask::FadeMask(QWidget* target, double width, std::function<QColor()> ground) : FadeMask(target, width) {
    ground_ = std::move(ground);
    if (!target->parentWidget() || !ground_) return;
    for (int i = 0; i < 2; ++i) {
        covers_[i] = new Cover(target->parentWidget(), i == 0, ground_);
        covers_[i]->hide();
    }
    // A new theme or skin changes the ground.
    auto& theme = ThemeController::shared();
    for (auto signal : {&ThemeController::currentChanged, &ThemeController::skinChanged, &ThemeController::liquidGlassChanged})
        connect(&theme, signal, this, [this] { apply(); });
}

bool FadeMask::active() const { return effect_->isEnabled() || !covers().isEmpty(); }

QList<QWidget*> FadeMask::covers() const {
    QList<QWidget*> out;
    for (const QPointer<Cover>& c : covers_)
        if (c && !c->isHidden()) out.append(c.data());
    return out;
}

bool FadeMask::covering() const {
    if (!covers_[0] || !side_ || !sideFade_ || width_ <= 0) return false;
    if (ground_().alpha() < 255) return false;
    // Covers that would meet in a narrow target leave it to the mask.
    return *sideFade_ != RailView::SideFade::both || target_->width() >= 2 * width_;
}

void FadeMask::placeCovers() {
    using F = RailView::SideFade;
    const bool on = covering() && target_->isVisibleTo(target_->parentWidget());
    const QRect box = target_->geometry();
    const int w = std::min(int(std::lround(width_)), box.width());
    const bool sides[2] = {on && (*sideFade_ == F::left || *sideFade_ == F::both),
                           on && (*sideFade_ == F::right || *sideFade_ == F::both)};
    // Directly above the target: whatever its parent stacks over the target stays over the fade.
    QWidget* above = nullptr;
    const QObjectList& siblings = target_->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(target_) + 1; i < siblings.size() && !above; ++i) {
        auto* w = qobject_cast<QWidget*>(siblings[i]);
        if (w && w != covers_[0].data() && w != covers_[1].data()) above = w;
    }
    for (int i = 0; i < 2; ++i) {
        Cover* c = covers_[i];
        if (!c) continue;
        if (!sides[i]) {
            c->hide();
            continue;
        }
        c->setGeometry(i == 0 ? QRect(box.left(), box.top(), w, box.height())
                              : QRect(box.right() + 1 - w, box.top(), w, box.height()));
        if (above) c->stackUnder(above);
        else c->raise();
        c->show();
        c->update();
    }
}

void FadeMask::setSide(std::optional<RailView::SideFade> fade) {
    sideFade_ = fade;
    apply();
}

void FadeMask::setEdges(std::optional<RailView::Fade> fade) {
    edgeFade_ = fade;
    apply();
}

bool FadeMask::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
    case QEvent::Resize:
        apply();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (covers_[0]) placeCovers();
        break;
    default:
        break;
    }
    return false;
}

void FadeMask::apply() {
    const bool cover = covering();
    if (covers_[0]) placeCovers();
    const bool on = !cover && (side_ ? (sideFade_.has_value() && width_ > 0) : edgeFade_.has_value());
    effect_->setEnabled(on);
    if (!on) return;
    const QRectF all(target_->rect());
    QList<QRectF> strips;
    if (side_) {
        using F = RailView::SideFade;
        const double w = std::min(width_, all.width());
        if (*sideFade_ == F::left || *sideFade_ == F::both) strips.append(QRectF(0, 0, w, all.height()));
        if (*sideFade_ == F::right || *sideFade_ == F::both) strips.append(QRectF(all.width() - w, 0, w, all.height()));
        effect_->brush = sideFadeBrush(sideFade_, width_, all.size());
    } else {
        using F = RailView::Fade;
        if (*edgeFade_ == F::top || *edgeFade_ == F::both) strips.append(QRectF(0, 0, all.width(), std::min(16.0, all.height())));
        if (*edgeFade_ == F::bottom || *edgeFade_ == F::both) {
            const double h = std::min(24.0, all.height());
            strips.append(QRectF(0, all.height() - h, all.width(), h));
        }
        effect_->brush = edgeFadeBrush(edgeFade_, all.size());
    }
    // Strips that meet in a small widget would cut the overlap twice.
    if (strips.size() == 2 && strips[0].intersects(strips[1])) strips = {all};
    effect_->strips = strips;
    effect_->forgetMasks();
    effect_->update();
}

// --- list ---

TileScroll::TileScroll(double spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    // The tile's own ground shows through, also inside the fade's offscreen picture.
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll_->setPalette(clear);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    layout_ = new QVBoxLayout(column_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(int(std::lround(spacing)));
    layout_->addStretch(1);
    scroll_->setWidget(column_);
    mask_ = new FadeMask(scroll_);
    makeFooter();
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        refit();
        refade();
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { refade(); });
}

void TileScroll::addRow(QWidget* row) { insertRow(rows_.size(), row); }

void TileScroll::insertRow(qsizetype index, QWidget* row) {
    index = std::clamp<qsizetype>(index, 0, rows_.size());
    // The layout holds the rows in order, then the stretch.
    layout_->insertWidget(int(index), row);
    rows_.insert(index, row);
    row->installEventFilter(this);
    refit();
}

void TileScroll::removeRow(QWidget* row) {
    if (!rows_.removeOne(row)) return;
    row->removeEventFilter(this);
    layout_->removeWidget(row);
    refit();
}

int TileScroll::scrolledTo() const { return scroll_->verticalScrollBar()->value(); }

void TileScroll::reveal(QWidget* row, RevealAt at) {
    // A row, or a part of one (a line inside a row's block).
    if (!row || !column_->isAncestorOf(row)) return;
    // The column lays the new row out first.
    column_->layout()->activate();
    QScrollBar* bar = scroll_->verticalScrollBar();
    const double client = scroll_->viewport()->height();
    const QRect r(row->mapTo(column_, QPoint(0, 0)), row->size());
    double want = at == RevealAt::center ? r.center().y() - client / 2 : r.bottom() + 1 - client;
    if (at == RevealAt::nearest) {
        // Where a scroll under way is heading counts as where the list is.
        const double from = scrollTween_ && scrollTween_->moving() ? scrollTween_->target() : bar->value();
        if (r.top() < from) want = r.top();
        else if (r.bottom() + 1 > from + client) want = r.bottom() + 1 - client;
        else return;
    }
    const int to = std::clamp(int(std::lround(want)), bar->minimum(), bar->maximum());
    if (!scrollTween_) {
        scrollTween_ = new KitTween(this, bar->value());
        scrollTween_->onFrame = [this] { scroll_->verticalScrollBar()->setValue(int(std::lround(scrollTween_->value()))); };
    }
    scrollTween_->set(bar->value());
    scrollTween_->animate(to, kitMotion(Motion::spring()));
    bar->setValue(int(std::lround(scrollTween_->value())));
}

bool TileScroll::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide)
        if (rows_.contains(static_cast<QWidget*>(watched))) refit();
    return false;
}

void TileScroll::resizeEvent(QResizeEvent*) { refit(); }

void TileScroll::refit() {
    if (fitting_) return;
    fitting_ = true;
    QList<std::optional<double>> heights;
    for (QWidget* row : rows_) {
        // A row counts once it has been laid out; an empty one is a real row of height 0.
        if (row->isHidden()) continue;
        if (!row->testAttribute(Qt::WA_WState_Visible) && !row->testAttribute(Qt::WA_Resized))
            heights.append(std::nullopt);
        else
            heights.append(double(row->height()));
    }
    const int offset = scroll_->verticalScrollBar()->value();
    fit_ = TileScrollFit::fit(heights, spacing_, height(), offset);
    // A count keeps a strip of its own under the last whole row: over a row it would hide
    // that row's controls (a ring, a choice, a state).
    if (fit_.more > 0) fit_ = TileScrollFit::fit(heights, spacing_, height() - kFooterRoom, offset);
    const int h = fit_.height ? int(std::lround(*fit_.height)) : height();
    scroll_->setGeometry(0, 0, width(), std::min(h, height()));
    fitting_ = false;
    refade();
    placeFooter();
}

void TileScroll::refade() {
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const double top = bar->value();
    const double content = column_->sizeHint().height();
    const double client = scroll_->viewport()->height();
    auto fade = RailView::fadeEdges(top, content, client);
    if (!fit_.fade && fade) {
        // The bottom edge fades only in the scrolling form.
        using F = RailView::Fade;
        fade = (*fade == F::top || *fade == F::both) ? std::optional<F>(F::top) : std::nullopt;
    }
    if (fade == fade_) return;
    fade_ = fade;
    mask_->setEdges(fade_);
}

int TileScroll::moreCount() const {
    if (fit_.more < 1) return 0;
    if (!countOf_) return fit_.more;
    // The rows not shown are the last `more` rows the fit measured.
    int rows = 0, count = 0;
    for (auto row = rows_.crbegin(); row != rows_.crend() && rows < fit_.more; ++row) {
        if ((*row)->isHidden()) continue;
        ++rows;
        count += countOf_(*row);
    }
    return count;
}

QString TileScroll::footerText() const {
    const int more = moreCount();
    if (more < 1) return {};
    return QStringLiteral("+") + QString::number(more) + QStringLiteral(" more");
}



namespace {

// The "+N more" capsule in its strip under the list's bottom-right corner; takes no clicks. Its count rolls
// up as it changes; it comes and goes with a fade (and a scale from 0.9 unless motion is
// reduced), and at once in a skin that keeps the panel still.
class MoreFooter : public QWidget {
public:
    explicit MoreFooter(QWidget* parent)
        : QWidget(parent), roll_(new RollingDigits(this, QString())), presence_(new KitTween(this, 0)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
        presence_->onFrame = [this] {
            if (presence_->target() <= 0 && !presence_->moving()) hide();
        };
    }
    void setText(const QString& text) {
        const MotionCurve& curve = kitMotion(Motion::spring());
        if (text.isEmpty()) {
            // Leaves showing the count it had.
            if (presence_->target() <= 0) return;
            presence_->animate(0, curve);
            if (!presence_->moving()) hide();
            return;
        }
        const bool arriving = presence_->target() <= 0;
        // Every refit of the list asks again: the same count on a present capsule draws
        // nothing new, and a repaint here would also repaint the rows under it.
        if (!arriving && text == roll_->text()) return;
        // An arriving capsule shows its count still; a present one rolls to the new count.
        roll_->set(text, arriving ? Motion::cut() : curve);
        if (arriving) {
            if (isHidden()) presence_->set(0);
            presence_->animate(1, curve);
            show();
        }
        update();
    }
    const QString& text() const { return roll_->text(); }
    double presence() const { return std::clamp(presence_->value(), 0.0, 1.0); }
    bool rolling() const { return roll_->rolling(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double shown = presence();
        p.setOpacity(shown);
        if (!ThemeController::shared().reduceMotion()) {
            const double scale = 0.9 + 0.1 * shown;
            const QPointF c = QRectF(rect()).center();
            p.translate(c);
            p.scale(scale, scale);
            p.translate(-c);
        }
        const ThemeName scheme = tileScheme(this);
        const QPainterPath capsule = ShadowShape::capsule().path(QRectF(rect()));
        p.fillPath(capsule, TokenStyle::resolved(QStringLiteral("veil-strong"), scheme));
        const QFont font = Theme::font(Theme::Face::text, 11, 600);
        const double w = QFontMetricsF(font).horizontalAdvance(roll_->text());
        roll_->paint(p, QRectF((width() - w) / 2, 0, w + 1, height()), font,
                     TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    }

private:
    RollingDigits* roll_;
    KitTween* presence_;
};

} // namespace

void TileScroll::placeFooter() {
    auto* footer = static_cast<MoreFooter*>(footer_);
    const QString text = footerText();
    footer->setText(text);
    if (text.isEmpty()) return;
    const int w = int(std::ceil(QFontMetricsF(Theme::font(Theme::Face::text, 11, 600)).horizontalAdvance(text) + 16));
    footer->setGeometry(width() - w, scroll_->height() + kFooterRoom - kFooterHeight, w, kFooterHeight);
    footer->raise();
}

void TileScroll::makeFooter() { footer_ = new MoreFooter(this); }

double TileScroll::footerPresence() const { return static_cast<MoreFooter*>(footer_)->presence(); }
bool TileScroll::footerRolling() const { return static_cast<MoreFooter*>(footer_)->rolling(); }
bool TileScroll::footerShown() const { return !footer_->isHidden(); }
QRect TileScroll::footerPlace() const { return footer_->geometry(); }

} // namespace vetra
