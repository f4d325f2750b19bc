#pragma once

#include <QList>
#include <QString>

namespace vetra {

// One repeating keyframe track: values reached at key times (fractions of one period),
// each segment straight or smoothed.
struct Loop {
    QString keyPath;
    QList<double> values;
    QList<double> keyTimes;
    double duration = 1;
    bool eased = false;

    // Needs at least two values and one key time per value.
    Loop(QString keyPath, QList<double> values, QList<double> keyTimes, double duration, bool eased);

    // The value at t seconds (any real): the phase wraps into one period; before the
    // first key time the last value shows.
    double value(double t) const;

    bool operator==(const Loop&) const = default;
};

} // namespace vetra
