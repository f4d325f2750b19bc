#include "VetraCore/Panel/BarHooks.h"

#include <cmath>

namespace vetra {

void BarHooks::setMicLevel(double v) {
    // NaN never equals itself; treat two NaNs as the same value so they stay silent.
    if (v == micLevel_ || (std::isnan(v) && std::isnan(micLevel_))) return;
    micLevel_ = v;
    emit changed();
}

int BarNeeds::agentsWaiting(const QList<LiveSession>& sessions) {
    int n = 0;
    for (const auto& s : sessions)
        if (s.activity == LiveActivity::waiting) ++n;
    return n;
}

int BarNeeds::agentsWorking(const QList<LiveSession>& sessions) {
    int n = 0;
    for (const auto& s : sessions)
        if (s.activity == LiveActivity::thinking || s.activity == LiveActivity::tool) ++n;
    return n;
}

} // namespace vetra
