#pragma once

#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QString>
#include <utility>

namespace vetra {

// Whether the app may read the desktop's task lists.
enum class RemindersAccess { unasked, restricted, denied, granted, writeOnly };
QString rawValue(RemindersAccess access);
std::optional<RemindersAccess> parseRemindersAccess(const QString& raw);
// The reader's status code as an access state; codes outside 0-4 read as unasked.
RemindersAccess remindersAccessOf(int status);

struct ReminderList {
    QString id;
    QString title;
    QString color; // "#rrggbb"
    bool operator==(const ReminderList&) const = default;
};

struct ReminderItem {
    QString id;
    QString title;
    QString listId;
    QString list;
    QString color;
    std::optional<double> due;
    bool hasTime = false;
    qint64 priority = 0;
    bool operator==(const ReminderItem&) const = default;
};

struct RemindersView {
    RemindersAccess access = RemindersAccess::unasked;
    QList<ReminderItem> today;
    QList<ReminderItem> overdue;
    QList<ReminderList> lists;
    std::optional<QString> defaultListId;
    double fetchedAt = 0;
    std::optional<QString> error;
    bool operator==(const RemindersView&) const = default;
};

// A reminder to be created; `due` without `hasTime` is a day.
struct ReminderDraft {
    QString title;
    std::optional<double> due;
    bool hasTime = false;
    std::optional<QString> listId;
    bool operator==(const ReminderDraft&) const = default;
};

// What the quick-add parser read from a phrase: never both `at` and `day`.
struct ParsedQuickAdd {
    QString title;
    std::optional<double> at;
    std::optional<double> day;
    bool operator==(const ParsedQuickAdd&) const = default;
};

namespace RemindersRules {

inline constexpr double staleMs = 60000;
inline constexpr int overdueShown = 5;

struct Split {
    QList<ReminderItem> today;
    QList<ReminderItem> overdue;
};
// Due today (from local midnight to the next local midnight, whatever the day's length) and
// overdue, each in display order; undated, untitled and later reminders are left out.
Split split(const QList<ReminderItem>& items, double now, const LocalCal& cal);

// "dentist tomorrow at 3" -> title "dentist", at tomorrow 15:00. Pure; never fails.
ParsedQuickAdd parseQuickAdd(const QString& text, double now, const LocalCal& cal);
// Without a dangling "at"/"by"/"on", double spaces folded, trimmed, at most 200 UTF-16 units.
QString tidy(const QString& text);
ReminderDraft draft(const ParsedQuickAdd& parsed, const std::optional<QString>& listId);

// Whole local days from b to a, counted between their local midnights and rounded, so a day
// of 23 or 25 hours still counts as one.
qint64 dayDistance(double a, double b, const LocalCal& cal);
// "9:05 AM", always the 12-hour form.
QString timeWords(double at, const LocalCal& cal);
// "Today ", "Tomorrow ", else "Mon, 15 Jan " (past days too): always one space at the end.
QString dayWord(double at, double now, const LocalCal& cal);
// A reminder row's due text: its time today, "Today", "Yesterday", "3 days late",
// "Since Sept 2024", a later day's "15 Jan", or nothing without a due date.
QString dueWords(const ReminderItem& item, double now, const LocalCal& cal);
// How a quick-add text will be read ("Today", "Tomorrow", "Today 9:00 PM"); nothing for a
// blank text.
std::optional<QString> hint(const QString& text, double now, const LocalCal& cal);

} // namespace RemindersRules

} // namespace vetra
