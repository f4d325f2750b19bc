#include "VetraNative/Connections/LoopbackServer.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/NextSignal.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <netinet/in.h>
#include <qcoro/qcorotask.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace vetra {

namespace {
constexpr qsizetype maxRequest = 16384;
// How long a connection whose reply went out waits for the browser to close its side. Bytes
// the browser still sends would turn an earlier close into a reset, which can cost it the
// end of the page.
constexpr int lingerMs = 2000;
} // namespace

// A browser sends its request line the moment it connects: a caller still silent after the
// deadline, or one that will not take its reply, is hung up on, and at most `mostPeers`
// connections are held at once (a newcomer past the cap takes the place of the oldest that
// has not been judged yet, else of the oldest not waiting for its page; with only browsers
// waiting for theirs it is refused), so idle callers can hold neither descriptors nor the
// sign-in.
constexpr std::size_t mostPeers = 16;
constexpr int peerDeadlineMs = 10000;

struct LoopbackServer::Peer {
    quint64 id = 0;
    int fd = -1;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr; // made when the system first takes only part of the reply
    // The request as far as it came, until it is judged.
    std::optional<QByteArray> request = QByteArray();
    // The reply, and how much of it the system has taken.
    QByteArray reply;
    qsizetype sent = 0;
    // The browser closed its side: once the reply is out, the connection goes.
    bool peerClosed = false;
    QTimer* deadline = nullptr;
};

LoopbackServer::LoopbackServer(QString state) : state_(std::move(state)) {}

LoopbackServer::~LoopbackServer() {
    stop();
    // A reply still going out, or a browser yet to close, ends with the listener.
    while (!peers_.empty())
        drop(peers_.begin()->first);
}

std::unique_ptr<LoopbackServer> LoopbackServer::start(const QString& state) {
    std::unique_ptr<LoopbackServer> server(new LoopbackServer(state));
    const auto failure = [] {
        return LoopbackFailure(QString(),
                               QStringLiteral("could not listen on 127.0.0.1: ") + qt_error_string(errno));
    };
    // Kept by the server from the start, so a failure below closes it too.
    server->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (server->listener_ < 0) throw failure();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // the system picks
    socklen_t length = sizeof address;
    if (::bind(server->listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server->listener_, SOMAXCONN) != 0 ||
        ::getsockname(server->listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw failure();
    server->port_ = ntohs(address.sin_port);
    LoopbackServer* self = server.get();
    server->incoming_ = new QSocketNotifier(qintptr(server->listener_), QSocketNotifier::Read, self);
    connect(server->incoming_, &QSocketNotifier::activated, self, [self] { self->acceptAll(); });
    VLOG(QStringLiteral("oauth: listening on 127.0.0.1:%1").arg(server->port_));
    return server;
}

void LoopbackServer::acceptAll() {
    while (listener_ >= 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the connection stays queued, and the listener
                // rests a moment instead of being woken for it over and over.
                VLOG(QStringLiteral("oauth: could not take a connection: ") + qt_error_string(errno));
                incoming_->setEnabled(false);
                QTimer::singleShot(100, this, [this] {
                    if (incoming_) incoming_->setEnabled(true);
                });
            }
            return;
        }
        if (peers_.size() >= mostPeers && !makeRoom()) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        const quint64 id = ++lastId_;
        peer->id = id;
        peer->fd = fd;
        peer->readable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(peer->readable, &QSocketNotifier::activated, this, [this, id] { readable(id); });
        peer->deadline = new QTimer(this);
        peer->deadline->setSingleShot(true);
        connect(peer->deadline, &QTimer::timeout, this, [this, id] { overdue(id); });
        peer->deadline->start(peerDeadlineMs);
        peers_.emplace(id, std::move(peer));
    }
}

// The oldest connection not yet judged goes (ids grow with each accept, so the map's order is
// the order of arrival); with every one judged, the oldest one not waiting for the sign-in's
// page. With only such browsers left, there is no room: the newcomer is refused.
bool LoopbackServer::makeRoom() {
    for (const auto& [id, peer] : peers_)
        if (peer->request) {
            drop(id);
            return true;
        }
    for (const auto& [id, peer] : peers_)
        if (!held_.contains(id)) {
            drop(id);
            return true;
        }
    return false;
}

// A browser that brought a code waits for the sign-in's outcome, which has its own time-out;
// every other caller has had its time.
void LoopbackServer::overdue(quint64 id) {
    if (held_.contains(id)) return;
    drop(id);
}

