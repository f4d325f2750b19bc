#include "VetraCore/Support/HTTPClient.h"

#include <QStringDecoder>

namespace vetra {
namespace {

// Strict UTF-8: invalid input gives nothing rather than replacement characters.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace

HTTPRequest HTTPRequest::json(const QString& method, const QString& url,
                              const QMap<QString, QString>& headers, const JSONValue& body, double timeout) {
    HTTPRequest r{method, url, headers, std::nullopt, timeout};
    r.headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    if (auto bytes = body.write()) r.body = *bytes;
    return r;
}

QString HTTPRequest::bodyText() const {
    if (!body) return QString();
    return strictUtf8(*body).value_or(QString());
}

std::optional<JSONValue> HTTPRequest::bodyJSON() const {
    if (!body) return std::nullopt;
    return JSONValue::parse(*body);
}

HTTPResponse HTTPResponse::withText(int status, const QString& text, const QMap<QString, QString>& headers) {
    return HTTPResponse{status, text.toUtf8(), headers};
}

HTTPResponse HTTPResponse::withJSON(int status, const JSONValue& json,
                                    const QMap<QString, QString>& headers) {
    return HTTPResponse{status, json.write().value_or(QByteArray()), headers};
}

std::optional<JSONValue> HTTPResponse::json() const { return JSONValue::parse(body); }

QString HTTPResponse::text() const { return strictUtf8(body).value_or(QString()); }

std::optional<QString> HTTPResponse::header(const QString& name) const {
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return std::nullopt;
}

HTTPTransportError::HTTPTransportError(QString message, std::optional<QString> code,
                                       std::optional<QByteArray> certificate)
    : message_(std::move(message)), code_(std::move(code)), certificate_(std::move(certificate)),
      what_(message_.toUtf8()) {}

} // namespace vetra
