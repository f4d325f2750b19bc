#include "VetraNative/Day/Views/TimeTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Time/TimeWake.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/TimePanes.h"
#include "VetraNative/Day/Views/DayWheelInput.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace timeTileDetail {

using K = TimeAction::Kind;
using timePanes::Pane;

const QList<SegmentOption> kModes = {{QStringLiteral("focus"), QStringLiteral("Focus")},
                                     {QStringLiteral("timer"), QStringLiteral("Timer")},
                                     {QStringLiteral("stopwatch"), QStringLiteral("Stopwatch")},
                                     {QStringLiteral("alarm"), QStringLiteral("Alarms")}};

double nowMs() { return Clock::now(); }

bool editorOpen(const TimeState& s, const AlarmDraft& draft) {
    return s.mode == TimeState::Mode::alarm && draft.editing && !s.ringing;
}

bool isPreset(qint64 minutes) {
    return std::find(std::begin(TimeTool::focusPresets), std::end(TimeTool::focusPresets), minutes) !=
           std::end(TimeTool::focusPresets);
}

// Which pane the body shows: a ring over everything, then the editor, then the mode's own.
enum class PaneKind { ringing, editor, focus, timer, stopwatch, alarm };

PaneKind paneKind(const TimeState& s, const AlarmDraft& draft) {
    if (s.ringing) return PaneKind::ringing;
    if (editorOpen(s, draft)) return PaneKind::editor;
    switch (s.mode) {
    case TimeState::Mode::focus:
        return PaneKind::focus;
    case TimeState::Mode::timer:
        return PaneKind::timer;
    case TimeState::Mode::stopwatch:
        return PaneKind::stopwatch;
    case TimeState::Mode::alarm:
        return PaneKind::alarm;
    }
    return PaneKind::focus;
}

// Big digits and a note on the left, the day ring on the right. The digits can carry a wheel
// input; then they are padded for its face and moved back by as much, so they do not shift.
class Hero : public QWidget {
public:
    Hero(const TileContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* col = new QVBoxLayout;
        col->setSpacing(6);
        digitsRow_ = new QHBoxLayout;
        digitsRow_->setContentsMargins(0, 0, 0, 0);
        digits_ = new BigTime(QString(), BigTime::Size::hero, QStringLiteral("ink"), this, true);
        digitsRow_->addWidget(digits_, 0, Qt::AlignLeft);
        digitsRow_->addStretch(1);
        note_ = dayLabel(QString(), 13, 400, QStringLiteral("muted-deep"), this);
        note_->setWordWrap(true);
        col->addStretch(1);
        col->addLayout(digitsRow_);
        col->addWidget(note_);
        col->addStretch(1);
        row->addLayout(col, 1);
        ring_ = new DayRing(this);
        row->addWidget(ring_, 0, Qt::AlignVCenter);
    }
    // A still ring's digits roll as they change; a running one's change at once.
    void show(const QString& digits, const QString& note, double progress, std::optional<double> rate) {
        digits_->setRolls(!rate);
        digits_->setText(digits);
        if (note_->text() != note) note_->setText(note);
        ring_->set(progress, rate);
    }
    void wheelOn(const QString& label, int low, int high, std::function<void(int)> step, std::function<void(int)> set) {
        if (wheel_) return;
        digitsRow_->removeWidget(digits_);
        wheel_ = new DayWheelInput(digits_, label, low, high, std::move(step), std::move(set), 6, ctx_, this);
        digitsRow_->insertWidget(0, wheel_, 0, Qt::AlignLeft);
        digitsRow_->setContentsMargins(-6, 0, 0, 0);
        wheel_->show();
    }
    void wheelOff() {
        if (!wheel_) return;
        digitsRow_->removeWidget(wheel_);
        digits_->setParent(this);
        digits_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        digitsRow_->insertWidget(0, digits_, 0, Qt::AlignLeft);
        digitsRow_->setContentsMargins(0, 0, 0, 0);
        digits_->show();
        retireDayWidget(wheel_);
        wheel_ = nullptr;
    }
    BigTime* digits() const { return digits_; }
    QLabel* note() const { return note_; }
    DayRing* ring() const { return ring_; }
    DayWheelInput* wheel() const { return wheel_; }

private:
    const TileContext& ctx_;
    QHBoxLayout* digitsRow_;
    BigTime* digits_;
    QLabel* note_;
    DayRing* ring_;
    DayWheelInput* wheel_ = nullptr;
};

