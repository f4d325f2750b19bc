#include "VetraNative/Platform/UrlOpener.h"

#include <QUrl>

#include "VetraNative/Platform/GioCalls.h"

namespace vetra {

UrlOpener& UrlOpener::desktop() {
    static GioUrlOpener opener;
    return opener;
}

std::optional<QString> UrlOpener::schemeOf(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return std::nullopt;
    return parsed.scheme().toLower();
}

std::optional<QString> GioUrlOpener::open(const QString& url, const QStringList& schemes) {
    const auto scheme = schemeOf(url);
    if (!scheme || !schemes.contains(*scheme)) return cannotOpenSentence();
    if (!GioLib::load()) return QStringLiteral("Links cannot be opened: ") + GioLib::problem();
    const QByteArray schemeBytes = scheme->toUtf8();
    GAppInfo* app = gio().g_app_info_get_default_for_uri_scheme(schemeBytes.constData());
    if (!app) return QStringLiteral("No app on this computer opens %1 links.").arg(*scheme);
    gio().g_object_unref(app);
    GError* error = nullptr;
    const QByteArray bytes = QUrl(url).toEncoded();
    if (!gio().g_app_info_launch_default_for_uri(bytes.constData(), nullptr, &error)) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        return QStringLiteral("Could not open the link: ") + why;
    }
    return std::nullopt;
}

} // namespace vetra
