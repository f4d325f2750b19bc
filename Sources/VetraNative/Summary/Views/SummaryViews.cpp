#include "VetraNative/Summary/Views/SummaryViews.h"

#include "VetraCore/Support/Text.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Face.h"
#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/Kit/TextMeasure.h"
#include "VetraNative/Panel/Tiles/TileGlowView.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Summary/SummaryService.h"
#include "VetraNative/Summary/Views/SummaryLive.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace vetra {

namespace summaryViewsDetail {

using Kind = Summary::Kind;

QColor ink(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

// A widget coming into the list: it fades in and, unless motion is reduced, rises 8 points,
// after `delay` seconds.
class ArriveBox : public QWidget {
public:
    ArriveBox(QWidget* content, double delay, bool animate, QWidget* parent)
        : QWidget(parent), content_(content), reduced_(summaryMotionReduced()) {
        content_->setParent(this);
        setFixedHeight(content_->sizeHint().height());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A row whose words wrap anew at its width takes another height.
        content_->installEventFilter(this);
        if (!animate) return;
        effect_ = new QGraphicsOpacityEffect(this);
        effect_->setOpacity(0);
        setGraphicsEffect(effect_);
        tween_ = new KitTween(this, 0);
        tween_->onFrame = [this] { apply(); };
        tween_->animate(1, summaryMove(), delay);
        apply();
    }
    QWidget* content() const { return content_; }
    QSize sizeHint() const override { return content_->sizeHint(); }
    // Ends an arrival still under way, at rest, so the box can play its leaving instead.
    void settle() {
        if (tween_) tween_->onFrame = nullptr;
        tween_ = nullptr;
        if (effect_) setGraphicsEffect(nullptr);
        effect_ = nullptr;
        content_->setGeometry(0, 0, width(), height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { apply(); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == content_ && e->type() == QEvent::Resize && content_->minimumHeight() == content_->maximumHeight() &&
            content_->height() != height())
            setFixedHeight(content_->height());
        return QWidget::eventFilter(watched, e);
    }

private:
    void apply() {
        const double v = tween_ ? std::clamp(tween_->value(), 0.0, 1.0) : 1.0;
        const double offset = reduced_ ? 0 : 8 * (1 - v);
        content_->setGeometry(0, int(std::round(offset)), width(), height());
        if (effect_) effect_->setOpacity(v);
        if (tween_ && !tween_->moving() && v >= 1 && effect_) {
            setGraphicsEffect(nullptr);
            effect_ = nullptr;
        }
    }
    QWidget* content_;
    bool reduced_;
    QGraphicsOpacityEffect* effect_ = nullptr;
    KitTween* tween_ = nullptr;
};

// The line that shows or hides the older done rows. Its words roll up, counting, as they
// change.
class SummaryMoreLine : public QAbstractButton {
public:
    SummaryMoreLine(qsizetype count, bool open, std::function<void()> toggle, QWidget* parent)
        : QAbstractButton(parent), count_(count), open_(open), roll_(new RollingDigits(this, label())) {
        setFixedHeight(22);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label());
        connect(this, &QAbstractButton::clicked, this, [toggle] { toggle(); });
    }
    QString label() const { return open_ ? QStringLiteral("Show less") : QStringLiteral("+%1 more").arg(count_); }
    QSize sizeHint() const override { return {200, 22}; }
    // Shows another count or the other way round, its words rolling there when `roll`.
    void setState(qsizetype count, bool open, bool roll) {
        if (count == count_ && open == open_) return;
        count_ = count;
        open_ = open;
        setAccessibleName(label());
        roll_->set(label(), roll ? summaryMove() : Motion::cut());
        update();
    }
    RollingDigits* roll() const { return roll_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = Theme::font(Theme::Face::text, 12, 600);
        const QColor c = ink(QStringLiteral("muted-deep"), this);
        const double w = QFontMetricsF(f).horizontalAdvance(label());
        roll_->paint(p, QRectF(44, 0, w + 2, height()), f, c);
        SymbolIcons::paint(p, QRectF(44 + w + 4, (height() - 9) / 2.0, 9, 9),
                           open_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), c);
    }

private:
    qsizetype count_;
    bool open_;
    RollingDigits* roll_;
};

// A row's top band, where its mark, words and controls stand; what it approves shows below.
constexpr double rowBand = 32;
// The box of what a row approves: its left (under the title), its inner margins and lines.
constexpr double askedLeft = 6 + 24 + 10, askedPadX = 8, askedPadY = 5, askedTop = 30, askedBelow = 8;
constexpr int commandLines = 3;
// The width a row has in the tile, before a list gives it its own.
constexpr int rowWidth = 320;

QFont planFont() { return Theme::font(Theme::Face::text, 12, 500); }

QString labelSymbol(SummaryEntry::Section s) {
    switch (s) {
    case SummaryEntry::Section::needs: return QStringLiteral("exclamationmark.circle.fill");
    case SummaryEntry::Section::going: return QStringLiteral("waveform");
    case SummaryEntry::Section::done: return QStringLiteral("checkmark.circle.fill");
    }
    return {};
}

} // namespace summaryViewsDetail

