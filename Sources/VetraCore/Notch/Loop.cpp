#include "VetraCore/Notch/Loop.h"

#include <cmath>
#include <stdexcept>

namespace vetra {

Loop::Loop(QString keyPath_, QList<double> values_, QList<double> keyTimes_, double duration_, bool eased_)
    : keyPath(std::move(keyPath_)), values(std::move(values_)), keyTimes(std::move(keyTimes_)), duration(duration_),
      eased(eased_) {
    if (values.size() < 2 || keyTimes.size() != values.size()) throw std::invalid_argument("Loop needs matching values and key times");
}

double Loop::value(double t) const {
    double phase = std::fmod(t / duration, 1.0);
    if (phase < 0) phase += 1;
    qsizetype i = keyTimes.size() - 1;
    while (i >= 0 && keyTimes.at(i) > phase) --i;
    if (i < 0 || i == keyTimes.size() - 1) return values.last();
    const double a = keyTimes.at(i), b = keyTimes.at(i + 1);
    if (b > a) {
        const double u = (phase - a) / (b - a);
        const double s = eased ? u * u * (3 - 2 * u) : u;
        return values.at(i) + s * (values.at(i + 1) - values.at(i));
    }
    return values.at(i + 1);
}

} // namespace vetra
