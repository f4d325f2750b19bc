#pragma once

// The time feature's fixed English texts and readouts. Clock texts use a 12-hour clock with
// "AM" and "PM" whatever the user's locale.

#include "VetraCore/Time/TimeState.h"

#include <functional>
#include <optional>
#include <QString>

namespace vetra::TimeTool {

struct Words {
    QString title;
    QString body;
    bool operator==(const Words&) const = default;
};

struct CountdownParts {
    qint64 h = 0, m = 0, s = 0;
    bool operator==(const CountdownParts&) const = default;
};

struct ElapsedParts {
    qint64 h = 0, m = 0, s = 0, cs = 0;
    bool operator==(const ElapsedParts&) const = default;
};

struct LapExtremes {
    qsizetype best = 0;
    qsizetype worst = 0;
    bool operator==(const LapExtremes&) const = default;
};

// The notice for something that went off; `clock` writes an instant as a clock text.
Words words(const Fired& fired, const std::function<QString(double)>& clock);
// Title and subtitle while something rings.
Words doneWords(const Ringing& ringing, const TimeState& state);
QString alarmClock(qint64 hour, qint64 minute);
QString whenWords(double ms, const LocalCal& cal);
QString lengthWords(double ms);
QString untilText(double ms);
QString repeatWords(const QList<qint64>& days);
CountdownParts countdownParts(double ms);
QString countdownText(double ms);
double countdownStep(double ms);
ElapsedParts elapsedParts(double ms);
QString elapsedText(double ms);
double elapsedStep(double ms);
std::optional<LapExtremes> lapExtremes(const QList<double>& laps);

} // namespace vetra::TimeTool
