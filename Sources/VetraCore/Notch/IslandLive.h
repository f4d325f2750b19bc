#pragma once

#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Notch/LiveInputs.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The one running thing the pill shows beside the notch, and the rules that pick it.
namespace IslandLive {

enum class Kind { ringing, call, meeting, focus, break_, timer, stopwatch };
QString rawValue(Kind kind);
std::optional<Kind> parseKind(const QString& raw);

struct Slot {
    Kind kind = Kind::timer;
    QString text;
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<double> at;
    bool operator==(const Slot&) const = default;
};

struct Destination {
    enum class Kind { meeting, time, panel };
    Kind kind = Kind::panel;
    QString id;  // meeting only
    QString tab; // meeting only
    bool operator==(const Destination&) const = default;
};

inline constexpr int meetingLeadMin = 10;
inline constexpr int meetingNowMin = 2;
// How long a ring keeps its hold on the line.
inline constexpr double ringMs = 300000;

std::optional<Slot> slot(const TimeState& state, const QList<DayEvent>& events, double now,
                         const std::optional<CallState>& call, bool callTime);
std::optional<DayEvent> meeting(const QList<DayEvent>& events, double now);
double progress(const Slot& slot, const TimeState& state, double now);
double drift(const Slot& slot, const TimeState& state, double now);
std::optional<double> nextChange(const TimeState& state, const QList<DayEvent>& events, double now,
                                 const std::optional<CallState>& call, bool callTime);
Destination destination(Kind kind, const std::optional<QString>& id, bool todayShown);

} // namespace IslandLive

// Which characters of a changed live text roll, and which way.
namespace DigitRoll {
QList<int> changed(const QString& old, const QString& fresh);
bool downward(IslandLive::Kind kind);
} // namespace DigitRoll

} // namespace vetra
