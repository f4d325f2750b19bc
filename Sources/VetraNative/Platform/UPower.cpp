#include "VetraNative/Platform/UPower.h"

#include "VetraCore/Support/Env.h"

#include <QCoroDBusPendingCall>
#include <QCoroDBusPendingReply>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <cmath>

namespace vetra {

namespace {

const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString upowerDisplay = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString upowerDevice = QStringLiteral("org.freedesktop.UPower.Device");
const QString dbusProperties = QStringLiteral("org.freedesktop.DBus.Properties");

using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// A reply's a{sv}, with nested variants unwrapped.
QVariantMap upowerProps(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    QVariantMap out;
    const QVariant arg = reply.arguments().constFirst();
    if (arg.canConvert<QDBusArgument>()) qvariant_cast<QDBusArgument>(arg) >> out;
    else out = arg.toMap();
    return out;
}

QDBusMessage getAll(const QString& service, const QString& path, const QString& interface) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, dbusProperties, QStringLiteral("GetAll"));
    m.setArguments({interface});
    return m;
}

// UPower's device kinds in the words the Mac tile's symbol rules read.
QString upowerKind(uint type) {
    switch (type) {
    case 5: return QStringLiteral("Mouse");
    case 6: return QStringLiteral("Keyboard");
    case 8: return QStringLiteral("Phone");
    case 10: return QStringLiteral("Tablet");
    case 12: return QStringLiteral("Game controller");
    case 13: return QStringLiteral("Pen");
    case 14: return QStringLiteral("Trackpad");
    case 17: return QStringLiteral("Headset");
    case 18: return QStringLiteral("Speaker");
    case 19: return QStringLiteral("Headphones");
    case 26: return QStringLiteral("Wearable");
    default: return {};
    }
}

QString bluezKind(const QString& icon) {
    if (icon.startsWith(QLatin1String("input-mouse"))) return QStringLiteral("Mouse");
    if (icon.startsWith(QLatin1String("input-keyboard"))) return QStringLiteral("Keyboard");
    if (icon.startsWith(QLatin1String("input-gaming"))) return QStringLiteral("Game controller");
    if (icon.startsWith(QLatin1String("input-tablet"))) return QStringLiteral("Tablet");
    if (icon == QLatin1String("audio-headset")) return QStringLiteral("Headset");
    if (icon == QLatin1String("audio-headphones")) return QStringLiteral("Headphones");
    if (icon == QLatin1String("audio-card") || icon.startsWith(QLatin1String("audio-speaker")))
        return QStringLiteral("Speaker");
    if (icon == QLatin1String("phone")) return QStringLiteral("Phone");
    return {};
}

std::optional<int> clampedLevel(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return int(std::clamp(std::round(v), 0.0, 100.0));
}

// A headless run has no desktop bus to listen to: its clients never read one.
QDBusConnection desktopSystemBus() {
    return Env::headless() ? QDBusConnection(QString()) : QDBusConnection::systemBus();
}

} // namespace

// The clients live as long as the process, as the services that hold them do.
std::shared_ptr<UPowerSupply> UPowerSupply::desktop() {
    static const auto* one = new std::shared_ptr<UPowerSupply>(std::make_shared<UPowerSupply>(desktopSystemBus()));
    return *one;
}

std::shared_ptr<BlueZBatteries> BlueZBatteries::desktop() {
    static const auto* one = new std::shared_ptr<BlueZBatteries>(std::make_shared<BlueZBatteries>(desktopSystemBus()));
    return *one;
}

PowerProfiles& PowerProfiles::desktop() {
    static auto* one = new PowerProfiles(QDBusConnection::systemBus());
    return *one;
}

UPowerSupply::UPowerSupply(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    gather_.setSingleShot(true);
    gather_.setInterval(0);
    connect(&gather_, &QTimer::timeout, this, &UPowerSupply::readAll);
}

