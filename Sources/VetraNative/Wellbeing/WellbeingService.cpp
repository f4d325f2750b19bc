#include "VetraNative/Wellbeing/WellbeingService.h"

#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Platform/IdleTime.h"
#include "VetraNative/Platform/X11Connection.h"

#include <algorithm>
#include <cmath>
#include <QPointer>

namespace vetra {

namespace {
constexpr double kMaxSleepMs = 1'800'000; // 30 minutes
constexpr double kEyesMs = 20000;
const QString settingsKey = QStringLiteral("wellbeingSettings");
const QString waterKey = QStringLiteral("wellbeingWater");
} // namespace

WellbeingService::Deps WellbeingService::forApp(TileContext& ctx) {
    Deps d{&VetraStore::shared(), &ctx};
    // A headless run opens no display to read the idle time from.
    if (!Env::headless()) {
        auto idle = std::make_shared<IdleTime>(X11Connection::shared());
        d.idleSeconds = [idle] { return idle->seconds(); };
    }
    return d;
}

WellbeingService::WellbeingService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.calendar) deps_.calendar = [] { return LocalCal::current(); };
    if (deps_.store) {
        if (const auto v = deps_.store->value(settingsKey))
            settings_ = WellbeingSettings::fromJSON(*v).value_or(WellbeingSettings{});
        if (const auto v = deps_.store->value(waterKey)) {
            storedLog_ = WaterLog::fromJSON(*v);
            log_ = storedLog_.value_or(WaterLog{});
        }
    }
    log_ = Water::rolled(log_, now(), cal());
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        wakeAt_.reset();
        tick();
    });
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, &WellbeingService::countdownTick);
}

int WellbeingService::streak() const { return Water::streak(log_, now(), cal()); }

void WellbeingService::start() {
    if (started_) return;
    started_ = true;
    due_ = NudgeClock::reset(settings_, now(), cal());
    emit changed();
    tick();
}

void WellbeingService::back() {
    due_ = NudgeClock::rested(due_, now(), settings_, cal());
    tick();
}

void WellbeingService::storeLog() {
    if (deps_.store) deps_.store->write(JSONObject{{waterKey, log_.toJSON()}});
    storedLog_ = log_;
}

NudgeClock::Block WellbeingService::block() const {
    if (deps_.timeFocusRunning && deps_.timeFocusRunning()) return NudgeClock::Block::focus;
    if (deps_.tiles && deps_.tiles->focusMode()) return NudgeClock::Block::focus;
    if (deps_.store) {
        if (const auto ultra = deps_.store->value(QStringLiteral("ultraFocus")); ultra && ultra->object()) {
            const auto on = ultra->member(QStringLiteral("on"));
            const auto ends = ultra->member(QStringLiteral("endsAt"));
            if (on && on->boolValue() == true && ends && ends->number() && *ends->number() > now())
                return NudgeClock::Block::focus;
        }
    }
    if (deps_.screenUnavailable && deps_.screenUnavailable()) return NudgeClock::Block::away;
    if (deps_.idleSeconds)
        if (const auto idle = deps_.idleSeconds(); idle && *idle >= 300) return NudgeClock::Block::away;
    return NudgeClock::Block::none;
}

void WellbeingService::tick() {
    const double t = now();
    const WaterLog rolled = Water::rolled(log_, t, cal());
    bool moved = rolled != log_;
    log_ = rolled;
    // A new day (or a log never stored yet) is written once.
    if (log_ != storedLog_) storeLog();
    const auto step = NudgeClock::tick(due_, t, block(), settings_, cal());
    if (step.due != due_) moved = true;
    due_ = step.due;
    if (step.fire && !show(*step.fire)) {
        due_[*step.fire] = t + NudgeClock::holdMs;
        moved = true;
    }
    if (moved) emit changed();
    arm(step.wake);
}

void WellbeingService::arm(std::optional<double> wake) {
    timer_.stop();
    wakeAt_.reset();
    if (!started_) return;
    const double t = now();
    // One second past the next local midnight rolls the water log over.
    const double rollover = addDays(cal(), Instant(t), DayCount(1)).ms + 1000;
    std::optional<double> first;
    for (const auto& [n, at] : due_)
        if (!first || at < *first) first = at;
    double target = rollover;
    if (first && *first > t) target = std::min(*first, rollover);
    else if (first) target = std::min(wake.value_or(t + NudgeClock::holdMs), rollover);
    const double delay = std::clamp(target - t, 0.0, kMaxSleepMs);
    wakeAt_ = t + delay;
    timer_.start(int(std::ceil(delay)));
}

