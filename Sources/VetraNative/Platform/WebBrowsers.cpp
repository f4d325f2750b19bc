#include "VetraNative/Platform/WebBrowsers.h"

#include "VetraNative/Platform/UrlOpener.h"

#include <QUrl>

#include "VetraNative/Platform/GioCalls.h"

namespace vetra {

namespace {
GDesktopAppInfo* webBrowserEntry(const QString& desktopId) {
    if (!GioLib::load()) return nullptr;
    const QByteArray name = (desktopId + QStringLiteral(".desktop")).toUtf8();
    return gio().g_desktop_app_info_new(name.constData());
}
} // namespace

bool GioWebBrowsers::installed(const QString& desktopId) {
    GDesktopAppInfo* info = webBrowserEntry(desktopId);
    if (!info) return false;
    gio().g_object_unref(info);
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
            const bool ok = gio().g_app_info_launch_uris(reinterpret_cast<GAppInfo*>(info), &uris, nullptr, &error);
            g_clear_error(&error);
            gio().g_object_unref(info);
            if (ok) return std::nullopt;
        }
    }
    return UrlOpener::desktop().open(url, {QStringLiteral("https"), QStringLiteral("http")});
}

} // namespace vetra
