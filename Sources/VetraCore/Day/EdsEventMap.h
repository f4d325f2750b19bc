#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// One event of the desktop's calendar store as read (one instance of a recurring event).
struct RawEvent {
    QString id;
    QString calendar;
    QString title;
    std::optional<QString> start; // UTC, "YYYY-MM-DDTHH:MM:SS[.mmm]Z"
    std::optional<QString> end;
    bool allDay = false;
    std::optional<QString> location;
    std::optional<QString> uid;
    std::optional<QString> account;
    std::optional<QString> url;
    std::optional<QString> notes; // at most 4,000 characters
    std::optional<qint64> attendees;
    std::optional<bool> declined;
    bool operator==(const RawEvent&) const = default;
};

// One open to-do of the desktop's task lists as read.
struct RawReminder {
    QString id;
    QString list;
    QString title;
    std::optional<QString> due;
    // False for a to-do due on a day at no time of it (its due is then that day's midnight).
    bool hasTime = true;
    qint64 priority = 0; // 0 none, 1 highest ... 9 lowest
    std::optional<QString> notes;
    bool operator==(const RawReminder&) const = default;
};

template <> struct JSONCodec<RawEvent> {
    static JSONValue encode(const RawEvent& e);
    static std::optional<RawEvent> decode(const JSONValue& v);
};
template <> struct JSONCodec<RawReminder> {
    static JSONValue encode(const RawReminder& r);
    static std::optional<RawReminder> decode(const JSONValue& v);
};

// The pure half of the desktop calendar source (the events and to-dos Evolution Data Server
// keeps, as the reader hands them over): records as read become day values, the day's
// choice of to-dos, their estimates and due notes, the access sentences and the links.
namespace EdsEventMap {

// Access codes of the reader: 0 not asked, 1 restricted, 2 denied, 3 full access, 4 write
// only, -1 unknown, and this one when the desktop's calendar service is not there at all.
inline constexpr int unavailableStatus = -2;

struct AuthState {
    DaySourceState state = DaySourceState::ok;
    QString detail;
    bool retryable = false;
    bool operator==(const AuthState&) const = default;
};

struct Selection {
    QList<RawReminder> chosen;
    qint64 dueToday = 0;
    qint64 overdue = 0;
    qint64 undated = 0;
    qint64 overflow = 0;
    bool operator==(const Selection&) const = default;
};

// Where an item lives in the calendar store: the source (calendar or task list), the
// component and, for one instance of a recurring event, its recurrence id.
struct StoreRef {
    QString source;
    QString uid;
    QString rid;
    bool operator==(const StoreRef&) const = default;
};
// The record id of a reference, and back; nothing for a text that is not one.
QString refId(const StoreRef& ref);
std::optional<StoreRef> parseRef(const QString& id);

AuthState authState(int code);
Selection selectReminders(const QList<RawReminder>& reminders, double now, int overdueCap, int undatedCap,
                          const LocalCal& cal);
QList<DayItem> mapReminders(const QList<RawReminder>& reminders, double now, const LocalCal& cal);
qint64 reminderEstimate(const QString& title);
QString dueNote(const std::optional<QString>& due, double now, const LocalCal& cal, bool hasTime = true);
QList<DayEvent> mapEvents(const QList<RawEvent>& events);
// Links that open the event or the to-do in the desktop's calendar app ("calendar:" and
// "task:", the schemes Evolution answers).
QString eventLink(const QString& id);
QString reminderLink(const QString& id);

} // namespace EdsEventMap

} // namespace vetra