using namespace summaryViewsDetail;

bool summaryMotionReduced() {
    return !spec(Theme::skin()).motion.animatesPanel || ThemeController::shared().reduceMotion();
}

const MotionCurve& summaryMove() {
    static const MotionCurve reduced = MotionCurve::bezier(0.42, 0, 0.58, 1, 0.2);
    return summaryMotionReduced() ? reduced : Motion::spring();
}

SwapLook summaryAway(SummaryEntry::Kind kind, SummaryEntry::Section section) {
    if (summaryMotionReduced()) return {0, 1, 0};
    // Done rows shrink toward their top edge; other rows, the calm line and the show-more
    // line blur as they fade; a label just fades.
    if (kind == SummaryEntry::Kind::row && section == SummaryEntry::Section::done) return {0, 0.9, 0, 0};
    if (kind == SummaryEntry::Kind::label) return {0, 1, 0};
    return {0, 1, 3};
}

// ---- body ----

SummaryBody::SummaryBody(SummaryService& summary, TileContext& ctx, QWidget* parent)
    : QWidget(parent), summary_(summary), ctx_(ctx), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    minute_.setSingleShot(true);
    connect(&minute_, &QTimer::timeout, this, [this] { refresh(); });
    connect(&summary_, &SummaryService::changed, this, [this] { refresh(); });
    connect(&summary_, &SummaryService::opened, this, [this] {
        replay_ = true;
        refresh();
    });
    connect(&ctx_, &TileContext::panelOpenChanged, this, [this] {
        armTick();
        reconsiderMarks();
    });
    refresh();
}

void SummaryBody::toggleOpen() {
    open_ = !open_;
    refresh();
}

void SummaryBody::refresh() {
    QHash<QString, SummaryEntry> was;
    for (const SummaryEntry& e : std::as_const(entries_)) was.insert(e.id(), e);
    entries_ = SummaryEntry::list(summary_.board(), open_);
    // While the panel is closed nothing arrives or leaves: rows are simply there at the next look.
    const bool animate = ctx_.panelOpen() && isVisible();
    QSet<QString> ids;
    for (const SummaryEntry& e : std::as_const(entries_)) ids.insert(e.id());
    // At every opening of the panel the whole list arrives again: built afresh.
    if (replay_ && scroll_) {
        frame_->removeWidget(scroll_);
        scroll_->hide();
        scroll_->deleteLater();
        scroll_ = nullptr;
        views_.clear();
    }
    if (!scroll_) {
        scroll_ = new TileScroll(2, this);
        frame_->addWidget(scroll_);
        scroll_->show();
        connect(scroll_->scroller()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reconsiderMarks(); });
    }
    // Entries that went leave, fading out where they stood when the panel shows them.
    for (auto it = views_.begin(); it != views_.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        if (QWidget* view = it.value()) {
            if (animate && was.contains(it.key())) {
                leave(view, was.value(it.key()));
            } else {
                scroll_->removeRow(view);
                view->hide();
                view->deleteLater();
            }
        }
        it = views_.erase(it);
    }
    // Entries that stay keep their view, and a change shows in place: only a row whose
    // controls or marks differ is made anew. The rest are moved into the new order.
    QList<QWidget*> order;
    QList<QWidget*> made;
    for (int i = 0; i < entries_.size(); ++i) {
        const SummaryEntry& e = entries_[i];
        const QString id = e.id();
        QWidget* view = views_.value(id);
        if (view && was.contains(id) && !updateInPlace(view, was.value(id), e, animate)) {
            scroll_->removeRow(view);
            view->hide();
            view->deleteLater();
            view = nullptr;
        }
        if (!view) {
            const bool arrive = animate && (replay_ || !shown_.contains(id));
            view = make(e, i, arrive);
            views_.insert(id, view);
            made.append(view);
        }
        order.append(view);
    }
    for (int i = 0; i < order.size(); ++i) {
        if (scroll_->rows().value(i) == order[i]) continue;
        scroll_->removeRow(order[i]);
        scroll_->insertRow(i, order[i]);
    }
    // A view put into a list on screen shows at once, not at the layout's next turn.
    for (QWidget* view : std::as_const(made))
        view->show();
    for (const auto& gone : std::as_const(leaving_))
        if (gone) gone->raise();
    shown_ = ids;
    replay_ = false;
    armTick();
}

