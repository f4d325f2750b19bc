// The foot of the Today tile: to-dos typed in plain words become reminders, and a small form
// adds an event for later today in quarter hours.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Reminders/RemindersRules.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/DayWheelInput.h"
#include "VetraNative/Day/Views/TodayParts.h"
#include "VetraNative/Day/Views/TodayTile.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitPresence.h"

#include <QHBoxLayout>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace vetra {

namespace todayQuickAddDetail {

// Whether the day's source of a kind can be written, may be asked again, or cannot be.
enum class Access { ok, ask, blocked };

Access accessOf(const DayView& view, DaySourceId id) {
    const auto status = view.source(id);
    if (status && status->state == DaySourceState::ok) return Access::ok;
    // A desktop without the service has nothing to allow, asking or not.
    if (status && status->state == DaySourceState::unavailable) return Access::blocked;
    if (!status || status->retryable) return Access::ask;
    return Access::blocked;
}

// The event form: a title, a start that moves in quarter hours (and takes the wheel or a
// typed hour), a length, when it ends, Cancel and Add event.
class EventForm : public QWidget {
public:
    EventForm(TodayState& state, TileContext& ctx, bool allowed, QWidget* parent)
        : QWidget(parent), state_(state), ctx_(&ctx) {
        if (!allowed) {
            buildAsk();
            return;
        }
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        title_ = new PindleField(QStringLiteral("Event title"), QStringLiteral("calendar"), [this] { save(); }, this);
        title_->setAccessibleName(QStringLiteral("Event title"));
        title_->input()->setMaxLength(200);
        title_->input()->setText(state_.form ? state_.form->title : QString());
        QObject::connect(title_->input(), &QLineEdit::textChanged, this, [this](const QString& t) { state_.setFormTitle(t); });
        col->addWidget(title_);
        auto* startRow = new QHBoxLayout;
        startRow->setSpacing(4);
        startRow->addWidget(new IconButton(QStringLiteral("minus"), QStringLiteral("Earlier"), false, 26, std::nullopt,
                                           [this] { state_.stepStart(-1); }, this));
        start_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 15, 600), QStringLiteral("ink"), 1, this);
        start_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        start_->setFixedHeight(28);
        startWheel_ = new DayWheelInput(start_, QStringLiteral("Start"), 1, 12, [this](int n) { state_.stepStart(n); },
                                        [this](int h) { state_.setStartHour(h); }, 6, ctx, this);
        startRow->addWidget(startWheel_);
        startRow->addWidget(new IconButton(QStringLiteral("plus"), QStringLiteral("Later"), false, 26, std::nullopt,
                                           [this] { state_.stepStart(1); }, this));
        startRow->addSpacing(6);
        startRow->addStretch(1);
        QList<SegmentOption> lengths;
        for (int m : TodayAdd::lengths()) lengths.append({QString::number(m), QString::number(m)});
        lengths_ = new SegmentedPills(lengths, std::nullopt, true,
                                      [this](const QString& v) { state_.setMinutes(v.toLongLong()); }, this);
        startRow->addWidget(lengths_);
        col->addLayout(startRow);
        auto* endRow = new QHBoxLayout;
        endRow->setSpacing(8);
        ends_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), 1, this);
        endRow->addWidget(ends_, 1);
        endRow->addWidget(new PindleButton(QStringLiteral("Cancel"), {}, PindleButton::Kind::ghost, true,
                                           [this] { state_.closeEvent(); }, this));
        add_ = new PindleButton(QStringLiteral("Add event"), QStringLiteral("checkmark"), PindleButton::Kind::primary, true,
                                [this] { save(); }, this);
        endRow->addWidget(add_);
        col->addLayout(endRow);
        QObject::connect(&state_, &TodayState::formEdited, this, [this] { show(); });
        show();
    }
    void save() {
        if (!state_.form || state_.form->title.trimmed().isEmpty() || !ctx_) return;
        state_.saveEvent(*ctx_);
    }
    PindleButton* addButton() const { return add_; }

private:
    void buildAsk() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const DayView& view = state_.day().view();
        if (accessOf(view, DaySourceId::calendar) == Access::blocked) {
            row->addWidget(dayLabel(QStringLiteral("Events need the desktop's calendar service."), 13, 400,
                                    QStringLiteral("muted-deep"), this), 1);
        } else {
            row->addWidget(new PindleButton(QStringLiteral("Allow Calendar to add events"), QStringLiteral("calendar"),
                                            PindleButton::Kind::soft, true, [this] {
                                                if (ctx_) state_.allow(EdsEventReader::events, *ctx_);
                                            }, this));
            row->addStretch(1);
        }
        row->addWidget(new PindleButton(QStringLiteral("Cancel"), {}, PindleButton::Kind::ghost, true,
                                        [this] { state_.closeEvent(); }, this));
    }
    void show() {
        if (!state_.form) return;
        const LocalCal cal = LocalCal::current();
        const QString start = EnIN::time(state_.form->start, cal);
        start_->setText(start);
        start_->setFixedWidth(start_->sizeHint().width());
        startWheel_->setValue(start);
        lengths_->setSelection(QString::number(state_.form->minutes));
        ends_->setText(QStringLiteral("Ends ") + EnIN::time(state_.form->end(), cal));
        add_->setEnabled(!state_.form->title.trimmed().isEmpty());
        if (title_->input()->text() != state_.form->title) title_->input()->setText(state_.form->title);
    }

    TodayState& state_;
    QPointer<TileContext> ctx_;
    PindleField* title_ = nullptr;
    DayFitText* start_ = nullptr;
    DayWheelInput* startWheel_ = nullptr;
    SegmentedPills* lengths_ = nullptr;
    DayFitText* ends_ = nullptr;
    PindleButton* add_ = nullptr;
};