class FocusPane : public Pane {
public:
    FocusPane(TimeEngine& engine, FocusEdit& focusEdit, const TileContext& ctx, QWidget* parent)
        : Pane(parent), engine_(&engine), focusEdit_(focusEdit), hero_(new Hero(ctx, this)) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(hero_);
        // The footer's custom pill asks for the keyboard in the length digits.
        connect(&focusEdit_, &FocusEdit::changed, this, [this] {
            if (hero_->wheel()) hero_->wheel()->setFocusToken(focusEdit_.token());
        });
    }
    // The length can be changed before the focus starts, and after a reset; not part-way.
    static bool wheelOn(const TimeState& s) {
        return !s.focus.endsAt && s.focus.phase == FocusState::Phase::focus &&
               s.focus.leftMs >= static_cast<double>(s.focus.focusMin) * TimeTool::minute;
    }
    void refresh(const TimeState& s, double now) override {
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
        const std::optional<double> rate =
            f.endsAt ? std::optional<double>(-1000 / std::max(total, 1.0)) : std::nullopt;
        hero_->show(TimeTool::countdownText(left), note, total >= 1 ? left / total : left, rate);
        hero_->ring()->setSymbol(breakPhase ? QStringLiteral("cup.and.saucer.fill") : QStringLiteral("scope"));
        if (wheelOn(s)) {
            QPointer<TimeEngine> engine = engine_;
            FocusEdit* edit = &focusEdit_;
            hero_->wheelOn(
                QStringLiteral("Focus length"), int(TimeTool::focusMin), int(TimeTool::focusMax),
                [engine, edit](int steps) {
                    if (!engine) return;
                    edit->setLength(*engine, TimeTool::focusStepped(engine->state().focus.focusMin, steps));
                },
                [engine, edit](int typed) {
                    if (engine) edit->setLength(*engine, typed);
                });
            hero_->wheel()->adoptFocusToken(focusEdit_.token());
            hero_->wheel()->setValue(QString::number(f.focusMin) + QStringLiteral(" minutes"));
        } else {
            hero_->wheelOff();
        }
    }
    Hero* hero() const { return hero_; }

private:
    QPointer<TimeEngine> engine_;
    FocusEdit& focusEdit_;
    Hero* hero_;
};

class TimerPane : public Pane {
public:
    TimerPane(const TileContext& ctx, QWidget* parent) : Pane(parent), hero_(new Hero(ctx, this)) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(hero_);
    }
    void refresh(const TimeState& s, double now) override {
        const double left = TimeTool::timerLeft(s.timer, now);
        const double d = s.timer.durationMs;
        const bool ringing = s.ringing && s.ringing->kind == Fired::Kind::timer;
        const QString note = ringing ? QStringLiteral("Timer done")
                             : s.timer.endsAt ? QStringLiteral("Rings here, on the pill.")
                                              : QStringLiteral("Pick a length and start");
        std::optional<double> rate;
        if (s.timer.endsAt) rate = d >= 1 ? -1000 / d : -1000;
        hero_->show(TimeTool::countdownText(left), note, d >= 1 ? left / d : left, rate);
        hero_->ring()->setInk(ringing ? QStringLiteral("ink-pink") : QString());
        hero_->ring()->setSymbol(ringing ? QStringLiteral("bell.fill") : QStringLiteral("hourglass"),
                                 ringing ? QStringLiteral("ink-pink") : QString());
        if (wasRinging_ && *wasRinging_ != ringing) hero_->ring()->bounce();
        wasRinging_ = ringing;
    }

private:
    Hero* hero_;
    std::optional<bool> wasRinging_;
};

