#pragma once

#include "VetraNative/Platform/CalendarStore.h"

#include "VetraCore/Support/ListenerList.h"

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace vetra::test {

// The desktop's calendar store in memory: what it holds, what was asked of it, and a switch
// that makes its reads hang like a stuck service.
class FakeCalendarStore : public CalendarStore {
public:
    int code = 3;
    QList<RawEvent> storedEvents;
    QList<StoreTodo> todos;
    QList<ReminderList> storedLists{{QStringLiteral("tasks"), QStringLiteral("Personal"), QStringLiteral("#62a0ea")}};
    QStringList completed;
    QList<EventDraft> eventDrafts;
    QList<ReminderDraft> todoDrafts;
    int statusReads = 0, eventReads = 0, todoReads = 0;
    bool hang = false;     // reads never answer
    int delayMs = 0;       // reads answer after this long
    bool refuseWrites = false;

    QCoro::Task<int> status() override {
        ++statusReads;
        co_return code;
    }
    QCoro::Task<QList<RawEvent>> events(double, double) override {
        ++eventReads;
        co_await pause();
        // A copy: g++ 12 moves a member named in co_return out of the object.
        co_return QList<RawEvent>(storedEvents);
    }
    QCoro::Task<QList<StoreTodo>> openTodos(std::optional<double>, std::optional<double>) override {
        ++todoReads;
        co_await pause();
        QList<StoreTodo> open;
        for (const StoreTodo& t : todos)
            if (!completed.contains(t.id)) open << t;
        co_return open;
    }
    QCoro::Task<std::optional<QString>> setCompleted(QString id, bool done) override {
        if (refuseWrites) co_return std::nullopt;
        for (const StoreTodo& t : todos)
            if (t.id == id) {
                if (done) completed << id;
                else completed.removeAll(id);
                co_return QString(t.title);
            }
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<StoreAdded>> addEvent(EventDraft draft) override {
        if (refuseWrites) co_return std::nullopt;
        eventDrafts << draft;
        co_return StoreAdded{QStringLiteral("cal/new%1").arg(eventDrafts.size()), QStringLiteral("Personal")};
    }
    QCoro::Task<std::optional<StoreAdded>> addTodo(ReminderDraft draft) override {
        if (refuseWrites) co_return std::nullopt;
        todoDrafts << draft;
        co_return StoreAdded{QStringLiteral("tasks/new%1").arg(todoDrafts.size()), QStringLiteral("Personal")};
    }
    QCoro::Task<QList<ReminderList>> lists() override { co_return QList<ReminderList>(storedLists); }
    QCoro::Task<std::optional<QString>> defaultListId() override { co_return QStringLiteral("tasks"); }
    Subscription onChange(std::function<void()> listener) override { return listeners.add(std::move(listener)); }

    void change() { listeners.call(); }
    // Lets every hung read answer (call it while what waits on them still lives).
    void release() {
        hang = false;
        if (gate_.isActive()) gate_.start(0);
    }
    ListenerList<> listeners;

private:
    // Runs (a day long) while reads hang; `release` fires it at once. A timer, not a signal of
    // Qt's own: those carry a private argument that a coroutine's connection cannot pass.
    QTimer gate_;
    QCoro::Task<void> pause() {
        if (hang) {
            if (!gate_.isActive()) {
                gate_.setSingleShot(true);
                gate_.start(24 * 3600 * 1000);
            }
            co_await gate_;
        }
        if (delayMs > 0) {
            QTimer t;
            t.setSingleShot(true);
            t.start(delayMs);
            co_await t;
        }
    }
};

} // namespace vetra::test
