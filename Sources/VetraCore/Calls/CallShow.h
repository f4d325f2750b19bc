#pragma once

#include <array>
#include <optional>
#include <QString>

namespace vetra {

// What the live line shows while a call runs: its minutes, the clock, or the call icon alone.
enum class CallPill { time, clock, icon };

inline constexpr std::array allCallPills{CallPill::time, CallPill::clock, CallPill::icon};
inline const QString callPillStoreKey = QStringLiteral("callPill");

QString rawValue(CallPill pill);
std::optional<CallPill> parseCallPill(const QString& raw);
// The stored choice: a valid raw value wins; else the legacy "callTime" bool decides
// (false shows the icon alone), and with neither the minutes show.
CallPill parseCallPill(const std::optional<QString>& raw, std::optional<bool> legacyTime);
inline bool showsMinutes(CallPill pill) { return pill == CallPill::time; }
inline bool showsClock(CallPill pill) { return pill == CallPill::clock; }

// The user's call settings.
struct CallShow {
    bool notch = true;    // calls show on the notch at all
    bool browsers = true; // calls in web browsers are detected
    CallPill pill = CallPill::time;

    bool operator==(const CallShow&) const = default;
};

} // namespace vetra