// The laps, newest first: "Lap n", a tag on the best and the slowest, the split. From five
// laps on they scroll within 120 points. A new lap comes in with the pop.
class Laps : public QWidget {
public:
    explicit Laps(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
        setFixedWidth(128);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }
    void set(const QList<double>& laps) {
        if (laps == laps_) return;
        const qsizetype before = laps_.size();
        laps_ = laps;
        if (holder_) retireDayWidget(holder_);
        holder_ = nullptr;
        scroll_ = nullptr;
        QWidget* holder = nullptr;
        if (laps.size() >= 5) {
            scroll_ = new TileScroll(6, this);
            scroll_->setMaximumHeight(120);
            scroll_->setMinimumHeight(std::min<int>(120, int(laps.size()) * 21));
            holder = scroll_;
        } else {
            holder = new QWidget(this);
            auto* rows = new QVBoxLayout(holder);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(6);
        }
        const auto extremes = TimeTool::lapExtremes(laps);
        for (qsizetype i = laps.size() - 1; i >= 0; --i) {
            QWidget* row = lapRow(i, extremes, holder);
            if (scroll_) scroll_->addRow(row);
            else static_cast<QVBoxLayout*>(holder->layout())->addWidget(row);
            if (before > 0 && i >= before) popIn(row);
        }
        if (!scroll_) static_cast<QVBoxLayout*>(holder->layout())->addStretch(1);
        holder_ = holder;
        column_->addWidget(holder, 0, Qt::AlignVCenter);
        holder->show();
    }
    const QList<double>& laps() const { return laps_; }
    TileScroll* scroll() const { return scroll_; }

private:
    QWidget* lapRow(qsizetype i, const std::optional<TimeTool::LapExtremes>& extremes, QWidget* parent) {
        const double split = i == 0 ? laps_[0] : laps_[i] - laps_[i - 1];
        QString accent = QStringLiteral("muted-deep");
        QString tag;
        if (extremes && extremes->best == i) accent = QStringLiteral("ink-green"), tag = QStringLiteral("best");
        if (extremes && extremes->worst == i) accent = QStringLiteral("ink-pink"), tag = QStringLiteral("slow");
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(dayLabel(QStringLiteral("Lap ") + QString::number(i + 1), 12, 500, QStringLiteral("muted-deep"), row));
        if (!tag.isEmpty()) line->addWidget(dayLabel(tag, 11, 600, accent, row));
        line->addStretch(1);
        line->addSpacing(4);
        line->addWidget(dayLabel(TimeTool::elapsedText(split), 12, 500, QStringLiteral("ink"), row));
        row->setAccessibleName(QStringLiteral("Lap ") + QString::number(i + 1) + (tag.isEmpty() ? QString() : QStringLiteral(", ") + tag) +
                               QStringLiteral(", ") + TimeTool::elapsedText(split));
        return row;
    }
    QVBoxLayout* column_;
    QList<double> laps_;
    QWidget* holder_ = nullptr;
    TileScroll* scroll_ = nullptr;
};

class StopwatchPane : public Pane {
public:
    explicit StopwatchPane(QWidget* parent) : Pane(parent) {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(16);
        auto* col = new QVBoxLayout;
        col->setSpacing(6);
        digits_ = new BigTime(QString(), BigTime::Size::hero, QStringLiteral("ink"), this, true);
        sub_ = dayLabel(QString(), 13, 400, QStringLiteral("muted-deep"), this);
        col->addStretch(1);
        col->addWidget(digits_, 0, Qt::AlignLeft);
        col->addWidget(sub_);
        col->addStretch(1);
        row_->addLayout(col, 1);
    }
    void refresh(const TimeState& s, double now) override {
        const bool running = s.stopwatch.startedAt.has_value();
        const double elapsed = TimeTool::stopwatchElapsed(s.stopwatch, now);
        const auto p = TimeTool::elapsedParts(elapsed);
        digits_->setRolls(!running);
        digits_->setText(p.h == 0 ? QString::asprintf("%lld:%02lld", p.m, p.s)
                                  : QString::asprintf("%lld:%02lld:%02lld", p.h, p.m, p.s));
        const QList<double>& laps = s.stopwatch.laps;
        QString sub;
        if (!laps.isEmpty())
            sub = QStringLiteral("Lap ") + QString::number(laps.size() + 1) + QStringLiteral(", ") +
                  TimeTool::elapsedText(elapsed - laps.last());
        else if (running)
            sub = QStringLiteral("Running. Lap to split it.");
        else
            sub = elapsed > 0 ? QStringLiteral("Paused.") : QStringLiteral("Ready when you are.");
        sub_->setText(sub);
        if (laps.isEmpty()) {
            if (laps_) {
                popOut(laps_);
                laps_ = nullptr;
            }
            if (!ring_) {
                ring_ = new DayRing(this);
                ring_->setSymbol(QStringLiteral("stopwatch"));
                row_->addWidget(ring_, 0, Qt::AlignVCenter);
                if (shown_) popIn(ring_);
            }
            ring_->set(std::fmod(elapsed, 60000.0) / 60000.0,
                       running ? std::optional<double>(1.0 / 60) : std::nullopt);
        } else {
            if (ring_) {
                popOut(ring_);
                ring_ = nullptr;
            }
            if (!laps_) {
                laps_ = new Laps(this);
                row_->addWidget(laps_, 0, Qt::AlignVCenter);
                if (shown_) popIn(laps_);
            }
            laps_->set(laps);
        }
        shown_ = true;
    }
    DayRing* ring() const { return ring_; }
    Laps* laps() const { return laps_; }

private:
    QHBoxLayout* row_;
    BigTime* digits_;
    QLabel* sub_;
    DayRing* ring_ = nullptr;
    Laps* laps_ = nullptr;
    bool shown_ = false;
};

