#pragma once

#include "VetraNative/Platform/CalendarStore.h"

#include "VetraCore/Support/ListenerList.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QTimer>

namespace vetra {

// The process's one reader of the desktop's calendars and task lists: the events and to-dos
// Evolution Data Server keeps, reached through a `CalendarStore` (`EdsCalendarStore` in the
// app), for the day, the reminders and the tiles. It caches the store's status for 2 s, reads
// the next days' events and the open to-dos, ticks and adds, and tells its listeners once a
// burst of store changes has settled (1.5 s after the last). GUI thread only; the store does
// its work elsewhere.
class EdsEventReader : public QObject {
    Q_OBJECT
public:
    // Entity types: what a status or a request is about.
    static constexpr int events = 0;
    static constexpr int reminders = 1;
    static constexpr int settleMs = 1500;
    static constexpr double statusCacheMs = 2000;

    explicit EdsEventReader(CalendarStore& store, std::function<double()> now = {}, QObject* parent = nullptr);
    // Over the desktop's store (Evolution Data Server), made on first use and kept for the
    // process: the store's thread may still answer a read after the run that asked has gone.
    static EdsEventReader& shared();

    // 3 (full access) or EdsEventMap::unavailableStatus; the same for both entity types.
    QCoro::Task<int> status(int entityType);
    // Linux asks nobody: the status read afresh.
    QCoro::Task<int> request(int entityType);
    // Whether the store has read the service itself (`CalendarStore::opened`).
    bool opened() const;
    // Connects the store to the service, starting it, and answers the status that read found.
    QCoro::Task<int> open();
    // From local midnight today for `days` calendar days; empty without access.
    QCoro::Task<QList<RawEvent>> eventsFor(int days);
    QCoro::Task<QList<StoreTodo>> incompleteReminders(std::optional<double> start, std::optional<double> end);
    // True when saved; a to-do ticked done is told by `ticked` with its title.
    QCoro::Task<bool> setCompleted(QString id, bool done);
    QCoro::Task<std::optional<StoreAdded>> addEvent(EventDraft draft);
    QCoro::Task<std::optional<StoreAdded>> add(ReminderDraft draft);
    QCoro::Task<QList<ReminderList>> reminderLists();
    QCoro::Task<std::optional<QString>> defaultListId();

    // Called once per settled burst of store changes, in the order added.
    Subscription onChange(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

    // A RawReminder of a to-do as the day reads it: its due as UTC text without ".000".
    static RawReminder rawOf(const StoreTodo& todo);

signals:
    void ticked(const QString& title);

private:
    void changed();

    CalendarStore& store_;
    std::function<double()> now_;
    std::optional<std::pair<int, double>> statusCache_; // (status, read at)
    QTimer settle_;
    ListenerList<> listeners_;
    Subscription storeChanges_;
};

} // namespace vetra
