#include "VetraNative/Day/Views/RemindersTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Theme/ThemeTokens.h"
#include "VetraNative/Day/DemoDay.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Panel/Tiles/TileScrollRows.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace vetra {

namespace remindersTileDetail {

constexpr double kToastSeconds = 2.6;

QColor reminderInk(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

QColor listColour(const QString& hex) {
    const RGBA c = ThemeTokens::rgba(monochromeLook() ? ThemeTokens::grey(hex) : hex);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// One to-do: its check, the title (struck through once ticked), and its list's dot and name
// with when it is due. A soft fill while the pointer is over it in an open panel; a double
// click or the menu opens it in the task app.
class ReminderRowView : public QWidget {
public:
    ReminderRowView(const ReminderItem& item, bool late, bool done, double now, std::function<void()> tick,
                    std::function<void()> open, TileContext* ctx, QWidget* parent)
        : QWidget(parent), tick_(std::move(tick)), open_(std::move(open)), ctx_(ctx), hoverTween_(new KitTween(this, 0)),
          doneTween_(new KitTween(this, done ? 1 : 0)) {
        setAttribute(Qt::WA_Hover);
        done_ = done;
        set(item, late, done, now);
    }
    void set(const ReminderItem& item, bool late, bool done, double now) {
        item_ = item;
        late_ = late;
        if (done != done_) doneTween_->animate(done ? 1 : 0, kitMotion(Motion::snappy()));
        done_ = done;
        due_ = RemindersRules::dueWords(item, now, LocalCal::current());
        setAccessibleName(item.title + QStringLiteral(", ") + item.list + (due_.isEmpty() ? QString() : QStringLiteral(", ") + due_));
        updateGeometry();
        update();
    }
    const ReminderItem& item() const { return item_; }
    bool hovered() const { return hover_; }
    bool done() const { return done_; }
    QRectF checkRect() const { return QRectF(6, 5, 24, 24); }
    QSize sizeHint() const override { return {240, 8 + titleHeight() + 3 + QFontMetrics(detailFont()).height() + 8}; }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    static QFont titleFont() { return Theme::font(Theme::Face::text, 14, 500); }
    static QFont detailFont() { return Theme::font(Theme::Face::text, 12, 500); }
    int titleHeight() const {
        const QFontMetrics m(titleFont());
        const int w = std::max(1, width() - 40 - 6);
        const int h = m.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, item_.title).height();
        return std::min(h, m.lineSpacing() * 2);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            const bool on = e->type() == QEvent::HoverEnter && ctx_ && ctx_->panelOpen();
            if (on != hover_) {
                hover_ = on;
                hoverTween_->animate(on ? 1 : 0, kitMotion(Motion::snappy()));
            }
        }
        return QWidget::event(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPointF d = e->position() - checkRect().center();
        if (std::hypot(d.x(), d.y()) <= 12 && tick_) tick_();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!checkRect().adjusted(-4, -4, 4, 4).contains(e->position()) && open_) open_();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Open in your task list"), this, [this] {
            if (open_) open_();
        });
        menu.exec(e->globalPos());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double hover = std::clamp(hoverTween_->value(), 0.0, 1.0);
        if (hover > 0) {
            QPainterPath bg;
            bg.addRoundedRect(QRectF(rect()), 12, 12);
            QColor veil = reminderInk(QStringLiteral("veil"), this);
            veil.setAlphaF(float(veil.alphaF() * hover));
            p.fillPath(bg, veil);
        }
        const ThemeName scheme = tileScheme(this);
        const double done = std::clamp(doneTween_->value(), 0.0, 1.0);
        paintCheckMark(p, checkRect(), done, TileEnvironment::ink(this), scheme);
        const double x = 40, w = width() - x - 6;
        QFont tf = titleFont();
        tf.setStrikeOut(done_);
        p.setFont(tf);
        p.setPen(mixColour(reminderInk(QStringLiteral("ink"), this), reminderInk(QStringLiteral("muted-deep"), this), done));
        const int th = titleHeight();
        p.drawText(QRectF(x, 8, w, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item_.title);
        const QFont df = detailFont();
        const QFontMetrics dm(df);
        const double y = 8 + th + 3;
        QPainterPath dot;
        dot.addEllipse(QRectF(x, y + (dm.height() - 7) / 2.0, 7, 7));
        p.fillPath(dot, listColour(item_.color));
        p.setFont(df);
        p.setPen(reminderInk(QStringLiteral("muted-deep"), this));
        const double listW = dm.horizontalAdvance(item_.list);
        p.drawText(QRectF(x + 12, y, listW + 1, dm.height()), Qt::AlignLeft | Qt::AlignVCenter, item_.list);
        if (!due_.isEmpty()) {
            p.setPen(reminderInk(late_ ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"), this));
            const double dx = x + 12 + listW + 5;
            p.drawText(QRectF(dx, y, w - (dx - x), dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       dm.elidedText(due_, Qt::ElideRight, int(w - (dx - x))));
        }
    }

private:
    ReminderItem item_;
    bool late_ = false;
    bool done_ = false;
    QString due_;
    std::function<void()> tick_;
    std::function<void()> open_;
    QPointer<TileContext> ctx_;
    bool hover_ = false;
    KitTween* hoverTween_;
    KitTween* doneTween_;
};

// The late badge: how many are late, on a pink capsule.
class LateBadge : public QWidget {
public:
    explicit LateBadge(QWidget* parent) : QWidget(parent) { setFixedHeight(22); }
    void setLate(int late) {
        text_ = QString::asprintf("%d", late) + QStringLiteral(" late");
        setFixedWidth(QFontMetrics(Theme::font(Theme::Face::text, 12, 600)).horizontalAdvance(text_) + 10 + 4 + 16);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), 11, 11);
        p.fillPath(capsule, reminderInk(QStringLiteral("tint-pink"), this));
        const QColor pink = reminderInk(QStringLiteral("ink-pink"), this);
        SymbolIcons::paint(p, QRectF(8, 6, 10, 10), QStringLiteral("exclamationmark"), pink);
        p.setFont(Theme::font(Theme::Face::text, 12, 600));
        p.setPen(pink);
        p.drawText(QRectF(22, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

// "3 to do today" with a rolling count, and the late badge, which comes and goes with the pop.
class ReminderSummary : public QWidget {
public:
    explicit ReminderSummary(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(8);
        count_ = new RollingNumber(0, BigTime::Size::big, QStringLiteral("ink"), this);
        row_->addWidget(count_, 0, Qt::AlignBottom);
        auto* words = dayLabel(QStringLiteral("to do today"), 15, 600, QStringLiteral("muted-deep"), this);
        row_->addWidget(words, 0, Qt::AlignBottom);
        row_->addStretch(1);
    }
    void set(int today, int late) {
        count_->setValue(today + late);
        setAccessibleName(QString::number(today + late) + QStringLiteral(" to do today") +
                          (late ? QStringLiteral(", ") + QString::number(late) + QStringLiteral(" late") : QString()));
        if (late >= 1 && !badge_) {
            badge_ = new LateBadge(this);
            row_->addWidget(badge_, 0, Qt::AlignVCenter);
            badge_->show();
            if (shown_) popIn(badge_);
        } else if (late < 1 && badge_) {
            popOut(badge_);
            badge_ = nullptr;
        }
        if (badge_) badge_->setLate(late);
        shown_ = true;
    }
    bool badgeShown() const { return badge_ != nullptr; }

private:
    QHBoxLayout* row_;
    RollingNumber* count_;
    LateBadge* badge_ = nullptr;
    bool shown_ = false;
};

// The rows to list: the first five late ones, then every one due today.
QList<ReminderItem> listed(const RemindersView& v) {
    QList<ReminderItem> shown = v.overdue.mid(0, RemindersRules::overdueShown);
    shown += v.today;
    return shown;
}

// The dimmed sample behind the access message: the demo day's to-dos drawn like the list.
QWidget* accessSample(double now, TileContext* ctx) {
    const RemindersView demo = DemoDay::reminders(now);
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* summary = new ReminderSummary(w);
    summary->set(int(demo.today.size()), int(demo.overdue.size()));
    col->addWidget(summary);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    QSet<QString> late;
    for (const ReminderItem& r : demo.overdue) late.insert(r.id);
    for (const ReminderItem& r : demo.overdue + demo.today)
        rows->addWidget(new ReminderRowView(r, late.contains(r.id), false, now, {}, {}, ctx, w));
    col->addLayout(rows);
    return w;
}

// The foot: the quick-add field and, while something is typed, how it will be read.
class QuickAddField : public QWidget {
public:
    QuickAddField(RemindersTile& tile, TileContext& ctx, QWidget* parent)
        : QWidget(parent), tile_(tile), ctx_(&ctx), column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(6);
        field_ = new PindleField(QStringLiteral("Add a reminder"), QStringLiteral("plus"), [this] {
            if (ctx_) tile_.add(*ctx_);
        }, this);
        field_->setAccessibleName(QStringLiteral("New reminder"));
        field_->input()->setText(tile.draft());
        connect(field_->input(), &QLineEdit::textChanged, this, [this](const QString& t) { tile_.setDraft(t); });
        connect(&tile, &RemindersTile::draftChanged, this, [this] {
            if (field_->input()->text() != tile_.draft()) field_->input()->setText(tile_.draft());
            syncHint();
        });
        column_->addWidget(field_);
        hint_ = new DayHint(column_, this, QStringLiteral("ink-blue"));
        // Why the last add failed, in full: it says what to do, so it wraps rather than elides.
        problem_ = new QLabel(this);
        problem_->setObjectName(QStringLiteral("add-problem"));
        problem_->setWordWrap(true);
        problem_->setContentsMargins(4, 0, 4, 0);
        problem_->setFont(Theme::font(Theme::Face::text, 11, 600));
        column_->addWidget(problem_);
        // Coloured again at every change of look, which the foot outlives.
        connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] { syncHint(); });
        syncHint();
    }
    PindleField* field() const { return field_; }

private:
    void syncHint() {
        hint_->set(tile_.addProblem() ? std::nullopt : RemindersRules::hint(tile_.draft(), Clock::now(), LocalCal::current()));
        problem_->setText(tile_.addProblem().value_or(QString()));
        problem_->setVisible(tile_.addProblem().has_value());
        QPalette palette = problem_->palette();
        palette.setColor(QPalette::WindowText, reminderInk(QStringLiteral("ink-pink"), this));
        problem_->setPalette(palette);
    }
    RemindersTile& tile_;
    QPointer<TileContext> ctx_;
    QVBoxLayout* column_;
    PindleField* field_;
    DayHint* hint_;
    QLabel* problem_;
};

} // namespace remindersTileDetail

using namespace remindersTileDetail;

// The list of a granted snapshot: the summary and the rows, each kept by its reminder.
class RemindersList : public QWidget {
public:
    RemindersList(RemindersTile& tile, TileContext& ctx, QWidget* parent)
        : QWidget(parent), tile_(tile), ctx_(&ctx), summary_(new ReminderSummary(this)), scroll_(new TileScroll(2, this)) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        col->addWidget(summary_);
        col->addWidget(scroll_, 1);
    }
    void refresh(const RemindersView& v, double now) {
        summary_->set(int(v.today.size()), int(v.overdue.size()));
        QSet<QString> late;
        for (const ReminderItem& r : v.overdue) late.insert(r.id);
        const QList<ReminderItem> items = listed(v);
        QStringList ids;
        for (const ReminderItem& r : items) ids << r.id;
        RemindersTile* tile = &tile_;
        QPointer<TileContext> c(ctx_);
        syncTileRows<ReminderRowView>(
            scroll_, rows_, ids, filled_,
            [&](qsizetype i) {
                const QString id = items[i].id;
                return new ReminderRowView(
                    items[i], late.contains(id), tile->ticked().contains(id), now,
                    [tile, c, id] {
                        if (!c || !tile->service().view()) return;
                        for (const ReminderItem& item : listed(*tile->service().view()))
                            if (item.id == id) return tile->tick(item, *c);
                    },
                    [tile, c, id] {
                        if (c) tile->open(id, *c);
                    },
                    c, scroll_);
            },
            [&](qsizetype i, ReminderRowView* row) {
                row->set(items[i], late.contains(items[i].id), tile->ticked().contains(items[i].id), now);
            });
        filled_ = true;
    }
    QList<QWidget*> rows() const { return scroll_->rows(); }

private:
    RemindersTile& tile_;
    QPointer<TileContext> ctx_;
    ReminderSummary* summary_;
    TileScroll* scroll_;
    QMap<QString, ReminderRowView*> rows_;
    bool filled_ = false;
};

