#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <cmath>

namespace vetra {
namespace ClaudeUsage {

QString dollars(double amount) {
    if (amount < 10) return QStringLiteral("$") + QString::number(amount, 'f', 2);
    return QStringLiteral("$") + QString::number(static_cast<qint64>(std::round(amount)));
}

namespace {
QString clockText(double at, bool use24, const LocalCal& cal) {
    if (!use24) return EnIN::time(at, cal);
    const auto p = cal.parts(at);
    return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'));
}
} // namespace

std::optional<QString> resetWords(std::optional<double> at, double now, bool use24, const LocalCal& cal) {
    if (!at) return std::nullopt;
    const QString clock = clockText(*at, use24, cal);
    if (*at - now < 72'000'000) return QStringLiteral("resets ") + clock;
    return QStringLiteral("resets ") + EnIN::weekdayShort[size_t(cal.parts(*at).weekday)] + u' ' + clock;
}

QString untilWords(double at, double now) {
    const double m = std::ceil((at - now) / 60'000);
    if (!(m >= 1)) return QStringLiteral("under a minute");
    const qint64 minutes = static_cast<qint64>(m);
    if (minutes <= 59) return QString::number(minutes) + QStringLiteral(" min");
    const qint64 h = minutes / 60, r = minutes % 60;
    if (r == 0) return QString::number(h) + QStringLiteral(" h");
    return QString::number(h) + QStringLiteral(" h ") + QString::number(r) + QStringLiteral(" min");
}

QString agoWords(double at, double now) {
    const double m = std::trunc((now - at) / 60'000);
    if (!(m >= 1)) return QStringLiteral("just now");
    const qint64 minutes = static_cast<qint64>(m);
    if (minutes <= 59) return QString::number(minutes) + QStringLiteral(" min ago");
    if (minutes <= 1'439) return QString::number(minutes / 60) + QStringLiteral(" h ago");
    return QString::number(minutes / 1'440) + QStringLiteral(" d ago");
}

QString sourceWords(const Source& source, Plan plan, double now) {
    switch (source.kind) {
    case Source::Kind::official:
        if (now - source.at < 600'000) return QStringLiteral("Live from Claude Code");
        return QStringLiteral("Claude’s /usage from ") + agoWords(source.at, now) +
               QStringLiteral(", plus this computer since");
    case Source::Kind::calibrated:
        if (source.usage)
            return QStringLiteral("Scaled from Claude’s /usage ") + agoWords(source.at, now) +
                   QStringLiteral(". Run /usage in Claude Code to refresh");
        return QStringLiteral("Scaled from the limit Claude hit ") + agoWords(source.at, now);
    case Source::Kind::limitHit:
        return QStringLiteral("Claude said the limit is reached");
    case Source::Kind::plan:
        return QStringLiteral("Estimated from this computer’s sessions against ") + label(plan);
    }
    return {};
}

} // namespace ClaudeUsage
} // namespace vetra
