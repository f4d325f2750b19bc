#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Day/Meeting.h"
#include "VetraCore/Support/JSONValue.h"

#include <exception>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

// One entry of the Google Calendar v3 calendar list.
struct GcalCalendarEntry {
    QString id;
    std::optional<QString> summary;
    std::optional<QString> summaryOverride;
    std::optional<bool> primary;
    std::optional<bool> selected;
    std::optional<bool> hidden;
    std::optional<bool> deleted;
    std::optional<QString> accessRole;
    std::optional<QString> backgroundColor;
    std::optional<QString> timeZone;
    bool operator==(const GcalCalendarEntry&) const = default;
};

// One calendar as a picker shows it.
struct GoogleCalendarChoice {
    QString id;
    QString name;
    bool primary = false;
    bool chosen = false;
    std::optional<QString> color;
    bool operator==(const GoogleCalendarChoice&) const = default;
};

struct GoogleCalendarList {
    bool ok = false;
    QList<GoogleCalendarChoice> calendars;
    std::optional<QString> message;
    bool operator==(const GoogleCalendarList&) const = default;
};

struct GcalTime {
    std::optional<QString> dateTime;
    std::optional<QString> date;
    std::optional<QString> timeZone;
    bool operator==(const GcalTime&) const = default;
};

struct GcalAttendee {
    std::optional<QString> email;
    std::optional<bool> self;
    std::optional<bool> resource;
    std::optional<bool> organizer;
    std::optional<QString> responseStatus;
    bool operator==(const GcalAttendee&) const = default;
};

// One event of the Google Calendar v3 events list.
struct GcalEvent {
    struct Conference {
        struct EntryPoint {
            std::optional<QString> entryPointType;
            std::optional<QString> uri;
            bool operator==(const EntryPoint&) const = default;
        };
        std::optional<QList<EntryPoint>> entryPoints;
        bool operator==(const Conference&) const = default;
    };

    QString id;
    std::optional<QString> status;
    std::optional<QString> summary;
    std::optional<QString> location;
    std::optional<QString> description;
    std::optional<GcalTime> start;
    std::optional<GcalTime> end;
    std::optional<QString> iCalUID;
    std::optional<QString> recurringEventId;
    std::optional<QList<GcalAttendee>> attendees;
    std::optional<QString> hangoutLink;
    std::optional<Conference> conferenceData;
    std::optional<QString> htmlLink;
    std::optional<QString> eventType;
    std::optional<QString> transparency;
    bool operator==(const GcalEvent&) const = default;
};

template <> struct JSONCodec<GcalCalendarEntry> {
    static JSONValue encode(const GcalCalendarEntry& e);
    static std::optional<GcalCalendarEntry> decode(const JSONValue& v);
};
template <> struct JSONCodec<GoogleCalendarChoice> {
    static JSONValue encode(const GoogleCalendarChoice& c);
    static std::optional<GoogleCalendarChoice> decode(const JSONValue& v);
};
template <> struct JSONCodec<GcalTime> {
    static JSONValue encode(const GcalTime& t);
    static std::optional<GcalTime> decode(const JSONValue& v);
};
template <> struct JSONCodec<GcalAttendee> {
    static JSONValue encode(const GcalAttendee& a);
    static std::optional<GcalAttendee> decode(const JSONValue& v);
};
template <> struct JSONCodec<GcalEvent::Conference::EntryPoint> {
    static JSONValue encode(const GcalEvent::Conference::EntryPoint& p);
    static std::optional<GcalEvent::Conference::EntryPoint> decode(const JSONValue& v);
};
template <> struct JSONCodec<GcalEvent::Conference> {
    static JSONValue encode(const GcalEvent::Conference& c);
    static std::optional<GcalEvent::Conference> decode(const JSONValue& v);
};
template <> struct JSONCodec<GcalEvent> {
    static JSONValue encode(const GcalEvent& e);
    static std::optional<GcalEvent> decode(const JSONValue& v);
};

