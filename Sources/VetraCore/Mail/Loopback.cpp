#include "VetraCore/Mail/Loopback.h"

#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

namespace vetra::Loopback {

QByteArray reply(int status, const QString& text, bool html) {
    const QByteArray body =
        html ? (QStringLiteral("<title>Pindle</title><style>body{font:16px/1.5 system-ui;padding:48px;"
                               "color:#111320;background:#FBFAFD}</style><p>") +
                text.toHtmlEscaped() + QStringLiteral("</p>"))
                   .toUtf8()
             : text.toUtf8();
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\ncontent-type: " + (html ? QByteArray("text/html; charset=utf-8") : QByteArray("text/plain")) +
           "\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n" + body;
}

Handled handle(const QByteArray& received, const QString& expectedState) {
    if (received.isEmpty()) return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(received);
    if (decoder.hasError()) return {};

    QString line;
    for (const QString& piece : text.split(QStringLiteral("\r\n")))
        if (!piece.isEmpty()) {
            line = piece;
            break;
        }
    const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
    const QString target = parts.size() >= 2 ? parts[1] : QStringLiteral("/");
    const QUrl url(QStringLiteral("http://127.0.0.1") + target, QUrl::TolerantMode);
    if (!url.isValid() || url.path() != QLatin1String("/callback"))
        return {reply(404, "not found", false), {}};

    QMap<QString, QString> query;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query.insert(name, value); // a repeated name: the last one wins

    const auto state = query.constFind(QStringLiteral("state"));
    if (state == query.constEnd() || expectedState.isEmpty() || *state != expectedState)
        return {reply(400, "State mismatch. Nothing was authorised. You can close this tab.", true), {}};

    const QString error = query.value(QStringLiteral("error"));
    if (!error.isEmpty()) {
        const GmailError failure =
            error == QLatin1String("access_denied")
                ? GmailError(GmailFailureKind::not_connected,
                             QStringLiteral("you declined the consent screen"))
                : GmailError(GmailFailureKind::unknown, QStringLiteral("oauth error: ") + error);
        const QString shown = failure.detail().value_or(QString()).remove(QStringLiteral("oauth error: "));
        return {
            reply(400,
                  QStringLiteral("Google returned: ") + shown + QStringLiteral(". You can close this tab."),
                  true),
            Verdict(failure)};
    }
    const QString code = query.value(QStringLiteral("code"));
    if (code.isEmpty()) {
        const LoopbackFailure failure(QStringLiteral("No authorisation code. You can close this tab."),
                                      QStringLiteral("oauth callback had no code"));
        return {reply(400, failure.page(), true), Verdict(failure)};
    }
    return {reply(200, "Pindle is connected. You can close this tab.", true), Verdict(code), true};
}

QByteArray failurePage(const QString& sentence) {
    return reply(
        400,
        QStringLiteral("Pindle could not finish signing in. ") + sentence +
            QStringLiteral(" Nothing was connected. You can close this tab and try again from Pindle."),
        true);
}

QByteArray stoppedPage() {
    return reply(
        400,
        QStringLiteral(
            "Pindle stopped the sign-in before it finished. Nothing was connected. You can close this tab."),
        true);
}

void raise(const Verdict& verdict) {
    if (const auto* e = std::get_if<GmailError>(&verdict)) throw *e;
    if (const auto* e = std::get_if<LoopbackFailure>(&verdict)) throw *e;
    throw LoopbackFailure(QString(), QStringLiteral("oauth callback had no code"));
}

} // namespace vetra::Loopback
