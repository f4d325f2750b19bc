#include "VetraNative/Platform/DesktopApps.h"

#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace vetra::DesktopApps {

namespace {
bool launchApp(GAppInfo* app) {
    if (!app) return false;
    GError* error = nullptr;
    const bool ok = g_app_info_launch(app, nullptr, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(app);
    return ok;
}
} // namespace

bool launch(const QString& desktopId) {
    const QByteArray name = (desktopId + QStringLiteral(".desktop")).toUtf8();
    GDesktopAppInfo* info = g_desktop_app_info_new(name.constData());
    return launchApp(info ? G_APP_INFO(info) : nullptr);
}

bool launchSchemeHandler(const QString& scheme) {
    const QByteArray bytes = scheme.toUtf8();
    return launchApp(g_app_info_get_default_for_uri_scheme(bytes.constData()));
}

} // namespace vetra::DesktopApps