bool SummaryBody::updateInPlace(QWidget* view, const SummaryEntry& before, const SummaryEntry& now, bool animate) {
    if (before == now) return true;
    auto* box = dynamic_cast<ArriveBox*>(view);
    if (!box || before.kind != now.kind || before.section != now.section) return false;
    switch (now.kind) {
    case SummaryEntry::Kind::label:
        if (auto* label = dynamic_cast<SummaryLabelView*>(box->content())) {
            if (now.section != SummaryEntry::Section::needs) label->setCount(now.count, animate);
            return true;
        }
        return false;
    case SummaryEntry::Kind::more:
        if (auto* more = dynamic_cast<SummaryMoreLine*>(box->content())) {
            more->setState(now.count, now.open, animate);
            return true;
        }
        return false;
    case SummaryEntry::Kind::row:
        if (auto* row = dynamic_cast<SummaryRowView*>(box->content())) return row->setItem(now.item);
        return false;
    case SummaryEntry::Kind::calm: return true;
    }
    return false;
}

QWidget* SummaryBody::make(const SummaryEntry& e, int index, bool arrive) {
    QWidget* content = nullptr;
    switch (e.kind) {
    case SummaryEntry::Kind::label: {
        const bool done = e.section == SummaryEntry::Section::done;
        const QString text = e.section == SummaryEntry::Section::needs ? QStringLiteral("Needs you")
                             : done                                    ? QStringLiteral("Done recently")
                                                                       : QStringLiteral("Going on");
        const QString token = e.section == SummaryEntry::Section::needs ? QStringLiteral("ink-pink")
                              : done                                    ? QStringLiteral("ink-green")
                                                                        : QString();
        std::optional<qsizetype> count;
        if (e.section != SummaryEntry::Section::needs) count = e.count;
        SummaryService* summary = &summary_;
        std::function<void()> clear;
        if (done) clear = [summary] { summary->clearDone(); };
        content = new SummaryLabelView(text, labelSymbol(e.section), token, count, clear, ctx_);
        if (e.section != SummaryEntry::Section::needs) content->setContentsMargins(0, 6, 0, 0);
        break;
    }
    case SummaryEntry::Kind::calm:
        // The list is built anew on every change: a calm line already on screen stays upright.
        content = new SummaryCalmLine(!arrive && shown_.contains(e.id()) && ctx_.panelOpen() && isVisible());
        break;
    case SummaryEntry::Kind::row: content = new SummaryRowView(summary_, ctx_, e.item, e.section); break;
    case SummaryEntry::Kind::more: content = new SummaryMoreLine(e.count, e.open, [this] { toggleOpen(); }, nullptr); break;
    }
    content->setObjectName(e.id());
    return new ArriveBox(content, std::min(index, 10) * 0.035, arrive, nullptr);
}

void SummaryBody::leave(QWidget* view, const SummaryEntry& entry) {
    auto* box = dynamic_cast<ArriveBox*>(view);
    if (!box || !box->isVisible()) {
        if (scroll_) scroll_->removeRow(view);
        if (view) {
            view->hide();
            view->deleteLater();
        }
        return;
    }
    // The view leaves the list it was in and fades out where it stood, over the new list.
    const QRect at(box->mapTo(this, QPoint(0, 0)), box->size());
    if (scroll_) scroll_->removeRow(box);
    box->settle();
    box->setParent(this);
    box->setGeometry(at);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->show();
    box->raise();
    QPointer<QWidget> guard(box);
    QPointer<SummaryBody> self(this);
    leaving_.append(guard);
    const bool moves = AgentMotion::play(box, summaryAway(entry.kind, entry.section), false, [guard, self] {
        if (self) self->leaving_.removeAll(guard);
        if (guard) guard->deleteLater();
    });
    if (!moves) {
        leaving_.removeAll(guard);
        delete box;
    }
}

