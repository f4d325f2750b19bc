#include "VetraNative/Panel/Tiles/Day/TimeTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Time/TimeWake.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/Day/DayParts.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace timeTileDetail {

using K = TimeAction::Kind;

const QList<SegmentOption> kModes = {{QStringLiteral("focus"), QStringLiteral("Focus")},
                                     {QStringLiteral("timer"), QStringLiteral("Timer")},
                                     {QStringLiteral("stopwatch"), QStringLiteral("Stopwatch")},
                                     {QStringLiteral("alarm"), QStringLiteral("Alarms")}};

const QString kInk = QStringLiteral("ink-violet");

double nowMs() { return Clock::now(); }

bool editorOpen(const TimeState& s, const AlarmDraft& draft) {
    return s.mode == TimeState::Mode::alarm && draft.editing && !s.ringing;
}

// Turns wheel notches (and arrow keys) into signed steps on the widget it watches.
class WheelSteps : public QObject {
public:
    WheelSteps(QWidget* target, std::function<void(int)> step) : QObject(target), step_(std::move(step)) {
        target->installEventFilter(this);
        target->setFocusPolicy(Qt::WheelFocus);
        target->setCursor(Qt::SizeVerCursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Wheel) {
            accum_ += static_cast<QWheelEvent*>(e)->angleDelta().y();
            const int steps = accum_ / 120;
            accum_ -= steps * 120;
            if (steps != 0) step_(steps);
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step_(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(int)> step_;
    int accum_ = 0;
};

// Big digits and a note on the left, the day ring on the right.
class Hero : public QWidget {
public:
    explicit Hero(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* col = new QVBoxLayout;
        col->setSpacing(6);
        digits = new BigTime(QString(), BigTime::Size::hero, QStringLiteral("ink"), this);
        note = dayLabel(QString(), 13, 400, QStringLiteral("muted-deep"), this);
        note->setWordWrap(true);
        col->addStretch(1);
        col->addWidget(digits);
        col->addWidget(note);
        col->addStretch(1);
        row->addLayout(col, 1);
        ring = new DayRing(0, QStringLiteral("timer"), kInk, this);
        row->addWidget(ring, 0, Qt::AlignVCenter);
    }
    void show(const QString& text, const QString& line, double progress, const QString& symbol, const QString& ink) {
        if (digits->text() != text) digits->setText(text);
        if (note->text() != line) note->setText(line);
        ring->set(progress, symbol, ink);
    }
    BigTime* digits;
    QLabel* note;
    DayRing* ring;
};

class Pane : public QWidget {
public:
    using QWidget::QWidget;
    virtual void tick(const TimeState&, double) {}
};

class FocusPane : public Pane {
public:
    FocusPane(TimeEngine& engine, QWidget* parent) : Pane(parent), engine_(engine), hero_(new Hero(this)) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(hero_);
        hero_->digits->setAccessibleName(QStringLiteral("Focus length"));
        new WheelSteps(hero_->digits, [this](int steps) {
            const TimeState& s = engine_.state();
            if (!wheelOn(s)) return;
            TimeTile::setFocusLength(engine_, TimeTool::focusStepped(s.focus.focusMin, steps));
        });
    }
    static bool wheelOn(const TimeState& s) {
        return !s.focus.endsAt && s.focus.phase == FocusState::Phase::focus &&
               s.focus.leftMs >= static_cast<double>(s.focus.focusMin) * TimeTool::minute;
    }
    void tick(const TimeState& s, double now) override {
        const FocusState& f = s.focus;
        const bool breakPhase = f.phase == FocusState::Phase::break_;
        const double left = TimeTool::focusLeft(f, now);
        const double total = TimeTool::phaseMs(f);
        QString note;
        if (f.endsAt)
            note = breakPhase ? QStringLiteral("On a break.") : QStringLiteral("Focusing. Arrivals stay quiet.");
        else if (breakPhase)
            note = QString::number(f.breakMin) + QStringLiteral(" min to rest");
        else
            note = QString::number(f.focusMin) + QStringLiteral(" min focus, ") + QString::number(f.breakMin) +
                   QStringLiteral(" min break");
        if (f.sessions >= 1) note += QStringLiteral(" \u00B7 ") + QString::number(f.sessions) + QStringLiteral(" today");
        hero_->show(TimeTool::countdownText(left), note, total >= 1 ? left / total : left,
                    breakPhase ? QStringLiteral("cup.and.saucer.fill") : QStringLiteral("timer"), kInk);
        hero_->digits->setToolTip(wheelOn(s) ? QStringLiteral("Scroll to change the focus length") : QString());
    }

private:
    TimeEngine& engine_;
    Hero* hero_;
};

class TimerPane : public Pane {
public:
    explicit TimerPane(QWidget* parent) : Pane(parent), hero_(new Hero(this)) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(hero_);
    }
    void tick(const TimeState& s, double now) override {
        const double left = TimeTool::timerLeft(s.timer, now);
        const double d = s.timer.durationMs;
        const bool ringing = s.ringing && s.ringing->kind == Fired::Kind::timer;
        const QString note = ringing ? QStringLiteral("Timer done")
                             : s.timer.endsAt ? QStringLiteral("Rings here, in the notch.")
                                              : QStringLiteral("Pick a length and start");
        hero_->show(TimeTool::countdownText(left), note, d >= 1 ? left / d : left,
                    ringing ? QStringLiteral("bell.fill") : QStringLiteral("hourglass"),
                    ringing ? QStringLiteral("ink-pink") : kInk);
    }

private:
    Hero* hero_;
};

class StopwatchPane : public Pane {
public:
    explicit StopwatchPane(const TimeState& s, QWidget* parent) : Pane(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* col = new QVBoxLayout;
        col->setSpacing(6);
        digits_ = new BigTime(QString(), BigTime::Size::hero, QStringLiteral("ink"), this);
        sub_ = dayLabel(QString(), 13, 400, QStringLiteral("muted-deep"), this);
        col->addStretch(1);
        col->addWidget(digits_);
        col->addWidget(sub_);
        col->addStretch(1);
        row->addLayout(col, 1);
        const QList<double>& laps = s.stopwatch.laps;
        if (laps.isEmpty()) {
            ring_ = new DayRing(0, QStringLiteral("timer"), kInk, this);
            row->addWidget(ring_, 0, Qt::AlignVCenter);
            return;
        }
        auto* list = new QWidget(this);
        list->setFixedWidth(128);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        const auto extremes = TimeTool::lapExtremes(laps);
        // The newest lap first; the list shows the latest few that fit.
        for (qsizetype i = laps.size() - 1; i >= 0 && i >= laps.size() - 6; --i) {
            const double split = i == 0 ? laps[0] : laps[i] - laps[i - 1];
            QString accent = QStringLiteral("muted-deep");
            QString tag;
            if (extremes && extremes->best == i) accent = QStringLiteral("ink-green"), tag = QStringLiteral("best");
            if (extremes && extremes->worst == i) accent = QStringLiteral("ink-pink"), tag = QStringLiteral("slow");
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(dayLabel(QStringLiteral("Lap ") + QString::number(i + 1), 12, 500, QStringLiteral("muted-deep"), list));
            if (!tag.isEmpty()) line->addWidget(dayLabel(tag, 11, 600, accent, list));
            line->addStretch(1);
            line->addWidget(dayLabel(TimeTool::elapsedText(split), 12, 500, QStringLiteral("ink"), list));
            rows->addLayout(line);
        }
        rows->addStretch(1);
        row->addWidget(list, 0, Qt::AlignVCenter);
    }
    void tick(const TimeState& s, double now) override {
        const double elapsed = TimeTool::stopwatchElapsed(s.stopwatch, now);
        const auto p = TimeTool::elapsedParts(elapsed);
        digits_->setText(p.h == 0 ? QString::asprintf("%lld:%02lld", p.m, p.s)
                                  : QString::asprintf("%lld:%02lld:%02lld", p.h, p.m, p.s));
        const QList<double>& laps = s.stopwatch.laps;
        QString sub;
        if (!laps.isEmpty())
            sub = QStringLiteral("Lap ") + QString::number(laps.size() + 1) + QStringLiteral(", ") +
                  TimeTool::elapsedText(elapsed - laps.last());
        else if (s.stopwatch.startedAt)
            sub = QStringLiteral("Running. Lap to split it.");
        else
            sub = elapsed > 0 ? QStringLiteral("Paused.") : QStringLiteral("Ready when you are.");
        sub_->setText(sub);
        if (ring_) ring_->set(std::fmod(elapsed, 60000.0) / 60000.0, QStringLiteral("timer"), kInk);
    }

private:
    BigTime* digits_;
    QLabel* sub_;
    DayRing* ring_ = nullptr;
};

QString alarmDetail(const Alarm& a) {
    QString out = a.label.isEmpty() ? QString() : a.label + QStringLiteral(" \u00B7 ");
    if (!a.snoozeAt) return out + (a.on ? TimeTool::repeatWords(a.days) : QStringLiteral("Off"));
    const auto p = LocalCal::current().parts(*a.snoozeAt);
    return out + QStringLiteral("snoozed to ") + TimeTool::alarmClock(p.hour, p.minute);
}

class AlarmsPane : public Pane {
public:
    AlarmsPane(TimeEngine& engine, AlarmDraft& draft, QWidget* parent) : Pane(parent) {
        const TimeState& s = engine.state();
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        if (s.alarms.isEmpty()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(16);
            auto* text = new QVBoxLayout;
            text->setSpacing(6);
            text->addStretch(1);
            text->addWidget(dayLabel(QStringLiteral("No alarms"), 24, 600, QStringLiteral("ink"), this, Theme::Face::display));
            auto* sub = dayLabel(QStringLiteral("One for the morning, or a nudge for later today."), 13, 400,
                                 QStringLiteral("muted-deep"), this);
            sub->setWordWrap(true);
            text->addWidget(sub);
            text->addStretch(1);
            row->addLayout(text, 1);
            row->addWidget(new DayRing(0, QStringLiteral("alarm"), kInk, this), 0, Qt::AlignVCenter);
            col->addLayout(row);
            return;
        }
        QPointer<TimeEngine> eng(&engine);
        for (qsizetype i = 0; i < s.alarms.size(); ++i) {
            const Alarm a = s.alarms[i];
            auto* row = new QWidget(this);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(10);
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            const QString clock = TimeTool::alarmClock(a.hour, a.minute);
            text->addWidget(dayLabel(clock, 26, 600, a.on ? QStringLiteral("ink") : QStringLiteral("muted-deep"), row,
                                     Theme::Face::display));
            text->addWidget(dayLabel(alarmDetail(a), 13, 400, QStringLiteral("muted-deep"), row));
            line->addLayout(text, 1);
            line->addWidget(new IconButton(QStringLiteral("xmark"), QStringLiteral("Remove alarm"), false, 26, std::nullopt,
                                           [eng, id = a.id] {
                                               if (eng) eng->act(TimeAction::alarmRemove(id));
                                           },
                                           row));
            line->addWidget(new PindleToggle(
                QStringLiteral("Alarm ") + clock, [on = a.on] { return on; },
                [eng, id = a.id](bool on) {
                    if (eng) eng->act(TimeAction::alarmToggle(id, on));
                },
                row));
            row->setToolTip(QStringLiteral("Click to change"));
            row->setCursor(Qt::PointingHandCursor);
            row->installEventFilter(new RowClick(row, [&draft, a] { draft.begin(a); }));
            col->addWidget(row);
        }
        col->addStretch(1);
    }

private:
    class RowClick : public QObject {
    public:
        RowClick(QObject* parent, std::function<void()> click) : QObject(parent), click_(std::move(click)) {}

