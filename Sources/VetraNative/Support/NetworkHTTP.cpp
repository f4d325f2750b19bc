#include "VetraNative/Support/NetworkHTTP.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <QCoroNetworkReply>
#include <QCryptographicHash>

namespace vetra {
namespace {

// A jar that never keeps or gives out a cookie.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply) reply->deleteLater();
    }
};

QString transportMessage(QNetworkReply::NetworkError error, const QString& detail) {
    switch (error) {
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The request timed out.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    default:
        return detail;
    }
}

std::unique_ptr<QNetworkAccessManager> makeManager() {
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setCookieJar(new NoCookies(manager.get()));
    manager->setCache(nullptr);
    return manager;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto port = [](const QUrl& u) { return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// The only headers of a request that may travel to another origin.
bool harmlessHeader(const QString& name, bool withBody) {
    const QString n = name.toLower();
    return n == QLatin1String("accept") || n == QLatin1String("accept-language") ||
           n == QLatin1String("user-agent") || (withBody && n == QLatin1String("content-type"));
}

// How far the network layer reads ahead of the body taken here.
constexpr qint64 readAhead = 256 * 1024;

QByteArray digestOf(const QSslCertificate& certificate) {
    return certificate.isNull() ? QByteArray() : QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
}

} // namespace

// The last holder may be a request whose reply is still telling of its end: the manager, and
// the reply with it, go only once that is over.
NetworkHTTP::NetworkHTTP()
    : manager_(makeManager().release(), [](QNetworkAccessManager* manager) { manager->deleteLater(); }) {}

NetworkHTTP::~NetworkHTTP() = default;

NetworkHTTP& NetworkHTTP::shared() {
    static NetworkHTTP* client = new NetworkHTTP();
    return *client;
}

QCoro::Task<HTTPResponse> NetworkHTTP::exchange(const HTTPRequest& request) {
    const QUrl url(request.url, QUrl::TolerantMode);
    if (request.url.isEmpty() || !url.isValid())
        throw HTTPTransportError(QStringLiteral("Bad URL: ") + request.url);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw HTTPTransportError(QStringLiteral("Unsupported URL: ") + request.url,
                                 QString::number(int(QNetworkReply::ProtocolUnknownError)));

    // The network layer writes header lines as given: a line break in a name or value would
    // end the header early and let the rest pass as further headers of the caller's choosing.
    // The value is left out of the message, as it may be a secret.
    const auto breaksLine = [](const QString& text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
               text.contains(QChar(0));
    };
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        if (breaksLine(it.key()) || breaksLine(it.value()) || it.key().contains(QLatin1Char(':')))
            throw HTTPTransportError(QStringLiteral("Bad header: ") + it.key().simplified());

    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // send() decides about every redirect itself.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (request.pinnedCertificate) {
        // A name to verify against keys the manager's connection pool apart, so a pinned request
        // never rides on a connection checked by the system's trust alone, nor the reverse. The
        // name is the host itself, so nothing about the verification changes.
        req.setPeerVerifyName(url.host());
    }
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        req.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    // A network manager belongs to one thread: a request from another thread (with its own
    // event loop) goes through a manager of that thread, configured the same way.
    // A request through the client's own manager holds it, so that it still finishes when the
    // client goes first.
    std::shared_ptr<QNetworkAccessManager> keep;
    QNetworkAccessManager* manager = nullptr;
    if (QThread::currentThread() != manager_->thread()) {
        thread_local std::unique_ptr<QNetworkAccessManager> local = makeManager();
        manager = local.get();
    } else {
        keep = manager_;
        manager = keep.get();
    }
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        manager->sendCustomRequest(req, request.method.toUtf8(), request.body.value_or(QByteArray())));
    // The time-out is an idle limit: any progress of the exchange starts it again.
    bool timedOut = false;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(static_cast<int>(std::min(std::ceil(std::max(request.timeout, 0.001) * 1000.0), 2e9)));
    QNetworkReply* raw = reply.get();
    // The context of every handler below that touches this exchange's locals: the reply lives
    // on until its deletion comes round and may still signal (a redirect's first reply while
    // the next exchange runs), so the handlers go with the exchange, not with the reply.
    QObject exchangeScope;
    QObject::connect(&idle, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    const auto progressed = [&idle] { idle.start(); };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &idle, progressed);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, progressed);
    // Besides the idle limit, one for the whole exchange: an answer that trickles in keeps the
    // idle limit from ever running out.
    QTimer whole;
    whole.setSingleShot(true);
    whole.setInterval(static_cast<int>(std::min(std::ceil(std::max(request.wholeDeadline(), 0.001) * 1000.0), 2e9)));
    QObject::connect(&whole, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    // The body is held whole, so its size is capped. The network layer reads ahead only as far
    // as a small buffer, which is emptied here as it fills, so what is held is what was taken;
    // past the cap the exchange ends at once and what arrived is let go.
    bool tooLarge = false;
    const qint64 limit = std::max<qint64>(request.maxBody, 0);
    QByteArray body;
    const auto overCap = [&tooLarge, &body, raw] {
        tooLarge = true;
        body = QByteArray();
        raw->abort();
    };
    raw->setReadBufferSize(readAhead);
    QObject::connect(raw, &QNetworkReply::readyRead, &exchangeScope, [&tooLarge, &body, raw, limit, overCap] {
        if (tooLarge) return;
        const QByteArray chunk = raw->readAll();
        if (body.size() + chunk.size() > limit) return overCap();
        // Copied: what the reply hands out may live in its own buffers, which go with it.
        body.append(chunk.constData(), chunk.size());
    });
    // A declared length over the cap is refused before its body comes in.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &exchangeScope, [&tooLarge, raw, limit, overCap] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && length.isValid() && length.toLongLong() > limit) overCap();
    });
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, progressed);
    // A pinned certificate stands in for the system's trust: errors about exactly that
    // certificate are let through, and any other certificate is refused before a byte of the
    // request is written.
    bool pinRefused = false;
    std::optional<QByteArray> shown;
    if (request.pinnedCertificate) {
        const QByteArray pin = *request.pinnedCertificate;
        QObject::connect(raw, &QNetworkReply::sslErrors, &exchangeScope,
                         [raw, pin, &shown, &pinRefused](const QList<QSslError>& errors) {
                             const QByteArray digest = digestOf(raw->sslConfiguration().peerCertificate());
                             shown = digest;
                             if (!digest.isEmpty() && digest == pin)
                                 raw->ignoreSslErrors(errors);
                             else
                                 pinRefused = true;
                         });
        QObject::connect(raw, &QNetworkReply::encrypted, &exchangeScope, [raw, pin, &pinRefused, &shown] {
            const QByteArray digest = digestOf(raw->sslConfiguration().peerCertificate());
            shown = digest;
            if (digest != pin) {
                pinRefused = true;
                raw->abort();
            }
        });
    } else {
        QObject::connect(raw, &QNetworkReply::sslErrors, &exchangeScope, [raw, &shown](const QList<QSslError>&) {
            shown = digestOf(raw->sslConfiguration().peerCertificate());
        });
    }
    idle.start();
    whole.start();
    if (!raw->isFinished()) co_await qCoro(raw).waitForFinished();
    idle.stop();
    whole.stop();

    if (tooLarge)
        throw HTTPTransportError(QStringLiteral("The answer was larger than expected."),
                                 QString::number(int(QNetworkReply::OperationCanceledError)));
    if (pinRefused)
        throw HTTPTransportError(QStringLiteral("The server's certificate is not the one pinned for it."),
                                 QString::number(int(QNetworkReply::SslHandshakeFailedError)), shown);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // HTTP error statuses (400 and up) come back as content or server errors with a status:
    // those are answers. Connection, proxy, TLS and time-out failures (below 200), no status
    // at all, or an error beside a status below 400 (a body that does not decode, a redirect
    // that cannot be followed) mean no usable answer arrived.
    if (error != QNetworkReply::NoError && (int(error) < 200 || !status.isValid() || status.toInt() < 400)) {
        const auto code = timedOut ? QNetworkReply::TimeoutError : error;
        std::optional<QByteArray> certificate;
        if (code == QNetworkReply::SslHandshakeFailedError && shown && !shown->isEmpty()) certificate = shown;
        throw HTTPTransportError(transportMessage(code, reply->errorString()), QString::number(int(code)), certificate);
    }

    HTTPResponse response;
    const QByteArray rest = reply->readAll();
    body.append(rest.constData(), rest.size());
    if (body.size() > limit)
        throw HTTPTransportError(QStringLiteral("The answer was larger than expected."),
                                 QString::number(int(QNetworkReply::OperationCanceledError)));
    response.body = std::move(body);
    if (status.isValid()) {
        response.status = status.toInt();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            response.headers.insert(QString::fromUtf8(name).toLower(), QString::fromUtf8(value));
    }
    co_return response;
}