QList<QWidget*> SummaryBody::leaving() const {
    QList<QWidget*> out;
    for (const auto& w : leaving_)
        if (w) out.append(w);
    return out;
}

void SummaryBody::armTick() {
    minute_.stop();
    nextTick_.reset();
    if (!ctx_.panelOpen()) return;
    const double now = summary_.now();
    const double next = WallClock::nextMinute(now);
    nextTick_ = next;
    minute_.start(int(std::clamp(next - now, 1.0, 60000.0)));
}

void SummaryBody::reconsiderMarks() {
    for (SummaryLive* mark : findChildren<SummaryLive*>()) mark->reconsider();
}

// ---- rows ----

SummaryRowView::SummaryRowView(SummaryService& summary, TileContext& ctx, const Summary::Item& item,
                               SummaryEntry::Section section, QWidget* parent)
    : QWidget(parent), summary_(summary), ctx_(ctx), item_(item), need_(section == SummaryEntry::Section::needs),
      done_(section == SummaryEntry::Section::done) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(heightAt(rowWidth));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item_.title + QStringLiteral(", ") + item_.state);
    TileEnvironment::setInk(this, TokenStyle{need_ ? QStringLiteral("ink-pink") : QStringLiteral("ink-violet")});
    // The controls answer the item the row shows when they are pressed (a change shows in place).
    SummaryService* t = &summary_;
    const auto button = [&](const char* symbol, const char* label, bool on, double size, std::function<void()> act) {
        auto* b = new IconButton(QString::fromUtf8(symbol), QString::fromUtf8(label), on, size, std::nullopt, std::move(act), this);
        b->setObjectName(QString::fromUtf8(label));
        answer_.append(b);
        return b;
    };
    const auto live = [&](const SummaryLive::Kind& kind, const char* token, QSize size, double after) {
        live_ = new SummaryLive(kind, QString::fromUtf8(token), ctx_, this);
        live_->setFixedSize(size);
        answer_.append(live_);
        trailing_ = after;
    };
    switch (item_.kind) {
    case Kind::ring: button("stop.fill", "Stop", true, 26, [t] { t->stopRing(); }); break;
    case Kind::approval:
    case Kind::plan:
        // A plan is approved here only when every line of it shows whole on the row; one cut
        // leads to the session's page, where all of it is read.
        if (item_.answerable && (item_.kind != Kind::plan || planShownWhole())) {
            // The answers take only a press begun on them once the row has stood still with
            // this ask on it: one meant for the row that stood here before never reaches them.
            guard_ = new AnswerGuard(this);
            QWidget* deny = button("xmark", "Deny", false, 26, guard_->taking([this] { summary_.decide(item_, false); }));
            auto* approve = new PindleButton(QStringLiteral("Approve"), QString(), PindleButton::Kind::primary, true,
                                             guard_->taking([this] { summary_.decide(item_, true); }), this);
            approve->setObjectName(QStringLiteral("Approve"));
            answer_.append(approve);
            guard_->guard(deny);
            guard_->guard(approve);
            guard_->follow(this);
            guard_->arm();
        }
        break;
    case Kind::meeting:
        if (item_.link) button("video.fill", "Join", true, 26, [this] { summary_.join(item_); });
        break;
    case Kind::music: live(SummaryLive::Kind::bars(), "ink-violet", {13, 13}, 6); break;
    case Kind::focus:
    case Kind::timer:
        if (item_.progress && item_.perSecond)
            live(SummaryLive::Kind::drain(*item_.progress, *item_.perSecond),
                 item_.kind == Kind::focus ? "ink-violet" : "ink-amber", {18, 18}, 4);
        break;
    case Kind::call: live(SummaryLive::Kind::dot(), "ink-pink", {12, 12}, 6); break;
    case Kind::downloads: live(SummaryLive::Kind::bar(item_.progress), "ink-green", {44, 18}, 4); break;
    case Kind::agentDone: button("macwindow", "Open", false, 26, [this] { summary_.terminal(item_); }); break;
    default: break;
    }
    if (done_) {
        auto* clear = new IconButton(QStringLiteral("xmark"), QStringLiteral("Clear"), false, 22, std::nullopt,
                                     [this] { summary_.dismiss(item_); }, this);
        clear->setObjectName(QStringLiteral("Clear"));
        clear->hide();
        clear_ = clear;
    }
    if (need_) {
        edge_ = new SummaryLive(SummaryLive::Kind::edge(12), QStringLiteral("ink-pink"), ctx_, this);
        edge_->lower();
    }
    if (item_.kind == Kind::agent) halo_ = new SummaryLive(SummaryLive::Kind::halo(24 * 0.32), QStringLiteral("ink-violet"), ctx_, this);
    // A meeting row glows while the day's row of its event is lit.
    if (item_.id.startsWith(QLatin1String("meet:")))
        connect(&RowSpot::shared(), &RowSpot::idChanged, this, [this] { update(); });
    layoutControls();
}

