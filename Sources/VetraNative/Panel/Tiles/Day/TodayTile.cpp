#include "VetraNative/Panel/Tiles/Day/TodayTile.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/Day/DayParts.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace vetra {

namespace todayTileDetail {

constexpr double kToastSeconds = 2.6;

void toast(TileContext& ctx, const QString& text) { ctx.toast(text, kToastSeconds); }

// A symbol drawn in a theme token, a fixed square.
class SymbolMark : public QWidget {
public:
    SymbolMark(const QString& symbol, const QString& token, double size, QWidget* parent)
        : QWidget(parent), symbol_(symbol), token_(token) {
        setFixedSize(static_cast<int>(size + 4), static_cast<int>(size + 4));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(p, QRectF(rect()).adjusted(2, 2, -2, -2), symbol_,
                           TokenStyle::resolved(token_, tileScheme(this)));
    }

private:
    QString symbol_, token_;
};

QWidget* sectionLabel(const QString& text, const QString& symbol, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolMark(symbol, QStringLiteral("muted-deep"), 11, w));
    row->addWidget(dayLabel(text.toUpper(), 11, 600, QStringLiteral("muted-deep"), w));
    row->addStretch(1);
    return w;
}

QString meetingTime(const DayEvent& e, const LocalCal& cal) {
    const double start = e.startMs();
    const double end = e.endMs();
    if (!std::isfinite(start)) return {};
    QString text = EnIN::time(start, cal);
    if (std::isfinite(end)) text += QStringLiteral(" \u2013 ") + EnIN::time(end, cal);
    return text;
}

// The meeting that matters now: big title, time and place, and Join when it has a link.
QWidget* focalRow(const DayEvent& e, Agenda::EventState state, double now, TileContext& ctx, QWidget* parent) {
    const LocalCal cal = LocalCal::current();
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    const QString when = state == Agenda::EventState::now ? QStringLiteral("Now")
                                                           : QStringLiteral("Next, ") + DayRules::joinWhen(e, now, [cal](double ms) {
                                                                 return EnIN::time(ms, cal);
                                                             });
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(dayLabel(when, 12, 600, QStringLiteral("ink-green"), w), 1);
    if (e.meetingUrl) {
        QPointer<TileContext> c(&ctx);
        head->addWidget(new PindleButton(QStringLiteral("Join"), QStringLiteral("video.fill"), PindleButton::Kind::primary,
                                         true, [e, c] {
                                             const auto said = DayService::shared().join(e);
                                             if (said && c) toast(*c, *said);
                                         },
                                         w));
    }
    col->addLayout(head);
    auto* title = dayLabel(e.title, 18, 600, QStringLiteral("ink"), w, Theme::Face::display);
    title->setWordWrap(true);
    col->addWidget(title);
    QString sub = meetingTime(e, cal);
    const QString where = DayRules::eventWhere(e);
    if (!where.isEmpty()) sub += QStringLiteral(" \u00B7 ") + where;
    auto* subLabel = dayLabel(sub, 13, 400, QStringLiteral("muted-deep"), w);
    subLabel->setWordWrap(true);
    col->addWidget(subLabel);
    return w;
}

QWidget* eventRow(const DayEvent& e, TileContext& ctx, QWidget* parent) {
    const LocalCal cal = LocalCal::current();
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* time = dayLabel(std::isfinite(e.startMs()) ? EnIN::time(e.startMs(), cal) : QString(), 13, 600,
                          QStringLiteral("ink"), w);
    time->setMinimumWidth(64);
    row->addWidget(time);
    auto* title = dayLabel(e.title, 13, 500, QStringLiteral("ink"), w);
    title->setToolTip(DayRules::eventWhere(e));
    row->addWidget(title, 1);
    if (e.meetingUrl) {
        QPointer<TileContext> c(&ctx);
        row->addWidget(new PindleButton(QStringLiteral("Join"), {}, PindleButton::Kind::soft, true, [e, c] {
            const auto said = DayService::shared().join(e);
            if (said && c) toast(*c, *said);
        }, w));
    }
    return w;
}

