#include "VetraCore/Time/RingChime.h"

namespace vetra {

QList<double> ChimePlan::strikes() {
    QList<double> out;
    for (double at = 0; at < lengthMs; at += everyMs) out.append(at);
    return out;
}

} // namespace vetra
