#pragma once

#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Day/TodayAdd.h"
#include "VetraCore/Reminders/RemindersRules.h"
#include "VetraCore/Support/Subscription.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vetra {

// One open to-do of the desktop's task lists.
struct StoreTodo {
    QString id; // EdsEventMap::refId of its list and component
    QString listId;
    QString list;
    QString color; // "#rrggbb"
    QString title;
    std::optional<double> due;
    bool hasTime = false;
    qint64 priority = 0; // 0 none, 1 highest ... 9 lowest
    std::optional<QString> notes;
    bool operator==(const StoreTodo&) const = default;
};

// Something the store saved: its record id and the title of its calendar or list.
struct StoreAdded {
    QString id;
    QString container;
    bool operator==(const StoreAdded&) const = default;
};

// The desktop's calendar and task store, as the day and the reminders use it. Every call runs
// off the GUI thread and answers on it; none throws, failures read as empty or nothing.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    // 3 when the store answers (full access: Linux has no permission prompt), or
    // EdsEventMap::unavailableStatus when the desktop's calendar service is not there.
    virtual QCoro::Task<int> status() = 0;
    // Whether the store has read the service itself: a status of 3 alone may only say that the
    // service is there to be started. A store that always reads says so.
    virtual bool opened() const { return true; }
    // Connects to the service, starting it when it is not running, and answers the status as
    // that read found it: what a Test that reads asks.
    virtual QCoro::Task<int> open() { co_return co_await status(); }
    // The event instances (recurring events expanded) overlapping [from, to), in no set order.
    virtual QCoro::Task<QList<RawEvent>> events(double from, double to) = 0;
    // The open to-dos of every enabled task list whose due lies inside the optional bounds.
    virtual QCoro::Task<QList<StoreTodo>> openTodos(std::optional<double> from, std::optional<double> to) = 0;
    // Marks the to-do done (with the time it was done) or not done; its title when saved.
    virtual QCoro::Task<std::optional<QString>> setCompleted(QString id, bool done) = 0;
    // A new event in the default calendar.
    virtual QCoro::Task<std::optional<StoreAdded>> addEvent(EventDraft draft) = 0;
    // A new to-do in the given list, else the default one; due today when the draft has no due.
    virtual QCoro::Task<std::optional<StoreAdded>> addTodo(ReminderDraft draft) = 0;
    virtual QCoro::Task<QList<ReminderList>> lists() = 0;
    virtual QCoro::Task<std::optional<QString>> defaultListId() = 0;

    // Told on the GUI thread of every change the store reports (calendars and lists coming and
    // going, objects added, changed or removed), as it comes: callers settle bursts themselves.
    virtual Subscription onChange(std::function<void()> listener) = 0;
};

} // namespace vetra
