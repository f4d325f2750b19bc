#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The shared values of the user's day: plain values without input, output or clock. Every day
// source maps its own records into them; the day service publishes one DayView at a time.

enum class DaySourceId { today, reminders, calendar, google, obsidian, github };
enum class DaySourceState { ok, denied, off, error, unavailable };
enum class DayWriteBack { reminder, checkbox, none };
// Ordered by text: p0 is the most pressing.
enum class DayPriority { p0, p1, p2 };
// Which calendar system an event came from: the desktop's calendar store or Google Calendar.
enum class DayEventOrigin { desktop, google };
enum class MeetingKind { meet, zoom, teams, webex, other };

QString rawValue(DaySourceId v);
QString rawValue(DaySourceState v);
QString rawValue(DayWriteBack v);
QString rawValue(DayPriority v);
QString rawValue(DayEventOrigin v);
QString rawValue(MeetingKind v);
std::optional<DaySourceId> parseDaySourceId(const QString& raw);
std::optional<DaySourceState> parseDaySourceState(const QString& raw);
std::optional<DayWriteBack> parseDayWriteBack(const QString& raw);
std::optional<DayPriority> parseDayPriority(const QString& raw);
std::optional<DayEventOrigin> parseDayEventOrigin(const QString& raw);
std::optional<MeetingKind> parseMeetingKind(const QString& raw);

namespace DaySources {
// Every source, in declaration order.
QList<DaySourceId> all();
// The words shown for a source ("Typed here", "Reminders", ...).
QString label(DaySourceId id);
} // namespace DaySources

// One calendar event. Times are timestamp texts read with Clock::parseISO.
struct DayEvent {
    QString id;
    QString title;
    QString start;
    QString end;
    bool allDay = false;
    std::optional<QString> location;
    QString calendar;
    std::optional<QString> link;
    DayEventOrigin origin = DayEventOrigin::desktop;
    QString sourceLabel;
    std::optional<QString> meetingUrl;
    std::optional<MeetingKind> meetingKind;
    std::optional<qint64> attendees;
    std::optional<bool> free;
    std::optional<QString> uid;
    std::optional<bool> mirrored;

    // Read afresh on every call; not-a-number when the text cannot be read.
    double startMs() const;
    double endMs() const;
    bool isFree() const { return free.value_or(false); }

    bool operator==(const DayEvent&) const = default;
};

// One to-do line from any source.
struct DayItem {
    QString id;
    DaySourceId source = DaySourceId::today;
    QString sourceLabel;
    QString title;
    QString note;
    std::optional<QString> due;
    bool done = false;
    std::optional<QString> link;
    DayWriteBack writeBack = DayWriteBack::none;
    qint64 estimateMin = 0;
    DayPriority priority = DayPriority::p2;
    bool urgent = false;

    bool operator==(const DayItem&) const = default;
};

// How one source fared in the last gathering.
struct DaySourceStatus {
    DaySourceId id = DaySourceId::today;
    QString label;
    DaySourceState state = DaySourceState::ok;
    QString detail;
    qint64 count = 0;
    bool retryable = false;
    std::optional<bool> fixInSetup;
    // False while the source's service has not been read itself: it is there and allowed, but
    // nothing came from it yet (the desktop's calendar service, not started while it holds
    // nothing to read).
    bool read = true;

    DaySourceStatus() = default;
    // The label is the source's own.
    DaySourceStatus(DaySourceId id, DaySourceState state, QString detail, qint64 count, bool retryable,
                    std::optional<bool> fixInSetup = std::nullopt);

    bool operator==(const DaySourceStatus&) const = default;
};

// The day as published: replaced whole after every gathering.
struct DayView {
    QList<DayItem> items;
    QList<DayEvent> events;   // today
    QList<DayEvent> tomorrow;
    QList<DayEvent> later;    // after tomorrow, within the gathered window
    QList<DaySourceStatus> sources;
    double fetchedAt = 0;     // 0: never gathered
    bool refreshing = false;

    // Before the first gathering ends: nothing, and still being gathered.
    static DayView empty();
    // Today, then tomorrow, then later, as they stand.
    QList<DayEvent> upcoming() const;
    // The first status line of the source.
    std::optional<DaySourceStatus> source(DaySourceId id) const;

    bool operator==(const DayView&) const = default;
};

// The answer to ticking off an item.
struct DayCompleteResult {
    bool ok = false;
    QString message;
    std::optional<DayView> view;
    bool operator==(const DayCompleteResult&) const = default;
};

template <> struct JSONCodec<DaySourceId> : JSONTextEnumCodec<DaySourceId, rawValue, parseDaySourceId> {};
template <> struct JSONCodec<DaySourceState> : JSONTextEnumCodec<DaySourceState, rawValue, parseDaySourceState> {};
template <> struct JSONCodec<DayWriteBack> : JSONTextEnumCodec<DayWriteBack, rawValue, parseDayWriteBack> {};
template <> struct JSONCodec<DayPriority> : JSONTextEnumCodec<DayPriority, rawValue, parseDayPriority> {};
template <> struct JSONCodec<DayEventOrigin> : JSONTextEnumCodec<DayEventOrigin, rawValue, parseDayEventOrigin> {};
template <> struct JSONCodec<MeetingKind> : JSONTextEnumCodec<MeetingKind, rawValue, parseMeetingKind> {};

template <> struct JSONCodec<DayEvent> {
    static JSONValue encode(const DayEvent& e);
    static std::optional<DayEvent> decode(const JSONValue& v);
};
template <> struct JSONCodec<DayItem> {
    static JSONValue encode(const DayItem& i);
    static std::optional<DayItem> decode(const JSONValue& v);
};
template <> struct JSONCodec<DaySourceStatus> {
    static JSONValue encode(const DaySourceStatus& s);
    static std::optional<DaySourceStatus> decode(const JSONValue& v);
};
template <> struct JSONCodec<DayView> {
    static JSONValue encode(const DayView& v);
    static std::optional<DayView> decode(const JSONValue& v);
};

} // namespace vetra
