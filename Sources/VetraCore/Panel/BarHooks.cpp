#include "VetraCore/Panel/BarHooks.h"

#include "VetraCore/AgentsScreen/SessionLook.h"

#include <cmath>

namespace vetra {

void BarHooks::setMicLevel(double v) {
    // NaN never equals itself; treat two NaNs as the same value so they stay silent.
    if (v == micLevel_ || (std::isnan(v) && std::isnan(micLevel_))) return;
    micLevel_ = v;
    emit changed();
}

int BarNeeds::agentsWaiting(const QList<LiveSession>& sessions) {
    // What needs the user, as the agents screen marks it: a session that finished its turn and
    // waits for a reply needs nothing yet.
    int n = 0;
    for (const auto& s : sessions)
        if (SessionLook::needsYou(s)) ++n;
    return n;
}

int BarNeeds::agentsWorking(const QList<LiveSession>& sessions) {
    int n = 0;
    for (const auto& s : sessions)
        if (s.activity == LiveActivity::thinking || s.activity == LiveActivity::tool) ++n;
    return n;
}

} // namespace vetra
