#include "VetraNative/Day/SchedulerService.h"

#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Sync/SeedRows.h"
#include "VetraCore/Time/TimeState.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/Platform/WallTimer.h"
#include "VetraNative/System/Visibility.h"

#include <algorithm>
#include <cmath>
#include <QPointer>
#include <QUuid>

namespace vetra {

namespace schedulerDetail {

const QString kStateKey = QStringLiteral("schedulerCheckInState");
const QString kLogKey = QStringLiteral("schedulerCheckIns");
const QString kLogAsideKey = QStringLiteral("schedulerCheckIns.unreadable");
const QString kPolicyKey = QStringLiteral("timeCheckPolicy");
// A snooze longer than a week is a week.
constexpr double kLongestSnoozeMin = 7 * 24 * 60;

// The rows of a stored list. A list that does not read whole is kept aside untouched (once)
// and read row by row, so the next save never writes an empty list over what the user had.
template <class T> QList<T> readRows(VetraStore& store, const QString& key, const QString& asideKey) {
    const auto stored = store.value(key);
    if (!stored) return {};
    if (auto whole = fromJSON<QList<T>>(*stored)) return *whole;
    if (store.value(asideKey) != stored) {
        VLOG(QStringLiteral("scheduler: ") + key + QStringLiteral(" does not read whole; kept aside as ") + asideKey);
        store.write(JSONObject{{asideKey, *stored}});
    }
    QList<T> rows;
    for (const JSONValue& v : stored->items())
        if (auto row = fromJSON<T>(v)) rows.append(*row);
    return rows;
}

QString minutesText(double m) {
    if (std::floor(m + 0.5) == std::trunc(m)) return QString::number(qint64(std::trunc(m)));
    return shortestDoubleText(m);
}

} // namespace schedulerDetail

using namespace schedulerDetail;

SchedulerService::SchedulerService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // The triggers live in a store the builder chose; one made without is a programming error.
    if (!deps_.store) qFatal("SchedulerService: built without a store");
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.cal) deps_.cal = [] { return LocalCal::current(); };
    if (!deps_.zone) deps_.zone = [] { return defaultTriggerTZ(); };
    if (!deps_.day) deps_.day = [] { return DayView::empty(); };
    if (!deps_.tasks) deps_.tasks = [] { return QList<TodayTask>(); };
    if (!deps_.screenUnavailable) deps_.screenUnavailable = [] { return false; };
    if (!deps_.focusMode) deps_.focusMode = [] { return false; };
    if (!deps_.newId) deps_.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); };
    for (int i = 0; i < 3; ++i) {
        timers_[i] = new WallTimer(this);
        // A kernel-cancelled deadline means the clock was set: everything is worked out anew.
        connect(timers_[i], &WallTimer::clockStepped, this, [this] { woke(); });
    }
    connect(timers_[int(Slot::triggers)], &WallTimer::fired, this, [this] {
        armed_[int(Slot::triggers)].reset();
        fireTriggers();
    });
    connect(timers_[int(Slot::checkIn)], &WallTimer::fired, this, [this] {
        armed_[int(Slot::checkIn)].reset();
        checkInIfDue();
    });
    connect(timers_[int(Slot::peek)], &WallTimer::fired, this, [this] {
        armed_[int(Slot::peek)].reset();
        fireTimePeek();
    });
    // The erase may come from any thread; the forgetting is done on this one.
    QPointer<SchedulerService> self(this);
    erase_ = deps_.store->onErase([self] {
        QMetaObject::invokeMethod(self.data(), [self] {
            if (self) self->forgetAll();
        });
    });
}

void SchedulerService::forgetAll() {
    erased_ = true;
    for (int i = 0; i < 3; ++i) arm(Slot(i), std::nullopt);
    book_ = TriggerBook();
    triggers_.clear();
    lastPlan_.reset();
    peekBoundary_.reset();
    pendingCheckIn_ = false;
    policy_ = TimeCheckPolicy();
    VLOG(QStringLiteral("scheduler: the store was erased; nothing more fires in this run"));
    emit changed();
}

SchedulerService::~SchedulerService() = default;

