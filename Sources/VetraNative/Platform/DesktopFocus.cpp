#include "VetraNative/Platform/DesktopFocus.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusVariant>

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace vetra {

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

// GNOME's switch through GSettings (a local read of the settings database).
DesktopFocus::Reading gnomeBanners() {
    DesktopFocus::Reading r;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return r;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE);
    if (!schema) return r;
    const bool hasKey = g_settings_schema_has_key(schema, "show-banners");
    g_settings_schema_unref(schema);
    if (!hasKey) return r;
    r.available = true;
    GSettings* settings = g_settings_new("org.gnome.desktop.notifications");
    r.focused = !g_settings_get_boolean(settings, "show-banners");
    g_object_unref(settings);
    return r;
}

} // namespace

QCoro::Task<DesktopFocus::Reading> LinuxDesktopFocus::read() {
    switch (kindOf(desktop_)) {
    case Kind::gnome:
        co_return gnomeBanners();
    case Kind::kde: {
        Reading r;
        if (!bus_) co_return r;
        r.available = true;
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m.setArguments({QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Inhibited")});
        const QDBusMessage reply = co_await bus_->asyncCall(m);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QVariant v = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
            if (v.typeId() == QMetaType::Bool) r.focused = v.toBool();
        }
        co_return r;
    }
    case Kind::none:
        break;
    }
    co_return Reading{};
}

} // namespace vetra