    protected:
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonRelease) {
                click_();
                return true;
            }
            return false;
        }

    private:
        std::function<void()> click_;
    };
};

// The alarm editor: hour and minute on wheels, the days, a label.
class AlarmEditor : public Pane {
public:
    AlarmEditor(AlarmDraft& draft, QWidget* parent) : Pane(parent), draft_(draft) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto* clock = new QHBoxLayout;
        clock->setSpacing(4);
        hour_ = new BigTime(QString(), BigTime::Size::hero, QStringLiteral("ink"), this);
        minute_ = new BigTime(QString(), BigTime::Size::hero, QStringLiteral("ink"), this);
        meridiem_ = dayLabel(QString(), 15, 600, QStringLiteral("muted-deep"), this);
        hour_->setAccessibleName(QStringLiteral("Hour"));
        minute_->setAccessibleName(QStringLiteral("Minute"));
        new WheelSteps(hour_, [this](int s) {
            draft_.hour = ((draft_.hour + s) % 24 + 24) % 24;
            changed();
        });
        new WheelSteps(minute_, [this](int s) {
            draft_.minute = ((draft_.minute + s) % 60 + 60) % 60;
            changed();
        });
        clock->addWidget(hour_);
        clock->addWidget(dayLabel(QStringLiteral(":"), 30, 600, QStringLiteral("muted-deep"), this, Theme::Face::display));
        clock->addWidget(minute_);
        clock->addWidget(meridiem_, 0, Qt::AlignBottom);
        clock->addStretch(1);
        col->addLayout(clock);
        days_ = new QHBoxLayout;
        days_->setSpacing(4);
        col->addLayout(days_);
        repeat_ = dayLabel(QString(), 13, 400, QStringLiteral("muted-deep"), this);
        col->addWidget(repeat_);
        auto* field = new PindleField(QStringLiteral("Label"), {}, {}, this);
        field->input()->setText(draft_.label);
        field->input()->setMaxLength(static_cast<int>(TimeTool::labelMax));
        QObject::connect(field->input(), &QLineEdit::textChanged, this, [this](const QString& t) {
            draft_.label = t;
            draft_.touch();
        });
        col->addWidget(field);
        col->addStretch(1);
        show();
    }

