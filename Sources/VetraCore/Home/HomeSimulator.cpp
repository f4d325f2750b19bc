#include "VetraCore/Home/HomeSimulator.h"

#include "VetraCore/Support/Plain.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

double tenth(double x) { return std::round(x * 10) / 10; }

JSONObject attrs(std::initializer_list<std::pair<QString, JSONValue>> members) {
    JSONObject o;
    for (const auto& [k, v] : members)
        o.insert(k, v);
    return o;
}

QString unsupported(CommandAction action, DeviceKind kind) {
    return u'"' + rawValue(action) + QStringLiteral("\" is not supported for ") + rawValue(kind) +
           QStringLiteral(" devices");
}

// The number a command parameter stands for, when it has one.
std::optional<double> numericParam(const Command& c, const char* key) {
    if (!c.params) return std::nullopt;
    const auto it = c.params->constFind(QString::fromLatin1(key));
    if (it == c.params->constEnd()) return std::nullopt;
    return jsNumber(*it);
}

} // namespace

double Thermal::approach(double current, double target, double dtMs, double tauMs) {
    if (!std::isfinite(current) || !std::isfinite(target) || dtMs <= 0) return current;
    if (tauMs <= 0) return target;
    return target + (current - target) * std::exp(-dtMs / tauMs);
}

HomeSimulator::HomeSimulator(std::optional<QList<Device>> seed, std::optional<SimulatorSnapshot> restore, NowFn now,
                             PersistFn persist)
    : onPersist(std::move(persist)), now_(std::move(now)) {
    const QList<Device> list = restore ? restore->devices : seed ? *seed : seedIndianHome();
    for (const Device& d : list) {
        if (!devices_.contains(d.id)) order_.append(d.id);
        devices_.insert(d.id, d);
    }
    const double t = now_();
    geyser_ = {geyserSensor, 25, 1'500'000, t};
    bedroom_ = {bedroomSensor, 30, 1'080'000, t};
    if (restore) {
        for (Model* m : {&geyser_, &bedroom_}) {
            const auto r = restore->thermals.constFind(m->sensorId);
            if (r == restore->thermals.constEnd()) continue;
            m->lastUpdatedAt = r->lastUpdatedAt;
            const auto d = devices_.find(m->sensorId);
            if (d != devices_.end()) d->state = text(tenth(r->value));
        }
    }
    recompute(t, false);
}

QList<Device> HomeSimulator::seedIndianHome() {
    using K = DeviceKind;
    return {
        {QStringLiteral("switch.bathroom_geyser"), QStringLiteral("Bathroom Geyser"), QStringLiteral("Bathroom"),
         K::switch_, QStringLiteral("off"), attrs({{QStringLiteral("device_class"), "water_heater"}})},
        {QStringLiteral("climate.bedroom_ac"), QStringLiteral("Bedroom AC"), QStringLiteral("Bedroom"), K::climate,
         QStringLiteral("off"),
         attrs({{QStringLiteral("target_temperature"), 24},
                {QStringLiteral("mode"), "cool"},
                {QStringLiteral("min_temp"), 16},
                {QStringLiteral("max_temp"), 30}})},
        {QStringLiteral("light.living_room_lights"), QStringLiteral("Living Room Lights"),
         QStringLiteral("Living Room"), K::light, QStringLiteral("on"), attrs({{QStringLiteral("brightness"), 80}})},
        {QStringLiteral("light.bedroom_lights"), QStringLiteral("Bedroom Lights"), QStringLiteral("Bedroom"), K::light,
         QStringLiteral("off"), attrs({{QStringLiteral("brightness"), 60}})},
        {QStringLiteral("fan.bedroom_fan"), QStringLiteral("Bedroom Fan"), QStringLiteral("Bedroom"), K::fan,
         QStringLiteral("off"), attrs({{QStringLiteral("speed"), "off"}})},
        {QStringLiteral("media_player.living_tv"), QStringLiteral("Living TV"), QStringLiteral("Living Room"), K::media,
         QStringLiteral("off"), {}},
        {QStringLiteral("sensor.bedroom_temperature"), QStringLiteral("Bedroom Temperature"),
         QStringLiteral("Bedroom"), K::sensor, QStringLiteral("29.5"),
         attrs({{QStringLiteral("unit_of_measurement"), "°C"}})},
        {QStringLiteral("sensor.water_heater_temperature"), QStringLiteral("Water Heater Temperature"),
         QStringLiteral("Bathroom"), K::sensor, QStringLiteral("25"),
         attrs({{QStringLiteral("unit_of_measurement"), "°C"}})},
    };
}

