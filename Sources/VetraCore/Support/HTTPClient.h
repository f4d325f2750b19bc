#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <algorithm>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// A whole web request: bodies are held in memory, nothing streams.
struct HTTPRequest {
    QString method;
    QString url;                    // absolute, as text
    QMap<QString, QString> headers; // names as sent
    std::optional<QByteArray> body;
    double timeout = 30; // seconds without progress before the request fails
    // An answer whose body grows past this many bytes is cut off and the request fails as a
    // transport error, so a hostile server cannot fill memory. A feature that expects more
    // sets a higher cap.
    qint64 maxBody = defaultMaxBody;
    // When set, the server's certificate must be the one with this SHA-256 (of its DER form):
    // a self-signed certificate the user pinned is then trusted, and any other refused, even
    // one the system trusts.
    std::optional<QByteArray> pinnedCertificate;
    // Seconds the whole exchange may take, however steadily bytes arrive (an answer sent a
    // byte at a time never ends the idle limit); nothing: defaultDeadline(timeout).
    std::optional<double> deadline;

    static constexpr qint64 defaultMaxBody = 16 * 1024 * 1024;
    // Three idle limits, at least a minute.
    static double defaultDeadline(double timeout) { return std::max(3 * timeout, 60.0); }
    double wholeDeadline() const { return deadline.value_or(defaultDeadline(timeout)); }

    // A request whose body is the compact JSON text of `body` (no body when it cannot be
    // encoded) and whose "content-type" header is "application/json".
    static HTTPRequest json(const QString& method, const QString& url, const QMap<QString, QString>& headers,
                            const JSONValue& body, double timeout);

    // The body as UTF-8 text; empty when there is none or it is not valid UTF-8.
    QString bodyText() const;
    // The body as JSON; nothing when there is none or it is not JSON.
    std::optional<JSONValue> bodyJSON() const;

    bool operator==(const HTTPRequest&) const = default;
};

struct HTTPResponse {
    int status = 0; // 0 when the answer was not an HTTP response
    QByteArray body;
    QMap<QString, QString> headers; // the real client stores names in lower case

    static HTTPResponse withText(int status, const QString& text, const QMap<QString, QString>& headers = {});
    // Body = the JSON text of the value; empty when it cannot be encoded.
    static HTTPResponse withJSON(int status, const JSONValue& json,
                                 const QMap<QString, QString>& headers = {});

    bool ok() const { return status >= 200 && status < 300; }
    std::optional<JSONValue> json() const;
    // The body as UTF-8 text; empty when it is not valid UTF-8.
    QString text() const;
    // The first header whose name equals `name` ignoring case.
    std::optional<QString> header(const QString& name) const;
};

// Thrown when no response arrived (bad URL, no connection, time-out, TLS failure). Carries a
// sentence for the user and the transport's numeric error code as decimal text.
class HTTPTransportError : public std::exception {
public:
    explicit HTTPTransportError(QString message, std::optional<QString> code = std::nullopt,
                                std::optional<QByteArray> certificate = std::nullopt);
    const QString& message() const { return message_; }
    const std::optional<QString>& code() const { return code_; }
    // When the server's certificate was refused: the SHA-256 of the certificate it showed, so
    // the user can compare it with the hub's own and pin it.
    const std::optional<QByteArray>& certificate() const { return certificate_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    std::optional<QString> code_;
    std::optional<QByteArray> certificate_;
    QByteArray what_;
};

// The one interface every web request goes through. Every status code, 4xx and 5xx included,
// is a response; only a missing response throws HTTPTransportError.
class HTTPClient {
public:
    virtual ~HTTPClient() = default;
    virtual QCoro::Task<HTTPResponse> send(HTTPRequest request) = 0;
};

} // namespace vetra
