#pragma once

#include "VetraCore/Support/HTTPClient.h"

#include <memory>

class QNetworkAccessManager;

namespace vetra {

// The real web client over QNetworkAccessManager: memory only, no cookie jar (nothing is
// stored or sent), no response cache. The request's time-out is an idle limit, its deadline
// one for the whole exchange, and its body cap ends an answer that grows past it. Only http
// and https are sent. send() may be called from any thread that runs an event loop.
//
// Redirects are followed here, at most `maxRedirects` of them: never from https to http nor
// to another scheme, and a redirect to another origin (scheme, host or port) carries none of
// the request's own headers but the harmless ones (Accept, Accept-Language, User-Agent,
// Content-Type), so an Authorization header or an API key never reaches a server it was not
// meant for; one that would carry the request's body there (307, 308) is not followed.
class NetworkHTTP : public HTTPClient {
public:
    NetworkHTTP();
    ~NetworkHTTP() override;
    NetworkHTTP(const NetworkHTTP&) = delete;
    NetworkHTTP& operator=(const NetworkHTTP&) = delete;

    // The process-wide client, created on first use (on the main thread) and never destroyed.
    static NetworkHTTP& shared();

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

    static constexpr int maxRedirects = 10;
    // The request a redirect answer leads to, or none when `response` is no redirect. Throws
    // HTTPTransportError for a redirect that must not be followed.
    static std::optional<HTTPRequest> redirected(const HTTPRequest& request, const HTTPResponse& response);

private:
    // One hop. `request` is the caller's, which stays put until the hop is over: g++ 12
    // mishandles a request taken by value into the coroutine.
    QCoro::Task<HTTPResponse> exchange(const HTTPRequest& request);

    std::shared_ptr<QNetworkAccessManager> manager_;
};

} // namespace vetra
