#include "VetraCore/Panel/TileGlow.h"

namespace vetra::TileGlow {

const QList<double>& keyTimes() {
    static const QList<double> times{0, 0.14, 0.42, 1};
    return times;
}

QList<double> values(bool reduced) {
    return reduced ? QList<double>{0.75, 0.75, 0.6, 0} : QList<double>{0, 1, 0.85, 0};
}

const QList<Ease>& eases() {
    static const QList<Ease> list{Ease::out, Ease::linear, Ease::inOut};
    return list;
}

double level(double t, bool reduced) {
    const double p = t / duration;
    if (!(p >= 0 && p < 1)) return 0;
    const auto& k = keyTimes();
    const int seg = p >= k[2] ? 2 : (p >= k[1] ? 1 : 0);
    const double g = (p - k[seg]) / (k[seg + 1] - k[seg]);
    double e = g;
    switch (eases()[seg]) {
    case Ease::out: e = 1 - (1 - g) * (1 - g); break;
    case Ease::linear: break;
    case Ease::inOut: e = g * g * (3 - 2 * g); break;
    }
    const auto v = values(reduced);
    return v[seg] + e * (v[seg + 1] - v[seg]);
}

} // namespace vetra::TileGlow
