#include "VetraNative/Setup/PermissionProbe.h"

#include "VetraCore/Support/ChildProcess.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Voice/SpeechRecognizer.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStandardPaths>

namespace vetra {

using Setup::PermissionGrant;
using Setup::PermissionKind;

namespace {

constexpr int kBusTimeoutMs = 1500;

const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage callBus(const QDBusMessage& message) {
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kBusTimeoutMs);
}

bool notificationsAnswer() {
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    const auto reply = callBus(QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                              QStringLiteral("GetServerInformation")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// KDE's notification server tells whether notifications are inhibited through a property.
bool kdeInhibitionReadable() {
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    auto get = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << kNotifyService << QStringLiteral("Inhibited");
    const auto reply = callBus(get);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().typeId() == QMetaType::Bool;
}

bool gnomeBannersReadable() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return false;
    const auto run =
        ChildProcess::run(gsettings,
                          {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.notifications"),
                           QStringLiteral("show-banners")},
                          std::nullopt, std::nullopt, 2);
    const QString value = run.out.trimmed();
    return run.ok() && (value == QLatin1String("true") || value == QLatin1String("false"));
}

class LinuxPermissionProbe final : public PermissionProbe {
public:
    LinuxPermissionProbe(std::shared_ptr<X11Connection> x11, std::shared_ptr<SoundServer> sound)
        : x11_(std::move(x11)), sound_(std::move(sound)) {}
    PermissionGrant read(PermissionKind kind) override {
        auto answer = [](bool works) {
            return works ? PermissionGrant::granted : PermissionGrant::unavailable;
        };
        switch (kind) {
        case PermissionKind::calendar:
        case PermissionKind::reminders:
            return PermissionGrant::unavailable;
        case PermissionKind::speech:
            // Recognition runs here, on the installed model; there is no permission to ask.
            return answer(PocketSphinxRecognizer::Model::installed().present());
        case PermissionKind::notifications:
            return answer(notificationsAnswer());
        case PermissionKind::microphone:
            return answer(sound_->hasCaptureSource());
        case PermissionKind::audio:
            return answer(sound_->outputMonitorOpens());
        case PermissionKind::focus:
            return answer(kdeInhibitionReadable() || gnomeBannersReadable());
        case PermissionKind::accessibility:
            return answer(x11_->hasXTest());
        }
        return PermissionGrant::unavailable;
    }

private:
    std::shared_ptr<X11Connection> x11_;
    std::shared_ptr<SoundServer> sound_;
};

} // namespace

std::unique_ptr<PermissionProbe> makeLinuxPermissionProbe(std::shared_ptr<X11Connection> x11,
                                                          std::shared_ptr<SoundServer> sound) {
    return std::make_unique<LinuxPermissionProbe>(x11 ? std::move(x11) : X11Connection::shared(),
                                                  sound ? std::move(sound) : PulseAudio::shared());
}

} // namespace vetra