namespace {

// Whether two states of one item take the same controls and marks.
bool sameShape(const Summary::Item& a, const Summary::Item& b) {
    if (a.kind != b.kind || a.id != b.id || a.answerable != b.answerable || a.link.has_value() != b.link.has_value())
        return false;
    switch (a.kind) {
    case Kind::focus:
    case Kind::timer:
    case Kind::downloads: return a.progress == b.progress && a.perSecond == b.perSecond;
    default: return true;
    }
}

} // namespace

bool SummaryRowView::setItem(const Summary::Item& item) {
    if (!sameShape(item_, item)) return false;
    const bool asked = item.command != item_.command || item.plan != item_.plan;
    const bool looks = item.title != item_.title || item.state != item_.state || item.agent != item_.agent ||
                       item.app != item_.app || asked;
    // Another ask under the same controls: they wait again before they answer it.
    const bool another = looks || item.requestId != item_.requestId;
    item_ = item;
    if (another && guard_) guard_->arm();
    if (looks) {
        setAccessibleName(item_.title + QStringLiteral(", ") + item_.state);
        if (asked) {
            setFixedHeight(heightAt(measuredWidth()));
            updateGeometry();
        }
        update();
    }
    return true;
}

QStringList SummaryRowView::controls() const {
    QStringList out;
    for (QWidget* w : answer_)
        if (!w->objectName().isEmpty() && w->isVisibleTo(this)) out << w->objectName();
    if (clear_ && clear_->isVisibleTo(this)) out << clear_->objectName();
    return out;
}

void SummaryRowView::press(const QString& control) {
    QList<QWidget*> all = answer_;
    if (clear_) all.append(clear_);
    for (QWidget* w : all) {
        if (w->objectName() != control || !qobject_cast<QAbstractButton*>(w)) continue;
        const QPointF at = QRectF(w->rect()).center();
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        }
    }
}

bool SummaryRowView::answerReady() const { return guard_ && guard_->ready(); }

QSize SummaryRowView::sizeHint() const { return {rowWidth, heightAt(measuredWidth())}; }

double SummaryRowView::measuredWidth() const {
    // Before a list gives it its width, a row is measured at the width rows have.
    return width() >= rowWidth / 2 ? width() : rowWidth;
}

QStringList SummaryRowView::askedLines() const { return askedLinesAt(width()); }

bool SummaryRowView::planShownWhole() const {
    if (!item_.planWhole) return false;
    const double inner = measuredWidth() - askedLeft - 6 - 2 * askedPadX;
    for (const QString& line : item_.plan)
        if (TextMeasure::elided(planFont(), line, Qt::ElideRight, std::max(0.0, inner)) != line) return false;
    return true;
}

QStringList SummaryRowView::askedLinesAt(double width) const {
    const double inner = width - askedLeft - 6 - 2 * askedPadX;
    if (!item_.command.isEmpty()) return TextMeasure::keptEnd(MonoChip::font(), item_.command, inner, commandLines);
    QStringList out;
    for (const QString& line : item_.plan)
        out.append(TextMeasure::elided(planFont(), line, Qt::ElideRight, std::max(0.0, inner)));
    return out;
}

int SummaryRowView::heightAt(double width) const {
    const QStringList lines = askedLinesAt(width);
    if (lines.isEmpty()) return int(rowBand);
    const QFontMetricsF m(item_.command.isEmpty() ? planFont() : MonoChip::font());
    return int(std::ceil(askedTop + lines.size() * m.lineSpacing() + 2 * askedPadY + askedBelow));
}

