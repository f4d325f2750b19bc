#pragma once

#include "VetraCore/Mail/GmailError.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

namespace vetra {

// A callback that fails the sign-in without being one of Google's own errors: `page` is what
// the browser shows, `message` is for the application.
class LoopbackFailure : public std::exception {
public:
    LoopbackFailure(QString page, QString message)
        : page_(std::move(page)), message_(std::move(message)), what_(message_.toUtf8()) {}
    const QString& page() const { return page_; }
    const QString& message() const { return message_; }
    QString description() const { return message_; }
    const char* what() const noexcept override { return what_.constData(); }
    bool operator==(const LoopbackFailure& o) const { return page_ == o.page_ && message_ == o.message_; }

private:
    QString page_;
    QString message_;
    QByteArray what_;
};

// The one-shot listener that catches the browser's redirect at the end of Google's consent
// page. It is made for one sign-in and knows that sign-in's state from the start.
class LoopbackListener {
public:
    virtual ~LoopbackListener() = default;
    virtual quint16 port() const = 0;
    // The authorization code of the first callback that carries the sign-in's own state.
    // Throws GmailError (refused, timed out, stopped) or LoopbackFailure (no code).
    virtual QCoro::Task<QString> waitForCode(double timeoutSeconds) = 0;
    // Answers the browser that brought the code, now that the sign-in knows how it ended:
    // the success page when the code was traded (no failure), else a page with the failure's
    // sentence. Until then the browser waits for its page.
    virtual void conclude(const std::optional<QString>& failure) = 0;
    // Closes the listener and fails a pending wait with "consent was cancelled"; a browser
    // still waiting for its page is told the sign-in did not finish.
    virtual void stop() = 0;
};

// The HTTP side of the listener, without sockets: one request in, one response out.
namespace Loopback {

// What a callback tells the waiting sign-in.
using Verdict = std::variant<QString /*code*/, GmailError, LoopbackFailure>;

struct Handled {
    // The bytes to send back; empty means close the connection without a reply. For a code,
    // the page to send once the code has been traded (see `held`).
    QByteArray response;
    // Set when the request ends the wait: only callbacks carrying the sign-in's own state do.
    std::optional<Verdict> verdict;
    // The request brought a code: its page waits until the sign-in knows whether the code
    // could be traded, and a failure there replaces it by `failurePage`.
    bool held = false;
};

// Judges one received request against the sign-in's state. Only "/callback" with the right
// state gets the success page or ends the wait; a wrong or missing state gets an error page
// and leaves the wait alone, so a stray or forged request can neither finish nor break it.
Handled handle(const QByteArray& received, const QString& expectedState);

// "HTTP/1.1 <status> <reason>" with the content type, length and "connection: close"; for
// HTML the text is escaped and wrapped in the small page.
QByteArray reply(int status, const QString& text, bool html);

// The page of a sign-in that got its code but could not finish (the code not traded, the
// tokens not kept): the failure's sentence, then where to go on.
QByteArray failurePage(const QString& sentence);
// The page of a sign-in whose listener stopped before it knew how the sign-in ended.
QByteArray stoppedPage();

// What the sign-in throws for a verdict that is not a code.
[[noreturn]] void raise(const Verdict& verdict);

} // namespace Loopback

} // namespace vetra