private:
    void changed() {
        show();
        draft_.touch();
    }
    void show() {
        const qint64 h12 = draft_.hour % 12 == 0 ? 12 : draft_.hour % 12;
        hour_->setText(QString::number(h12));
        minute_->setText(QString::asprintf("%02lld", draft_.minute));
        meridiem_->setText(draft_.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        repeat_->setText(TimeTool::repeatWords(draft_.days));
        // The weekday pills, a chosen one filled.
        while (auto* item = days_->takeAt(0)) {
            if (auto* w = item->widget()) retireDayWidget(w);
            delete item;
        }
        static const char* names[] = {"S", "M", "T", "W", "T", "F", "S"};
        static const char* spoken[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        for (int d = 0; d < 7; ++d) {
            const bool on = draft_.days.contains(d);
            auto* b = new PindleButton(QString::fromLatin1(names[d]), {}, on ? PindleButton::Kind::primary : PindleButton::Kind::soft,
                                       true, [this, d] {
                                           if (draft_.days.contains(d))
                                               draft_.days.removeAll(d);
                                           else
                                               draft_.days = TimeTool::cleanDays(draft_.days + QList<qint64>{d});
                                           changed();
                                       },
                                       this);
            b->setAccessibleName(QString::fromLatin1(spoken[d]) + (on ? QStringLiteral(", on") : QStringLiteral(", off")));
            days_->addWidget(b);
        }
        days_->addStretch(1);
    }
    AlarmDraft& draft_;
    BigTime* hour_;
    BigTime* minute_;
    QLabel* meridiem_;
    QLabel* repeat_;
    QHBoxLayout* days_;
};

class RingingPane : public Pane {
public:
    RingingPane(const Ringing& r, QWidget* parent) : Pane(parent) {
        Fired f{r.kind, r.at, false, r.alarmId, r.label};
        const auto w = TimeTool::words(f, [](double ms) { return TimeTool::whenWords(ms, LocalCal::current()); });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* col = new QVBoxLayout;
        col->setSpacing(6);
        col->addStretch(1);
        col->addWidget(dayLabel(w.title, 32, 600, QStringLiteral("ink"), this, Theme::Face::display));
        if (!w.body.isEmpty()) {
            auto* body = dayLabel(w.body, 13, 400, QStringLiteral("muted-deep"), this);
            body->setWordWrap(true);
            col->addWidget(body);
        }
        col->addStretch(1);
        row->addLayout(col, 1);
        row->addWidget(new DayRing(1, QStringLiteral("bell.fill"), QStringLiteral("ink-pink"), this), 0, Qt::AlignVCenter);
        setAccessibleName(w.title + QStringLiteral(", ") + w.body);
    }
};

class TimeBody : public QWidget {
public:
    TimeBody(TimeEngine& engine, AlarmDraft& draft, QWidget* parent) : QWidget(parent), engine_(&engine), draft_(draft) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(14);
        picker_ = new SegmentedPills(kModes, rawValue(engine.state().mode), true, [this](const QString& m) {
            if (!engine_ || engine_->state().ringing) return;
            if (const auto mode = parseTimeMode(m)) engine_->act(TimeAction::showMode(*mode));
        });
        picker_->setFixedHeight(30);
        col->addWidget(picker_);
        host_ = new QVBoxLayout;
        host_->setContentsMargins(0, 0, 0, 0);
        col->addLayout(host_, 1);
        setMinimumHeight(170);
        QObject::connect(engine_, &TimeEngine::stateChanged, this, [this] { sync(); });
        QObject::connect(&draft_, &AlarmDraft::openChanged, this, [this] { sync(); });
        ticking_ = new DayTicking(
            this,
            [this]() -> std::optional<double> {
                if (!engine_) return std::nullopt;
                TimeWake::Displays shown;
                shown.tile = engine_->state().mode;
                return TimeWake::nextWake(engine_->state(), shown, nowMs());
            },
            [this] { tick(); });
        sync();
    }

private:
    void sync() {
        if (!engine_) return;
        const TimeState& s = engine_->state();
        picker_->setSelection(rawValue(s.mode));
        const bool editor = editorOpen(s, draft_);
        picker_->setVisible(!editor);
        picker_->setEnabled(!s.ringing);
        // Later, not now: the old pane may be what sent the action (a toggle, a row click).
        if (pane_) {
            host_->removeWidget(pane_);
            retireDayWidget(pane_);
        }
        if (s.ringing)
            pane_ = new RingingPane(*s.ringing, this);
        else if (editor)
            pane_ = new AlarmEditor(draft_, this);
        else if (s.mode == TimeState::Mode::focus)
            pane_ = new FocusPane(*engine_, this);
        else if (s.mode == TimeState::Mode::timer)
            pane_ = new TimerPane(this);
        else if (s.mode == TimeState::Mode::stopwatch)
            pane_ = new StopwatchPane(s, this);
        else
            pane_ = new AlarmsPane(*engine_, draft_, this);
        host_->addWidget(pane_);
        tick();
        ticking_->rearm();
    }
    void tick() {
        if (engine_ && pane_) pane_->tick(engine_->state(), nowMs());
    }

    QPointer<TimeEngine> engine_;
    AlarmDraft& draft_;
    SegmentedPills* picker_;
    QVBoxLayout* host_;
    Pane* pane_ = nullptr;
    DayTicking* ticking_;
};

