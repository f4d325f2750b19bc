#include "VetraNative/Notch/NotchClock.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/System/Visibility.h"

namespace vetra {

namespace {

// The screens are awake and the notch window shows.
bool canBeSeen() { return Visibility::shared().state().seen(); }

// Every change of what can be seen, a time-zone change and the system clock being set start
// the clock again, until the subscription goes. The locale is read at each tick, so a new one
// shows from the next minute.
Subscription watchChanges(std::function<void()> changed) {
    Subscription seen = Visibility::shared().addListener(changed);
    const QMetaObject::Connection set =
        QObject::connect(&TimeChanges::shared(), &TimeChanges::changed, &TimeChanges::shared(), changed);
    return Subscription([seen, set]() mutable {
        seen.cancel();
        QObject::disconnect(set);
    });
}

} // namespace

NotchClock::Deps NotchClock::forApp(TileContext& ctx) {
    Deps d;
    d.enabled = [] { return AppSettings(VetraStore::shared()).notchClock(); };
    d.panelOpen = [c = &ctx] { return c->panelOpen(); };
    return d;
}

NotchClock::NotchClock(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.timers) deps_.timers = std::make_unique<QtNotchTimers>();
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.use24) deps_.use24 = [] { return HourCycle::use24(); };
    if (!deps_.cal) deps_.cal = [] { return LocalCal::current(); };
    if (!deps_.enabled) deps_.enabled = [] { return true; };
    if (!deps_.visible) deps_.visible = &canBeSeen;
    if (!deps_.watch) deps_.watch = &watchChanges;
}

void NotchClock::tick() {
    const double now = deps_.now();
    const bool use24 = deps_.use24();
    const bool on = deps_.enabled();
    const LocalCal cal = deps_.cal();
    emit ticked(on ? std::optional<QString>(WallClock::shortTime(now, use24, cal)) : std::nullopt);
    const std::optional<QString> day = on ? std::optional<QString>(WallClock::dayShort(now, use24, cal)) : std::nullopt;
    // While the panel is closed the bar keeps its text; opening the panel ticks again. A bar
    // with no text yet gets its first one at once: it lays its clock out by it, and the first
    // open's travelling clock aims at where it put it.
    const bool open = deps_.panelOpen && deps_.panelOpen();
    if (deps_.bar && (open || !day || !deps_.bar->clock()) && deps_.bar->clock() != day) deps_.bar->setClock(day);
}

void NotchClock::start() {
    tick();
    // The watches go in at the first start even when the clock cannot run yet: a clock first
    // started while its window is still hidden would otherwise never hear it show.
    if (!watching_) {
        watching_ = true;
        watch_ = deps_.watch([this] { start(); });
    }
    if (deps_.enabled() && deps_.visible()) {
        arm();
        return;
    }
    if (timer_) deps_.timers->cancel(timer_);
    timer_ = 0;
}

void NotchClock::arm() {
    if (timer_) deps_.timers->cancel(timer_);
    const double now = deps_.now();
    const double next = WallClock::nextMinute(now);
    // Just after the boundary, so the tick never lands a hair before the minute turns.
    timer_ = deps_.timers->after((next - now) / 1000 + 0.05, [this] {
        timer_ = 0;
        tick();
        arm();
    });
}

} // namespace vetra
