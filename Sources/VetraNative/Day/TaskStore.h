#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Today/TaskModel.h"

#include <functional>
#include <optional>
#include <QObject>

namespace vetra {

class VetraStore;

// The user's own task list in memory, mirrored to the store key "tasks". Another writer of
// that key (the sync service) makes it reload and merge; its own writes are recognised and
// merge to nothing. Main thread only; the store's listener may run on the writer's thread
// and only posts the reload to the main thread.
class TaskStore : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // Required: the list is kept there (a test hands its own).
        VetraStore* store = nullptr;
        std::function<double()> now;
        std::function<LocalCal()> cal;
        std::function<QString()> newId; // default: a random lower-case UUID
        // Demonstration and test rows of other writers that are never kept.
        std::function<bool(const TodayTask&)> leaked;
    };

    explicit TaskStore(Deps deps, QObject* parent = nullptr);
    // The app's: over the app's key-value store, never keeping the demonstration and test
    // rows other writers leave.
    static Deps forApp();

    const QList<TodayTask>& tasks() const { return tasks_; }
    qint64 version() const { return version_; }
    std::function<void()> onCount;

    void start();
    void reload();

    // The assistant's task host: nothing on success, else a sentence.
    std::optional<QString> addTask(const QString& title);
    QStringList openTaskTitles() const;

    // Ticks a task off (a repeating one rolls to its next due moment) or opens it again.
    void complete(const QString& id);
    void reopen(const QString& id);

signals:
    void changed();

private:
    QList<TodayTask> storedTasks();
    void setTasks(const QList<TodayTask>& tasks);
    void persist();
    void bump();
    bool leaked(const TodayTask& task) const { return deps_.leaked && deps_.leaked(task); }

    Deps deps_;
    QList<TodayTask> tasks_;
    qint64 version_ = 0;
    bool writing_ = false;
    Subscription sub_;
};

} // namespace vetra