SchedulerService::Deps SchedulerService::forApp(DayService& day, TaskStore& tasks) {
    Deps d;
    d.store = &VetraStore::shared();
    QPointer<DayService> seen(&day);
    QPointer<TaskStore> list(&tasks);
    d.day = [seen] { return seen ? seen->view() : DayView::empty(); };
    d.tasks = [list] { return list ? list->tasks() : QList<TodayTask>(); };
    d.screenUnavailable = [] { return SchedulerService::screenUnavailable(); };
    d.changes = &TimeChanges::shared();
    d.visibility = &Visibility::shared();
    return d;
}

bool SchedulerService::screenUnavailable() { return !Visibility::shared().state().screensOn; }

std::optional<double> SchedulerService::armedAt(Slot slot) const { return armed_[int(slot)]; }
WallTimer* SchedulerService::timer(Slot slot) const { return timers_[int(slot)]; }

void SchedulerService::arm(Slot slot, std::optional<double> at) {
    WallTimer* t = timers_[int(slot)];
    t->cancel();
    armed_[int(slot)].reset();
    if (!at || erased_) return;
    const double n = now();
    // Capped: a far deadline wakes early, finds nothing due and arms again for the rest.
    const double wait = std::clamp(*at - n, 0.0, maxWaitMs);
    armed_[int(slot)] = n + wait;
    t->armAt(n + wait);
}

TimeCheckPolicy SchedulerService::setPolicy(const TimeCheckPolicy& policy) {
    policy_ = TimeCheckPolicy::clean(rawValue(policy.mode), policy.activeHours);
    deps_.store->encode(kPolicyKey, policy_);
    if (started_) armTimePeek();
    emit changed();
    return policy_;
}

void SchedulerService::start() {
    if (started_) return;
    started_ = true;
    loadTriggers();
    const auto stored = deps_.store->value(kPolicyKey);
    if (stored) {
        const auto mode = (*stored)[QStringLiteral("mode")];
        const auto hours = (*stored)[QStringLiteral("activeHours")];
        if (mode && mode->string() && hours && hours->string())
            policy_ = TimeCheckPolicy::clean(mode->string(), hours->string());
    }
    armTriggers();
    armCheckIn();
    armTimePeek();
    if (deps_.changes) connect(deps_.changes, &TimeChanges::changed, this, [this] { woke(); });
    if (deps_.visibility) {
        woke_ = deps_.visibility->addWakeListener([this] { woke(); });
        // The screen coming back (the lock or the screen saver ends) counts as a wake too.
        screensOn_ = deps_.visibility->state().screensOn;
        seen_ = deps_.visibility->addListener([this] {
            const bool on = deps_.visibility->state().screensOn;
            const bool back = on && !screensOn_;
            screensOn_ = on;
            if (back) woke();
        });
    }
    emit changed();
}

void SchedulerService::woke() {
    if (!started_ || erased_) return;
    fireTriggers();
    checkInIfDue();
    armTimePeek();
}

void SchedulerService::loadTriggers() {
    book_.triggers = readRows<Trigger>(*deps_.store, triggersKey(), unreadableTriggersKey());
    book_.load(now());
    triggers_ = book_.triggers;
}

void SchedulerService::persistTriggers() {
    triggers_ = book_.triggers;
    deps_.store->encode(triggersKey(), book_.triggers);
    emit changed();
}

void SchedulerService::armTriggers() { arm(Slot::triggers, book_.nextDeadline()); }

void SchedulerService::armCheckIn() { arm(Slot::checkIn, Clock::parseISO(checkInState().nextAt)); }

void SchedulerService::armTimePeek() {
    peekBoundary_ = TimePeek::next(now(), policy_, {}, cal());
    arm(Slot::peek, peekBoundary_);
}

void SchedulerService::notify(const QString& title, const QString& kind, const std::optional<QString>& sub) {
    VLOG(QStringLiteral("scheduler: fired \"") + title + QStringLiteral("\" (") + kind + QLatin1Char(')'));
    emit firing(Fire{title, kind, sub});
}