class TimeFoot : public QWidget {
public:
    TimeFoot(TimeEngine& engine, AlarmDraft& draft, QWidget* parent) : QWidget(parent), engine_(&engine), draft_(draft) {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(8);
        QObject::connect(engine_, &TimeEngine::stateChanged, this, [this] { sync(); });
        QObject::connect(&draft_, &AlarmDraft::openChanged, this, [this] { sync(); });
        QObject::connect(&draft_, &AlarmDraft::edited, this, [this] { syncRings(); });
        sync();
    }

private:
    void act(const TimeAction& a) {
        if (engine_) engine_->act(a);
    }
    PindleButton* button(const QString& title, const QString& icon, PindleButton::Kind kind, bool compact,
                         const TimeAction& a) {
        return new PindleButton(title, icon, kind, compact, [this, a] { act(a); }, this);
    }
    IconButton* reset(const TimeAction& a) {
        return new IconButton(QStringLiteral("arrow.counterclockwise"), QStringLiteral("Reset"), false, 30, std::nullopt,
                              [this, a] { act(a); }, this);
    }
    void clear() {
        rings_ = nullptr;
        while (auto* item = row_->takeAt(0)) {
            if (auto* w = item->widget()) retireDayWidget(w);
            delete item;
        }
    }
    void syncRings() {
        if (!rings_) return;
        const double at = TimeTool::nextAlarmAt(draft_.hour, draft_.minute, draft_.days, nowMs(), LocalCal::current());
        rings_->setText(QStringLiteral("Rings ") + TimeTool::untilText(at - nowMs()));
    }
    void sync() {
        if (!engine_) return;
        clear();
        const TimeState& s = engine_->state();
        if (s.ringing) {
            row_->addStretch(1);
            if (s.ringing->kind == Fired::Kind::alarm)
                row_->addWidget(button(QStringLiteral("Snooze"), {}, PindleButton::Kind::soft, false,
                                       TimeAction::plain(K::ringSnooze)));
            row_->addWidget(button(QStringLiteral("Stop"), QStringLiteral("stop.fill"), PindleButton::Kind::primary, false,
                                   TimeAction::plain(K::ringStop)));
            return;
        }
        switch (s.mode) {
        case TimeState::Mode::focus: {
            const bool running = s.focus.endsAt.has_value();
            if (!running) {
                QList<SegmentOption> options;
                for (qint64 p : TimeTool::focusPresets) options.append({QString::number(p), QString::number(p)});
                const bool preset = std::find(std::begin(TimeTool::focusPresets), std::end(TimeTool::focusPresets),
                                              s.focus.focusMin) != std::end(TimeTool::focusPresets);
                options.append({QStringLiteral("0"), preset ? QStringLiteral("Custom") : QString::number(s.focus.focusMin)});
                row_->addWidget(new SegmentedPills(
                    options, preset ? QString::number(s.focus.focusMin) : QStringLiteral("0"), true,
                    [this, preset](const QString& v) {
                        if (!engine_) return;
                        const qint64 m = v.toLongLong();
                        if (m > 0)
                            act(TimeAction::focusPreset(m, FocusState::Phase::focus));
                        else if (preset)
                            TimeTile::setFocusLength(*engine_, TimeTile::customFocus());
                    },
                    this));
            }
            row_->addStretch(1);
            row_->addWidget(reset(TimeAction::plain(K::focusReset)));
            row_->addWidget(new ClockPlayButton(running, QStringLiteral("Pause"), [this, running] {
                act(TimeAction::plain(running ? K::focusPause : K::focusStart));
            }, this));
            return;
        }
        case TimeState::Mode::timer: {
            const bool running = s.timer.endsAt.has_value();
            if (!running) {
                const QList<SegmentOption> options = {{QStringLiteral("1"), QStringLiteral("1m")},
                                                      {QStringLiteral("5"), QStringLiteral("5m")},
                                                      {QStringLiteral("15"), QStringLiteral("15m")}};
                std::optional<QString> selected;
                for (const auto& o : options)
                    if (o.first.toDouble() * TimeTool::minute == s.timer.durationMs) selected = o.first;
                row_->addWidget(new SegmentedPills(
                    options, selected, false,
                    [this](const QString& v) { act(TimeAction::timerSet(v.toDouble() * TimeTool::minute)); }, this));
            }
            auto* plus = button(QStringLiteral("+1"), {}, PindleButton::Kind::soft, true, TimeAction::timerAdd(60000));
            plus->setAccessibleName(QStringLiteral("Add a minute"));
            row_->addWidget(plus);
            row_->addStretch(1);
            row_->addWidget(reset(TimeAction::plain(K::timerReset)));
            row_->addWidget(new ClockPlayButton(running, QStringLiteral("Pause"), [this, running] {
                act(TimeAction::plain(running ? K::timerPause : K::timerStart));
            }, this));
            return;
        }
        case TimeState::Mode::stopwatch: {
            const bool running = s.stopwatch.startedAt.has_value();
            row_->addStretch(1);
            if (running) {
                auto* lap = button(QStringLiteral("Lap"), QStringLiteral("flag.fill"), PindleButton::Kind::soft, false,
                                   TimeAction::plain(K::stopwatchLap));
                lap->setEnabled(s.stopwatch.laps.size() <= 98);
                row_->addWidget(lap);
            } else {
                auto* r = button(QStringLiteral("Reset"), QStringLiteral("arrow.counterclockwise"), PindleButton::Kind::soft,
                                 false, TimeAction::plain(K::stopwatchReset));
                r->setEnabled(s.stopwatch.baseMs != 0);
                row_->addWidget(r);
            }
            row_->addWidget(new ClockPlayButton(running, QStringLiteral("Stop"), [this, running] {
                act(TimeAction::plain(running ? K::stopwatchPause : K::stopwatchStart));
            }, this));
            return;
        }
        case TimeState::Mode::alarm: {
            if (draft_.editing) {
                rings_ = dayLabel(QString(), 13, 400, QStringLiteral("muted-deep"), this);
                syncRings();
                row_->addWidget(rings_);
                row_->addStretch(1);
                row_->addWidget(new PindleButton(QStringLiteral("Cancel"), {}, PindleButton::Kind::ghost, false,
                                                 [this] { draft_.cancel(); }, this));
                row_->addWidget(new PindleButton(draft_.id ? QStringLiteral("Save") : QStringLiteral("Set alarm"),
                                                 QStringLiteral("checkmark"), PindleButton::Kind::primary, false, [this] {
                                                     if (engine_) draft_.save(*engine_);
                                                 }, this));
                return;
            }
            if (!s.alarms.isEmpty()) {
                const auto next = TimeTool::nextAlarm(s);
                const std::optional<double> at = next ? (next->snoozeAt ? next->snoozeAt : next->nextAt) : std::nullopt;
                row_->addWidget(dayLabel(at ? QStringLiteral("Next ") + TimeTool::untilText(*at - nowMs())
                                            : QStringLiteral("All off"),
                                         13, 600, at ? kInk : QStringLiteral("muted-deep"), this));
            }
            row_->addStretch(1);
            auto* add = new PindleButton(QStringLiteral("New alarm"), QStringLiteral("plus"), PindleButton::Kind::primary,
                                         false, [this] { draft_.begin(std::nullopt); }, this);
            add->setEnabled(s.alarms.size() < TimeTool::maxAlarms);
            row_->addWidget(add);
            return;
        }
        }
    }

