#pragma once

#include "VetraCore/Scheduler/TriggerPhrase.h"
#include "VetraCore/Support/JSONValue.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// A set of small whole numbers (cron fields reach 0-59).
struct CronSet {
    quint64 bits = 0;
    bool has(qint64 v) const { return v >= 0 && v < 64 && (bits >> v) & 1; }
    void add(qint64 v) { bits |= quint64(1) << v; }
    QList<int> values() const;
    bool operator==(const CronSet&) const = default;
};

// A five-field cron text: numbers, "*", ranges "a-b", steps "/n" and lists "a,b"; no names.
struct CronSpec {
    CronSet minutes, hours, days, months, weekdays; // weekdays 0-6, a 7 read as 0
    bool daysAny = false;                            // the day field was exactly "*"
    bool weekdaysAny = false;                        // the weekday field was exactly "*"

    static std::optional<CronSpec> parse(const QString& text);
    static std::optional<CronSet> field(const QString& text, int lo, int hi);
    // The first matching minute strictly after t, within 400 days.
    std::optional<double> next(double after, const LocalCal& cal) const;
    QList<double> nextRuns(int n, double after, const LocalCal& cal) const;
    bool operator==(const CronSpec&) const = default;
};

struct TriggerAction {
    QString type;       // "reminder" is the one kind the app makes
    JSONObject payload; // a reminder keeps its text under "description"

    static TriggerAction reminder(const QString& text);
    std::optional<QString> description() const;
    bool operator==(const TriggerAction&) const = default;
};

struct Trigger {
    QString id;
    QString name;
    QString cron; // five fields, or "@once"
    QString tz;
    std::optional<QString> once;
    TriggerAction action;
    std::optional<QString> lastRun;
    std::optional<QString> nextRun;
    bool enabled = true;
    QString createdAt;
    QString updatedAt;

    // The reminder's text, else the name.
    QString label() const;
    bool operator==(const Trigger&) const = default;
};

template <> struct JSONCodec<TriggerAction> {
    static JSONValue encode(const TriggerAction& a);
    static std::optional<TriggerAction> decode(const JSONValue& v);
};
template <> struct JSONCodec<Trigger> {
    static JSONValue encode(const Trigger& t);
    static std::optional<Trigger> decode(const JSONValue& v);
};

// The user's triggers in creation order and every rule that changes them.
struct TriggerBook {
    QList<Trigger> triggers;

    std::optional<Trigger> get(const QString& id) const;
    // Enabled triggers count their next run from now: missed firings are not made up for.
    void load(double now);
    // Throws the phrase's TriggerParseError and leaves the book as it was.
    Trigger create(const QString& name, const QString& phrase, const TriggerAction& action, const QString& tz,
                   const QString& id, double now);
    std::optional<Trigger> pause(const QString& id, double now);
    std::optional<Trigger> resume(const QString& id, double now);
    void remove(const QString& id);
    void fire(qsizetype position, double now);
    QList<Trigger> fireDue(double now);
    std::optional<double> nextDeadline() const;
    QString listSentence(const std::function<LocalCal(const QString&)>& cal = TriggerPhrase::zoneCal) const;

    static std::optional<QString> nextRun(const Trigger& trigger, double after);
    bool operator==(const TriggerBook&) const = default;
};

} // namespace vetra
