#pragma once

#include "VetraCore/Support/HTTPClient.h"

#include <memory>

class QNetworkAccessManager;

namespace vetra {

// The real web client over QNetworkAccessManager: memory only, no cookie jar (nothing is
// stored or sent), no response cache, the request's time-out as an idle limit. Only http and
// https are sent. send() may be called from any thread that runs an event loop.
class URLSessionHTTP : public HTTPClient {
public:
    URLSessionHTTP();
    ~URLSessionHTTP() override;
    URLSessionHTTP(const URLSessionHTTP&) = delete;
    URLSessionHTTP& operator=(const URLSessionHTTP&) = delete;

    // The process-wide client, created on first use (on the main thread) and never destroyed.
    static URLSessionHTTP& shared();

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

private:
    std::shared_ptr<QNetworkAccessManager> manager_;
};

} // namespace vetra
