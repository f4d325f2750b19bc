#include "VetraNative/Platform/SecretServiceLook.h"

#include "VetraNative/Platform/BusWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

namespace vetra::SecretServiceLook {

namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kSecretsInterface = QStringLiteral("org.freedesktop.Secret.Service");

// An array of object paths as the reply carries it; nothing for any other shape.
std::optional<QList<QDBusObjectPath>> itemPaths(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>() ||
        value.value<QDBusArgument>().currentSignature() != QLatin1String("ao"))
        return std::nullopt;
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

} // namespace

std::optional<Look> look(const QMap<QString, QString>& attributes, const std::atomic<bool>* givenUp,
                         int timeoutMs) {
    if (givenUp && givenUp->load()) return std::nullopt;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    // a{ss}: the attributes go as a dictionary of strings, not of variants.
    static const QMetaType strings = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(strings);
    QDBusMessage search = QDBusMessage::createMethodCall(kSecretsName, kSecretsPath, kSecretsInterface,
                                                         QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    const QDBusMessage found = BusWait::reply(bus, search, timeoutMs, givenUp);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2) return std::nullopt;
    const auto unlocked = itemPaths(found.arguments().at(0));
    const auto locked = itemPaths(found.arguments().at(1));
    if (!unlocked || !locked) return std::nullopt;
    Look out;
    out.kept = !unlocked->isEmpty() || !locked->isEmpty();
    QDBusMessage alias = QDBusMessage::createMethodCall(kSecretsName, kSecretsPath, kSecretsInterface,
                                                        QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusMessage named = BusWait::reply(bus, alias, timeoutMs, givenUp);
    if (named.type() == QDBusMessage::ReplyMessage && named.arguments().size() == 1 &&
        named.arguments().at(0).canConvert<QDBusObjectPath>()) {
        const QString path = named.arguments().at(0).value<QDBusObjectPath>().path();
        out.defaultRead = true;
        // "/" is the service's word for no collection.
        out.defaultCollection = path == QLatin1String("/") ? QString() : path;
    }
    return out;
}

} // namespace vetra::SecretServiceLook