// What rang, in words, beside a full pink ring whose bell bounces at each new ring.
class RingingPane : public Pane {
public:
    explicit RingingPane(QWidget* parent) : Pane(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* col = new QVBoxLayout;
        col->setSpacing(6);
        QFont titleFont = Theme::font(Theme::Face::display, 32, 600);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.96 * spec(Theme::skin()).fonts.tracking);
        title_ = new DayFitText(QString(), titleFont, QStringLiteral("ink"), 0.7, this);
        body_ = dayLabel(QString(), 13, 400, QStringLiteral("muted-deep"), this);
        body_->setWordWrap(true);
        col->addStretch(1);
        col->addWidget(title_);
        col->addWidget(body_);
        col->addStretch(1);
        row->addLayout(col, 1);
        ring_ = new DayRing(this);
        ring_->setInk(QStringLiteral("ink-pink"));
        ring_->setSymbol(QStringLiteral("bell.fill"), QStringLiteral("ink-pink"));
        ring_->set(1);
        row->addWidget(ring_, 0, Qt::AlignVCenter);
    }
    void refresh(const TimeState& s, double) override {
        if (!s.ringing) return;
        const Ringing& r = *s.ringing;
        Fired f{r.kind, r.at, false, r.alarmId, r.label};
        const auto w = TimeTool::words(f, [](double ms) {
            const auto p = LocalCal::current().parts(ms);
            return TimeTool::alarmClock(p.hour, p.minute);
        });
        title_->setText(w.title);
        body_->setText(w.body);
        body_->setVisible(!w.body.isEmpty());
        setAccessibleName(w.body.isEmpty() ? w.title : w.title + QStringLiteral(", ") + w.body);
        if (!at_ || *at_ != r.at) ring_->bounce();
        at_ = r.at;
    }

private:
    DayFitText* title_;
    QLabel* body_;
    DayRing* ring_;
    std::optional<double> at_;
};

class TimeBody : public QWidget {
public:
    TimeBody(TimeEngine& engine, AlarmDraft& draft, FocusEdit& focusEdit, TileContext& ctx, QWidget* parent)
        : QWidget(parent), engine_(&engine), draft_(draft), focusEdit_(focusEdit), ctx_(ctx) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(14);
        picker_ = new SegmentedPills(kModes, rawValue(engine.state().mode), true, [this](const QString& m) {
            if (!engine_ || engine_->state().ringing || draft_.editing) return;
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
            this, ctx_,
            [this]() -> std::optional<double> {
                if (!engine_) return std::nullopt;
                TimeWake::Displays shown;
                shown.tile = engine_->state().mode;
                return TimeWake::nextWake(engine_->state(), shown, nowMs());
            },
            [this] { tick(); });
        sync();
    }
    Pane* pane() const { return pane_; }

private:
    void sync() {
        if (!engine_) return;
        const TimeState& s = engine_->state();
        picker_->setSelection(rawValue(s.mode));
        const bool editor = editorOpen(s, draft_);
        // While something rings the picker keeps its place, unseen and out of reach; the editor
        // takes its room. (Hidden rather than faded by an effect: the swap in below sets one of
        // its own, and an effect left at full opacity is not drawn.)
        QSizePolicy keep = picker_->sizePolicy();
        keep.setRetainSizeWhenHidden(bool(s.ringing));
        picker_->setSizePolicy(keep);
        const bool shown = !editor && !s.ringing;
        if (picker_->isHidden() == shown) {
            picker_->setVisible(shown);
            if (shown) kitSwapIn(picker_);
        }
        const PaneKind kind = paneKind(s, draft_);
        if (!pane_ || kind != kind_) {
            // Later, not now: the old pane may be what sent the action (a toggle, a row click).
            if (pane_) {
                host_->removeWidget(pane_);
                retireDayWidget(pane_);
            }
            kind_ = kind;
            pane_ = makePane(kind);
            host_->addWidget(pane_);
            pane_->refresh(s, nowMs());
            pane_->show();
            kitSwapIn(pane_);
        } else {
            pane_->refresh(s, nowMs());
        }
        ticking_->rearm();
    }
    Pane* makePane(PaneKind kind) {
        switch (kind) {
        case PaneKind::ringing:
            return new RingingPane(this);
        case PaneKind::editor:
            return timePanes::makeAlarmEditor(draft_, ctx_, this);
        case PaneKind::focus:
            return new FocusPane(*engine_, focusEdit_, ctx_, this);
        case PaneKind::timer:
            return new TimerPane(ctx_, this);
        case PaneKind::stopwatch:
            return new StopwatchPane(this);
        case PaneKind::alarm:
            return timePanes::makeAlarmsPane(*engine_, draft_, ctx_, this);
        }
        return new TimerPane(ctx_, this);
    }
    void tick() {
        if (engine_ && pane_) pane_->refresh(engine_->state(), nowMs());
    }

