#pragma once

#include "VetraCore/Mail/Loopback.h"

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace vetra {

// The sign-in's redirect catcher: a TCP socket of its own listening on 127.0.0.1 on a port the
// system picks, driven by socket notifiers on the main thread. Each connection gets one read
// (up to 16 KiB, until the request line is whole, or all the browser sent before it closed)
// and one reply, written whole even when the system takes it in parts, then is closed; only a
// callback with the sign-in's state reaches the waiter. The browser that brought a code is
// held open until the sign-in concludes, so it shows "connected" only once the code was
// traded (and the failure when it was not). At most 16 connections are held at once, and each
// has 10 s to send its request and take its reply. Neither the request nor the code is ever
// logged.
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
    // One browser's connection.
    struct Peer;

    explicit LoopbackServer(QString state);
    void acceptAll();
    void readable(quint64 id);
    void judge(Peer& peer, bool peerClosed);
    void answer(Peer& peer, const QByteArray& response);
    void writeOut(Peer& peer);
    void drop(quint64 id);
    bool makeRoom();
    void overdue(quint64 id);
    void deliver(Loopback::Verdict verdict);

    QString state_;
    quint16 port_ = 0;
    int listener_ = -1;
    QSocketNotifier* incoming_ = nullptr;
    QTimer* timeout_ = nullptr;
    // Every open connection, by a number never used twice (a descriptor is).
    std::map<quint64, std::unique_ptr<Peer>> peers_;
    quint64 lastId_ = 0;
    bool waiting_ = false;
    // A result that arrived while nobody waited; a later one replaces it.
    std::optional<Loopback::Verdict> early_;
    // The result handed to the waiter.
    std::optional<Loopback::Verdict> result_;
    // Browsers that brought a code and wait for the sign-in's outcome, with their page.
    QHash<quint64, QByteArray> held_;
    // The sign-in's outcome is known: later code callbacks get their page at once, the
    // failure page when it failed.
    bool concluded_ = false;
    std::optional<QByteArray> failedPage_;
};

} // namespace vetra