    QPointer<TimeEngine> engine_;
    AlarmDraft& draft_;
    QHBoxLayout* row_;
    QLabel* rings_ = nullptr;
};

} // namespace timeTileDetail

using namespace timeTileDetail;

void AlarmDraft::begin(const std::optional<Alarm>& alarm) {
    editing = true;
    id = alarm ? std::optional(alarm->id) : std::nullopt;
    hour = alarm ? alarm->hour : 7;
    minute = alarm ? alarm->minute : 0;
    days = alarm ? alarm->days : QList<qint64>();
    label = alarm ? alarm->label : QString();
    emit openChanged();
}

TimeAction AlarmDraft::action() const {
    if (id) return TimeAction::alarmEdit(*id, hour, minute, label, days);
    return TimeAction::alarmAdd(hour, minute, label, days);
}

void AlarmDraft::save(TimeEngine& engine) {
    editing = false;
    engine.act(action());
    emit openChanged();
}

void AlarmDraft::cancel() {
    editing = false;
    emit openChanged();
}

TimeTile::TimeTile() : draft_(std::make_unique<AlarmDraft>()) {
    spec_ = TileCatalog::builtInSpec(QStringLiteral("time"))
                .value_or(TileSpec{QStringLiteral("time"), QStringLiteral("Time"), QStringLiteral("Time"), 384,
                                   QStringLiteral("tone-violet"), 20, true});
}