QWidget* noticeRow(const TodayTile::CalendarNotice& n, TileContext& ctx, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolMark(QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("ink-amber"), 14, w),
                   0, Qt::AlignTop);
    auto* text = dayLabel(n.text, 13, 400, QStringLiteral("muted-deep"), w);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    if (n.allow) {
        QPointer<TileContext> c(&ctx);
        row->addWidget(new PindleButton(QStringLiteral("Allow Calendar"), {}, PindleButton::Kind::soft, true, [c] {
            [](QPointer<TileContext> context) -> QCoro::Task<> {
                const auto [ok, said] = co_await DayService::shared().grant(0);
                if (context) toast(*context, said);
            }(c);
        }, w));
    }
    return w;
}

class TodayBody : public QWidget {
public:
    TodayBody(DayService& service, TodayState& state, TileContext& ctx, QWidget* parent)
        : QWidget(parent), service_(&service), state_(state), ctx_(&ctx) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        content_ = new QVBoxLayout;
        content_->setContentsMargins(0, 0, 0, 0);
        col->addLayout(content_, 1);
        col->addWidget(quickAdd());
        setMinimumHeight(220);
        QObject::connect(service_, &DayService::viewChanged, this, [this] { rebuild(); });
        QObject::connect(&state_, &TodayState::stateChanged, this, [this] { rebuild(); });
        new DayTicking(this, [] { return std::optional<double>(60000 - std::fmod(Clock::now(), 60000.0) + 5); },
                       [this] { rebuild(); });
        rebuild();
    }

