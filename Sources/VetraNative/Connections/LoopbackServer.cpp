#include "VetraNative/Connections/LoopbackServer.h"

#include "VetraCore/Support/Env.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>
#include <qcoro/qcorosignal.h>
#include <utility>

namespace vetra {

namespace {
constexpr qsizetype maxRequest = 16384;
}

LoopbackServer::LoopbackServer(QString state) : state_(std::move(state)) {}

LoopbackServer::~LoopbackServer() { stop(); }

std::unique_ptr<LoopbackServer> LoopbackServer::start(const QString& state) {
    std::unique_ptr<LoopbackServer> server(new LoopbackServer(state));
    server->server_ = new QTcpServer(server.get());
    if (!server->server_->listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw LoopbackFailure(QString(), QStringLiteral("could not listen on 127.0.0.1: ") +
                                             server->server_->errorString());
    server->port_ = server->server_->serverPort();
    LoopbackServer* self = server.get();
    connect(server->server_, &QTcpServer::newConnection, self, [self] {
        while (QTcpSocket* socket = self->server_->nextPendingConnection())
            self->accept(socket);
    });
    VLOG(QStringLiteral("oauth: listening on 127.0.0.1:%1").arg(server->port_));
    return server;
}

void LoopbackServer::accept(QTcpSocket* socket) {
    socket->setParent(this);
    pending_.insert(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // A peer that closes before the request line is whole is judged on what it sent.
        if (pending_.contains(socket)) receive(socket);
        held_.remove(socket); // a browser that gave up waiting for its page
        socket->deleteLater();
    });
}

void LoopbackServer::receive(QTcpSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end()) {
        socket->readAll(); // one request per connection: anything after it is dropped
        return;
    }
    it->append(socket->read(maxRequest - it->size()));
    const bool whole = it->contains("\r\n") || it->size() >= maxRequest ||
                       socket->state() != QAbstractSocket::ConnectedState;
    if (!whole) return;
    const QByteArray request = *it;
    pending_.erase(it);

    const Loopback::Handled handled = Loopback::handle(request, state_);
    if (handled.response.isEmpty()) {
        socket->abort();
        return;
    }
    if (!handled.held)
        answer(socket, handled.response);
    else if (concluded_)
        answer(socket, failedPage_.value_or(handled.response));
    else
        held_.insert(socket, handled.response);
    if (handled.verdict) deliver(*handled.verdict);
}

void LoopbackServer::answer(QTcpSocket* socket, const QByteArray& response) {
    socket->write(response);
    // Handed to the system at once: the sign-in may stop and delete the server (and with it
    // this socket) right after it concludes, before the event loop would write it.
    socket->flush();
    socket->disconnectFromHost(); // after the reply is written
}

void LoopbackServer::conclude(const std::optional<QString>& failure) {
    if (concluded_) return;
    concluded_ = true;
    if (failure) failedPage_ = Loopback::failurePage(*failure);
    const auto held = std::exchange(held_, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (it.key()->state() == QAbstractSocket::ConnectedState)
            answer(it.key(), failedPage_.value_or(it.value()));
}

void LoopbackServer::deliver(Loopback::Verdict verdict) {
    if (waiting_) {
        waiting_ = false;
        result_ = std::move(verdict);
        emit delivered();
    } else {
        early_ = std::move(verdict);
    }
}

QCoro::Task<QString> LoopbackServer::waitForCode(double timeoutSeconds) {
    if (!early_) {
        if (!timeout_) {
            timeout_ = new QTimer(this);
            timeout_->setSingleShot(true);
            connect(timeout_, &QTimer::timeout, this, [this] {
                deliver(GmailError(GmailFailureKind::not_connected,
                                   QStringLiteral("the consent page was never finished")));
            });
        }
        timeout_->start(static_cast<int>(std::clamp(std::ceil(timeoutSeconds * 1000.0), 0.0, 2e9)));
        waiting_ = true;
        co_await qCoro(this, &LoopbackServer::delivered);
    } else {
        result_ = std::move(early_);
        early_.reset();
    }
    if (timeout_) timeout_->stop();
    const Loopback::Verdict verdict = std::move(*result_);
    result_.reset();
    if (const auto* code = std::get_if<QString>(&verdict)) co_return *code;
    Loopback::raise(verdict);
}

void LoopbackServer::stop() {
    // A browser still waiting hears that the sign-in did not finish.
    const auto held = std::exchange(held_, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (it.key()->state() == QAbstractSocket::ConnectedState) answer(it.key(), Loopback::stoppedPage());
    if (server_) server_->close();
    if (timeout_) timeout_->stop();
    if (waiting_)
        deliver(GmailError(GmailFailureKind::not_connected, QStringLiteral("consent was cancelled")));
}

} // namespace vetra