QString HomeSimulator::text(double value) { return JSONValue(value).looseString(); }

QList<Device> HomeSimulator::ordered() const {
    QList<Device> out;
    for (const QString& id : order_) {
        const auto it = devices_.constFind(id);
        if (it != devices_.constEnd()) out.append(*it);
    }
    return out;
}

double HomeSimulator::reading(const QString& sensorId) const {
    const auto it = devices_.constFind(sensorId);
    if (it == devices_.constEnd()) return 25;
    bool ok = false;
    const double v = it->state.toLatin1().toDouble(&ok);
    // The whole text must be a number: toLatin1 turns other characters into "?", which fails.
    if (!ok || !std::isfinite(v) || it->state.trimmed() != it->state) return 25;
    return v;
}

bool HomeSimulator::step(Model& model, double now) {
    const double dt = now - model.lastUpdatedAt;
    if (dt <= 0) return false;
    const double current = reading(model.sensorId);
    const double next = Thermal::approach(current, model.target, dt, model.tauMs);
    model.lastUpdatedAt = now;
    const double r = tenth(next);
    if (r == current) return false;
    const auto it = devices_.find(model.sensorId);
    if (it != devices_.end()) {
        it->state = text(r);
        send(DeviceEvent::stateChanged(*it));
    }
    return true;
}

void HomeSimulator::recompute(double now, bool persist) {
    const auto on = [this](const QString& id) {
        const auto it = devices_.constFind(id);
        return it != devices_.constEnd() && it->state == QLatin1String("on") ? &*it : nullptr;
    };
    if (on(geyserSwitch)) {
        geyser_.target = 60;
        geyser_.tauMs = 240'000;
    } else {
        geyser_.target = 25;
        geyser_.tauMs = 1'500'000;
    }
    const bool geyserMoved = step(geyser_, now);
    if (const Device* ac = on(acDevice)) {
        const auto set = ac->attributes.constFind(QStringLiteral("target_temperature"));
        std::optional<double> target = set != ac->attributes.constEnd() ? jsNumber(*set) : std::nullopt;
        if (!target || !std::isfinite(*target) || *target == 0) target = 24;
        bedroom_.target = *target;
        bedroom_.tauMs = 360'000;
    } else {
        bedroom_.target = 30;
        bedroom_.tauMs = 1'080'000;
    }
    const bool bedroomMoved = step(bedroom_, now);
    if ((geyserMoved || bedroomMoved) && persist && onPersist) onPersist(snapshot());
}

SimulatorSnapshot HomeSimulator::snapshot() const {
    SimulatorSnapshot s;
    s.devices = ordered();
    for (const Model* m : {&geyser_, &bedroom_})
        s.thermals.insert(m->sensorId, {reading(m->sensorId), m->lastUpdatedAt});
    s.savedAt = now_();
    return s;
}

void HomeSimulator::send(const DeviceEvent& event) {
    const auto copy = listeners_;
    for (const Handler& h : copy)
        h(event);
}

QCoro::Task<QList<Device>> HomeSimulator::listDevices() {
    recompute(now_(), false);
    co_return ordered();
}

QCoro::Task<std::optional<Device>> HomeSimulator::getState(QString id) {
    recompute(now_(), false);
    const auto it = devices_.constFind(id);
    if (it == devices_.constEnd()) co_return std::nullopt;
    co_return *it;
}