// Everything below a judgement may end with deliver(), which resumes the waiter, and the
// sign-in may stop and delete the listener right there: nothing touches the listener after it.
void LoopbackServer::readable(quint64 id) {
    const auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& peer = *it->second;
    char buffer[4096];
    // A bounded share of the loop's turn: a browser that keeps sending is read on later turns.
    for (int reads = 0; reads < 64; ++reads) {
        const qsizetype room = peer.request
                                   ? std::min(qsizetype(sizeof buffer), maxRequest - peer.request->size())
                                   : qsizetype(sizeof buffer);
        const ssize_t n = ::recv(peer.fd, buffer, size_t(room), 0);
        if (n > 0) {
            if (!peer.request) continue; // one request per connection: anything after it is dropped
            peer.request->append(buffer, qsizetype(n));
            if (peer.request->contains("\r\n") || peer.request->size() >= maxRequest) {
                judge(peer, false);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // The browser closed its side (or the connection broke): nothing more comes from it.
        peer.peerClosed = true;
        peer.readable->setEnabled(false);
        if (peer.request) {
            // A browser that closes before the request line is whole is judged on what it sent.
            judge(peer, true);
        } else if (peer.sent == peer.reply.size()) {
            // Held for a page it gave up waiting for, or done with the page it had.
            drop(id);
        }
        return;
    }
}

void LoopbackServer::judge(Peer& peer, bool peerClosed) {
    const quint64 id = peer.id;
    const QByteArray request = *std::exchange(peer.request, std::nullopt);
    const Loopback::Handled handled = Loopback::handle(request, state_);
    if (handled.response.isEmpty())
        drop(id); // closed without a reply
    else if (!handled.held)
        answer(peer, handled.response);
    else if (concluded_)
        answer(peer, failedPage_.value_or(handled.response));
    else if (peerClosed)
        drop(id); // nobody left to show the outcome to
    else
        held_.insert(id, handled.response);
    if (handled.verdict) deliver(*handled.verdict);
}

void LoopbackServer::answer(Peer& peer, const QByteArray& response) {
    peer.reply = response;
    peer.sent = 0;
    // A held browser gets its page long after it came: the deadline runs afresh for the reply.
    if (peer.deadline) peer.deadline->start(peerDeadlineMs);
    // Handed to the system at once, as far as it takes it: the sign-in may stop and delete
    // the listener right after it concludes.
    writeOut(peer);
}

void LoopbackServer::writeOut(Peer& peer) {
    while (peer.sent < peer.reply.size()) {
        const ssize_t n = ::send(peer.fd, peer.reply.constData() + peer.sent,
                                 size_t(peer.reply.size() - peer.sent), MSG_NOSIGNAL);
        if (n > 0) {
            peer.sent += qsizetype(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest goes once the browser has read enough to make room for it.
            if (!peer.writable) {
                peer.writable = new QSocketNotifier(qintptr(peer.fd), QSocketNotifier::Write, this);
                const quint64 id = peer.id;
                connect(peer.writable, &QSocketNotifier::activated, this, [this, id] {
                    if (const auto it = peers_.find(id); it != peers_.end()) writeOut(*it->second);
                });
            }
            peer.writable->setEnabled(true);
            return;
        }
        drop(peer.id); // the browser is gone
        return;
    }
    if (peer.writable) peer.writable->setEnabled(false);
    if (peer.peerClosed) {
        drop(peer.id);
        return;
    }
    // The page is whole: the browser sees its end and closes in turn, which drops the
    // connection; one that does not is dropped after a while.
    ::shutdown(peer.fd, SHUT_WR);
    const quint64 id = peer.id;
    QTimer::singleShot(lingerMs, this, [this, id] { drop(id); });
}

void LoopbackServer::drop(quint64 id) {
    const auto it = peers_.find(id);
    if (it == peers_.end()) return;
    const std::unique_ptr<Peer> peer = std::move(it->second);
    peers_.erase(it);
    held_.remove(id);
    // A notifier may be the one whose signal runs now: it goes once that is over. Neither may
    // watch the descriptor once it is closed (its number may come back for a new connection).
    for (QSocketNotifier* notifier : {peer->readable, peer->writable})
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    if (peer->deadline) {
        peer->deadline->stop();
        peer->deadline->deleteLater();
    }
    // What the browser sent and nobody read would make the close a reset (a browser that keeps
    // sending gets one all the same).
    char buffer[4096];
    for (int i = 0; i < 16 && ::recv(peer->fd, buffer, sizeof buffer, 0) > 0; ++i) {
    }
    ::close(peer->fd);
}

void LoopbackServer::conclude(const std::optional<QString>& failure) {
    if (concluded_) return;
    concluded_ = true;
    if (failure) failedPage_ = Loopback::failurePage(*failure);
    const auto held = std::exchange(held_, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (const auto peer = peers_.find(it.key()); peer != peers_.end())
            answer(*peer->second, failedPage_.value_or(it.value()));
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
        co_await nextSignal(this, &LoopbackServer::delivered);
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
        if (const auto peer = peers_.find(it.key()); peer != peers_.end())
            answer(*peer->second, Loopback::stoppedPage());
    if (incoming_) {
        incoming_->setEnabled(false);
        incoming_->deleteLater();
        incoming_ = nullptr;
    }
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
    if (timeout_) timeout_->stop();
    if (waiting_)
        deliver(GmailError(GmailFailureKind::not_connected, QStringLiteral("consent was cancelled")));
}

} // namespace vetra
