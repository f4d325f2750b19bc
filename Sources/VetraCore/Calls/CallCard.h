#pragma once

#include "VetraCore/Calls/CallModel.h"

#include <optional>

namespace vetra {

// The words and buttons of the call card that a click on the call in the live line shows.
struct CallCard {
    QString title;
    QString sub;
    QString yes; // "Mute", or "Show" without a mute shortcut
    QString no;  // "Leave", or "Later" without a leave shortcut
    std::optional<CallShortcut> mute;
    std::optional<CallShortcut> leave;
    bool offersHide = false; // the "Hide pill" action

    static inline const QString id = QStringLiteral("call");
    static inline const QString color = QStringLiteral("#F27BB5");
    static constexpr double ms = 8000;

    // `trusted`: keystrokes can reach the call app; `pillAway`: the pill is already out of the way.
    static CallCard make(const CallState& state, double now, bool trusted, bool pillAway);
    bool operator==(const CallCard&) const = default;
};

} // namespace vetra