void SchedulerService::fireTriggers() {
    if (erased_) return;
    const QList<Trigger> fired = book_.fireDue(now());
    if (!fired.isEmpty()) {
        persistTriggers();
        for (const Trigger& t : fired) notify(t.name, t.action.type, std::nullopt);
    }
    armTriggers();
}

CheckInState SchedulerService::checkInState() {
    if (auto state = deps_.store->decode<CheckInState>(kStateKey); state && !state->nextAt.isEmpty()) return *state;
    const double next = CheckIn::next(now(), checkInPolicy(), {}, std::nullopt, cal());
    const CheckInState fresh{JSDate::iso(next), std::nullopt};
    setCheckInState(fresh);
    return fresh;
}

void SchedulerService::setCheckInState(const CheckInState& state) { deps_.store->encode(kStateKey, state); }

void SchedulerService::checkInIfDue() {
    if (erased_) return;
    const auto nextAt = Clock::parseISO(checkInState().nextAt);
    if (!nextAt || *nextAt > now()) {
        armCheckIn();
        return;
    }
    // Nothing fires and nothing is armed during focus: its end, or the next wake, asks again.
    if (focusMode()) return;
    fireCheckIn(now());
}

void SchedulerService::fireCheckIn(double at) {
    notify(QStringLiteral("What did you do in the last two hours?"), QStringLiteral("check_in"), std::nullopt);
    pendingCheckIn_ = true;
    const double next = CheckIn::next(at, checkInPolicy(), {}, JSDate::iso(at), cal());
    setCheckInState({JSDate::iso(next), checkInState().lastAt});
    armCheckIn();
    emit changed();
}

void SchedulerService::fireTimePeek() {
    if (erased_) return;
    const double n = now();
    const double boundary = peekBoundary_.value_or(n);
    const auto ready = [&] {
        if (n < boundary - 1000) return false; // woke early: the wait is capped
        if (policy_.mode == TimeCheckMode::off) return false;
        if (!CheckIn::withinActiveHours(n, policy_.activeHours, cal())) return false;
        return !focusMode() && !deps_.screenUnavailable();
    };
    if (ready()) {
        const auto due = Clock::parseISO(checkInState().nextAt);
        if (due && *due <= n && TimePeek::sameMinute(n, *due)) {
            fireCheckIn(n);
        } else {
            const DayView day = deps_.day();
            const auto next = TimePeek::resolveNext(n, DayRules::busyBlocks(day), DayRules::planTasks(day), cal());
            const TimePeek::Words words = TimePeek::format(n, next, cal());
            notify(words.title, QStringLiteral("time_peek"), words.sub);
        }
    }
    armTimePeek();
}

QList<CheckInEntry> SchedulerService::todaysLog() {
    const LocalCal c = cal();
    const QString today = TimeTool::localDay(now(), c);
    QList<CheckInEntry> out;
    for (const CheckInEntry& e : readRows<CheckInEntry>(*deps_.store, kLogKey, kLogAsideKey)) {
        const auto at = Clock::parseISO(e.at);
        if (at && TimeTool::localDay(*at, c) == today) out.append(e);
    }
    return out;
}

SchedulerService::Logged SchedulerService::logAnswer(const QString& answer) {
    const QString at = JSDate::iso(now());
    const CheckInEntry entry{at, answer, {}, std::nullopt, QString()};
    QList<CheckInEntry> all = readRows<CheckInEntry>(*deps_.store, kLogKey, kLogAsideKey);
    all.append(entry);
    deps_.store->encode(kLogKey, all);
    const double next = CheckIn::next(now(), checkInPolicy(), {}, at, cal());
    setCheckInState({JSDate::iso(next), at});
    armCheckIn();
    pendingCheckIn_ = false;
    emit changed();
    return {entry, next, CheckIn::summarizeDay(todaysLog(), cal())};
}

double SchedulerService::snooze(std::optional<double> minutes) {
    const double m = minutes ? std::clamp(*minutes, 1.0, kLongestSnoozeMin) : double(checkInPolicy().snoozeMin);
    const double next = now() + m * 60000.0;
    setCheckInState({JSDate::iso(next), checkInState().lastAt});
    armCheckIn();
    pendingCheckIn_ = false;
    emit changed();
    return next;
}

