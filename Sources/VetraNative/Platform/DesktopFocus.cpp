#include "VetraNative/Platform/DesktopFocus.h"

#include "VetraCore/Support/Env.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusVariant>

#include "VetraNative/Platform/BusWait.h"
#include "VetraNative/Platform/GioCalls.h"

namespace vetra {

std::shared_ptr<LinuxDesktopFocus> LinuxDesktopFocus::desktop() {
    std::optional<QDBusConnection> bus;
    if (!Env::headless()) bus = QDBusConnection::sessionBus();
    return std::make_shared<LinuxDesktopFocus>(Env::value(QStringLiteral("XDG_CURRENT_DESKTOP")).value_or(QString()),
                                               std::move(bus));
}

LinuxDesktopFocus::Kind LinuxDesktopFocus::kindOf(const QString& currentDesktop) {
    const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& n : names) {
        if (n.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) return Kind::kde;
        if (n.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0)
            return Kind::gnome;
    }
    return Kind::none;
}

namespace {

// GNOME's switch is installed: its schema with the key.
bool gnomeBannersInstalled() {
    if (!GioLib::load()) return false;
    GSettingsSchemaSource* source = gio().g_settings_schema_source_get_default();
    if (!source) return false;
    GSettingsSchema* schema = gio().g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE);
    if (!schema) return false;
    const bool hasKey = gio().g_settings_schema_has_key(schema, "show-banners");
    gio().g_settings_schema_unref(schema);
    return hasKey;
}

// GNOME's switch through GSettings (a local read of the settings database).
DesktopFocus::Reading gnomeBanners() {
    DesktopFocus::Reading r;
    if (!gnomeBannersInstalled()) return r;
    r.available = true;
    GSettings* settings = gio().g_settings_new("org.gnome.desktop.notifications");
    r.focused = !gio().g_settings_get_boolean(settings, "show-banners");
    gio().g_object_unref(settings);
    return r;
}

// KDE's notification server keeps the switch as its Inhibited property.
QDBusMessage inhibitedGet() {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m.setArguments({QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Inhibited")});
    return m;
}

std::optional<bool> inhibitedFrom(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant v = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

} // namespace

bool LinuxDesktopFocus::readable(const QString& currentDesktop, int timeoutMs,
                                 std::optional<QDBusConnection> sessionBus) {
    switch (kindOf(currentDesktop)) {
    case Kind::gnome:
        return gnomeBannersInstalled();
    case Kind::kde:
        return sessionBus && sessionBus->isConnected() &&
               inhibitedFrom(BusWait::reply(*sessionBus, inhibitedGet(), timeoutMs)).has_value();
    case Kind::none:
        break;
    }
    return false;
}

QCoro::Task<DesktopFocus::Reading> LinuxDesktopFocus::read() {
    switch (kindOf(desktop_)) {
    case Kind::gnome:
        co_return gnomeBanners();
    case Kind::kde: {
        Reading r;
        if (!bus_) co_return r;
        r.available = true;
        const QDBusMessage m = inhibitedGet();
        const QDBusMessage reply = co_await bus_->asyncCall(m);
        r.focused = inhibitedFrom(reply);
        co_return r;
    }
    case Kind::none:
        break;
    }
    co_return Reading{};
}

} // namespace vetra