    QPointer<TimeEngine> engine_;
    AlarmDraft& draft_;
    FocusEdit& focusEdit_;
    TileContext& ctx_;
    SegmentedPills* picker_;
    QVBoxLayout* host_;
    Pane* pane_ = nullptr;
    PaneKind kind_ = PaneKind::focus;
    DayTicking* ticking_;
};

class TimeFoot : public QWidget {
public:
    TimeFoot(TimeEngine& engine, AlarmDraft& draft, FocusEdit& focusEdit, TileContext& ctx, QWidget* parent)
        : QWidget(parent), engine_(&engine), draft_(draft), focusEdit_(focusEdit), ctx_(ctx) {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(8);
        QObject::connect(engine_, &TimeEngine::stateChanged, this, [this] { sync(); });
        QObject::connect(&draft_, &AlarmDraft::openChanged, this, [this] { sync(); });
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
        while (auto* item = row_->takeAt(0)) {
            if (auto* w = item->widget()) retireDayWidget(w);
            delete item;
        }
    }
    // What the footer shows: a new state redraws it only when that changes.
    QString signature(const TimeState& s) const {
        QStringList parts{rawValue(s.mode), s.ringing ? rawValue(s.ringing->kind) : QString(),
                          QString::number(int(draft_.editing)), QString::number(int(bool(s.focus.endsAt))),
                          QString::number(s.focus.focusMin), QString::number(int(bool(s.timer.endsAt))),
                          QString::number(s.timer.durationMs), QString::number(int(bool(s.stopwatch.startedAt))),
                          QString::number(s.stopwatch.laps.size()), QString::number(s.stopwatch.baseMs),
                          QString::number(s.alarms.size())};
        return parts.join(QLatin1Char('|'));
    }
    void sync() {
        if (!engine_) return;
        const TimeState& s = engine_->state();
        const QString shape = signature(s);
        // The alarm row keeps itself up to date; the other rows follow a few facts.
        if (shape == shape_ && row_->count() > 0) return;
        shape_ = shape;
        clear();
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
        case TimeState::Mode::focus:
            focusRow(s);
            return;
        case TimeState::Mode::timer:
            timerRow(s);
            return;
        case TimeState::Mode::stopwatch:
            stopwatchRow(s);
            return;
        case TimeState::Mode::alarm: {
            QWidget* alarms = timePanes::makeAlarmFoot(*engine_, draft_, ctx_, this);
            row_->addWidget(alarms, 1);
            kitSwapIn(alarms);
            return;
        }
        }
    }
    void focusRow(const TimeState& s) {
        const bool running = s.focus.endsAt.has_value();
        if (!running) {
            QList<SegmentOption> options;
            for (qint64 p : TimeTool::focusPresets) options.append({QString::number(p), QString::number(p)});
            const bool preset = isPreset(s.focus.focusMin);
            options.append({QStringLiteral("0"), preset ? QStringLiteral("Custom") : QString::number(s.focus.focusMin)});
            auto* pills = new SegmentedPills(
                options, preset ? QString::number(s.focus.focusMin) : QStringLiteral("0"), true,
                [this](const QString& v) {
                    if (!engine_) return;
                    const qint64 m = v.toLongLong();
                    if (m > 0) return act(TimeAction::focusPreset(m, FocusState::Phase::focus));
                    // The custom pill: a remembered length first, then the keyboard in the digits.
                    if (isPreset(engine_->state().focus.focusMin)) focusEdit_.setLength(*engine_, focusEdit_.customFocus());
                    focusEdit_.bump();
                },
                this);
            row_->addWidget(pills);
        }
        row_->addStretch(1);
        row_->addWidget(reset(TimeAction::plain(K::focusReset)));
        play(running, QStringLiteral("Pause"), K::focusPause, K::focusStart);
    }
    void timerRow(const TimeState& s) {
        const bool running = s.timer.endsAt.has_value();
        if (!running) {
            const QList<SegmentOption> options = {{QStringLiteral("1"), QStringLiteral("1m")},
                                                  {QStringLiteral("5"), QStringLiteral("5m")},
                                                  {QStringLiteral("15"), QStringLiteral("15m")}};
            std::optional<QString> selected;
            for (const auto& o : options)
                if (o.first.toDouble() * TimeTool::minute == s.timer.durationMs) selected = o.first;
            row_->addWidget(new SegmentedPills(
                options, selected, false, [this](const QString& v) { act(TimeAction::timerSet(v.toDouble() * TimeTool::minute)); },
                this));
        }
        auto* plus = button(QStringLiteral("+1"), {}, PindleButton::Kind::soft, true, TimeAction::timerAdd(60000));
        plus->setAccessibleName(QStringLiteral("Add a minute"));
        row_->addWidget(plus);
        row_->addStretch(1);
        row_->addWidget(reset(TimeAction::plain(K::timerReset)));
        play(running, QStringLiteral("Pause"), K::timerPause, K::timerStart);
    }
    void stopwatchRow(const TimeState& s) {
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
        play(running, QStringLiteral("Stop"), K::stopwatchPause, K::stopwatchStart);
    }
    // The row's last button: start, or the running clock's own halt.
    void play(bool running, const QString& halt, K pause, K start) {
        row_->addWidget(new ClockPlayButton(running, halt, [this, action = running ? pause : start] { act(TimeAction::plain(action)); }, this));
    }

    QPointer<TimeEngine> engine_;
    AlarmDraft& draft_;
    FocusEdit& focusEdit_;
    TileContext& ctx_;
    QHBoxLayout* row_;
    QString shape_;
};

} // namespace timeTileDetail