void SummaryRowView::layoutControls() {
    double x = width() - 6;
    if (clear_ && clear_->isVisible()) {
        const QSize s = clear_->sizeHint();
        x -= s.width();
        clear_->setGeometry(int(x), (int(rowBand) - s.height()) / 2, s.width(), s.height());
        x -= 10;
    }
    for (qsizetype i = answer_.size() - 1; i >= 0; --i) {
        QWidget* w = answer_[i];
        const QSize s = w == live_ ? w->size() : w->sizeHint();
        if (w == live_) x -= trailing_;
        x -= s.width();
        w->setGeometry(int(x), (int(rowBand) - s.height()) / 2, s.width(), s.height());
        x -= 6;
    }
    if (edge_) edge_->setGeometry(0, 0, width(), height());
    if (halo_) halo_->setGeometry(6, (int(rowBand) - 24) / 2, 24, 24);
    update();
}

void SummaryRowView::resizeEvent(QResizeEvent*) {
    // What the row approves wraps anew at its width, and may take another height.
    if (const int h = heightAt(measuredWidth()); h != height()) {
        setFixedHeight(h);
        updateGeometry();
    }
    layoutControls();
}

bool SummaryRowView::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter && ctx_.panelOpen();
        if (clear_) clear_->setVisible(hover_);
        layoutControls();
        for (QWidget* w : std::as_const(answer_))
            if (w->objectName() == QLatin1String("Open")) {
                auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
                if (!effect) w->setGraphicsEffect(effect = new QGraphicsOpacityEffect(w));
                effect->setOpacity(hover_ ? 1 : 0.6);
            }
    }
    if (e->type() == QEvent::Polish)
        for (QWidget* w : std::as_const(answer_))
            if (w->objectName() == QLatin1String("Open")) {
                auto* effect = new QGraphicsOpacityEffect(w);
                effect->setOpacity(0.6);
                w->setGraphicsEffect(effect);
            }
    return QWidget::event(e);
}

void SummaryRowView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) summary_.open(item_);
}

void SummaryRowView::paintMark(QPainter& p, const QRectF& square) const {
    const ThemeName scheme = tileScheme(this);
    const TokenStyle tileInk = TileEnvironment::ink(this);
    if (item_.agent) {
        const auto brand = parseBrandMarkKind(rawValue(*item_.agent)).value_or(BrandMark::Kind::claude);
        paintAgentBadge(p, square, brand, scheme);
        return;
    }
    const auto app = [&](AppRef ref) {
        if (const auto image = AppIcons::icon(ref, int(square.width() * 2))) {
            p.drawImage(square, *image);
            return;
        }
        paintSymbolBadge(p, square, AppIcons::fallbackSymbol(ref), tileInk, scheme);
    };
    const auto bundle = [&](const char* fallbackSymbol) {
        if (const auto image = AppIcons::icon(item_.app, int(square.width() * 2))) {
            p.drawImage(square, *image);
            return;
        }
        paintSymbolBadge(p, square, QString::fromUtf8(fallbackSymbol), tileInk, scheme);
    };
    switch (item_.kind) {
    case Kind::ring: paintSymbolBadge(p, square, QStringLiteral("alarm.fill"), tileInk, scheme); break;
    case Kind::meeting:
    case Kind::nextMeeting: app(AppRef::calendar); break;
    case Kind::music: bundle("music.note"); break;
    case Kind::call: bundle("phone.fill"); break;
    case Kind::downloads: paintSymbolBadge(p, square, QStringLiteral("arrow.down.circle.fill"), tileInk, scheme); break;
    case Kind::downloadDone: app(AppRef::finder); break;
    case Kind::focusDone: paintSymbolBadge(p, square, QStringLiteral("checkmark.circle.fill"), tileInk, scheme); break;
    case Kind::reminderDone: app(AppRef::reminders); break;
    default: paintSymbolBadge(p, square, QStringLiteral("timer"), tileInk, scheme); break;
    }
}

