#include "VetraCore/Support/ActiveHours.h"

#include "VetraCore/Support/Clock.h"

#include <QStringList>

namespace vetra::ActiveHours {

namespace {

qint64 decimalOrZero(const QString& piece) {
    bool ok = false;
    const qint64 v = piece.toLongLong(&ok, 10);
    return ok ? v : 0;
}

} // namespace

HourMinute parseHHMM(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    HourMinute out;
    if (!pieces.isEmpty()) out.h = decimalOrZero(pieces[0]);
    if (pieces.size() > 1) out.m = decimalOrZero(pieces[1]);
    return out;
}

double clamp(double t, const QString& hours, const LocalCal& cal) {
    const QStringList ends = hours.split(QLatin1Char('-'));
    const HourMinute from = parseHHMM(ends.value(0));
    const HourMinute to = parseHHMM(ends.size() > 1 ? ends[1] : QStringLiteral("23:59"));
    const LocalCal::Parts p = cal.parts(t);
    const double start = cal.make(p.year, p.month, p.day, from.h, from.m, 0);
    const double end = cal.make(p.year, p.month, p.day, to.h, to.m, 0);
    const auto nextStart = [&] {
        const LocalCal::Parts s = cal.parts(start);
        return cal.make(s.year, s.month, s.day + 1, s.hour, s.minute, s.second);
    };
    if (end < start) {
        // Spans midnight: the evening from the start on and the morning up to the end belong.
        if (t >= start || t <= end) return t;
        return start;
    }
    if (t < start) return start;
    if (t > end) return nextStart();
    return t;
}

bool inside(const QString& hours, const LocalCal& cal, double t) { return clamp(t, hours, cal) == t; }

} // namespace vetra::ActiveHours
