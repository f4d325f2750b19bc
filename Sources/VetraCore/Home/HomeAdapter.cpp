#include "VetraCore/Home/HomeAdapter.h"

#include "VetraCore/Support/Plain.h"

#include <QTimer>

namespace vetra {

QCoro::Task<std::optional<QList<SceneSummary>>> HomeAdapter::listScenes() { co_return std::nullopt; }

QCoro::Task<void> HomeAdapter::activateScene(QString) {
    throw Plain(noHubScenes);
    co_return;
}

QCoro::Task<void> HomeAdapter::callRaw(ServiceCall) {
    throw Plain(noHub);
    co_return;
}

QString NotConnectedAdapter::refusal(const QString& deviceId) {
    return QStringLiteral("Connect Home Assistant (or turn on Demo home) in Setup before changing \"") + deviceId +
           QStringLiteral("\".");
}

QCoro::Task<QList<Device>> NotConnectedAdapter::listDevices() { co_return QList<Device>{}; }

QCoro::Task<std::optional<Device>> NotConnectedAdapter::getState(QString) { co_return std::nullopt; }

QCoro::Task<Device> NotConnectedAdapter::execute(Command command) {
    throw Plain(refusal(command.deviceId));
    co_return Device{};
}

HomeSubscription NotConnectedAdapter::subscribe(Handler handler) {
    QTimer::singleShot(0, &guard_, [handler = std::move(handler)] {
        handler(DeviceEvent::disconnected(QStringLiteral("not_connected")));
    });
    return HomeSubscription([] {});
}

} // namespace vetra