Trigger SchedulerService::createTrigger(const QString& phrase, const std::optional<TriggerAction>& action,
                                        const std::optional<QString>& name) {
    const QString zone = deps_.zone();
    const TriggerPhrase::Split parts = TriggerPhrase::split(phrase, now(), zone);
    const Trigger t = book_.create(name.value_or(parts.action), parts.schedule,
                                   action.value_or(TriggerAction::reminder(parts.action)), zone, deps_.newId(), now());
    persistTriggers();
    armTriggers();
    return t;
}

QString SchedulerService::createTrigger(const QString& phrase, const QString& action) {
    const QString label = !action.isEmpty() ? action : TriggerPhrase::split(phrase, now(), deps_.zone()).action;
    try {
        const Trigger t = createTrigger(phrase, TriggerAction::reminder(label), label);
        const auto next = t.nextRun ? Clock::parseISO(*t.nextRun) : std::nullopt;
        const QString when = next ? EnIN::mediumShort(*next, TriggerPhrase::zoneCal(t.tz)) : QStringLiteral("a time I could not resolve");
        return QStringLiteral("Set: ") + label + QStringLiteral(", next at ") + when + QLatin1Char('.');
    } catch (const TriggerParseError& e) {
        return QStringLiteral("Could not understand \"") + phrase + QStringLiteral("\": ") + e.message();
    }
}

QString SchedulerService::listTriggers() const { return book_.listSentence(TriggerPhrase::zoneCal); }

QString SchedulerService::planMyDay() { return Planner::planSentence(buildPlan(), cal()); }

QString SchedulerService::logCheckIn(const QString& text) {
    const QString answer = text.trimmed();
    if (answer.isEmpty()) return QStringLiteral("No answer given.");
    const Logged logged = logAnswer(answer);
    return QStringLiteral("Logged. Next check-in around ") + EnIN::time(logged.nextAt, cal()) + QLatin1Char('.');
}

QString SchedulerService::snoozeCheckIn(std::optional<double> minutes) {
    const double m = minutes && *minutes > 0 ? std::min(*minutes, kLongestSnoozeMin) : double(checkInPolicy().snoozeMin);
    snooze(m);
    return QStringLiteral("Snoozed ") + minutesText(m) + QStringLiteral(" minutes.");
}

QList<ScheduleBlock> SchedulerService::buildPlan(const std::optional<QString>& date) {
    const double n = now();
    const LocalCal c = cal();
    const QString day = date.value_or(TimeTool::localDay(n, c));
    QList<PlanTask> tasks;
    QSet<QString> ids;
    for (const TodayTask& t : deps_.tasks()) {
        if (t.stateWord() != QLatin1String("new")) continue;
        if (SeedRows::isWebSeedRow(t.title(), t.source(), t.note()) || SeedRows::isSyncTestRow(t.title())) continue;
        tasks.append(PlanTask{t.id(), t.title(), 30, DayPriority::p1, std::nullopt, std::nullopt});
        ids.insert(t.id());
    }
    const DayView view = deps_.day();
    QList<BusyBlock> busy = DayRules::busyBlocks(view);
    if (const auto ultra = deps_.store->value(QStringLiteral("ultraFocus"))) {
        const auto on = (*ultra)[QStringLiteral("on")];
        const auto ends = (*ultra)[QStringLiteral("endsAt")];
        if (on && on->boolValue() == true && ends && ends->number() && *ends->number() > n)
            busy.prepend(BusyBlock{JSDate::iso(n), JSDate::iso(*ends->number()), QStringLiteral("Ultra focus")});
    }
    for (const PlanTask& t : DayRules::planTasks(view))
        if (!ids.contains(t.id)) tasks.append(t);
    const PlanInput input{day, tasks, busy, PlanPreferences::desktop(), checkInPolicy().intervalMin};
    const QList<ScheduleBlock> blocks = Planner::plan(input, c);
    lastPlan_ = std::make_pair(day, blocks);
    emit changed();
    return blocks;
}

} // namespace vetra