std::shared_ptr<Tile> TimeTile::make() { return std::make_shared<TimeTile>(); }

QString TimeTile::meta() const {
    auto* engine = TimeEngine::shared();
    if (!engine) return {};
    const auto next = TimeTool::nextAlarm(engine->state());
    if (!next) return {};
    const auto at = next->snoozeAt ? next->snoozeAt : next->nextAt;
    if (!at) return {};
    const auto p = LocalCal::current().parts(*at);
    return QStringLiteral("Alarm ") + TimeTool::alarmClock(p.hour, p.minute);
}

TileGlyph TimeTile::glyph() const {
    auto* engine = TimeEngine::shared();
    if (!engine) return TileGlyph::ofSymbol(QStringLiteral("timer"));
    switch (engine->state().mode) {
    case TimeState::Mode::focus:
    case TimeState::Mode::stopwatch:
        return TileGlyph::ofSymbol(QStringLiteral("timer"));
    case TimeState::Mode::timer:
        return TileGlyph::ofSymbol(QStringLiteral("hourglass"));
    case TimeState::Mode::alarm:
        return TileGlyph::ofSymbol(QStringLiteral("alarm"));
    }
    return TileGlyph::ofSymbol(QStringLiteral("timer"));
}

QWidget* TimeTile::body(TileContext&) {
    auto* engine = TimeEngine::shared();
    return engine ? makeTimeBody(*engine, *draft_) : new QWidget;
}