// The to-do field and the new-event button, or the form while it is open.
class QuickAdd : public QWidget {
public:
    QuickAdd(TodayState& state, TileContext& ctx, QWidget* parent)
        : QWidget(parent), state_(state), ctx_(&ctx), column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        QObject::connect(&state_, &TodayState::stateChanged, this, [this] { sync(); });
        QObject::connect(&state_.day(), &DayService::viewChanged, this, [this] { sync(); });
        QObject::connect(&state_, &TodayState::draftChanged, this, [this] {
            if (field_ && field_->input()->text() != state_.draft) field_->input()->setText(state_.draft);
            syncHint();
        });
        sync();
    }

private:
    // The form or the to-do row; each is made only when what it shows changes.
    void sync() {
        const DayView& view = state_.day().view();
        const bool form = state_.form.has_value();
        const Access reminders = accessOf(view, DaySourceId::reminders);
        const Access calendar = accessOf(view, DaySourceId::calendar);
        const QString key = form ? QStringLiteral("form") + QString::number(int(calendar == Access::ok))
                                 : QStringLiteral("todo") + QString::number(int(reminders));
        if (key == key_) return;
        const bool wasTodo = key_.startsWith(QLatin1String("todo"));
        key_ = key;
        // The keys were in the row or the form that makes way (its button, its field): they
        // go on to the first field of what comes in, not to whatever the window has next.
        QWidget* keys = QApplication::focusWidget();
        const bool hadKeys = content_ && content_->isAncestorOf(keys);
        const bool heldKeys = hadKeys && KitKeyboard::holds(keys);
        if (content_) retireDayWidget(content_);
        field_ = nullptr;
        hint_ = nullptr;
        content_ = form ? new EventForm(state_, *ctx_, calendar == Access::ok, this) : todoRow(reminders);
        column_->addWidget(content_);
        content_->show();
        kitSwapIn(content_);
        // A form the user opens on screen takes the keys for its title, as a popover's form
        // does; otherwise the keys follow to the first field only when they were here.
        const bool opened = form && wasTodo && isVisible();
        if (auto* line = content_->findChild<QLineEdit*>(); line && (opened || hadKeys)) {
            if (opened || heldKeys || KitKeyboard::holds(QApplication::focusWidget())) KitKeyboard::take(line);
            line->setFocus(Qt::OtherFocusReason);
        }
        syncHint();
    }
    QWidget* todoRow(Access reminders) {
        auto* w = new QWidget(this);
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        switch (reminders) {
        case Access::ok:
            field_ = new PindleField(QStringLiteral("Add a reminder"), QStringLiteral("plus"), [this] {
                if (ctx_) state_.addTodo(*ctx_);
            }, w);
            field_->setAccessibleName(QStringLiteral("New reminder"));
            field_->input()->setText(state_.draft);
            QObject::connect(field_->input(), &QLineEdit::textChanged, this, [this](const QString& t) {
                state_.setDraft(t);
                syncHint();
            });
            row->addWidget(field_, 1);
            break;
        case Access::ask:
            row->addWidget(new PindleButton(QStringLiteral("Allow Reminders"), QStringLiteral("checklist"),
                                            PindleButton::Kind::soft, true, [this] {
                                                if (ctx_) state_.allow(EdsEventReader::reminders, *ctx_);
                                            }, w),
                           1, Qt::AlignLeft);
            break;
        case Access::blocked:
            row->addWidget(dayLabel(QStringLiteral("Reminders need the desktop's task lists."), 13, 400,
                                    QStringLiteral("muted-deep"), w), 1);
            break;
        }
        row->addWidget(new IconButton(QStringLiteral("calendar.badge.plus"), QStringLiteral("New event"), false, 34,
                                      std::nullopt, [this] { state_.openEvent(); }, w));
        col->addLayout(row);
        hint_ = new DayHint(col, w);
        return w;
    }
    void syncHint() {
        if (field_ && hint_) hint_->set(RemindersRules::hint(state_.draft, state_.now(), LocalCal::current()));
    }

    TodayState& state_;
    QPointer<TileContext> ctx_;
    QVBoxLayout* column_;
    QString key_;
    QWidget* content_ = nullptr;
    PindleField* field_ = nullptr;
    DayHint* hint_ = nullptr;
};

} // namespace todayQuickAddDetail

namespace todayParts {

QWidget* makeQuickAdd(TodayState& state, TileContext& ctx, QWidget* parent) {
    return new todayQuickAddDetail::QuickAdd(state, ctx, parent);
}

} // namespace todayParts

} // namespace vetra