RemindersTile::RemindersTile(RemindersService& service, QObject* parent)
    : QObject(parent), spec_(TileCatalog::builtInSpec(QStringLiteral("reminders")).value_or(TileSpec{})), service_(service) {}

std::shared_ptr<Tile> RemindersTile::make(RemindersService& service) { return std::make_shared<RemindersTile>(service); }

QWidget* RemindersTile::body(TileContext& ctx) { return new RemindersBody(*this, ctx); }

QWidget* RemindersTile::foot(TileContext& ctx) {
    // Asked for once, with the card: it shows only while the task lists can be written.
    auto* foot = new QuickAddField(*this, ctx, nullptr);
    const auto sync = [this, foot] {
        const auto& v = service_.view();
        foot->setVisible(v && v->access == RemindersAccess::granted);
    };
    connect(&service_, &RemindersService::changed, foot, sync);
    sync();
    return foot;
}

void RemindersTile::panelOpened(TileContext&) { service_.panelOpened(); }

void RemindersTile::setDraft(const QString& text) {
    if (text == draft_) return;
    draft_ = text;
    addProblem_.reset();
    emit draftChanged();
}

void RemindersTile::tick(const ReminderItem& item, TileContext& ctx) {
    if (ticked_.contains(item.id)) return;
    ticked_.insert(item.id);
    emit changed();
    // The row shows done for a moment before the to-do leaves the list.
    QPointer<TileContext> c(&ctx);
    QTimer::singleShot(settleMs, this, [this, id = item.id, c] {
        [](RemindersTile* self, QString id, QPointer<TileContext> c) -> QCoro::Task<> {
            QPointer<RemindersTile> alive(self);
            RemindersService& service = self->service_;
            const RemindersService::Result r = co_await service.complete(id, true);
            if (!alive) co_return;
            if (!r.ok && r.message && c) c->toast(*r.message, kToastSeconds);
            self->ticked_.remove(id);
            emit self->changed();
        }(this, id, c);
    });
}

