#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <optional>
#include <QString>

namespace vetra {

// Compact texts of elapsed time and token counts for session rows and chips.
namespace Ago {
// "now" under a minute (or in the future), else whole minutes, hours or days ("5m", "2h",
// "3d"). Times are ms since 1970; no time gives the empty string.
QString text(std::optional<double> since, double now);
// The plain number under 1000, "12k" up to 999999, "1.2M" above.
QString tokens(qint64 count);
} // namespace Ago

// The state name a session shows on its face ("sleepy", "thinking", "working", ...).
QString moodState(const LiveSession& session);

} // namespace vetra