private:
    QWidget* quickAdd() {
        auto* w = new QWidget(this);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        field_ = new PindleField(QStringLiteral("Add a to-do, like \"call Sam at 4\""), QStringLiteral("plus"),
                                 [this] { addTodo(); }, w);
        field_->input()->setText(state_.draft);
        QObject::connect(field_->input(), &QLineEdit::textChanged, w, [this](const QString& t) { state_.draft = t; });
        row->addWidget(field_, 1);
        row->addWidget(new IconButton(QStringLiteral("calendar"), QStringLiteral("New event"), false, 30, std::nullopt,
                                      [this] { toggleForm(); }, w));
        return w;
    }

    void addTodo() {
        const QString text = state_.draft.trimmed();
        if (text.isEmpty()) return;
        QPointer<TodayBody> self(this);
        [](QPointer<TodayBody> body, QString what) -> QCoro::Task<> {
            if (!body) co_return;
            const QString said = co_await body->service_->addReminder(what);
            if (!body) co_return;
            if (said.startsWith(QStringLiteral("Added"))) {
                body->state_.draft.clear();
                body->field_->input()->clear();
                co_await body->service_->refresh(true);
            }
            if (body && body->ctx_) toast(*body->ctx_, said);
        }(self, text);
    }

    void toggleForm() {
        if (state_.form) {
            state_.form.reset();
        } else {
            const double now = Clock::now();
            state_.form = EventDraft{state_.draft.trimmed(), TodayAdd::firstStart(now, LocalCal::current()), 30};
        }
        state_.changed();
    }

    QWidget* eventForm() {
        auto* w = new QWidget(this);
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(sectionLabel(QStringLiteral("New event"), QStringLiteral("calendar"), w));
        auto* title = new PindleField(QStringLiteral("What is it?"), {}, {}, w);
        title->input()->setText(state_.form->title);
        QObject::connect(title->input(), &QLineEdit::textChanged, w, [this](const QString& t) {
            if (state_.form) state_.form->title = t;
        });
        col->addWidget(title);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        const LocalCal cal = LocalCal::current();
        const QString when = EnIN::time(state_.form->start, cal) + QStringLiteral(", ") +
                             QString::number(state_.form->minutes) + QStringLiteral(" min");
        row->addWidget(new PindleButton(QStringLiteral("\u2212"), {}, PindleButton::Kind::soft, true, [this] { step(-1); }, w));
        row->addWidget(dayLabel(when, 13, 600, QStringLiteral("ink"), w));
        row->addWidget(new PindleButton(QStringLiteral("+"), {}, PindleButton::Kind::soft, true, [this] { step(1); }, w));
        row->addStretch(1);
        row->addWidget(new PindleButton(QStringLiteral("Cancel"), {}, PindleButton::Kind::ghost, true, [this] {
            state_.form.reset();
            state_.changed();
        }, w));
        row->addWidget(new PindleButton(QStringLiteral("Add"), QStringLiteral("checkmark"), PindleButton::Kind::primary, true,
                                        [this] { saveEvent(); }, w));
        col->addLayout(row);
        return w;
    }

    void step(int steps) {
        if (!state_.form) return;
        state_.form->start = TodayAdd::step(state_.form->start, steps, Clock::now(), LocalCal::current());
        state_.changed();
    }

    void saveEvent() {
        if (!state_.form) return;
        QPointer<TodayBody> self(this);
        [](QPointer<TodayBody> body, EventDraft draft) -> QCoro::Task<> {
            if (!body) co_return;
            const auto [ok, said] = co_await body->service_->addEvent(draft);
            if (!body) co_return;
            if (ok) {
                body->state_.form.reset();
                body->state_.changed();
            }
            if (body->ctx_) toast(*body->ctx_, said);
        }(self, *state_.form);
    }

    void tick(const DayItem& item) {
        if (state_.ticked.contains(item.id)) return;
        state_.ticked.insert(item.id);
        state_.changed();
        QPointer<TodayBody> self(this);
        QPointer<DayService> service(service_);
        QPointer<TodayState> st(&state_);
        QPointer<TileContext> ctx(ctx_);
        [](QPointer<DayService> svc, QPointer<TodayState> s, QPointer<TileContext> c, QString id) -> QCoro::Task<> {
            if (!svc) co_return;
            const DayCompleteResult result = co_await svc->complete(id);
            if (c) toast(*c, result.message);
            if (s) {
                s->ticked.remove(id);
                s->changed();
            }
        }(service, st, ctx, item.id);
    }

    void clearContent() {
        while (auto* item = content_->takeAt(0)) {
            if (auto* w = item->widget()) retireDayWidget(w);
            delete item;
        }
    }

    void rebuild() {
        if (!service_ || !ctx_) return;
        clearContent();
        const DayView& view = service_->view();
        const double now = Clock::now();
        const LocalCal cal = LocalCal::current();
        if (view.fetchedAt == 0) {
            content_->addWidget(dayLabel(QStringLiteral("Gathering your day\u2026"), 13, 400, QStringLiteral("muted-deep"), this));
            content_->addStretch(1);
            return;
        }
        if (state_.form) {
            content_->addWidget(eventForm());
        }
        const auto days = Agenda::build(view.upcoming(), now, 1, cal);
        QList<DayEvent> allDay;
        QList<Agenda::EventRow> rows;
        if (!days.isEmpty()) {
            allDay = days.first().allDay;
            for (const auto& r : days.first().rows)
                if (const auto* e = std::get_if<Agenda::EventRow>(&r)) rows.append(*e);
        }
        const auto notice = TodayTile::calendarNotice(view);
        const QList<DayItem> items = TodayAdd::shown(view.items, 6, state_.justAdded);

        if (!notice && rows.isEmpty() && allDay.isEmpty() && items.isEmpty()) {
            auto* empty = new EmptyState(QStringLiteral("A clear day so far."), QStringLiteral("happy"), false, std::nullopt,
                                         TileGlyph::ofSymbol(QStringLiteral("calendar")), this);
            content_->addWidget(empty, 1);
            return;
        }

        auto* scroll = new TileScroll(14, this);
        const auto block = [scroll](QLayout* layout) {
            auto* w = new QWidget;
            layout->setContentsMargins(0, 0, 0, 0);
            w->setLayout(layout);
            scroll->addRow(w);
        };
        if (notice) scroll->addRow(noticeRow(*notice, *ctx_, this));
        if (!allDay.isEmpty()) {
            QStringList titles;
            for (const auto& e : allDay) titles << e.title;
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(new SymbolMark(QStringLiteral("sun.max.fill"), QStringLiteral("ink-amber"), 12, this));
            line->addWidget(dayLabel(titles.join(QStringLiteral(", ")), 13, 500, QStringLiteral("ink"), this), 1);
            block(line);
        }
        if (!rows.isEmpty()) {
            scroll->addRow(focalRow(rows.first().event, rows.first().state, now, *ctx_, this));
        } else if (!notice) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            line->addWidget(new SymbolMark(QStringLiteral("checkmark.seal.fill"), QStringLiteral("ink-green"), 14, this));
            line->addWidget(dayLabel(QStringLiteral("Nothing left on the calendar today."), 13, 400,
                                     QStringLiteral("muted-deep"), this), 1);
            block(line);
        }
        if (rows.size() >= 2) {
            auto* later = new QVBoxLayout;
            later->setSpacing(10);
            later->addWidget(sectionLabel(QStringLiteral("Later today"), QStringLiteral("calendar"), this));
            for (qsizetype i = 1; i < rows.size(); ++i) later->addWidget(eventRow(rows[i].event, *ctx_, this));
            block(later);
        }
        if (!items.isEmpty()) {
            auto* todo = new QVBoxLayout;
            todo->setSpacing(4);
            todo->addWidget(sectionLabel(QStringLiteral("To do"), QStringLiteral("checklist"), this));
            for (const DayItem& item : items) {
                const QString second = item.note.isEmpty() ? item.sourceLabel : item.note;
                if (item.writeBack != DayWriteBack::none) {
                    auto* row = new CheckRow(item.title, second, state_.ticked.contains(item.id), [this, item] { tick(item); },
                                             this);
                    row->setAccessibleName(QStringLiteral("Done: ") + item.title);
                    todo->addWidget(row);
                } else {
                    auto* row = new QVBoxLayout;
                    row->setSpacing(2);
                    row->addWidget(dayLabel(item.title, 14, 500, QStringLiteral("ink"), this));
                    row->addWidget(dayLabel(second, 13, 400, QStringLiteral("muted-deep"), this));
                    todo->addLayout(row);
                }
            }
            block(todo);
        }
        content_->addWidget(scroll, 1);
    }

    QPointer<DayService> service_;
    TodayState& state_;
    QPointer<TileContext> ctx_;
    QVBoxLayout* content_;
    PindleField* field_ = nullptr;
};

} // namespace todayTileDetail

