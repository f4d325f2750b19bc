#include "VetraNative/Platform/WebBrowsers.h"

#include "VetraNative/Platform/UrlOpener.h"

#include <QUrl>

#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace vetra {

namespace {
GDesktopAppInfo* webBrowserEntry(const QString& desktopId) {
    const QByteArray name = (desktopId + QStringLiteral(".desktop")).toUtf8();
    return g_desktop_app_info_new(name.constData());
}
} // namespace

bool GioWebBrowsers::installed(const QString& desktopId) {
    GDesktopAppInfo* info = webBrowserEntry(desktopId);
    if (!info) return false;
    g_object_unref(info);
    return true;
}

std::optional<QString> GioWebBrowsers::open(const QString& url, const std::optional<QString>& desktopId) {
    const auto scheme = UrlOpener::schemeOf(url);
    if (!scheme || (*scheme != QStringLiteral("https") && *scheme != QStringLiteral("http")))
        return UrlOpener::cannotOpenSentence();
    if (desktopId) {
        if (GDesktopAppInfo* info = webBrowserEntry(*desktopId)) {
            const QByteArray bytes = QUrl(url).toEncoded();
            GList uris{const_cast<char*>(bytes.constData()), nullptr, nullptr};
            GError* error = nullptr;
            const bool ok = g_app_info_launch_uris(G_APP_INFO(info), &uris, nullptr, &error);
            g_clear_error(&error);
            g_object_unref(info);
            if (ok) return std::nullopt;
        }
    }
    return UrlOpener::desktop().open(url, {QStringLiteral("https"), QStringLiteral("http")});
}

} // namespace vetra
