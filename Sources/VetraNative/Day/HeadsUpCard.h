#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Support/Clock.h"

#include <functional>
#include <optional>
#include <QString>

namespace vetra {

// The ask card of a meeting heads-up: the meeting's title, how soon it starts, "Later", and
// Join (with the provider's name) or, without a meeting link, Show.
namespace HeadsUpCard {

inline constexpr double showMs = 20000;
inline const QString tint = QStringLiteral("#F27BB5");

struct Actions {
    // Joins the meeting; nothing on success, else the sentence to tell the user.
    std::function<std::optional<QString>(const DayEvent&)> join;
    // Opens the panel at the event in the Today tile.
    std::function<void(const QString& eventId)> show;
    // Tells the user a sentence (a join that did not happen).
    std::function<void(const QString& title, const QString& sentence)> tell;
};

PeekAsk make(const DayEvent& event, int lead, double now, const LocalCal& cal, const Actions& actions);

} // namespace HeadsUpCard

} // namespace vetra
