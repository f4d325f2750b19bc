#include "VetraNative/Day/TaskStore.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Sync/SeedRows.h"

#include <QPointer>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace vetra {

namespace taskStoreDetail {

QString randomTaskId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

// The first n user-perceived characters.
QString firstGraphemes(const QString& text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype pos = 0;
    while (count < n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        pos = next;
        ++count;
    }
    return text.left(pos);
}

const QString kTasksKey = QStringLiteral("tasks");

} // namespace taskStoreDetail

using namespace taskStoreDetail;

TaskStore::TaskStore(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // The list lives in a store the builder chose; one made without is a programming error.
    if (!deps_.store) qFatal("TaskStore: built without a store");
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.cal) deps_.cal = [] { return LocalCal::current(); };
    if (!deps_.newId) deps_.newId = randomTaskId;
}

TaskStore::Deps TaskStore::forApp() {
    Deps deps;
    deps.store = &VetraStore::shared();
    // The web dashboard's demonstration rows and the sync tests' rows are never the user's.
    deps.leaked = [](const TodayTask& t) { return SeedRows::isLeakedRow(t.title(), t.source(), t.note()); };
    return deps;
}

QList<TodayTask> TaskStore::storedTasks() {
    const auto value = deps_.store->value(kTasksKey);
    return value ? TaskModel::fromJSON(*value) : QList<TodayTask>();
}

void TaskStore::setTasks(const QList<TodayTask>& tasks) {
    if (tasks == tasks_) return;
    tasks_ = tasks;
    emit changed();
}

void TaskStore::start() {
    const auto restored = TaskModel::restore(storedTasks(), deps_.now(), deps_.newId,
                                             [this](const TodayTask& t) { return leaked(t); });
    const auto voice = TaskModel::readVoiceTasks(restored.tasks, deps_.now(), deps_.cal());
    setTasks(voice.tasks);
    if (restored.stamped || restored.dropped > 0 || voice.changed) persist();
    QPointer<TaskStore> self(this);
    sub_ = deps_.store->onWrite([self](const JSONObject& patch) {
        if (patch.isEmpty() || !patch.contains(kTasksKey)) return;
        SerialQueue::onMain(QPointer<QObject>(self.data()), [self] {
            if (self) self->reload();
        });
    });
}

void TaskStore::persist() {
    writing_ = true;
    deps_.store->write(JSONObject{{kTasksKey, TaskModel::toJSON(tasks_)}});
    writing_ = false;
    bump();
}

void TaskStore::bump() {
    ++version_;
    if (onCount) onCount();
}

void TaskStore::reload() {
    if (writing_) return;
    QList<TodayTask> stored;
    for (const auto& t : storedTasks())
        if (!leaked(t)) stored.append(t);
    QList<TodayTask> mine;
    for (const auto& t : tasks_)
        if (!leaked(t)) mine.append(t);
    // A stored record without an id is given one rather than dropped, so writing the merged
    // list back never deletes the user's task.
    const auto merge = TaskModel::mergeTasks(mine, stored, deps_.newId);
    const bool dropped = mine.size() != tasks_.size();
    if (!merge.changed && !merge.write && !dropped) return;
    QList<TodayTask> normalized = merge.tasks;
    bool replaced = false;
    for (auto& t : normalized) {
        if (TaskModel::isUuid(t.id())) continue;
        t.setId(deps_.newId());
        t.setUpdatedAt(JSDate::iso(deps_.now()));
        replaced = true;
    }
    const auto voice = TaskModel::readVoiceTasks(normalized, deps_.now(), deps_.cal());
    setTasks(voice.tasks);
    if (merge.write || dropped || voice.changed || replaced)
        persist();
    else
        bump();
}

std::optional<QString> TaskStore::addTask(const QString& title) {
    const QString t = firstGraphemes(title.trimmed(), 80);
    if (t.isEmpty()) return QStringLiteral("No task title given.");
    const double now = deps_.now();
    TodayTask record(JSONObject{{QStringLiteral("id"), deps_.newId()},
                                {QStringLiteral("title"), t},
                                {QStringLiteral("source"), QStringLiteral("Voice")},
                                {QStringLiteral("note"), QStringLiteral("said out loud")},
                                {QStringLiteral("state"), QStringLiteral("new")},
                                {QStringLiteral("updatedAt"), JSDate::iso(now)}});
    QList<TodayTask> list = tasks_;
    list.append(record);
    setTasks(TaskModel::readVoiceTasks(list, now, deps_.cal()).tasks);
    persist();
    return std::nullopt;
}

QStringList TaskStore::openTaskTitles() const {
    QStringList out;
    for (const auto& t : tasks_)
        if (t.stateWord() == QLatin1String("new")) out << t.title();
    return out;
}

void TaskStore::complete(const QString& id) {
    for (const auto& t : tasks_) {
        if (t.id() != id) continue;
        setTasks(TaskModel::upsert(tasks_, TaskModel::completeTask(t, deps_.now(), deps_.cal()).next));
        persist();
        return;
    }
}

void TaskStore::reopen(const QString& id) {
    for (const auto& t : tasks_) {
        if (t.id() != id) continue;
        setTasks(TaskModel::upsert(tasks_, TaskModel::reopenTask(t, deps_.now())));
        persist();
        return;
    }
}

} // namespace vetra
