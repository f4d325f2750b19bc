#include "VetraCore/System/Power.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

// A number in the description: any numeric or Boolean value (not text).
std::optional<qint64> powerNumber(const QVariantMap& d, const char* key) {
    const auto it = d.constFind(QLatin1String(key));
    if (it == d.constEnd()) return std::nullopt;
    switch (it->typeId()) {
    case QMetaType::Bool:
        return it->toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return it->toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = it->toDouble();
        if (!std::isfinite(v)) return std::nullopt;
        return qint64(v);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> powerText(const QVariantMap& d, const char* key) {
    const auto it = d.constFind(QLatin1String(key));
    if (it == d.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
    return it->toString();
}

std::optional<int> positiveMinutes(const std::optional<qint64>& v) {
    if (!v || *v <= 0) return std::nullopt;
    return int(std::min<qint64>(*v, 1'000'000));
}

} // namespace

std::optional<PowerReading> PowerReading::parse(const QVariantMap& d) {
    if (d.isEmpty()) return std::nullopt;
    if (powerText(d, "Type") != QStringLiteral("InternalBattery")) return std::nullopt;
    const auto current = powerNumber(d, "Current Capacity");
    if (!current) return std::nullopt;
    const auto max = powerNumber(d, "Max Capacity");
    if (!max || *max < 1) return std::nullopt;
    PowerReading r;
    r.charging = powerNumber(d, "Is Charging").value_or(0) != 0;
    // std::round takes halves away from zero.
    const double pct = std::round(double(*current) / double(*max) * 100.0);
    r.percent = int(std::clamp(pct, 0.0, 100.0));
    r.onAC = powerText(d, "Power Source State") == QStringLiteral("AC Power");
    r.charged = powerNumber(d, "Is Charged").value_or(0) != 0;
    if (r.charging) r.minutesToFull = positiveMinutes(powerNumber(d, "Time to Full Charge"));
    r.minutesToEmpty = positiveMinutes(powerNumber(d, "Time to Empty"));
    return r;
}

namespace PowerRules {

QList<PowerEvent> events(const std::optional<PowerReading>& from, const PowerReading& to) {
    if (!from) return {};
    if (to.onAC) {
        if (from->onAC) return {};
        return {PowerEvent::plugged()};
    }
    QList<PowerEvent> out;
    if (from->onAC) out << PowerEvent::unplugged();
    for (const int mark : {5, 10, 20}) {
        if (from->percent > mark && to.percent <= mark) {
            out << PowerEvent::low(mark);
            break;
        }
    }
    return out;
}

QString duration(int minutes) {
    if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

QString sentence(const PowerReading& r) {
    if (r.onAC) {
        if (r.charged || r.percent > 99) return QStringLiteral("Charged");
        if (!r.charging) return QStringLiteral("Plugged in, not charging");
        if (!r.minutesToFull) return QStringLiteral("Charging");
        return QStringLiteral("Charging, full in ") + duration(*r.minutesToFull);
    }
    if (!r.minutesToEmpty) return QStringLiteral("On battery");
    return QStringLiteral("On battery, ") + duration(*r.minutesToEmpty) + QStringLiteral(" left");
}

std::pair<QString, QString> peek(const PowerEvent& event, const PowerReading& r) {
    const QString pct = QString::number(r.percent) + QLatin1Char('%');
    if (const auto* low = std::get_if<PowerEvent::Low>(&event.kind)) {
        return {QStringLiteral("Battery at %1%").arg(low->mark),
                r.minutesToEmpty ? duration(*r.minutesToEmpty) + QStringLiteral(" left, plug in soon")
                                 : QStringLiteral("Plug in soon")};
    }
    if (std::holds_alternative<PowerEvent::Unplugged>(event.kind)) {
        return {QStringLiteral("On battery, ") + pct,
                r.minutesToEmpty ? duration(*r.minutesToEmpty) + QStringLiteral(" left")
                                 : QStringLiteral("Off the charger")};
    }
    return {QStringLiteral("Charging, ") + pct,
            r.minutesToFull ? QStringLiteral("Full in ") + duration(*r.minutesToFull)
                            : QStringLiteral("On the charger")};
}

} // namespace PowerRules

} // namespace vetra
