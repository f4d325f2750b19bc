#include "VetraCore/Time/TimeWords.h"

#include "VetraCore/Support/HourCycle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vetra::TimeTool {

namespace timeWordsDetail {

const std::array<const char*, 7> kDayShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

QString dayShortName(qint64 d) { return QString::fromLatin1(kDayShort[static_cast<size_t>(d)]); }

} // namespace timeWordsDetail

using namespace timeWordsDetail;

Words words(const Fired& fired, const std::function<QString(double)>& clock) {
    const QString when = clock ? clock(fired.at) : QString();
    switch (fired.kind) {
    case Fired::Kind::focus: {
        if (fired.late) return {QStringLiteral("Focus session ended"), QStringLiteral("It finished at ") + when + '.'};
        const qint64 n = fired.sessions.value_or(0);
        return {QStringLiteral("Focus session done"),
                n < 2 ? QStringLiteral("Take a break.") : QString::number(n) + QStringLiteral(" today. Take a break.")};
    }
    case Fired::Kind::break_:
        if (fired.late) return {QStringLiteral("Break ended"), QStringLiteral("It finished at ") + when + '.'};
        return {QStringLiteral("Break over"), QStringLiteral("Ready for the next session.")};
    case Fired::Kind::timer:
        if (fired.late) return {QStringLiteral("Timer ended"), QStringLiteral("It went off at ") + when + '.'};
        return {QStringLiteral("Timer done"), QStringLiteral("Time is up.")};
    case Fired::Kind::alarm: {
        const QString what = fired.label.value_or(when);
        if (fired.late) return {QStringLiteral("Missed alarm"), what + QStringLiteral(", while Pindle was not running.")};
        return {QStringLiteral("Alarm"), what};
    }
    }
    return {};
}

Words doneWords(const Ringing& ringing, const TimeState& state) {
    switch (ringing.kind) {
    case Fired::Kind::focus:
        return {QString::number(state.focus.focusMin) + QStringLiteral(" min focus done"),
                QStringLiteral("Take a ") + QString::number(state.focus.breakMin) + QStringLiteral(" min break")};
    case Fired::Kind::break_:
        return {QStringLiteral("Break over"), QStringLiteral("Ready for the next session")};
    case Fired::Kind::timer:
        return {QStringLiteral("Timer done"), lengthWords(state.timer.durationMs) + QStringLiteral(" is up")};
    case Fired::Kind::alarm: {
        if (ringing.alarmId) {
            for (const Alarm& a : state.alarms) {
                if (a.id != *ringing.alarmId) continue;
                return {a.label.isEmpty() ? QStringLiteral("Alarm") : a.label, alarmClock(a.hour, a.minute)};
            }
        }
        return {QStringLiteral("Alarm"), whenWords(ringing.at, LocalCal::current())};
    }
    }
    return {};
}

QString alarmClock(qint64 hour, qint64 minute) { return HourCycle::clock(hour, minute); }

QString whenWords(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return alarmClock(p.hour, p.minute);
}

QString lengthWords(double ms) {
    const auto s = static_cast<qint64>(roundHalfUp(std::max(ms, 0.0) / 1000));
    if (s <= 59) return QString::number(s) + QStringLiteral(" s");
    if (s <= 3599) return QString::number(s / 60) + QStringLiteral(" min");
    const qint64 h = s / 3600, m = (s / 60) % 60;
    if (m == 0) return QString::number(h) + QStringLiteral(" h");
    return QString::number(h) + QStringLiteral(" h ") + QString::number(m) + QStringLiteral(" min");
}

QString untilText(double ms) {
    const auto n = static_cast<qint64>(std::ceil(std::max(ms, 0.0) / 60000));
    if (n <= 1) return ms < 60000 ? QStringLiteral("in under a minute") : QStringLiteral("in 1 min");
    if (n <= 59) return QStringLiteral("in ") + QString::number(n) + QStringLiteral(" min");
    if (n % 60 == 0) return QStringLiteral("in ") + QString::number(n / 60) + QStringLiteral(" h");
    return QStringLiteral("in ") + QString::number(n / 60) + QStringLiteral(" h ") + QString::number(n % 60) +
           QStringLiteral(" min");
}

QString repeatWords(const QList<qint64>& days) {
    const QList<qint64> d = cleanDays(days);
    if (d.isEmpty()) return QStringLiteral("Once");
    if (d == QList<qint64>{0, 1, 2, 3, 4, 5, 6}) return QStringLiteral("Every day");
    if (d == QList<qint64>{1, 2, 3, 4, 5}) return QStringLiteral("Weekdays");
    if (d == QList<qint64>{0, 6}) return QStringLiteral("Weekends");
    const bool run = d.size() == d.last() - d.first() + 1;
    if (d.size() > 2 && run) return dayShortName(d.first()) + QStringLiteral(" to ") + dayShortName(d.last());
    if (d.size() > 3) return QString::number(d.size()) + QStringLiteral(" days");
    QStringList names;
    for (qint64 x : d) names << dayShortName(x);
    return names.join(QStringLiteral(", "));
}

CountdownParts countdownParts(double ms) {
    const auto t = static_cast<qint64>(std::ceil(std::max(ms, 0.0) / 1000));
    return {t / 3600, (t % 3600) / 60, t % 60};
}

QString countdownText(double ms) {
    const auto p = countdownParts(ms);
    if (p.h == 0) return QString::asprintf("%lld:%02lld", p.m, p.s);
    return QString::asprintf("%lld:%02lld:%02lld", p.h, p.m, p.s);
}

double countdownStep(double ms) {
    if (ms <= 0) return 1000;
    return std::fmod(ms - 1, 1000.0) + 1;
}

ElapsedParts elapsedParts(double ms) {
    const auto t = static_cast<qint64>(std::max(std::floor(ms), 0.0));
    const qint64 h = t / 3600000;
    return {h, (t / 1000 - h * 3600) / 60, t / 1000 - (t / 60000) * 60, (t % 1000) / 10};
}

QString elapsedText(double ms) {
    const auto p = elapsedParts(ms);
    if (p.h == 0) return QString::asprintf("%lld:%02lld.%02lld", p.m, p.s, p.cs);
    return QString::asprintf("%lld:%02lld:%02lld.%02lld", p.h, p.m, p.s, p.cs);
}

double elapsedStep(double ms) { return 1000 - std::fmod(std::max(std::floor(ms), 0.0), 1000.0); }

std::optional<LapExtremes> lapExtremes(const QList<double>& laps) {
    if (laps.size() < 2) return std::nullopt;
    LapExtremes out;
    double best = 0, worst = 0;
    for (qsizetype i = 0; i < laps.size(); ++i) {
        const double split = i == 0 ? laps[0] : laps[i] - laps[i - 1];
        if (i == 0 || split < best) best = split, out.best = i;
        if (i == 0 || split > worst) worst = split, out.worst = i;
    }
    if (out.best == out.worst) return std::nullopt;
    return out;
}

} // namespace vetra::TimeTool