using namespace todayTileDetail;

TodayTile::TodayTile() : state_(std::make_unique<TodayState>()) {
    spec_ = TileCatalog::builtInSpec(QStringLiteral("today"))
                .value_or(TileSpec{QStringLiteral("today"), QStringLiteral("Today"), QStringLiteral("Today"), 320,
                                   QStringLiteral("tone-mint"), 10, true});
}

std::shared_ptr<Tile> TodayTile::make() { return std::make_shared<TodayTile>(); }

QString TodayTile::metaText(const QList<DayEvent>& events, double now) {
    qint64 n = 0;
    for (const auto& e : events) {
        if (e.allDay || e.isFree()) continue;
        const auto end = Clock::parseISO(e.end);
        if (end && *end > now) ++n;
    }
    if (n == 0) return {};
    return n == 1 ? QStringLiteral("1 meeting") : QString::number(n) + QStringLiteral(" meetings");
}

std::optional<TodayTile::CalendarNotice> TodayTile::calendarNotice(const DayView& view) {
    const auto status = view.source(DaySourceId::calendar);
    if (!status || status->state == DaySourceState::ok) return std::nullopt;
    // No calendar service on this desktop: nothing the user could allow.
    if (status->state == DaySourceState::unavailable)
        return CalendarNotice{status->detail.isEmpty() ? QStringLiteral("There is no calendar service on this desktop.")
                                                       : status->detail,
                              false};
    return CalendarNotice{status->detail, status->retryable};
}

QString TodayTile::meta() const { return metaText(DayService::shared().view().events, Clock::now()); }

QWidget* TodayTile::body(TileContext& ctx) { return makeTodayBody(DayService::shared(), *state_, ctx); }

void TodayTile::panelOpened(TileContext&) { DayService::shared().panelOpened(); }

void TodayTile::panelClosed(TileContext&) { DayService::shared().panelClosed(); }

bool TodayTile::escape(TileContext&) {
    if (!state_->form) return false;
    state_->form.reset();
    state_->changed();
    return true;
}

QWidget* makeTodayBody(DayService& service, TodayState& state, TileContext& ctx, QWidget* parent) {
    return new TodayBody(service, state, ctx, parent);
}

} // namespace vetra
