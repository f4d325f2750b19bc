#pragma once

#include "VetraCore/Support/HTTPClient.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QList>
#include <QTimer>

#include <functional>
#include <variant>

namespace vetra::test {

// A scripted web client: answers by URL prefix, in order, from queues of responses or
// transport errors; remembers every request. With `delayMs`, answers come after a timer, so
// callers can overlap.
class FakeHTTP : public HTTPClient {
public:
    using Answer = std::variant<HTTPResponse, HTTPTransportError>;

    void on(const QString& urlPrefix, Answer answer) { script.append({urlPrefix, std::move(answer)}); }
    void onJSON(const QString& urlPrefix, int status, const JSONValue& body) {
        on(urlPrefix, HTTPResponse::withJSON(status, body));
    }
    void onText(const QString& urlPrefix, int status, const QString& body) {
        on(urlPrefix, HTTPResponse::withText(status, body));
    }

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override {
        sent.append(request);
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            co_await timer;
        }
        for (qsizetype i = 0; i < script.size(); ++i) {
            if (!request.url.startsWith(script[i].first)) continue;
            const Answer answer = script[i].second;
            if (script.size() > 1 || !sticky) script.removeAt(i);
            if (const auto* e = std::get_if<HTTPTransportError>(&answer)) throw *e;
            co_return std::get<HTTPResponse>(answer);
        }
        throw HTTPTransportError(QStringLiteral("no scripted answer for ") + request.url);
    }

    QList<std::pair<QString, Answer>> script;
    QList<HTTPRequest> sent;
    int delayMs = 0;
    bool sticky = false; // keep the last answer for every further request
};

// Runs a task to its end on this thread's event loop; an exception becomes the error text.
template <class T> struct Ran {
    std::optional<T> value;
    std::exception_ptr error;
};
template <class T> QCoro::Task<Ran<T>> catching(QCoro::Task<T> task) {
    Ran<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}
template <class T> Ran<T> run(QCoro::Task<T> task) { return QCoro::waitFor(catching(std::move(task))); }

} // namespace vetra::test