// Why a Google Calendar read failed, each kind with its sentence and whether Setup cures it.
enum class GcalFailureKind { not_connected, no_scope, api_disabled, consent_revoked, offline, rate_limited, server, unknown };
QString rawValue(GcalFailureKind kind);
std::optional<GcalFailureKind> parseGcalFailureKind(const QString& raw);

// The only error the calendar client throws. `detail` is for diagnostics, never for the user.
class GcalError : public std::exception {
public:
    explicit GcalError(GcalFailureKind kind, std::optional<QString> detail = std::nullopt);
    GcalFailureKind kind() const { return kind_; }
    const std::optional<QString>& detail() const { return detail_; }
    QString sentence() const;
    const char* what() const noexcept override { return what_.constData(); }
    bool operator==(const GcalError& o) const { return kind_ == o.kind_ && detail_ == o.detail_; }

private:
    GcalFailureKind kind_;
    std::optional<QString> detail_;
    QByteArray what_;
};

// Google Calendar rules: the choice of calendars, event mapping, the zoned day window, the merge
// with the desktop calendar and the split into days, and the classification of failures.
namespace Gcal {

QList<GcalFailureKind> allFailureKinds();
QString sentence(GcalFailureKind kind);
bool setupFix(GcalFailureKind kind);

// The base of every request: Google's Calendar v3 API.
QString api();

// The zone's midnights of today, tomorrow, the day after tomorrow and four days after today.
struct Window {
    double today = 0;
    double tomorrow = 0;
    double after = 0;
    double end = 0;
    bool operator==(const Window&) const = default;
};
inline constexpr int calendarDays = 4;

// Calendar list and choice.
QList<GcalCalendarEntry> chooseCalendars(const QList<GcalCalendarEntry>& entries,
                                         const std::optional<QStringList>& chosen);
QString calendarName(const GcalCalendarEntry& entry);
QList<GoogleCalendarChoice> calendarChoices(const QList<GcalCalendarEntry>& entries,
                                            const std::optional<QStringList>& chosen);

// Event mapping and zone arithmetic.
QList<DayEvent> mapEvents(const QList<GcalEvent>& events, const GcalCalendarEntry& calendar, const QString& tz);
std::optional<Meeting::Link> meetingOf(const GcalEvent& event);
Window dayWindow(double now, const QString& tz);
// NaN for a date no Date could hold.
double zonedMidnight(const QString& date, const QString& tz);
QString zonedDate(double ms, const QString& tz);
double tzOffsetMs(double ms, const QString& tz);
struct Ymd {
    qint64 year = 1970;
    qint64 month = 1;
    qint64 day = 1;
    bool operator==(const Ymd&) const = default;
};
Ymd ymd(const QString& date);
QString iso(double ms);
QString systemTimeZone();

// Merge with the desktop calendar, and the split into days.
struct Merged {
    QList<DayEvent> events;
    qint64 merged = 0;
};
Merged mergeEvents(const QList<DayEvent>& macos, const QList<DayEvent>& google);
// The same, moving the kept events instead of copying them.
Merged mergeEvents(QList<DayEvent>&& macos, QList<DayEvent>&& google);
struct Split {
    QList<DayEvent> today;
    QList<DayEvent> tomorrow;
    QList<DayEvent> later;
};
Split splitDays(const QList<DayEvent>& events, const Window& window);
// The same, moving the events into their days instead of copying them.
Split splitDays(QList<DayEvent>&& events, const Window& window);
// How many events each day of the split would hold.
struct SplitCounts {
    qint64 today = 0;
    qint64 tomorrow = 0;
    qint64 later = 0;
};
SplitCounts splitCounts(const QList<DayEvent>& events, const Window& window);
QString shapeKey(const DayEvent& event);
QString jsNum(double x);

// Failures.
GcalError failureOf(std::exception_ptr error);
GcalError failureOf(const std::optional<QString>& kind, const std::optional<QString>& message);
GcalError classifyHttp(int status, const QString& body);
QString reasonOf(const QString& body);

} // namespace Gcal

} // namespace vetra
