#pragma once

#include "VetraCore/Support/Clock.h"

#include <exception>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

namespace vetra {

// What a schedule phrase reads as: a five-field cron text (minute, hour, day of month,
// month, weekday) or one instant (as JSDate::iso writes it), each with the zone it is read in.
struct ParsedTrigger {
    enum class Kind { cron, once };
    Kind kind = Kind::cron;
    QString text; // the cron text, or the instant
    QString tz;

    static ParsedTrigger cron(QString text, QString tz) { return {Kind::cron, std::move(text), std::move(tz)}; }
    static ParsedTrigger once(QString at, QString tz) { return {Kind::once, std::move(at), std::move(tz)}; }
    bool operator==(const ParsedTrigger&) const = default;
};

// A phrase that cannot be read; the message is the sentence the user sees.
class TriggerParseError : public std::exception {
public:
    explicit TriggerParseError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.constData(); }
    bool operator==(const TriggerParseError& other) const { return message_ == other.message_; }

private:
    QString message_;
    QByteArray what_;
};

// The zone new triggers are read in: the system's own.
QString defaultTriggerTZ();

// Plain English schedule phrases ("every weekday at 9", "in 20 minutes", "tomorrow 6:30").
namespace TriggerPhrase {

struct HourMinute {
    qint64 hour = 0;
    qint64 minute = 0;
    bool operator==(const HourMinute&) const = default;
};

struct Split {
    QString schedule;
    QString action;
    bool operator==(const Split&) const = default;
};

// What a sentence would schedule: its next three firings, its one instant, or why not.
struct Preview {
    enum class Kind { cron, once, failure };
    Kind kind = Kind::failure;
    QString text; // the cron text, the instant, or the failure sentence
    QStringList next;
    bool operator==(const Preview&) const = default;
};

// Weekday words to numbers (0 Sunday); lower-case words only.
std::optional<int> dayNumber(const QString& word);

// Throws TriggerParseError.
ParsedTrigger parse(const QString& phrase, double now, const QString& tz);
ParsedTrigger once(const QString& normalised, double now, const QString& tz);
ParsedTrigger recurring(const QString& normalised, const QString& tz);
std::optional<HourMinute> clockToken(const QString& text, bool tonightBias);
qint64 hourToken(const QString& text);
QList<qint64> between(const QString& range);
QList<int> dayList(const QString& scope);
std::optional<QString> weekdayField(const QString& scope);

// The longest leading run of two or more words that parses is the schedule, the rest the
// action; with none (or nothing left over) both are the tidied sentence. Never fails.
Split split(const QString& text, double now, const QString& tz);
Preview preview(const QString& text, double now, const QString& tz);

// The calendar of a zone identifier; the system's zone when the identifier is unknown.
LocalCal zoneCal(const QString& tz);

} // namespace TriggerPhrase

} // namespace vetra
