#pragma once

#include "VetraCore/Mail/Loopback.h"

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vetra {

// The sign-in's redirect catcher: a QTcpServer on 127.0.0.1 on a port the system picks, on the
// main thread. Each connection gets one read (up to 16 KiB, until the request line is whole)
// and one reply, then is closed; only a callback with the sign-in's state reaches the waiter.
// The browser that brought a code is held open until the sign-in concludes, so it shows
// "connected" only once the code was traded (and the failure when it was not).
// Neither the request nor the code is ever logged.
class LoopbackServer : public QObject, public LoopbackListener {
    Q_OBJECT
public:
    // Throws LoopbackFailure when no port can be had on the loopback address.
    static std::unique_ptr<LoopbackServer> start(const QString& state);
    ~LoopbackServer() override;

    quint16 port() const override { return port_; }
    QCoro::Task<QString> waitForCode(double timeoutSeconds) override;
    void conclude(const std::optional<QString>& failure) override;
    void stop() override;

signals:
    void delivered();

private:
    explicit LoopbackServer(QString state);
    void accept(QTcpSocket* socket);
    void receive(QTcpSocket* socket);
    void deliver(Loopback::Verdict verdict);
    void answer(QTcpSocket* socket, const QByteArray& response);

    QString state_;
    quint16 port_ = 0;
    QTcpServer* server_ = nullptr;
    QTimer* timeout_ = nullptr;
    QHash<QTcpSocket*, QByteArray> pending_;
    bool waiting_ = false;
    // A result that arrived while nobody waited; a later one replaces it.
    std::optional<Loopback::Verdict> early_;
    // The result handed to the waiter.
    std::optional<Loopback::Verdict> result_;
    // Browsers that brought a code and wait for the sign-in's outcome, with their page.
    QHash<QTcpSocket*, QByteArray> held_;
    // The sign-in's outcome is known: later code callbacks get their page at once, the
    // failure page when it failed.
    bool concluded_ = false;
    std::optional<QByteArray> failedPage_;
};

} // namespace vetra
