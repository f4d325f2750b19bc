#include "VetraCore/System/Devices.h"

#include "VetraCore/Support/JSONValue.h"

#include <algorithm>

namespace vetra {

std::optional<int> DeviceBattery::lowest() const {
    std::optional<int> low;
    for (const auto& v : {main, left, right})
        if (v && (!low || *v < *low)) low = v;
    return low;
}

QString DeviceBattery::summary() const {
    QStringList parts;
    if (main) parts << QString::number(*main) + QLatin1Char('%');
    if (left) parts << QStringLiteral("L %1%").arg(*left);
    if (right) parts << QStringLiteral("R %1%").arg(*right);
    if (box) parts << QStringLiteral("Case %1%").arg(*box);
    return parts.join(QStringLiteral("  "));
}

namespace Devices {

std::optional<int> percent(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString rest = *text;
    const auto trimChar = [](QChar c) { return c == QLatin1Char('%') || c == QLatin1Char(' '); };
    qsizetype a = 0, b = rest.size();
    while (a < b && trimChar(rest[a])) ++a;
    while (b > a && trimChar(rest[b - 1])) --b;
    rest = rest.mid(a, b - a);
    if (rest.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    if (rest[0] == QLatin1Char('+') || rest[0] == QLatin1Char('-')) i = 1;
    if (i >= rest.size()) return std::nullopt;
    for (qsizetype j = i; j < rest.size(); ++j)
        if (rest[j] < QLatin1Char('0') || rest[j] > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qlonglong v = rest.toLongLong(&ok);
    if (!ok || v < 0 || v > 100) return std::nullopt;
    return int(v);
}

QList<DeviceBattery> parseProfiler(const QByteArray& json) {
    QList<DeviceBattery> out;
    const auto root = JSONValue::parse(json);
    if (!root) return out;
    const auto controllers = root->member(QStringLiteral("SPBluetoothDataType"));
    if (!controllers || !controllers->array()) return out;
    for (const JSONValue& controller : controllers->items()) {
        const auto connected = controller.member(QStringLiteral("device_connected"));
        if (!connected || !connected->array()) continue;
        for (const JSONValue& entry : connected->items()) {
            if (!entry.object()) continue;
            for (auto it = entry.members().cbegin(); it != entry.members().cend(); ++it) {
                DeviceBattery d;
                d.name = it.key();
                const JSONValue& props = it.value();
                if (props.object()) {
                    const auto text = [&](const char* key) -> std::optional<QString> {
                        const auto v = props.member(QLatin1String(key));
                        return v ? v->string() : std::nullopt;
                    };
                    d.kind = text("device_minorType").value_or(QString());
                    d.main = percent(text("device_batteryLevelMain"));
                    d.left = percent(text("device_batteryLevelLeft"));
                    d.right = percent(text("device_batteryLevelRight"));
                    d.box = percent(text("device_batteryLevelCase"));
                }
                if (!d.summary().isEmpty()) out << d;
            }
        }
    }
    return out;
}

QString connectedLine(const std::optional<DeviceBattery>& device) {
    if (!device || device->summary().isEmpty()) return QStringLiteral("Connected");
    QString s = device->summary();
    s.replace(QStringLiteral("  "), QStringLiteral(" \u00B7 "));
    return QStringLiteral("Connected \u00B7 ") + s;
}

std::optional<DeviceBattery> match(const QString& name, const QList<DeviceBattery>& devices) {
    for (const auto& d : devices)
        if (d.name == name) return d;
    for (const auto& d : devices)
        if (d.name.contains(name, Qt::CaseInsensitive) || name.contains(d.name, Qt::CaseInsensitive)) return d;
    return std::nullopt;
}

QString audioSymbol(const QString& name) {
    const QString n = name.toLower();
    const auto has = [&](const char* s) { return n.contains(QLatin1String(s)); };
    if (has("airpods max")) return QStringLiteral("airpodsmax");
    if (has("airpods pro")) return QStringLiteral("airpodspro");
    if (has("airpods") && has("4")) return QStringLiteral("airpods.gen4");
    if (has("airpods") && has("3")) return QStringLiteral("airpods.gen3");
    if (has("airpods")) return QStringLiteral("airpods");
    if (has("beats")) return QStringLiteral("beats.headphones");
    if (has("speaker") || has("homepod") || has("soundlink")) return QStringLiteral("hifispeaker.fill");
    return QStringLiteral("headphones");
}

} // namespace Devices

} // namespace vetra