QCoro::Task<HTTPResponse> NetworkHTTP::send(HTTPRequest request) {
    // Every local lives at function scope: g++ 12 mishandles locals of a loop body that an
    // await spans.
    HTTPRequest hop = std::move(request);
    HTTPResponse response;
    std::optional<HTTPRequest> next;
    int redirects = 0;
    while (true) {
        response = co_await exchange(hop);
        next = redirected(hop, response);
        if (!next) break;
        if (redirects++ == maxRedirects)
            throw HTTPTransportError(QStringLiteral("Too many redirects."),
                                     QString::number(int(QNetworkReply::TooManyRedirectsError)));
        hop = *next;
    }
    co_return response;
}

std::optional<HTTPRequest> NetworkHTTP::redirected(const HTTPRequest& request, const HTTPResponse& response) {
    const int status = response.status;
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
    const auto location = response.header(QStringLiteral("location"));
    if (!location || location->trimmed().isEmpty()) return std::nullopt;
    const QUrl from(request.url, QUrl::TolerantMode);
    const QUrl to = from.resolved(QUrl(location->trimmed(), QUrl::TolerantMode));
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HTTPTransportError(QStringLiteral("The server redirected to an address that is not sent to."),
                                 QString::number(int(QNetworkReply::ProtocolUnknownError)));
    if (from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        throw HTTPTransportError(QStringLiteral("The server redirected from https to plain http."),
                                 QString::number(int(QNetworkReply::InsecureRedirectError)));
    HTTPRequest next = request;
    next.url = to.toString(QUrl::FullyEncoded);
    // 303 always, and 301 or 302 after a POST, go on as a GET without the body, as browsers do.
    const bool asGet = status == 303 || ((status == 301 || status == 302) && request.method.toUpper() == QLatin1String("POST"));
    if (asGet && request.method.toUpper() != QLatin1String("HEAD")) {
        next.method = QStringLiteral("GET");
        next.body.reset();
        next.headers.removeIf([](const auto& header) { return header.key().toLower() == QLatin1String("content-type"); });
    }
    if (!sameOrigin(from, to)) {
        // A 307 or 308 would carry the body on: what was written for one server (notes, a
        // prompt) is never handed to another.
        if (next.body && !next.body->isEmpty())
            throw HTTPTransportError(QStringLiteral("The server sent the request on to another address."),
                                     QString::number(int(QNetworkReply::InsecureRedirectError)));
        const bool withBody = next.body.has_value();
        next.headers.removeIf([withBody](const auto& header) { return !harmlessHeader(header.key(), withBody); });
        // A pin belongs to the hub it was made for.
        next.pinnedCertificate.reset();
    }
    return next;
}

} // namespace vetra