WellbeingService::Words WellbeingService::words(Nudge n, const WellbeingSettings& s, int glasses) {
    switch (n) {
    case Nudge::water: {
        QString sub;
        if (s.goal - glasses < 1) sub = QStringLiteral("Goal met. One more never hurts.");
        else if (s.unit == WaterUnit::glasses) sub = QStringLiteral("%1 of %2 glasses so far").arg(glasses).arg(s.goal);
        else sub = Water::amount(glasses, s.unit) + QStringLiteral(" of ") + Water::amount(s.goal, s.unit) + QStringLiteral(" so far");
        return {QStringLiteral("Time for a glass of water"), sub, QStringLiteral("+1 glass")};
    }
    case Nudge::stand:
        return {QStringLiteral("Stand up and stretch"),
                QStringLiteral("%1 minutes at the desk. A minute on your feet.").arg(s.standEvery), QStringLiteral("Done")};
    case Nudge::eyes:
        return {QStringLiteral("Look 20 feet away"), QStringLiteral("20 seconds, eyes off the screen"), QStringLiteral("Done")};
    }
    return {};
}

bool WellbeingService::show(Nudge n) {
    const Words w = words(n, settings_, log_.glasses);
    VLOG(QStringLiteral("wellbeing: ") + rawValue(n) + QStringLiteral(" nudge"));
    if (!deps_.tiles) return false;
    PeekAsk ask;
    ask.id = QStringLiteral("wellbeing-") + rawValue(n);
    ask.title = w.title;
    ask.sub = w.sub;
    ask.ms = n == Nudge::eyes ? kEyesMs : 14000;
    ask.yes = w.yes;
    ask.no = QStringLiteral("Later");
    ask.color = QStringLiteral("#F27BB5");
    QPointer<WellbeingService> self(this);
    ask.approve = [self, n] {
        if (self) self->answered(n, true);
    };
    ask.deny = [self, n] {
        if (self) self->answered(n, false);
    };
    // Only a card that is really on the pill counts as shown: one the notch merely queues
    // (its pill hidden, say) is taken back and the nudge held, so the eyes countdown never
    // runs for a card nobody sees.
    bool shown = false;
    ask.shown = [&shown] { shown = true; };
    const bool taken = deps_.tiles->peekAsk(ask);
    if (taken && !shown) deps_.tiles->retractAsk(ask.id);
    if (!taken || !shown) return false;
    if (n == Nudge::eyes) startCountdown();
    return true;
}

void WellbeingService::answered(Nudge n, bool yes) {
    if (n == Nudge::eyes) stopCountdown();
    if (!yes) {
        due_ = NudgeClock::snooze(due_, n, now());
    } else if (n == Nudge::water) {
        addGlass(1);
        return;
    } else {
        due_ = NudgeClock::done(due_, n, now(), settings_, cal());
    }
    emit changed();
    arm(std::nullopt);
}

void WellbeingService::addGlass(int n) {
    log_ = Water::add(log_, n, settings_.goal, now(), cal());
    storeLog();
    if (n > 0) {
        due_ = NudgeClock::done(due_, Nudge::water, now(), settings_, cal());
        if (deps_.tiles)
            deps_.tiles->flash(log_.glasses == settings_.goal ? Mood::celebrate : Mood::happy, 1200);
    }
    emit changed();
    if (n > 0) arm(std::nullopt);
}

void WellbeingService::update(const std::function<void(WellbeingSettings&)>& change) {
    WellbeingSettings next = settings_;
    change(next);
    if (next == settings_) return;
    const WellbeingSettings old = settings_;
    settings_ = next;
    if (deps_.store) deps_.store->write(JSONObject{{settingsKey, next.toJSON()}});
    if (next.goal != old.goal) {
        log_ = Water::settle(Water::rolled(log_, now(), cal()), next.goal);
        storeLog();
    }
    const auto fresh = NudgeClock::reset(next, now(), cal());
    for (Nudge n : allNudges) {
        if (!next.on(n)) {
            due_.erase(n);
            continue;
        }
        const bool same = old.on(n) && old.every(n) == next.every(n) && old.hours == next.hours && due_.count(n);
        if (!same && fresh.count(n)) due_[n] = fresh.at(n);
    }
    emit changed();
    arm(std::nullopt);
}

LiveLine WellbeingService::countdownLine(int left) {
    LiveLine line;
    line.kind = IslandLive::Kind::break_;
    line.text = QStringLiteral("0:%1").arg(left, 2, 10, QLatin1Char('0'));
    line.progress = left / (kEyesMs / 1000.0);
    line.rate = -1000.0 / kEyesMs;
    return line;
}

void WellbeingService::startCountdown() {
    // A line the time engine, a call or a meeting holds keeps its place.
    if (!deps_.paintCountdown) return;
    if (deps_.liveLineTaken && deps_.liveLineTaken()) return;
    countdownEnd_ = now() + kEyesMs;
    countdown_.start();
    countdownTick();
}

void WellbeingService::countdownTick() {
    const int left = int(std::round((countdownEnd_ - now()) / 1000.0));
    if (left < 1) {
        stopCountdown();
        return;
    }
    if (deps_.paintCountdown) deps_.paintCountdown(left);
}

void WellbeingService::stopCountdown() {
    if (!countdown_.isActive()) return;
    countdown_.stop();
    if (deps_.paintCountdown) deps_.paintCountdown(std::nullopt);
}

} // namespace vetra
