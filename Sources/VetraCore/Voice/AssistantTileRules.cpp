#include "VetraCore/Voice/AssistantTileRules.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Voice/VoiceWords.h"

namespace vetra {

QString AssistantTileRules::greeting(qint64 hour) {
    if (hour <= 4) return QStringLiteral("Up late");
    if (hour <= 11) return QStringLiteral("Good morning");
    if (hour <= 17) return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString AssistantTileRules::faceState(bool listening, std::optional<Mood> mood) {
    if (listening) return QStringLiteral("waiting");
    if (!mood) return QStringLiteral("idle");
    switch (*mood) {
    case Mood::happy: return QStringLiteral("happy");
    case Mood::thinking: return QStringLiteral("thinking");
    case Mood::celebrate: return QStringLiteral("celebrate");
    case Mood::working:
    case Mood::tool: return QStringLiteral("focused");
    default: break;
    }
    return QStringLiteral("idle");
}

QString AssistantTileRules::status(const Bar& bar, const QString& word) {
    if (bar.focusRunning)
        return bar.focusMinutesLeft < 1 ? QStringLiteral("Focusing, under a minute to go")
                                        : QStringLiteral("Focusing, ") + QString::number(bar.focusMinutesLeft) +
                                              QStringLiteral(" min to go");
    if (bar.musicPlaying && bar.nowPlaying) return QStringLiteral("Playing ") + *bar.nowPlaying;
    if (bar.botsNeed < 1) return word != VoiceWords::ready ? word : QStringLiteral("Ask me anything");
    if (bar.botsNeed == 1) return QStringLiteral("A bot is waiting");
    return QString::number(bar.botsNeed) + QStringLiteral(" bots are waiting");
}

QList<AssistantTileRules::GlanceRow> AssistantTileRules::glance(const GlanceInput& in, double now, const LocalCal& cal) {
    QList<GlanceRow> rows;
    // The next timed event: the earliest start among those not yet over.
    std::optional<DayEvent> next;
    std::optional<double> nextStart;
    for (const DayEvent& e : in.events) {
        if (e.allDay) continue;
        const auto end = Clock::parseISO(e.end, cal);
        if (!end || !(*end > now)) continue;
        const auto start = Clock::parseISO(e.start, cal);
        if (!next) {
            next = e;
            nextStart = start;
        } else if (start && nextStart && *start < *nextStart) {
            next = e;
            nextStart = start;
        }
    }
    const QString blue = QStringLiteral("tint-blue"), blueInk = QStringLiteral("ink-blue");
    if (next) {
        // A start that does not read leaves the time out rather than showing a wrong one.
        const QString value = nextStart ? (now >= *nextStart ? QStringLiteral("Now") : EnIN::time(*nextStart, cal)) : QString();
        rows.append({QStringLiteral("calendar"), blue, blueInk, next->title, value, std::nullopt, std::nullopt, GlanceRow::Target::today});
    } else if (in.overdue && (!in.overdue->isEmpty() || !in.dueToday.isEmpty())) {
        const QString title = !in.overdue->isEmpty() ? in.overdue->first() : in.dueToday.first();
        rows.append({QStringLiteral("checklist"), blue, blueInk, title, QStringLiteral("Due"), std::nullopt, std::nullopt,
                     GlanceRow::Target::reminders});
    } else if (in.calendar && *in.calendar != DaySourceState::ok) {
        rows.append({QStringLiteral("calendar"), blue, blueInk, QStringLiteral("Your day"), QStringLiteral("Connect"),
                     std::nullopt, QStringLiteral("Your meetings, in Today"), GlanceRow::Target::today});
    }
    if (in.agentsNeed < 1 && in.agentsWorking >= 1)
        rows.append({QStringLiteral("sparkles"), blue, blueInk, QStringLiteral("Agents"),
                     QString::number(in.agentsWorking) + QStringLiteral(" working"), std::nullopt,
                     QStringLiteral("Your coding agents"), GlanceRow::Target::agents});
    else if (in.agentsNeed < 1)
        rows.append({QStringLiteral("sparkles"), QStringLiteral("veil-strong"), QStringLiteral("muted"), QStringLiteral("Agents"),
                     QStringLiteral("Quiet"), std::nullopt, QStringLiteral("Your coding agents"), GlanceRow::Target::agents});
    else
        rows.append({QStringLiteral("hand.raised.fill"), QStringLiteral("tint-pink"), QStringLiteral("ink-pink"),
                     QStringLiteral("Agents"), QString::number(in.agentsNeed) + QStringLiteral(" waiting"), std::nullopt,
                     QStringLiteral("See who needs you"), GlanceRow::Target::agents});
    const int goal = std::max(in.goal, 1);
    rows.append({QStringLiteral("drop.fill"), blue, blueInk, QStringLiteral("Water"),
                 QString::number(in.glasses) + u'/' + QString::number(goal), double(in.glasses) / goal,
                 QStringLiteral("Log a glass"), GlanceRow::Target::water});
    return rows;
}

} // namespace vetra