void RemindersTile::add(TileContext& ctx) {
    const double now = Clock::now();
    const LocalCal cal = LocalCal::current();
    const ParsedQuickAdd parsed = RemindersRules::parseQuickAdd(draft_, now, cal);
    if (parsed.title.isEmpty()) return;
    const auto& v = service_.view();
    const ReminderDraft draft = RemindersRules::draft(parsed, v ? v->defaultListId : std::nullopt);
    [](RemindersTile* self, ReminderDraft draft, QPointer<TileContext> c) -> QCoro::Task<> {
        QPointer<RemindersTile> alive(self);
        RemindersService& service = self->service_;
        const RemindersService::Result r = co_await service.add(draft);
        if (!alive) co_return;
        if (r.ok) self->setDraft(QString());
        if (!r.ok && r.message && !r.message->isEmpty()) {
            // Said under the field that still holds the phrase, until it is changed.
            self->addProblem_ = r.message;
            emit self->draftChanged();
            co_return;
        }
        if (r.message && c) c->toast(*r.message, kToastSeconds);
    }(this, draft, &ctx);
}

void RemindersTile::connectStore(TileContext& ctx) {
    [](RemindersTile* self, QPointer<TileContext> c) -> QCoro::Task<> {
        RemindersService& service = self->service_;
        const RemindersService::Result r = co_await service.connectStore();
        if (r.message && c) c->toast(*r.message, kToastSeconds);
    }(this, &ctx);
}

