#pragma once

#include "VetraCore/Home/HomeAdapter.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace vetra {

// A saved demo home: its devices in order and the two thermal models' last readings.
struct SimulatorSnapshot {
    struct Reading {
        double value = 0;
        double lastUpdatedAt = 0;
        bool operator==(const Reading&) const = default;
    };
    QList<Device> devices;
    QMap<QString, Reading> thermals; // by sensor id
    double savedAt = 0;

    bool operator==(const SimulatorSnapshot&) const = default;
};

namespace Thermal {
// Newton's cooling: the value after `dtMs` on its way to `target` with time constant `tauMs`.
double approach(double current, double target, double dtMs, double tauMs);
}

// The demo home: a few devices in memory that take commands fitting their kind, and two
// temperature sensors that drift believably (a water heater that heats while its switch is on,
// a bedroom that the AC cools towards its set point). There is no timer: the sensors catch up
// on the time passed whenever the home is read or driven. Main thread only.
class HomeSimulator : public HomeAdapter {
public:
    using NowFn = std::function<double()>;
    using PersistFn = std::function<void(const SimulatorSnapshot&)>;

    HomeSimulator(std::optional<QList<Device>> seed, std::optional<SimulatorSnapshot> restore, NowFn now,
                  PersistFn onPersist = {});

    QCoro::Task<QList<Device>> listDevices() override;
    QCoro::Task<std::optional<Device>> getState(QString id) override;
    QCoro::Task<Device> execute(Command command) override;
    HomeSubscription subscribe(Handler handler) override;

    SimulatorSnapshot snapshot() const;
    // Told when a command's catch-up moved a sensor.
    PersistFn onPersist;

    // The sample home of eight devices.
    static QList<Device> seedIndianHome();
    // "25" for whole numbers, else the shortest decimal text ("29.5").
    static QString text(double value);

    static inline const QString geyserSwitch = QStringLiteral("switch.bathroom_geyser");
    static inline const QString geyserSensor = QStringLiteral("sensor.water_heater_temperature");
    static inline const QString acDevice = QStringLiteral("climate.bedroom_ac");
    static inline const QString bedroomSensor = QStringLiteral("sensor.bedroom_temperature");

private:
    struct Model {
        QString sensorId;
        double target = 0;
        double tauMs = 0;
        double lastUpdatedAt = 0;
    };

    QList<Device> ordered() const;
    double reading(const QString& sensorId) const;
    bool step(Model& model, double now);
    void recompute(double now, bool persist);
    void send(const DeviceEvent& event);
    Device apply(Device device, const Command& command) const;

    QStringList order_;
    QHash<QString, Device> devices_;
    Model geyser_;
    Model bedroom_;
    QMap<quint64, Handler> listeners_;
    quint64 nextListener_ = 1;
    NowFn now_;
    // Owns the deferred calls; a cancel that runs after the home has gone does nothing.
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
};

template <> struct JSONCodec<SimulatorSnapshot::Reading> {
    static JSONValue encode(const SimulatorSnapshot::Reading& r);
    static std::optional<SimulatorSnapshot::Reading> decode(const JSONValue& v);
};
template <> struct JSONCodec<SimulatorSnapshot> {
    static JSONValue encode(const SimulatorSnapshot& s);
    static std::optional<SimulatorSnapshot> decode(const JSONValue& v);
};

} // namespace vetra
