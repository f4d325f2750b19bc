#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <mutex>

class QUrl;

namespace vetra {

// The proxy the desktop's settings choose for an address, as libcurl takes it, through
// libproxy: the desktop's own settings where a module of libproxy reads them, else the
// environment's http_proxy, https_proxy and no_proxy. libproxy is opened (dlopen) on the
// first question, never linked, and its factory, which reads the settings and keeps any PAC
// script it fetched, is made then and kept as long as this object.
//
// A question blocks its caller while libproxy reads the settings (and, where they name a PAC
// script, fetches and runs it); questions from several threads take turns. The web client asks
// once per exchange, on the thread that sends it.
class SystemProxy {
public:
    struct Route {
        enum class Kind {
            direct,
            proxy,
            // The system could not say (no libproxy, or libproxy failed): libcurl reads the
            // environment itself.
            libcurl
        };
        Kind kind = Kind::direct;
        // For a proxy: "http://host:3128", "https://host", "socks5h://[fd00::1]:1080". Without a
        // port libcurl takes its own default.
        QByteArray proxy;
        QByteArray user, password;
        bool operator==(const Route&) const = default;
    };

    // Over libproxy's versioned name; tests name a library that is not there.
    explicit SystemProxy(QByteArray soname = QByteArrayLiteral("libproxy.so.1"));
    ~SystemProxy();
    SystemProxy(const SystemProxy&) = delete;
    SystemProxy& operator=(const SystemProxy&) = delete;

    // The process's one, made on first use and never destroyed.
    static SystemProxy& shared();

    // The route to `url`. This computer's own names and loopback addresses always go direct,
    // whatever the settings say. The first time the system cannot say, that is logged.
    Route routeTo(const QUrl& url);

    // libproxy's answer, its choices in order ("direct://" among them), as libcurl takes it:
    // the first http, https or SOCKS 5 proxy (resolving names on the proxy's side), or direct
    // when "direct://" comes first or nothing usable is named.
    static Route fromAnswer(const QList<QByteArray>& answer);

private:
    struct Factory;

    std::mutex mutex_;
    QByteArray soname_;
    bool opened_ = false;
    std::unique_ptr<Factory> factory_; // none when libproxy could not be opened or started
    bool told_ = false;
};

} // namespace vetra
