#include "VetraCore/Calls/CallShow.h"

namespace vetra {

QString rawValue(CallPill pill) {
    switch (pill) {
    case CallPill::time:
        return QStringLiteral("time");
    case CallPill::clock:
        return QStringLiteral("clock");
    case CallPill::icon:
        return QStringLiteral("icon");
    }
    return QStringLiteral("time");
}

std::optional<CallPill> parseCallPill(const QString& raw) {
    for (CallPill p : allCallPills)
        if (raw == rawValue(p)) return p;
    return std::nullopt;
}

CallPill parseCallPill(const std::optional<QString>& raw, std::optional<bool> legacyTime) {
    if (raw)
        if (const auto p = parseCallPill(*raw)) return *p;
    if (legacyTime && !*legacyTime) return CallPill::icon;
    return CallPill::time;
}

} // namespace vetra
