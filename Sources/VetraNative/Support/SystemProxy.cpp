#include "VetraNative/Support/SystemProxy.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Support/LoopbackAddress.h"
#include "VetraNative/Support/SharedLibrary.h"

#include <proxy.h>

#include <QUrl>

#include <optional>

// Every function of libproxy the lookup calls, reached through the library opened on the
// first question.
#define VETRA_PROXY_CALLS(X)                                                                                 \
    X(px_proxy_factory_new)                                                                                  \
    X(px_proxy_factory_get_proxies)                                                                          \
    X(px_proxy_factory_free_proxies)                                                                         \
    X(px_proxy_factory_free)

namespace vetra {

namespace {

struct ProxyCalls {
    VETRA_PROXY_CALLS(VETRA_LIBRARY_SLOT)
};

} // namespace

struct SystemProxy::Factory {
    ProxyCalls calls;
    pxProxyFactory* factory = nullptr;
    Factory() = default;
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;
    ~Factory() {
        if (factory) calls.px_proxy_factory_free(factory);
    }
};

SystemProxy::SystemProxy(QByteArray soname) : soname_(std::move(soname)) {}

SystemProxy::~SystemProxy() = default;

SystemProxy& SystemProxy::shared() {
    static SystemProxy* proxies = new SystemProxy();
    return *proxies;
}

SystemProxy::Route SystemProxy::routeTo(const QUrl& url) {
    // A server on this computer (a local hub, a test server) is never reached through a proxy,
    // whatever the settings say.
    const QString host = url.host();
    if (host == QLatin1String("localhost") || host.startsWith(QLatin1String("localhost.")) ||
        isLoopbackAddress(host))
        return {};

    std::lock_guard lock(mutex_);
    QString problem;
    if (!opened_) {
        opened_ = true;
        SharedLibrary library(soname_);
        ProxyCalls calls;
        VETRA_PROXY_CALLS(VETRA_LIBRARY_BIND)
        if (!library.whole()) {
            problem = library.problem();
        } else if (pxProxyFactory* made = calls.px_proxy_factory_new()) {
            factory_ = std::make_unique<Factory>();
            factory_->calls = calls;
            factory_->factory = made;
        } else {
            problem = QStringLiteral("libproxy did not start");
        }
    }
    std::optional<QList<QByteArray>> answer;
    if (factory_) {
        // What the settings need of the address, without its user and password.
        const QByteArray asked = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (char** proxies =
                factory_->calls.px_proxy_factory_get_proxies(factory_->factory, asked.constData())) {
            answer.emplace();
            for (char** p = proxies; *p; ++p)
                answer->append(QByteArray(*p));
            factory_->calls.px_proxy_factory_free_proxies(proxies);
        } else {
            problem = QStringLiteral("libproxy could not tell the proxy for an address");
        }
    }
    if (answer) return fromAnswer(*answer);
    if (!told_) {
        told_ = true;
        VLOG(QStringLiteral("web: the desktop's proxy settings are not read (") + problem +
             QStringLiteral("); libcurl takes http_proxy, https_proxy and no_proxy itself"));
    }
    Route route;
    route.kind = Route::Kind::libcurl;
    return route;
}

SystemProxy::Route SystemProxy::fromAnswer(const QList<QByteArray>& answer) {
    for (const QByteArray& choice : answer) {
        const QUrl url(QString::fromUtf8(choice), QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("direct")) return {};
        QByteArray as;
        if (scheme == QLatin1String("http"))
            as = "http://";
        else if (scheme == QLatin1String("https"))
            as = "https://";
        else if (scheme == QLatin1String("socks") || scheme == QLatin1String("socks5"))
            as = "socks5h://";
        else
            continue; // SOCKS 4, ftp and the rest are not taken
        const QByteArray host = url.host(QUrl::EncodeUnicode).toUtf8();
        if (host.isEmpty()) continue;
        Route route;
        route.kind = Route::Kind::proxy;
        route.proxy = as + (host.contains(':') ? '[' + host + ']' : host);
        if (url.port() > 0) route.proxy += ':' + QByteArray::number(url.port());
        route.user = url.userName(QUrl::FullyDecoded).toUtf8();
        route.password = url.password(QUrl::FullyDecoded).toUtf8();
        return route;
    }
    return {};
}

} // namespace vetra