void RemindersTile::open(const QString& id, TileContext& ctx) {
    if (const auto said = service_.open(id)) ctx.toast(*said, kToastSeconds);
}

// ---- body ----

RemindersBody::RemindersBody(RemindersTile& tile, TileContext& ctx, QWidget* parent)
    : QWidget(parent), tile_(tile), ctx_(&ctx), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&tile, &RemindersTile::changed, this, [this] { refresh(); });
    connect(&tile.service(), &RemindersService::changed, this, [this] { refresh(); });
    new DayTicking(this, ctx, [] { return DayTicking::everyMinute(Clock::now()); }, [this] { refresh(); });
    refresh();
}

QList<QWidget*> RemindersBody::rows() const { return list_ ? list_->rows() : QList<QWidget*>(); }

void RemindersBody::swapIn(QWidget* content) {
    if (content_) retireDayWidget(content_);
    list_ = nullptr;
    content_ = content;
    frame_->addWidget(content);
    content->show();
    kitSwapIn(content);
}

void RemindersBody::refresh() {
    const auto& v = tile_.service().view();
    const double now = Clock::now();
    RemindersBodyCase next = RemindersBodyCase::reading;
    if (!v) next = RemindersBodyCase::reading;
    else if (v->access != RemindersAccess::granted) next = RemindersBodyCase::noAccess;
    else if (v->today.isEmpty() && v->overdue.isEmpty()) next = RemindersBodyCase::clear;
    else next = RemindersBodyCase::list;
    const bool changed = next != case_ || !built_;
    case_ = next;
    built_ = true;
    switch (next) {
    case RemindersBodyCase::reading:
        if (changed) {
            swapIn(DaySkeleton::filling(3, true, this));
        }
        return;
    case RemindersBodyCase::noAccess: {
        if (!changed) return;
        std::optional<PreviewEmpty::Action> action;
        QString title;
        if (v->access == RemindersAccess::unasked) title = QStringLiteral("Allow Reminders");
        if (v->access == RemindersAccess::denied || v->access == RemindersAccess::writeOnly)
            title = QStringLiteral("Open Settings");
        if (!title.isEmpty()) {
            RemindersTile* tile = &tile_;
            QPointer<TileContext> c(ctx_);
            action = PreviewEmpty::Action{title, QStringLiteral("checklist"), false, [tile, c] {
                                              if (c) tile->connectStore(*c);
                                          }};
        }
        swapIn(new PreviewEmpty(QStringLiteral("What is due, ticked off here"),
                                v->error.value_or(QStringLiteral("Today's reminders from every list, and a quick add.")),
                                action, accessSample(now, ctx_), this));
        return;
    }
    case RemindersBodyCase::clear:
        if (changed) {
            const bool mascot = ThemeController::shared().mascot() == MascotMode::vetra;
            swapIn(new EmptyState(QStringLiteral("All clear for today."), QStringLiteral("happy"), mascot, std::nullopt,
                                  TileEnvironment::glyph(this), this));
        }
        return;
    case RemindersBodyCase::list:
        if (changed || !list_) {
            auto* list = new RemindersList(tile_, *ctx_, this);
            swapIn(list);
            list_ = list;
        }
        list_->refresh(*v, now);
        return;
    }
}

} // namespace vetra
