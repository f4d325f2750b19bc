#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Panel/Mood.h"

#include <QList>
#include <QString>

#include <optional>

namespace vetra {

class LocalCal;

// What the assistant tile shows, worked out from the controller, the control bar and the day.
namespace AssistantTileRules {

QString greeting(qint64 hour); // "Up late", "Good morning", "Good afternoon", "Good evening"
// The face's state name for the mascot set.
QString faceState(bool listening, std::optional<Mood> mood);

struct Bar {
    bool focusRunning = false;
    int focusMinutesLeft = 0;
    bool musicPlaying = false;
    std::optional<QString> nowPlaying;
    int botsNeed = 0;
};
QString status(const Bar& bar, const QString& word);

// One row of the glance: a badge, a title, a value at the end, an optional bar.
struct GlanceRow {
    enum class Target { today, reminders, agents, water };
    QString symbol;
    QString fill;
    QString ink;
    QString text;
    QString value;
    std::optional<double> progress;
    std::optional<QString> help;
    Target target = Target::today;
    bool operator==(const GlanceRow&) const = default;
};

struct GlanceInput {
    QList<DayEvent> events;
    std::optional<DaySourceState> calendar; // the calendar source's state, when the day has one
    std::optional<QStringList> overdue;     // reminder titles; nothing until the reminders are read
    QStringList dueToday;
    int agentsNeed = 0;
    int agentsWorking = 0; // sessions thinking or running a tool
    int glasses = 0;
    int goal = 8;
};
QList<GlanceRow> glance(const GlanceInput& in, double now, const LocalCal& cal);

} // namespace AssistantTileRules

} // namespace vetra
