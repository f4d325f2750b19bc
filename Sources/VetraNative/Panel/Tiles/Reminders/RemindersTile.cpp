#include "VetraNative/Panel/Tiles/Reminders/RemindersTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Theme/ThemeTokens.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/Reminders/RemindersService.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace vetra {

namespace remindersTileDetail {

QColor reminderInk(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

QColor listColour(const QString& hex) {
    const RGBA c = ThemeTokens::rgba(monochromeLook() ? ThemeTokens::grey(hex) : hex);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// When a to-do is due: its time today, or the day it was due.
QString dueText(const ReminderItem& item, bool late, double now) {
    if (!item.due) return {};
    const LocalCal cal = LocalCal::current();
    if (late) {
        const qint64 days = qint64((cal.startOfDay(now) - cal.startOfDay(*item.due)) / 86'400'000.0 + 0.5);
        return days <= 1 ? QStringLiteral("Yesterday") : QString::number(days) + QStringLiteral(" days ago");
    }
    return item.hasTime ? EnIN::time(*item.due, cal) : QStringLiteral("Today");
}

// One to-do: a check circle, the title, and its list and due time.
class ReminderRowView : public QWidget {
public:
    ReminderRowView(const ReminderItem& item, bool late, bool done, double now, std::function<void()> tick, QWidget* parent)
        : QWidget(parent), item_(item), late_(late), done_(done), tick_(std::move(tick)) {
        due_ = dueText(item, late, now);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(48);
        setAccessibleName(item.title + QStringLiteral(", ") + item.list + (due_.isEmpty() ? QString() : QStringLiteral(", ") + due_));
    }
    QRectF checkRect() const { return QRectF(6, 5, 24, 24); }
    void click() {
        if (tick_) tick_();
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            hover_ = e->type() == QEvent::HoverEnter;
            update();
        }
        return QWidget::event(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (checkRect().adjusted(-4, -4, 4, 4).contains(e->position())) click();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hover_) {
            QPainterPath bg;
            bg.addRoundedRect(QRectF(rect()), 12, 12);
            p.fillPath(bg, reminderInk(QStringLiteral("veil"), this));
        }
        const QColor ink = reminderInk(TileEnvironment::ink(this).token, this);
        const QRectF check = checkRect();
        if (done_) {
            QPainterPath disc;
            disc.addEllipse(check);
            p.fillPath(disc, ink);
            SymbolIcons::paint(p, check.adjusted(6, 6, -6, -6), QStringLiteral("checkmark"), reminderInk(QStringLiteral("on-accent"), this));
        } else {
            p.setPen(QPen(ink, 1.6));
            p.drawEllipse(check.adjusted(1, 1, -1, -1));
        }
        const double x = 40, w = width() - x - 6;
        QFont titleFont = Theme::font(Theme::Face::text, 14, 500);
        titleFont.setStrikeOut(done_);
        p.setFont(titleFont);
        p.setPen(reminderInk(done_ ? QStringLiteral("muted-deep") : QStringLiteral("ink"), this));
        const QFontMetrics tm(titleFont);
        p.drawText(QRectF(x, 6, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(item_.title, Qt::ElideRight, int(w)));
        const QFont detailFont = Theme::font(Theme::Face::text, 12, 500);
        const QFontMetrics dm(detailFont);
        const double y = 6 + tm.height() + 3;
        QPainterPath dot;
        dot.addEllipse(QRectF(x, y + (dm.height() - 7) / 2.0, 7, 7));
        p.fillPath(dot, listColour(item_.color));
        p.setFont(detailFont);
        p.setPen(reminderInk(QStringLiteral("muted-deep"), this));
        const double listW = dm.horizontalAdvance(item_.list);
        p.drawText(QRectF(x + 12, y, listW + 1, dm.height()), Qt::AlignLeft | Qt::AlignVCenter, item_.list);
        if (!due_.isEmpty()) {
            p.setPen(reminderInk(late_ ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"), this));
            p.drawText(QRectF(x + 12 + listW + 5, y, w - listW - 17, dm.height()), Qt::AlignLeft | Qt::AlignVCenter, due_);
        }
    }

private:
    ReminderItem item_;
    bool late_;
    bool done_;
    QString due_;
    std::function<void()> tick_;
    bool hover_ = false;
};

// "3 to do today" and the late badge.
class ReminderSummary : public QWidget {
public:
    ReminderSummary(int today, int late, QWidget* parent) : QWidget(parent), today_(today), late_(late) {
        setFixedHeight(44);
        setAccessibleName(QString::number(today + late) + QStringLiteral(" to do today") +
                          (late ? QStringLiteral(", ") + QString::number(late) + QStringLiteral(" late") : QString()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont big = Theme::font(Theme::Face::figures, 44, 600);
        const QString n = QString::number(today_ + late_);
        p.setFont(big);
        p.setPen(reminderInk(QStringLiteral("ink"), this));
        const QFontMetrics bm(big);
        p.drawText(QPointF(0, bm.ascent() - 6), n);
        const QFont words = Theme::font(Theme::Face::text, 15, 600);
        p.setFont(words);
        p.setPen(reminderInk(QStringLiteral("muted-deep"), this));
        p.drawText(QPointF(bm.horizontalAdvance(n) + 8, bm.ascent() - 6), QStringLiteral("to do today"));
        if (late_ < 1) return;
        const QFont badgeFont = Theme::font(Theme::Face::text, 12, 600);
        const QString text = QString::number(late_) + QStringLiteral(" late");
        const double w = QFontMetrics(badgeFont).horizontalAdvance(text) + 14 + 16;
        const QRectF badge(width() - w, 8, w, 22);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, 11, 11);
        p.fillPath(capsule, reminderInk(QStringLiteral("tint-pink"), this));
        const QColor pink = reminderInk(QStringLiteral("ink-pink"), this);
        SymbolIcons::paint(p, QRectF(badge.left() + 8, badge.top() + 6, 10, 10), QStringLiteral("exclamationmark.circle.fill"), pink);
        p.setFont(badgeFont);
        p.setPen(pink);
        p.drawText(badge.adjusted(22, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    int today_;
    int late_;
};

// The foot: the quick-add field and the last outcome.
class QuickAddField : public QWidget {
public:
    QuickAddField(RemindersTile& tile, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* field = new PindleField(QStringLiteral("Add a reminder: dentist tomorrow at 3"), QStringLiteral("plus"), {}, this);
        field->setAccessibleName(QStringLiteral("Add a reminder"));
        QLineEdit* input = field->input();
        connect(input, &QLineEdit::returnPressed, this, [&tile, input] {
            const QString phrase = input->text();
            if (phrase.trimmed().isEmpty()) return;
            input->clear();
            tile.add(phrase);
        });
        column->addWidget(field);
    }
};

} // namespace remindersTileDetail

using namespace remindersTileDetail;

RemindersTile::RemindersTile(RemindersService& service, QObject* parent)
    : QObject(parent), spec_(TileCatalog::builtInSpec(QStringLiteral("reminders")).value_or(TileSpec{})), service_(service) {}

std::shared_ptr<Tile> RemindersTile::make() { return std::make_shared<RemindersTile>(RemindersService::shared()); }

QWidget* RemindersTile::body(TileContext&) { return new RemindersBody(*this); }

QWidget* RemindersTile::foot(TileContext&) {
    const auto& v = service_.view();
    if (!v || v->access != RemindersAccess::granted) return nullptr;
    return new QuickAddField(*this, nullptr);
}

void RemindersTile::panelOpened(TileContext&) { service_.panelOpened(); }

void RemindersTile::tick(const ReminderItem& item) {
    if (ticked_.contains(item.id)) return;
    ticked_.insert(item.id);
    emit changed();
    // The row shows done for a moment before the to-do leaves the list.
    QTimer::singleShot(settleMs, this, [this, id = item.id] {
        [](RemindersTile* self, QString id) -> QCoro::Task<> {
            QPointer<RemindersTile> alive(self);
            const RemindersService::Result r = co_await self->service_.complete(id, true);
            if (!alive) co_return;
            self->ticked_.remove(id);
            if (!r.ok) self->said_ = r.message.value_or(QString());
            emit self->changed();
        }(this, id);
    });
}

void RemindersTile::add(const QString& phrase) {
    const double now = Clock::now();
    const LocalCal cal = LocalCal::current();
    const ParsedQuickAdd parsed = RemindersRules::parseQuickAdd(phrase, now, cal);
    const auto& v = service_.view();
    const ReminderDraft draft = RemindersRules::draft(parsed, v ? v->defaultListId : std::nullopt);
    [](RemindersTile* self, ReminderDraft draft) -> QCoro::Task<> {
        QPointer<RemindersTile> alive(self);
        const RemindersService::Result r = co_await self->service_.add(draft);
        if (!alive) co_return;
        self->said_ = r.message.value_or(QString());
        emit self->changed();
    }(this, draft);
}

// ---- body ----

RemindersBody::RemindersBody(RemindersTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&tile, &RemindersTile::changed, this, [this] { refresh(); });
    connect(&tile.service(), &RemindersService::changed, this, [this] { refresh(); });
    refresh();
}

void RemindersBody::refresh() {
    if (content_) {
        frame_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    rows_.clear();
    const auto& v = tile_.service().view();
    QWidget* content = nullptr;
    if (!v) {
        case_ = RemindersBodyCase::reading;
        content = new EmptyState(QStringLiteral("Reading your task lists…"), QStringLiteral("idle"), false, std::nullopt,
                                 TileGlyph::ofSymbol(QStringLiteral("checklist")), this);
    } else if (v->access != RemindersAccess::granted) {
        case_ = RemindersBodyCase::noAccess;
        content = new PreviewEmpty(QStringLiteral("What is due, ticked off here"),
                                   v->error.value_or(QStringLiteral("Unavailable: the desktop's task lists (Evolution Data "
                                                                    "Server) are not running.")),
                                   std::nullopt, new QWidget, this);
    } else if (v->today.isEmpty() && v->overdue.isEmpty()) {
        case_ = RemindersBodyCase::clear;
        content = new EmptyState(QStringLiteral("All clear for today."), QStringLiteral("happy"), false, std::nullopt,
                                 TileGlyph::ofSymbol(QStringLiteral("checklist")), this);
    } else {
        case_ = RemindersBodyCase::list;
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(new ReminderSummary(int(v->today.size()), int(v->overdue.size()), content));
        if (!tile_.said().isEmpty())
            column->addWidget(new EmptyState(tile_.said(), QStringLiteral("idle"), false, std::nullopt, TileGlyph::noGlyph(), content));
        auto* scroll = new TileScroll(2, content);
        QSet<QString> lateIds;
        for (const ReminderItem& r : v->overdue)
            lateIds.insert(r.id);
        QList<ReminderItem> shown = v->overdue.mid(0, RemindersRules::overdueShown);
        shown += v->today;
        const double now = Clock::now();
        RemindersTile* tile = &tile_;
        for (const ReminderItem& r : shown) {
            auto* row = new ReminderRowView(r, lateIds.contains(r.id), tile_.ticked().contains(r.id), now,
                                            [tile, r] { tile->tick(r); }, scroll);
            scroll->addRow(row);
            rows_.append(row);
        }
        column->addWidget(scroll, 1);
    }
    content_ = content;
    frame_->addWidget(content);
    content->show();
}

} // namespace vetra
