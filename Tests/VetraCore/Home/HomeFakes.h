#pragma once

// A scripted home backend and small helpers for the home tests.
#include "VetraCore/Home/HomeAdapter.h"
#include "VetraCore/Support/Plain.h"

#include <QList>
#include <QMap>

#include <exception>
#include <functional>
#include <memory>
#include <ostream>

namespace vetra::test {

// The sentence of a Plain error, or a marker for anything else.
inline QString plainOf(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const Plain& p) {
        return p.message();
    } catch (...) {
        return QStringLiteral("(not a Plain)");
    }
    return QStringLiteral("(no error)");
}

// Devices in memory; every command is recorded and turns the device "on" or "off" (or fails
// with the sentence set for its device id). Scenes and raw calls as configured.
class FakeHomeAdapter : public HomeAdapter {
public:
    QList<Device> devices;
    std::optional<QList<SceneSummary>> scenes;
    bool failScenes = false;
    bool raw = true;
    QMap<QString, QString> failures; // device id to the sentence its command fails with
    QList<Command> executed;
    QStringList activated;
    QList<ServiceCall> rawCalls;
    int stateReads = 0;
    Handler handler;

    // QCoro moves from a non-const lvalue given to co_return, so members go out as copies.
    QCoro::Task<QList<Device>> listDevices() override { co_return QList<Device>(devices); }
    QCoro::Task<std::optional<Device>> getState(QString id) override {
        ++stateReads;
        const qsizetype i = indexOf(id);
        std::optional<Device> found;
        if (i >= 0) found = devices[i];
        co_return found;
    }
    QCoro::Task<Device> execute(Command command) override {
        executed.append(command);
        if (failures.contains(command.deviceId)) throw Plain(failures.value(command.deviceId));
        const qsizetype i = indexOf(command.deviceId);
        if (i < 0) throw Plain(QStringLiteral("Unknown device: ") + command.deviceId);
        devices[i].state = command.action == CommandAction::turnOff ? QStringLiteral("off") : QStringLiteral("on");
        co_return Device(devices[i]);
    }
    qsizetype indexOf(const QString& id) const {
        for (qsizetype i = 0; i < devices.size(); ++i)
            if (devices[i].id == id) return i;
        return -1;
    }
    HomeSubscription subscribe(Handler h) override {
        handler = std::move(h);
        return HomeSubscription([this] { handler = {}; });
    }
    QCoro::Task<std::optional<QList<SceneSummary>>> listScenes() override {
        if (failScenes) throw Plain(QStringLiteral("hub down"));
        co_return std::optional<QList<SceneSummary>>(scenes);
    }
    QCoro::Task<void> activateScene(QString id) override {
        activated.append(id);
        co_return;
    }
    bool takesRawCalls() const override { return raw; }
    QCoro::Task<void> callRaw(ServiceCall call) override {
        rawCalls.append(call);
        co_return;
    }
};

} // namespace vetra::test

namespace vetra {
// Readable failures of device comparisons.
inline void PrintTo(const Device& d, std::ostream* os) {
    *os << d.id.toStdString() << " \"" << d.name.toStdString() << "\" (" << d.room.toStdString() << ", "
        << rawValue(d.kind).toStdString() << ") " << d.state.toStdString() << " "
        << JSONValue(d.attributes).write().value_or("?").toStdString();
}
} // namespace vetra

namespace vetra::test {

// The ids of a device list, in its order.
inline QStringList idsOf(const QList<Device>& list) {
    QStringList out;
    for (const Device& d : list)
        out.append(d.id);
    return out;
}

inline Device homeDevice(const QString& id, const QString& name, const QString& room, DeviceKind kind,
                         const QString& state = QStringLiteral("off"), JSONObject attributes = {}) {
    return Device{id, name, room, kind, state, std::move(attributes)};
}

} // namespace vetra::test
