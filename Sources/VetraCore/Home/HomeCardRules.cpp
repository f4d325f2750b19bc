#include "VetraCore/Home/HomeCardRules.h"

#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <cmath>

namespace vetra::HomeCardRules {

namespace {

std::optional<JSONValue> attribute(const Device& d, const char* key) {
    const auto it = d.attributes.constFind(QString::fromLatin1(key));
    if (it == d.attributes.constEnd()) return std::nullopt;
    return *it;
}

QString unitText(const Device& d) {
    const auto unit = attribute(d, "unit_of_measurement");
    return unit ? templateText(*unit) : QString();
}

} // namespace

const QSet<DeviceKind>& toggles() {
    static const QSet<DeviceKind> set{DeviceKind::switch_, DeviceKind::light, DeviceKind::climate,
                                      DeviceKind::fan,     DeviceKind::media, DeviceKind::cover};
    return set;
}

bool isOn(const Device& device) {
    static const QSet<QString> on{QStringLiteral("on"), QStringLiteral("open"), QStringLiteral("playing"),
                                  QStringLiteral("heat"), QStringLiteral("cool")};
    return on.contains(device.state);
}

QString stateWord(const Device& device, bool on) {
    if (!on) return device.kind == DeviceKind::cover ? QStringLiteral("Closed") : QStringLiteral("Off");
    switch (device.kind) {
    case DeviceKind::cover: return QStringLiteral("Open");
    case DeviceKind::light:
        if (const auto b = attribute(device, "brightness"); b && b->kind() == JSONValue::Kind::Number)
            return templateText(*b) + u'%';
        break;
    case DeviceKind::climate:
        if (const auto t = attribute(device, "target_temperature"); t && !t->isNull())
            return templateText(*t) + QStringLiteral("°C");
        break;
    case DeviceKind::fan:
        if (const auto s = attribute(device, "speed"); s && s->string()) return *s->string();
        break;
    default: break;
    }
    return QStringLiteral("On");
}

QString sub(const Device& device, bool on, bool waiting) {
    if (waiting) return QStringLiteral("Waiting for approval");
    QString room = device.room;
    if (room.isEmpty() || device.name.toLower().contains(room.toLower())) room.clear();
    QStringList parts;
    if (!room.isEmpty()) parts.append(room);
    const QString word = stateWord(device, on);
    if (!word.isEmpty()) parts.append(word);
    return parts.join(dot);
}

QList<Device> ordered(const QList<Device>& devices, const QSet<QString>& echoIds, const QHash<QString, int>& usage) {
    QList<Device> kept;
    QHash<QString, qint64> roomTotal;
    for (const Device& d : devices) {
        if (!toggles().contains(d.kind) || echoIds.contains(d.id)) continue;
        kept.append(d);
        roomTotal[d.room] += usage.value(d.id, 0);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const Device& a, const Device& b) {
        const qint64 ra = roomTotal.value(a.room), rb = roomTotal.value(b.room);
        if (ra != rb) return ra > rb;
        if (const int c = JSFormat::localeCompare(a.room, b.room); c != 0) return c < 0;
        const int ua = usage.value(a.id, 0), ub = usage.value(b.id, 0);
        if (ua != ub) return ua > ub;
        return JSFormat::localeCompare(a.name, b.name) < 0;
    });
    return kept;
}

QString meta(const QList<Device>& devices, HomeBackend backend) {
    if (backend == HomeBackend::simulator) return QStringLiteral("demo home");
    if (backend == HomeBackend::notConnected) return QStringLiteral("not connected");
    static const JSRe temp(QStringLiteral("°|temp"), QStringLiteral("i"));
    const Device* temperature = nullptr;
    const Device* humidity = nullptr;
    for (const Device& d : devices) {
        if (d.kind != DeviceKind::sensor) continue;
        if (!temperature && temp.test(unitText(d) + u' ' + d.name)) temperature = &d;
        const auto unit = attribute(d, "unit_of_measurement");
        if (!humidity && unit && unit->string() == QStringLiteral("%")) humidity = &d;
    }
    QStringList parts;
    for (const Device* d : {temperature, humidity})
        if (d) parts.append(d->state + unitText(*d));
    return parts.isEmpty() ? QStringLiteral("Home Assistant") : parts.join(dot);
}

double nudged(double level, double step) {
    const double snapped = std::round((level + step) * 10) / 10;
    if (std::isnan(snapped) || snapped < 0) return 0;
    return std::min(snapped, 1.0);
}

} // namespace vetra::HomeCardRules
