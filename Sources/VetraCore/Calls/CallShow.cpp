#include "VetraCore/Calls/CallShow.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<CallPill> kPills[] = {{CallPill::time, "time"}, {CallPill::clock, "clock"}, {CallPill::icon, "icon"}};
} // namespace

QString rawValue(CallPill pill) { return rawText(kPills, pill); }
std::optional<CallPill> parseCallPill(const QString& raw) { return parseText(kPills, raw); }

CallPill parseCallPill(const std::optional<QString>& raw, std::optional<bool> legacyTime) {
    if (raw)
        if (const auto p = parseCallPill(*raw)) return *p;
    if (legacyTime && !*legacyTime) return CallPill::icon;
    return CallPill::time;
}

} // namespace vetra
