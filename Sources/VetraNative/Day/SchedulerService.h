#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Scheduler/CheckIn.h"
#include "VetraCore/Scheduler/Planner.h"
#include "VetraCore/Scheduler/TimePeek.h"
#include "VetraCore/Scheduler/TriggerBook.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Today/TaskModel.h"

#include <functional>
#include <optional>
#include <QObject>

namespace vetra {

class DayService;
class TaskStore;
class TimeChanges;
class VetraStore;
class Visibility;
class WallTimer;

// The one scheduler of the app: the user's triggers, the two-hourly check-in and the time
// checks at the top of the hour, each a wall-clock deadline armed at most 30 minutes ahead
// and armed again after every firing, on wake, when the screen comes back, when the clock is
// set and when the zone changes. Every firing is told by `firing`. Once its store is erased
// it lets go of everything it read from it and fires and arms nothing more. Main thread only.
class SchedulerService : public QObject {
    Q_OBJECT
public:
    struct Fire {
        QString title;
        QString kind; // "check_in", "time_peek" or the trigger's action type
        std::optional<QString> sub;
        bool operator==(const Fire&) const = default;
    };

    struct Deps {
        VetraStore* store = nullptr;            // required: the triggers are kept there
        std::function<double()> now;            // default: the wall clock
        std::function<LocalCal()> cal;          // default: Gregorian in the system's zone
        std::function<QString()> zone;          // where new triggers are read; default: the system's
        std::function<DayView()> day;           // default: an empty day
        std::function<QList<TodayTask>()> tasks; // default: no tasks
        std::function<bool()> screenUnavailable; // default: screensAsleep or locked
        std::function<QString()> newId;          // default: a random lower-case UUID
        TimeChanges* changes = nullptr;          // clock set, zone changed
        Visibility* visibility = nullptr;        // wake, screen back
        std::function<bool()> focusMode;         // holds the check-in; default: never
    };

    enum class Slot { triggers, checkIn, peek };
    static constexpr double maxWaitMs = 1'800'000;
    static const CheckInPolicy& checkInPolicy() { return CheckInPolicy::desktop(); }

    explicit SchedulerService(Deps deps, QObject* parent = nullptr);
    ~SchedulerService() override;
    // The app's: over the run's day and task list, the process's clock changes and screens.
    static Deps forApp(DayService& day, TaskStore& tasks);
    // True while the screens sleep or the session is locked.
    static bool screenUnavailable();

    // Whether focus holds the check-in now.
    bool focusMode() const { return deps_.focusMode(); }

    void start();
    void checkInIfDue();
    // After sleep, a clock step, a zone change or the screen coming back.
    void woke();

    // The assistant's schedule host: each answers with one sentence.
    QString createTrigger(const QString& phrase, const QString& action);
    QString listTriggers() const;
    QString planMyDay();
    QString logCheckIn(const QString& text);
    QString snoozeCheckIn(std::optional<double> minutes);

    // Throws TriggerParseError; nothing changes then.
    Trigger createTrigger(const QString& phrase, const std::optional<TriggerAction>& action,
                          const std::optional<QString>& name);
    CheckInState checkInState();
    QList<CheckInEntry> todaysLog();
    struct Logged {
        CheckInEntry entry;
        double nextAt = 0;
        QString digest;
    };
    Logged logAnswer(const QString& answer);
    double snooze(std::optional<double> minutes);
    QList<ScheduleBlock> buildPlan(const std::optional<QString>& date = std::nullopt);

    const QList<Trigger>& triggers() const { return triggers_; }
    bool pendingCheckIn() const { return pendingCheckIn_; }
    const TimeCheckPolicy& policy() const { return policy_; }
    // Keeps a new time-check policy (tidied as a stored one is) and arms its next peek; answers
    // the policy kept.
    TimeCheckPolicy setPolicy(const TimeCheckPolicy& policy);
    const std::optional<std::pair<QString, QList<ScheduleBlock>>>& lastPlan() const { return lastPlan_; }
    // The instant the slot's timer is armed for; nothing when it is not armed.
    std::optional<double> armedAt(Slot slot) const;
    WallTimer* timer(Slot slot) const;

    static QString triggersKey() { return QStringLiteral("schedulerTriggers"); }
    // Where a stored trigger list that could not be read whole is kept, untouched.
    static QString unreadableTriggersKey() { return QStringLiteral("schedulerTriggers.unreadable"); }

signals:
    void changed();
    // A trigger, a check-in or a time check fell due now.
    void firing(const SchedulerService::Fire& fire);

private:
    double now() const { return deps_.now(); }
    LocalCal cal() const { return deps_.cal(); }
    void arm(Slot slot, std::optional<double> at);
    void armTriggers();
    void armCheckIn();
    void armTimePeek();
    void fireTriggers();
    void fireCheckIn(double at);
    void fireTimePeek();
    void notify(const QString& title, const QString& kind, const std::optional<QString>& sub);
    void persistTriggers();
    void loadTriggers();
    void setCheckInState(const CheckInState& state);
    void forgetAll();

    Deps deps_;
    TriggerBook book_;
    QList<Trigger> triggers_;
    bool pendingCheckIn_ = false;
    TimeCheckPolicy policy_;
    std::optional<std::pair<QString, QList<ScheduleBlock>>> lastPlan_;
    WallTimer* timers_[3] = {nullptr, nullptr, nullptr};
    std::optional<double> armed_[3];
    std::optional<double> peekBoundary_;
    bool started_ = false;
    bool erased_ = false;
    Subscription erase_;
    Subscription woke_;
    Subscription seen_;
    bool screensOn_ = true;
};

} // namespace vetra
