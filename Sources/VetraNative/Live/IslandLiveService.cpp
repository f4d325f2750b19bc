#include "VetraNative/Live/IslandLiveService.h"

#include "VetraNative/Calls/CallIcons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QDateTime>

namespace vetra {

namespace {

QString zeroDigits(QString text) {
    for (QChar& c : text)
        if (c.isDigit()) c = QLatin1Char('0');
    return text;
}

} // namespace

IslandLiveService::IslandLiveService(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer); // well within the 50 ms the line may be late
    connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
    if (!sources_.now)
        sources_.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
    if (!sources_.events) sources_.events = [] { return QList<DayEvent>(); };
    if (!sources_.callShow) sources_.callShow = [] { return CallShow{}; };
    if (!sources_.call) sources_.call = [] { return std::optional<CallState>(); };
    if (!sources_.visible) sources_.visible = [] { return true; };
}

void IslandLiveService::start() {
    if (started_) return;
    started_ = true;
    if (sources_.watchTime) subscriptions_.append(sources_.watchTime([this] { refresh(); }));
    if (sources_.watchVisibility) subscriptions_.append(sources_.watchVisibility([this] { refresh(); }));
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void IslandLiveService::focusToggle() {
    if (!sources_.time || !sources_.focusAct) return;
    const auto state = sources_.time();
    if (!state) return;
    sources_.focusAct(state->focus.endsAt.has_value());
}

void IslandLiveService::refresh() {
    timer_.stop();
    const std::optional<TimeState> timed = sources_.time ? sources_.time() : std::nullopt;
    // Without a time engine the line still carries calls: an empty time state has no focus,
    // timer, stopwatch or ringing alarm.
    const std::optional<TimeState> state = timed.value_or(TimeState{});
    const double now = sources_.now();
    const QList<DayEvent> events = sources_.events();
    const CallShow show = sources_.callShow();
    const std::optional<CallState> call = show.notch ? sources_.call() : std::nullopt;
    const bool callTime = show.pill == CallPill::time;

    if (island_.show) {
        const auto slot = IslandLive::slot(*state, events, now, call, callTime);
        line_ = slot ? std::optional(lineFor(*slot, *state, now, call, show.pill)) : lent_;
        if (island_.setReal) island_.setReal(line_);
        if (!island_.previewing || !island_.previewing()) island_.show(line_);
    }

    if (paused_ && timed) {
        const double left =
            state->focus.endsAt ? std::max(*state->focus.endsAt - now, 0.0) : state->focus.leftMs;
        BarFocus b;
        b.focusClock = TimeTool::countdownText(left);
        b.focusClockShape = zeroDigits(b.focusClock);
        b.focusRunning = state->focus.endsAt.has_value();
        b.focusMinutesLeft = left >= 60000 ? static_cast<int>(std::ceil(left / 60000)) : 0;
        if (b != bar_) {
            bar_ = b;
            emit barFocus(b);
        }
    }

    if (!sources_.visible()) return; // the visibility listener refreshes when it can be seen again
    std::optional<double> delay;
    if (paused_) {
        if (state->focus.endsAt) {
            const double d = *state->focus.endsAt - now;
            delay = d > 0 ? std::fmod(d - 1, 1000) + 1 : 1000;
        }
    } else {
        delay = IslandLive::nextChange(*state, events, now, call, callTime);
    }
    // A meeting weeks ahead is more milliseconds than a timer interval holds: wait as long as
    // one can and recompute then. A delay that is no number arms nothing.
    if (delay && !std::isnan(*delay))
        timer_.start(static_cast<int>(
            std::clamp(std::floor(*delay), 0.0, static_cast<double>(std::numeric_limits<int>::max()))));
}

bool IslandLiveService::taken() const {
    const std::optional<TimeState> timed = sources_.time ? sources_.time() : std::nullopt;
    const CallShow show = sources_.callShow();
    const std::optional<CallState> call = show.notch ? sources_.call() : std::nullopt;
    return IslandLive::slot(timed.value_or(TimeState{}), sources_.events(), sources_.now(), call,
                            show.pill == CallPill::time)
        .has_value();
}

void IslandLiveService::lend(const std::optional<LiveLine>& line) {
    lent_ = line;
    refresh();
}

std::optional<int> IslandLiveService::armedMs() const {
    if (!timer_.isActive()) return std::nullopt;
    return timer_.interval();
}

LiveLine IslandLiveService::lineFor(const IslandLive::Slot& slot, const TimeState& state, double now,
                                    const std::optional<CallState>& call, CallPill pill) {
    LiveLine line;
    line.kind = slot.kind;
    line.text = slot.text;
    line.id = slot.id;
    line.title = slot.title;
    line.progress = IslandLive::progress(slot, state, now);
    line.rate = IslandLive::drift(slot, state, now);
    const bool isCall = slot.kind == IslandLive::Kind::call;
    if (isCall) line.icon = CallIcons::forCall(call);
    line.mic = call && call->mic;
    line.clockBeside = isCall && pill == CallPill::clock;
    return line;
}

std::optional<LiveLine> IslandLiveService::demoCall(CallPill pill, double now) {
    const auto zoom = Calls::app(QStringLiteral("zoom"));
    if (!zoom) return std::nullopt;
    const CallState call{*zoom, true, true, now - (720000 + 5000)};
    const TimeState idle;
    const auto slot = IslandLive::slot(idle, {}, now, call, pill == CallPill::time);
    if (!slot) return std::nullopt;
    return lineFor(*slot, idle, now, call, pill);
}

} // namespace vetra