using namespace timeTileDetail;

void AlarmDraft::begin(const std::optional<Alarm>& alarm) {
    id = alarm ? std::optional(alarm->id) : std::nullopt;
    label = alarm ? alarm->label : QString();
    change(alarm ? alarm->hour : 7, alarm ? alarm->minute : 0, alarm ? alarm->days : QList<qint64>());
    emit edited();
    if (!editing) {
        editing = true;
        emit openChanged();
    }
}

TimeAction AlarmDraft::action() const {
    if (id) return TimeAction::alarmEdit(*id, hour, minute, label, days);
    return TimeAction::alarmAdd(hour, minute, label, days);
}

void AlarmDraft::save(TimeEngine& engine) {
    const TimeAction a = action();
    editing = false;
    engine.act(a);
    emit openChanged();
}

void AlarmDraft::cancel() {
    if (!editing) return;
    editing = false;
    emit openChanged();
}

void AlarmDraft::change(qint64 h, qint64 m, const QList<qint64>& d) {
    if (h == hour && m == minute && d == days) return;
    hour = h;
    minute = m;
    days = d;
    emit edited();
}

void AlarmDraft::setPM(bool pm) { change((pm ? 12 : 0) + hour % 12, minute, days); }

void AlarmDraft::setHour12(qint64 h) { change((hour > 11 ? 12 : 0) + ((h % 12) + 12) % 12, minute, days); }

void AlarmDraft::setHour(qint64 h) { change(std::clamp<qint64>(h, 0, 23), minute, days); }

void AlarmDraft::stepHour(qint64 d) { change(((hour + d) % 24 + 24) % 24, minute, days); }

void AlarmDraft::stepMinute(qint64 d) { change(hour, ((minute + d) % 60 + 60) % 60, days); }

void AlarmDraft::setMinute(qint64 m) { change(hour, std::clamp<qint64>(m, 0, 59), days); }