void UPowerSupply::start() {
    if (started_) return;
    started_ = true;
    for (const QString& path : {upowerDisplay, upowerPath})
        bus_.connect(upowerService, path, dbusProperties, QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    readAll();
}

void UPowerSupply::propertiesChanged(const QString&, const QVariantMap&, const QStringList&) {
    // One signal per property: read the whole state once this turn's signals are all in.
    if (!gather_.isActive()) gather_.start();
}

void UPowerSupply::readAll() {
    auto* displayWatch = new QDBusPendingCallWatcher(
        bus_.asyncCall(getAll(upowerService, upowerDisplay, upowerDevice)), this);
    connect(displayWatch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        display_ = upowerProps(w->reply());
        auto* mainWatch = new QDBusPendingCallWatcher(
            bus_.asyncCall(getAll(upowerService, upowerPath, upowerService)), this);
        connect(mainWatch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* m) {
            m->deleteLater();
            const QVariantMap main = upowerProps(m->reply());
            onBattery_ = main.value(QStringLiteral("OnBattery")).toBool();
            publish();
        });
    });
}

void UPowerSupply::publish() {
    QVariantMap next = describe(display_, onBattery_);
    if (next == battery_) return;
    battery_ = std::move(next);
    listeners_.call();
}

QVariantMap UPowerSupply::describe(const QVariantMap& d, bool onBattery) {
    // Type 2 is a battery; the display device has no PowerSupply flag of its own.
    if (d.value(QStringLiteral("Type")).toUInt() != 2 || !d.value(QStringLiteral("IsPresent")).toBool()) return {};
    const double pct = d.value(QStringLiteral("Percentage")).toDouble();
    if (!std::isfinite(pct)) return {};
    const uint state = d.value(QStringLiteral("State")).toUInt(); // 1 charging, 4 fully charged
    QVariantMap out;
    out.insert(QStringLiteral("Type"), QStringLiteral("InternalBattery"));
    out.insert(QStringLiteral("Current Capacity"), qint64(std::llround(std::clamp(pct, 0.0, 100.0) * 10)));
    out.insert(QStringLiteral("Max Capacity"), qint64(1000));
    out.insert(QStringLiteral("Is Charging"), state == 1);
    out.insert(QStringLiteral("Is Charged"), state == 4);
    out.insert(QStringLiteral("Power Source State"),
               onBattery ? QStringLiteral("Battery Power") : QStringLiteral("AC Power"));
    out.insert(QStringLiteral("Time to Full Charge"), d.value(QStringLiteral("TimeToFull")).toLongLong() / 60);
    out.insert(QStringLiteral("Time to Empty"), d.value(QStringLiteral("TimeToEmpty")).toLongLong() / 60);
    return out;
}

std::optional<DeviceBattery> UPowerSupply::peripheral(const QVariantMap& d) {
    if (d.value(QStringLiteral("PowerSupply")).toBool()) return std::nullopt;
    const uint type = d.value(QStringLiteral("Type")).toUInt();
    if (type <= 4) return std::nullopt; // unknown, line power, battery, UPS, monitor
    if (!d.value(QStringLiteral("IsPresent"), true).toBool()) return std::nullopt;
    const auto level = clampedLevel(d.value(QStringLiteral("Percentage")).toDouble());
    if (!level) return std::nullopt;
    DeviceBattery b;
    b.name = d.value(QStringLiteral("Model")).toString().trimmed();
    if (b.name.isEmpty()) b.name = d.value(QStringLiteral("Vendor")).toString().trimmed();
    if (b.name.isEmpty()) b.name = upowerKind(type);
    if (b.name.isEmpty()) return std::nullopt;
    b.kind = upowerKind(type);
    b.main = level;
    return b;
}