Device HomeSimulator::apply(Device d, const Command& c) const {
    using A = CommandAction;
    switch (c.action) {
    case A::turnOn:
        d.state = QStringLiteral("on");
        if (d.kind == DeviceKind::fan) {
            const auto speed = d.attributes.constFind(QStringLiteral("speed"));
            if (speed == d.attributes.constEnd() || *speed == JSONValue("off"))
                d.attributes.insert(QStringLiteral("speed"), "medium");
        }
        break;
    case A::turnOff:
        d.state = QStringLiteral("off");
        if (d.kind == DeviceKind::fan) d.attributes.insert(QStringLiteral("speed"), "off");
        break;
    case A::setTemperature: {
        if (d.kind != DeviceKind::climate) throw Plain(unsupported(c.action, d.kind));
        const auto t = numericParam(c, "temperature");
        if (!t) throw Plain(QStringLiteral("set_temperature requires a numeric params.temperature"));
        d.attributes.insert(QStringLiteral("target_temperature"), std::isnan(*t) ? 16.0 : std::clamp(*t, 16.0, 30.0));
        d.state = QStringLiteral("on");
        break;
    }
    case A::setBrightness: {
        if (d.kind != DeviceKind::light) throw Plain(unsupported(c.action, d.kind));
        const auto b = numericParam(c, "brightness");
        if (!b) throw Plain(QStringLiteral("set_brightness requires a numeric params.brightness"));
        const double level = std::isnan(*b) ? 0.0 : std::clamp(*b, 0.0, 100.0);
        d.attributes.insert(QStringLiteral("brightness"), level);
        d.state = level == 0 ? QStringLiteral("off") : QStringLiteral("on");
        break;
    }
    case A::setSpeed: {
        if (d.kind != DeviceKind::fan) throw Plain(unsupported(c.action, d.kind));
        QString speed = QStringLiteral("medium");
        if (c.params) {
            const auto it = c.params->constFind(QStringLiteral("speed"));
            if (it != c.params->constEnd()) speed = templateText(*it);
        }
        if (speed != QLatin1String("low") && speed != QLatin1String("medium") && speed != QLatin1String("high"))
            throw Plain(QStringLiteral("set_speed expects one of low, medium, high"));
        d.attributes.insert(QStringLiteral("speed"), speed);
        d.state = QStringLiteral("on");
        break;
    }
    case A::open:
        if (d.kind != DeviceKind::cover) throw Plain(unsupported(c.action, d.kind));
        d.state = QStringLiteral("open");
        break;
    case A::close:
        if (d.kind != DeviceKind::cover) throw Plain(unsupported(c.action, d.kind));
        d.state = QStringLiteral("closed");
        break;
    }
    return d;
}

QCoro::Task<Device> HomeSimulator::execute(Command command) {
    recompute(now_(), false);
    const auto it = devices_.constFind(command.deviceId);
    if (it == devices_.constEnd()) throw Plain(QStringLiteral("Unknown device: ") + command.deviceId);
    if (it->kind == DeviceKind::sensor) throw Plain(u'"' + it->name + QStringLiteral("\" is a read-only sensor"));
    const Device changed = apply(*it, command);
    devices_.insert(changed.id, changed);
    send(DeviceEvent::stateChanged(changed));
    recompute(now_(), true);
    co_return changed;
}

HomeSubscription HomeSimulator::subscribe(Handler handler) {
    const quint64 id = nextListener_++;
    listeners_.insert(id, std::move(handler));
    QTimer::singleShot(0, guard_.get(), [this, id] {
        const auto it = listeners_.constFind(id);
        if (it != listeners_.constEnd()) {
            const Handler h = *it;
            h(DeviceEvent::connected());
        }
    });
    const QPointer<QObject> guard = guard_.get();
    return HomeSubscription([this, guard, id] {
        if (!guard) return;
        QTimer::singleShot(0, guard.data(), [this, id] { listeners_.remove(id); });
    });
}

JSONValue JSONCodec<SimulatorSnapshot::Reading>::encode(const SimulatorSnapshot::Reading& r) {
    return JSONObjectBuilder().set("value", r.value).set("lastUpdatedAt", r.lastUpdatedAt).build();
}

std::optional<SimulatorSnapshot::Reading> JSONCodec<SimulatorSnapshot::Reading>::decode(const JSONValue& v) {
    JSONFields in(v);
    SimulatorSnapshot::Reading r;
    in.required("value", r.value);
    in.required("lastUpdatedAt", r.lastUpdatedAt);
    return in.finish(r);
}

JSONValue JSONCodec<SimulatorSnapshot>::encode(const SimulatorSnapshot& s) {
    return JSONObjectBuilder().set("devices", s.devices).set("thermals", s.thermals).set("savedAt", s.savedAt).build();
}

std::optional<SimulatorSnapshot> JSONCodec<SimulatorSnapshot>::decode(const JSONValue& v) {
    JSONFields in(v);
    SimulatorSnapshot s;
    in.required("devices", s.devices);
    in.required("thermals", s.thermals);
    in.required("savedAt", s.savedAt);
    return in.finish(s);
}

} // namespace vetra
