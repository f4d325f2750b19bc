#pragma once

#include "VetraCore/Support/HTTPClient.h"

#include <memory>

class QThread;

namespace vetra {

class SystemProxy;

namespace networkHTTPDetail {
class Driver;
}

// The codes of the web client's transport failures (HTTPTransportError::code, in decimal).
// The numbers are Qt's network error numbers (QNetworkReply::NetworkError): saved state and
// the callers that tell failures apart already compare them.
enum class TransportError : int {
    connectionRefused = 1,
    remoteHostClosed = 2,
    hostNotFound = 3,
    timeout = 4,
    operationCanceled = 5,
    sslHandshakeFailed = 6,
    tooManyRedirects = 10,
    insecureRedirect = 11,
    unknownNetwork = 99,
    proxyConnectionRefused = 101,
    proxyNotFound = 103,
    protocolUnknown = 301,
    protocolFailure = 399,
};

// The code a failure carries: its number in decimal.
inline QString transportCode(TransportError error) { return QString::number(int(error)); }

// The real web client over libcurl's multi interface, driven by the calling thread's event
// loop: memory only, no cookie jar (nothing is stored or sent), no response cache. The
// request's time-out is an idle limit, its deadline one for the whole exchange, and either
// ends the exchange at once, whatever the server sends; the answer's headers may take at most
// `maxHeaderBytes` and its body the request's cap, so no answer can fill memory. Only http and
// https are sent; the proxy is the one the desktop's settings choose for the address
// (`SystemProxy`), and https is checked against the system's trust store. send() may be called
// from any thread that runs an event loop; one exchange never holds up another.
//
// libcurl is opened (dlopen) when the first request goes out, not when the app starts; once a
// thread's exchanges have all been over for a while, the pages of the files the first exchange
// brought in (libcurl, the TLS and proxy libraries and what they need) leave the resident set,
// back from the file cache at the next request.
//
// Redirects are followed here, at most `maxRedirects` of them: never from https to http nor
// to another scheme, and a redirect to another origin (scheme, host or port) carries none of
// the request's own headers but the harmless ones (Accept, Accept-Language, User-Agent,
// Content-Type), so an Authorization header or an API key never reaches a server it was not
// meant for; one that would carry the request's body there (307, 308) is not followed.
class NetworkHTTP : public HTTPClient {
public:
    // Over the process's `SystemProxy::shared()`.
    NetworkHTTP();
    // Over the caller's proxy settings, which must outlive the client.
    explicit NetworkHTTP(SystemProxy& proxies);
    ~NetworkHTTP() override;
    NetworkHTTP(const NetworkHTTP&) = delete;
    NetworkHTTP& operator=(const NetworkHTTP&) = delete;

    // The process-wide client, created on first use (on the main thread) and never destroyed.
    static NetworkHTTP& shared();

    // How long a thread's exchanges must all have been over before the pages of the files
    // the first exchange brought in leave the resident set (10 s unless a test sets it).
    static void setRestForTesting(int ms);

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

    static constexpr int maxRedirects = 10;
    // The most bytes an answer's status line and headers may take, together.
    static constexpr qint64 maxHeaderBytes = 64 * 1024;
    // The request a redirect answer leads to, or none when `response` is no redirect. Throws
    // HTTPTransportError for a redirect that must not be followed.
    static std::optional<HTTPRequest> redirected(const HTTPRequest& request, const HTTPResponse& response);

private:
    // One hop. `request` is the caller's, which stays put until the hop is over: g++ 12
    // mishandles a request taken by value into the coroutine.
    QCoro::Task<HTTPResponse> exchange(const HTTPRequest& request);
    // The driver of the calling thread: the client's own on the thread it was made on.
    std::shared_ptr<networkHTTPDetail::Driver> driver();

    QThread* home_ = nullptr;
    SystemProxy* proxies_ = nullptr;
    std::shared_ptr<networkHTTPDetail::Driver> driver_;
};

} // namespace vetra