const SummaryRowView::Cut& SummaryRowView::cutTexts() const {
    double end = width() - 6;
    for (QWidget* w : std::as_const(answer_)) end = std::min(end, double(w->geometry().left()) - 10);
    if (clear_ && clear_->isVisible()) end = std::min(end, double(clear_->geometry().left()) - 10);
    const double x = 6 + 24 + 10;
    const double room = std::max(0.0, end - x);
    const QFont titleFont = Theme::font(Theme::Face::text, 13, 600);
    const QFont stateFont = Theme::font(Theme::Face::text, 13, 500);
    const QString fonts = titleFont.key() + u'|' + stateFont.key() + u'|' + item_.title + u'|' + item_.state;
    if (cut_.fonts != fonts || cut_.room != room || cut_.end != end) {
        const QFontMetricsF tm(titleFont), sm(stateFont);
        cut_.fonts = fonts;
        cut_.room = room;
        cut_.end = end;
        // The state says what the row is ("Run Bash?", "Plan to approve"): it keeps its width,
        // and the title, which may be any folder's name, takes what is left. Only a state that
        // would leave the title less than its first few letters is cut.
        const QString titleStart = Text::closeMarks(Text::graphemePrefix(item_.title, 8)) + QChar(0x2026);
        const double titleLeast = std::min(tm.horizontalAdvance(item_.title), tm.horizontalAdvance(titleStart) + 2);
        const double stateW = std::min(sm.horizontalAdvance(item_.state), std::max(0.0, room - titleLeast - 10));
        cut_.state = stateW > 12 ? sm.elidedText(item_.state, Qt::ElideRight, stateW + 1) : QString();
        const double titleRoom = cut_.state.isEmpty() ? room : std::max(0.0, room - stateW - 10);
        cut_.title = tm.elidedText(item_.title, Qt::ElideRight, titleRoom);
        cut_.titleW = std::min(titleRoom, tm.horizontalAdvance(cut_.title));
    }
    return cut_;
}

QStringList SummaryRowView::drawnTexts() const {
    const Cut& cut = cutTexts();
    QStringList out{cut.title};
    if (!cut.state.isEmpty()) out << cut.state;
    return out + askedLines();
}

void SummaryRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (need_ || hover_) {
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(bg, ink(need_ ? QStringLiteral("tint-pink") : QStringLiteral("veil"), this));
    }
    if (const auto& lit = RowSpot::shared().id(); lit && QStringLiteral("meet:") + *lit == item_.id)
        paintRowSpotGlow(p, QRectF(rect()), 12, 0, 1);
    paintMark(p, QRectF(6, (rowBand - 24) / 2.0, 24, 24));
    const Cut& cut = cutTexts();
    const double end = cut.end;
    const double x = 6 + 24 + 10;
    const QFont titleFont = Theme::font(Theme::Face::text, 13, 600);
    const QFont stateFont = Theme::font(Theme::Face::text, 13, 500);
    const double titleW = cut.titleW;
    PaintCache::text(p, QRectF(x, 0, titleW + 1, rowBand), Qt::AlignLeft | Qt::AlignVCenter, cut.title, titleFont,
                     ink(QStringLiteral("ink"), this));
    const double stateX = x + titleW + 10;
    const double stateRoom = end - stateX;
    if (stateRoom > 12) {
        PaintCache::text(p, QRectF(stateX, 0, stateRoom, rowBand), Qt::AlignLeft | Qt::AlignVCenter, cut.state,
                         stateFont, ink(need_ ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"), this));
    }
    // What the row approves, in a veiled box under its title: the command in the mono face
    // (read left to right whatever letters it holds), or the plan's first lines.
    const QStringList lines = askedLines();
    if (lines.isEmpty()) return;
    const bool command = !item_.command.isEmpty();
    const QFont f = command ? MonoChip::font() : planFont();
    const double lineH = QFontMetricsF(f).lineSpacing();
    const QRectF box(askedLeft, askedTop, width() - askedLeft - 6, lines.size() * lineH + 2 * askedPadY);
    QPainterPath veil;
    veil.addRoundedRect(box, 8, 8);
    p.fillPath(veil, ink(QStringLiteral("veil"), this));
    if (command) p.setLayoutDirection(Qt::LeftToRight);
    double y = box.top() + askedPadY;
    for (const QString& line : lines) {
        PaintCache::text(p, QRectF(box.left() + askedPadX, y, box.width() - 2 * askedPadX, lineH),
                         Qt::AlignLeft | Qt::AlignVCenter, line, f, ink(QStringLiteral("ink"), this));
        y += lineH;
    }
}

// ---- labels ----

SummaryLabelView::SummaryLabelView(const QString& text, const QString& symbol, const QString& inkToken,
                                   std::optional<qsizetype> count, std::function<void()> clear, TileContext& ctx,
                                   QWidget* parent)
    : QWidget(parent), text_(text), symbol_(symbol), ink_(inkToken), count_(count), ctx_(ctx),
      roll_(new RollingDigits(this, count ? QString::number(*count) : QString())) {
    setAttribute(Qt::WA_Hover);
    if (clear) {
        auto* b = new QPushButton(QStringLiteral("Clear"), this);
        kitButton(b, PindleButton::Kind::ghost, true);
        b->setToolTip(QStringLiteral("Hide what is done from Summary"));
        b->setObjectName(QStringLiteral("Clear"));
        connect(b, &QPushButton::clicked, this, [clear] { clear(); });
        b->hide();
        clear_ = b;
    }
}

bool SummaryLabelView::clearShown() const { return clear_ && clear_->isVisibleTo(this); }

void SummaryLabelView::setCount(qsizetype count, bool roll) {
    if (!count_ || *count_ == count) return;
    count_ = count;
    roll_->set(QString::number(count), roll ? summaryMove() : Motion::cut());
    update();
}

bool SummaryLabelView::event(QEvent* e) {
    if (clear_ && (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)) {
        const bool show = e->type() == QEvent::HoverEnter && ctx_.panelOpen();
        const QSize s = clear_->sizeHint();
        clear_->setGeometry(width() - s.width(), (height() - s.height()) / 2, s.width(), s.height());
        clear_->setVisible(show);
    }
    return QWidget::event(e);
}

void SummaryLabelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString token = ink_.isEmpty() ? TileEnvironment::ink(this).token : ink_;
    const QColor c = ink(token, this);
    const QFont f = Theme::font(Theme::Face::text, 12, 600);
    const QFontMetricsF fm(f);
    const double top = contentsMargins().top();
    const QRectF line(4, top, width() - 4, height() - top);
    SymbolIcons::paint(p, QRectF(line.left(), line.center().y() - 6, 12, 12), symbol_, c);
    p.setFont(f);
    p.setPen(c);
    const double textX = line.left() + 12 + 5;
    const double textW = fm.horizontalAdvance(text_);
    p.drawText(QRectF(textX, line.top(), textW + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    if (count_) {
        // Digits from the figures face, so a count that changes keeps its width.
        roll_->paint(p, QRectF(textX + textW + 6, line.top(), 40, line.height()), Theme::font(Theme::Face::figures, 12, 600),
                     ink(QStringLiteral("muted-deep"), this));
    }
}

// ---- calm line ----

SummaryCalmLine::SummaryCalmLine(bool settled, QWidget* parent)
    : QWidget(parent), settle_(new KitTween(this, settled || summaryMotionReduced() ? 1 : 0)), settled_(settled) {
    setFixedHeight(34);
    setAccessibleName(QStringLiteral("Nothing needs you"));
    TileEnvironment::setInk(this, TokenStyle{QStringLiteral("ink-green")});
}

bool SummaryCalmLine::settling() const { return settle_->moving(); }

void SummaryCalmLine::showEvent(QShowEvent*) {
    if (settled_) return;
    settled_ = true;
    if (summaryMotionReduced()) {
        settle_->set(0.999);
        settle_->animate(1, MotionCurve::bezier(0.42, 0, 0.58, 1, 0.25));
    } else {
        settle_->animate(1, MotionCurve{MotionCurve::Kind::spring, 0.55, 0.58, 0}, 0.12);
    }
}

void SummaryCalmLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double v = settle_->value();
    const bool reduced = summaryMotionReduced();
    const bool mascot = ThemeController::shared().mascot() == MascotMode::vetra;
    const double side = mascot ? 36 : 26;
    const QRectF mark(6, (height() - side) / 2.0, side, side);
    p.save();
    p.setOpacity(std::clamp(reduced ? v : std::min(1.0, v * 1.6), 0.0, 1.0));
    if (!reduced) {
        const double scale = 0.82 + 0.18 * v;
        p.translate(mark.center());
        p.rotate(-12 * (1 - v));
        p.scale(scale, scale);
        p.translate(-mark.center());
    }
    if (mascot)
        Face::paint(p, mark, QStringLiteral("vetra-panel"), QStringLiteral("happy"));
    else
        paintSymbolBadge(p, mark, QStringLiteral("checkmark.seal.fill"), TileEnvironment::ink(this), tileScheme(this));
    p.restore();
    p.setFont(Theme::font(Theme::Face::text, 14, 600));
    p.setPen(ink(QStringLiteral("ink"), this));
    p.drawText(QRectF(mark.right() + 10, 0, width() - mark.right() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Nothing needs you"));
}

} // namespace vetra
