#pragma once

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/ActiveHours.h"

#include <array>
#include <optional>
#include <QString>
#include <QStringList>

namespace vetra {

class LocalCal;

// The three nudges, always looped over in this order.
enum class Nudge { water, stand, eyes };
inline constexpr std::array<Nudge, 3> allNudges{Nudge::water, Nudge::stand, Nudge::eyes};
QString rawValue(Nudge n);

enum class WaterUnit { glasses, ml, oz };
QString rawValue(WaterUnit u);
std::optional<WaterUnit> parseWaterUnit(const QString& raw);

// An instant and a count of days are different things: the calendar steps below take one of
// each, so passing them the wrong way round does not compile.
struct Instant {
    double ms = 0;
    explicit constexpr Instant(double milliseconds) : ms(milliseconds) {}
};
struct DayCount {
    qint64 days = 0;
    explicit constexpr DayCount(qint64 n) : days(n) {}
};
// Local midnight `n` calendar days after the day of `at`.
Instant addDays(const LocalCal& cal, Instant at, DayCount n);

// Which nudges the user wants, how often, and the active hours.
struct WellbeingSettings {
    static constexpr int glassMl = 250;
    static constexpr int snoozeMin = 15;

    bool started = false;
    bool water = true;
    bool stand = true;
    bool eyes = false;
    int goal = 8;
    WaterUnit unit = WaterUnit::glasses;
    int waterEvery = 60;
    int standEvery = 50;
    int eyesEvery = 20;
    QString hours = QStringLiteral("09:00-21:00");

    bool on(Nudge n) const;
    int every(Nudge n) const;
    int fromHour() const;
    int toHour() const;
    void setHours(int from, int to);

    JSONValue toJSON() const;
    // Missing keys take their defaults; a key of the wrong type or an unknown unit fails.
    static std::optional<WellbeingSettings> fromJSON(const JSONValue& v);
    bool operator==(const WellbeingSettings&) const = default;
};

// Today's glasses and the days the goal was met (oldest first, at most keepDays).
struct WaterLog {
    static constexpr int keepDays = 400;
    QString day;
    int glasses = 0;
    QStringList met;

    JSONValue toJSON() const;
    static std::optional<WaterLog> fromJSON(const JSONValue& v);
    bool operator==(const WaterLog&) const = default;
};

namespace Water {
QString dayKey(double now, const LocalCal& cal);
WaterLog rolled(const WaterLog& log, double now, const LocalCal& cal);
WaterLog add(const WaterLog& log, int n, int goal, double now, const LocalCal& cal);
WaterLog settle(const WaterLog& log, int goal);
int streak(const WaterLog& log, double now, const LocalCal& cal);
double progress(int glasses, int goal);
QString amount(int glasses, WaterUnit unit);
} // namespace Water

} // namespace vetra