void AlarmDraft::toggle(qint64 day) {
    QList<qint64> next = days;
    if (next.contains(day)) next.removeAll(day);
    else next = TimeTool::cleanDays(next + QList<qint64>{day});
    change(hour, minute, next);
}

void AlarmDraft::set(qint64 h, qint64 m) { change(h, m, days); }

void AlarmDraft::setLabel(const QString& text) {
    const QString kept = text.left(TimeTool::labelMax);
    if (kept == label) return;
    label = kept;
    emit edited();
}

TimeTile::TimeTile(IslandLiveService& live, TimeEngine& engine)
    : live_(&live), engine_(&engine), draft_(std::make_unique<AlarmDraft>()), focusEdit_(std::make_unique<FocusEdit>()) {
    spec_ = TileCatalog::builtInSpec(QStringLiteral("time"))
                .value_or(TileSpec{QStringLiteral("time"), QStringLiteral("Time"), QStringLiteral("Time"), 384,
                                   QStringLiteral("tone-violet"), 20, true});
}

std::shared_ptr<Tile> TimeTile::make(IslandLiveService& live, TimeEngine& engine) {
    return std::make_shared<TimeTile>(live, engine);
}

QString TimeTile::meta() const {
    TimeEngine* engine = engine_.data();
    if (!engine) return {};
    const auto next = TimeTool::nextAlarm(engine->state());
    if (!next) return {};
    const auto at = next->snoozeAt ? next->snoozeAt : next->nextAt;
    if (!at) return {};
    const auto p = LocalCal::current().parts(*at);
    return QStringLiteral("Alarm ") + TimeTool::alarmClock(p.hour, p.minute);
}

TileGlyph TimeTile::glyph() const {
    TimeEngine* engine = engine_.data();
    if (!engine) return TileGlyph::ofSymbol(QStringLiteral("timer"));
    switch (engine->state().mode) {
    case TimeState::Mode::focus:
        return TileGlyph::ofSymbol(QStringLiteral("timer"));
    case TimeState::Mode::stopwatch:
        return TileGlyph::ofSymbol(QStringLiteral("stopwatch"));
    case TimeState::Mode::timer:
        return TileGlyph::ofSymbol(QStringLiteral("hourglass"));
    case TimeState::Mode::alarm:
        return TileGlyph::ofSymbol(QStringLiteral("alarm"));
    }
    return TileGlyph::ofSymbol(QStringLiteral("timer"));
}

QWidget* TimeTile::body(TileContext& ctx) {
    TimeEngine* engine = engine_.data();
    return engine ? makeTimeBody(*engine, *draft_, *focusEdit_, ctx) : new QWidget;
}

QWidget* TimeTile::foot(TileContext& ctx) {
    TimeEngine* engine = engine_.data();
    return engine ? makeTimeFoot(*engine, *draft_, *focusEdit_, ctx) : nullptr;
}

void TimeTile::panelOpened(TileContext&) {
    if (!live_) return;
    live_->setPaused(true);
    live_->refresh();
}

void TimeTile::panelClosed(TileContext&) {
    if (!live_) return;
    live_->setPaused(false);
    live_->refresh();
}

qint64 FocusEdit::customFocus() const {
    const AppSettings settings = store_ ? AppSettings(*store_) : AppSettings();
    return std::clamp<qint64>(settings.focusCustom().value_or(40), TimeTool::focusMin, TimeTool::focusMax);
}

void FocusEdit::setLength(TimeEngine& engine, qint64 minutes) const {
    const qint64 m = std::clamp<qint64>(minutes, TimeTool::focusMin, TimeTool::focusMax);
    engine.act(TimeAction::focusPreset(m, FocusState::Phase::focus));
    if (isPreset(m)) return;
    (store_ ? AppSettings(*store_) : AppSettings()).setFocusCustom(m);
}

QWidget* makeTimeBody(TimeEngine& engine, AlarmDraft& draft, FocusEdit& focusEdit, TileContext& ctx, QWidget* parent) {
    return new TimeBody(engine, draft, focusEdit, ctx, parent);
}

QWidget* makeTimeFoot(TimeEngine& engine, AlarmDraft& draft, FocusEdit& focusEdit, TileContext& ctx, QWidget* parent) {
    return new TimeFoot(engine, draft, focusEdit, ctx, parent);
}

} // namespace vetra
