#pragma once

#include "FakeCalendarStore.h"

#include "VetraCore/Support/Clock.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/RemindersService.h"

namespace vetra::test {

// The reminders service over the day's reader and a stand-in task store: three open to-dos,
// one due today, one overdue and one without a date.
struct ReminderRig {
    FakeCalendarStore store;
    double now = LocalCal::current().make(2025, 5, 10, 9, 0, 0);
    bool open = true;
    EdsEventReader reader{store, [this] { return now; }};
    RemindersService service{reader, [this] { return now; }, [this] { return open; }};
    int writes = 0;

    ReminderRig() {
        QObject::connect(&service, &RemindersService::written, [this] { ++writes; });
        const LocalCal cal = LocalCal::current();
        store.todos = {
            StoreTodo{"tasks/a", "tasks", "Personal", "#62a0ea", "Call the bank", cal.make(2025, 5, 10, 15, 0, 0), true, 0, {}},
            StoreTodo{"tasks/b", "tasks", "Personal", "", "Pay rent", cal.make(2025, 5, 8, 0, 0, 0), false, 0, {}},
            StoreTodo{"tasks/c", "tasks", "Personal", "", "Someday", std::nullopt, false, 0, {}},
        };
    }
};

} // namespace vetra::test