QWidget* TimeTile::foot(TileContext&) {
    auto* engine = TimeEngine::shared();
    return engine ? makeTimeFoot(*engine, *draft_) : nullptr;
}

void TimeTile::panelOpened(TileContext&) {
    IslandLiveService::shared().setPaused(true);
    IslandLiveService::shared().refresh();
}

void TimeTile::panelClosed(TileContext&) {
    IslandLiveService::shared().setPaused(false);
    IslandLiveService::shared().refresh();
}

qint64 TimeTile::customFocus() {
    return std::clamp<qint64>(AppSettings().focusCustom().value_or(40), TimeTool::focusMin, TimeTool::focusMax);
}

void TimeTile::setFocusLength(TimeEngine& engine, qint64 minutes) {
    const qint64 m = std::clamp<qint64>(minutes, TimeTool::focusMin, TimeTool::focusMax);
    engine.act(TimeAction::focusPreset(m, FocusState::Phase::focus));
    if (std::find(std::begin(TimeTool::focusPresets), std::end(TimeTool::focusPresets), m) ==
        std::end(TimeTool::focusPresets))
        AppSettings().setFocusCustom(m);
}

QWidget* makeTimeBody(TimeEngine& engine, AlarmDraft& draft, QWidget* parent) {
    return new TimeBody(engine, draft, parent);
}

QWidget* makeTimeFoot(TimeEngine& engine, AlarmDraft& draft, QWidget* parent) {
    return new TimeFoot(engine, draft, parent);
}

} // namespace vetra
