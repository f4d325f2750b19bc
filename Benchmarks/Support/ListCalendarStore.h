#pragma once

// A desktop calendar store that holds fixed lists of events and to-dos, for the benchmarks
// of the day and its tiles.

#include "VetraNative/Platform/CalendarStore.h"

namespace vetra::bench {

class ListCalendarStore : public CalendarStore {
public:
    QList<RawEvent> held;
    QList<StoreTodo> todos;
    QCoro::Task<int> status() override { co_return 3; }
    QCoro::Task<QList<RawEvent>> events(double, double) override { co_return QList<RawEvent>(held); }
    QCoro::Task<QList<StoreTodo>> openTodos(std::optional<double>, std::optional<double>) override {
        co_return QList<StoreTodo>(todos);
    }
    QCoro::Task<std::optional<QString>> setCompleted(QString, bool) override { co_return std::nullopt; }
    QCoro::Task<std::optional<StoreAdded>> addEvent(EventDraft) override { co_return std::nullopt; }
    QCoro::Task<std::optional<StoreAdded>> addTodo(ReminderDraft) override { co_return std::nullopt; }
    QCoro::Task<QList<ReminderList>> lists() override { co_return QList<ReminderList>(); }
    QCoro::Task<std::optional<QString>> defaultListId() override { co_return std::nullopt; }
    Subscription onChange(std::function<void()>) override { return Subscription(); }
};

} // namespace vetra::bench