QCoro::Task<QList<DeviceBattery>> UPowerSupply::devices() {
    QList<DeviceBattery> out;
    const QDBusMessage listed = co_await bus_.asyncCall(
        QDBusMessage::createMethodCall(upowerService, upowerPath, upowerService, QStringLiteral("EnumerateDevices")));
    if (listed.type() != QDBusMessage::ReplyMessage || listed.arguments().isEmpty()) co_return out;
    QList<QDBusObjectPath> paths;
    const QVariant arg = listed.arguments().constFirst();
    if (arg.canConvert<QDBusArgument>()) qvariant_cast<QDBusArgument>(arg) >> paths;
    for (const QDBusObjectPath& path : paths) {
        if (path.path() == upowerDisplay) continue;
        const QDBusMessage props = co_await bus_.asyncCall(getAll(upowerService, path.path(), upowerDevice));
        if (const auto b = peripheral(upowerProps(props))) out << *b;
    }
    co_return out;
}

std::optional<DeviceBattery> BlueZBatteries::fromInterfaces(const QMap<QString, QVariantMap>& interfaces) {
    const auto device = interfaces.constFind(QStringLiteral("org.bluez.Device1"));
    const auto battery = interfaces.constFind(QStringLiteral("org.bluez.Battery1"));
    if (device == interfaces.constEnd() || battery == interfaces.constEnd()) return std::nullopt;
    if (!device->value(QStringLiteral("Connected")).toBool()) return std::nullopt;
    const QVariant pct = battery->value(QStringLiteral("Percentage"));
    if (!pct.isValid()) return std::nullopt;
    DeviceBattery b;
    b.name = device->value(QStringLiteral("Alias")).toString().trimmed();
    if (b.name.isEmpty()) b.name = device->value(QStringLiteral("Name")).toString().trimmed();
    if (b.name.isEmpty()) return std::nullopt;
    b.kind = bluezKind(device->value(QStringLiteral("Icon")).toString());
    b.main = clampedLevel(pct.toDouble());
    return b;
}

QCoro::Task<QList<DeviceBattery>> BlueZBatteries::connected() {
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
        qDBusRegisterMetaType<ManagedObjects>();
        return true;
    }();
    Q_UNUSED(registered);
    QList<DeviceBattery> out;
    const QDBusMessage reply = co_await bus_.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return out;
    ManagedObjects objects;
    const QVariant arg = reply.arguments().constFirst();
    if (arg.canConvert<QDBusArgument>()) qvariant_cast<QDBusArgument>(arg) >> objects;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (const auto b = fromInterfaces(it.value())) out << *b;
    co_return out;
}

PowerProfiles::PowerProfiles(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

bool PowerProfiles::lowFrom(const QString& activeProfile, const QString& degraded) {
    return activeProfile == QLatin1String("power-saver") || !degraded.isEmpty();
}

void PowerProfiles::start() {
    if (started_) return;
    started_ = true;
    const QString service = QStringLiteral("net.hadess.PowerProfiles");
    const QString path = QStringLiteral("/net/hadess/PowerProfiles");
    bus_.connect(service, path, dbusProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(getAll(service, path, service)), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QVariantMap props = upowerProps(w->reply());
        if (props.isEmpty()) return; // no daemon: never low
        profile_ = props.value(QStringLiteral("ActiveProfile")).toString();
        degraded_ = props.value(QStringLiteral("PerformanceDegraded")).toString();
        apply();
    });
}

void PowerProfiles::propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != QLatin1String("net.hadess.PowerProfiles")) return;
    if (changed.contains(QStringLiteral("ActiveProfile")))
        profile_ = changed.value(QStringLiteral("ActiveProfile")).toString();
    if (changed.contains(QStringLiteral("PerformanceDegraded")))
        degraded_ = changed.value(QStringLiteral("PerformanceDegraded")).toString();
    apply();
}

void PowerProfiles::apply() {
    const bool low = lowFrom(profile_, degraded_);
    if (low == low_) return;
    low_ = low;
    listeners_.call();
}

} // namespace vetra
