#include "VetraNative/Approve/ApprovalService.h"

#include "VetraNative/Approve/ApprovalPresenter.h"

#include "VetraCore/Support/Descriptors.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/FileWatcher.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Terminal/TerminalOpener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra {

namespace {

using ApproveWire::Decision;
using ApproveWire::Kind;

constexpr double recentMs = 60000;
// The most connections held at once, whatever the descriptor limit. A hook tool sends its
// line at once, so beyond the cap the oldest connections that have said nothing yet are hung
// up on to make room.
constexpr std::size_t mostClients = 1024;
constexpr double moveOnSlackMs = 1500;

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString defaultSocketPath() { return ApprovalService::socketPath(); }

// Bytes the peer has sent that are not read yet.
int unreadBytes(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// Terminals are looked up and raised one at a time, off the main thread (walking /proc and
// asking the window manager may take a while).
SerialQueue& terminalQueue() { return TerminalOpener::queue(); }

} // namespace

struct ApprovalService::Client {
    int id = 0;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    ApproveLineBuffer buffer;
    std::optional<ApproveWire::Request> request;
    double arrived = 0;
    bool told = false;
};

ApprovalService::ApprovalService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    ctx_ = deps_.ctx;
    Q_ASSERT(ctx_);
    if (!deps_.now) deps_.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
    if (!deps_.socketPath) deps_.socketPath = defaultSocketPath;
    if (!deps_.showTerminal) {
        deps_.showTerminal = [](qint32 pid, const QString& cwd) -> std::optional<QString> {
            const ShowResult result = TerminalOpener().show(pid);
            if (result.ok) return std::nullopt;
            return result.message(cwd);
        };
    }
    expiry_ = new QTimer(this);
    expiry_->setSingleShot(true);
    connect(expiry_, &QTimer::timeout, this, &ApprovalService::expire);
    rest_ = new QTimer(this);
    rest_->setSingleShot(true);
    rest_->setTimerType(Qt::PreciseTimer);
    // Hung up on, a flood's clients come straight back: without the rest every turn would make
    // room for the next one, and the main thread would do nothing else. Real requests wait in
    // the socket's queue meanwhile and are read on the next turn.
    rest_->setInterval(crowdRestMs);
    connect(rest_, &QTimer::timeout, this, [this] {
        if (listener_) listener_->setEnabled(true);
    });
    crowdNote_ = new QTimer(this);
    crowdNote_->setSingleShot(true);
    // A flood writes a line a second, not one per connection.
    crowdNote_->setTimerType(Qt::PreciseTimer);
    crowdNote_->setInterval(crowdNoteMs);
    connect(crowdNote_, &QTimer::timeout, this, &ApprovalService::noteCrowd);
}

ApprovalService::~ApprovalService() { stop(); }

QString ApprovalService::socketPath(bool followOverride) {
    ApproveWire::SocketEnv env;
    env.uid = ::geteuid();
    env.home = QDir::homePath().toStdString();
    const auto var = [](const char* name) -> std::optional<std::string> {
        if (auto v = Env::value(QString::fromLatin1(name))) return v->toStdString();
        return std::nullopt;
    };
    if (followOverride) env.approveSocket = var("PINDLE_APPROVE_SOCKET");
    env.runtimeDir = var("XDG_RUNTIME_DIR");
    env.dataHome = var("XDG_DATA_HOME");
    return fromUtf8(ApproveWire::socketPath(
        env, [uid = env.uid](const std::string& p) { return ApproveWire::isPrivateDir(p, uid); }));
}

QString ApprovalService::cardId(int requestId) { return QStringLiteral("approve-%1").arg(requestId); }

std::optional<AgentKind> ApprovalService::agentOf(const ApproveWire::Request& r) {
    return parseAgentKind(QString::fromLatin1(ApproveWire::raw(r.agent)));
}

bool ApprovalService::belongsTo(const LiveSession& session, const ApproveWire::Request& r) {
    return HeldAsks::belongsTo(session, fromUtf8(r.session), agentOf(r));
}

bool ApprovalService::start() {
    if (listening()) return true;
    if (deps_.startBotAsks) deps_.startBotAsks();
    path_ = deps_.socketPath();
    if (!listenAtPath()) return false;
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    watchFolder();
    return true;
}

bool ApprovalService::listenAtPath() {
    const auto fd = ApproveSocket::listen(path_.toStdString());
    if (!fd) {
        VLOG(QStringLiteral("approve: could not listen at ") + path_);
        return false;
    }
    ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
    listenFd_ = *fd;
    struct stat st {};
    const QByteArray p = QFile::encodeName(path_);
    if (::lstat(p.constData(), &st) == 0) {
        socketDev_ = quint64(st.st_dev);
        socketInode_ = quint64(st.st_ino);
    }
    listener_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &ApprovalService::acceptAll);
    return true;
}

void ApprovalService::closeListener() {
    rest_->stop();
    if (listener_) {
        listener_->setEnabled(false);
        listener_->deleteLater();
        listener_ = nullptr;
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

// A tmp cleaner may take the socket file (or its whole folder) away while the app runs: the
// listener would go on, unreachable, and every hook would find nobody. The folder is watched
// so that this is seen at once.
void ApprovalService::watchFolder() {
    if (!deps_.files) deps_.files = &FileWatcher::shared();
    if (!deps_.files->ok()) return;
    unwatchFolder();
    const QString folder = QFileInfo(path_).absolutePath();
    folderWatch_ = deps_.files->acquire(folder, IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (folderWatch_ < 0) {
        VLOG(QStringLiteral("approve: could not watch ") + folder + QStringLiteral(": ") + qt_error_string(errno));
        return;
    }
    QPointer<ApprovalService> self(this);
    folderEvents_ = deps_.files->listen([self](const QList<FileWatcher::Event>& events) {
        if (!self) return;
        bool look = false;
        for (const FileWatcher::Event& e : events) {
            if (e.overflow()) look = true;
            if (e.watch != self->folderWatch_) continue;
            look = true;
            // The kernel ended the watch with its folder: a new one is made with the socket.
            if (e.mask & IN_IGNORED) self->folderWatch_ = -1;
        }
        if (look) self->keepSocket();
    });
}

void ApprovalService::unwatchFolder() {
    folderEvents_.cancel();
    if (folderWatch_ >= 0 && deps_.files) deps_.files->release(folderWatch_);
    folderWatch_ = -1;
}

bool ApprovalService::keepSocket() {
    if (!listening()) return false;
    struct stat st {};
    const QByteArray p = QFile::encodeName(path_);
    const bool ours = ::lstat(p.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && quint64(st.st_dev) == socketDev_ &&
                      quint64(st.st_ino) == socketInode_;
    if (ours) {
        if (folderWatch_ < 0) watchFolder();
        return true;
    }
    VLOG(QStringLiteral("approve: the socket at ") + path_ + QStringLiteral(" was removed; listening there again"));
    // Connections already taken stay: their asks are still answered.
    closeListener();
    if (!listenAtPath()) return false;
    watchFolder();
    return true;
}

void ApprovalService::stop() {
    unwatchFolder();
    rest_->stop();
    if (crowdNote_->isActive()) {
        crowdNote_->stop();
        noteCrowd();
    }
    std::vector<int> ids;
    for (const auto& [id, c] : clients_)
        ids.push_back(id);
    for (int id : ids)
        drop(id);
    showing_.reset();
    if (listener_) {
        listener_->setEnabled(false);
        listener_->deleteLater();
        listener_ = nullptr;
    }
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        spareFd_ = -1;
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        // Remove our socket file, and only a socket.
        struct stat st {};
        const QByteArray p = path_.toUtf8();
        if (::lstat(p.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(p.constData());
    }
}

void ApprovalService::acceptAll() {
    const int crowdedBefore = dropped_ + turnedAway_;
    // Under a flood of connections the ones already taken are read between turns, so a
    // request that has come in is never left unread behind newcomers.
    for (int taken = 0; taken < acceptTurn; ++taken) {
        int refused = 0;
        const auto fd = ApproveSocket::accept(listenFd_, &refused);
        const int error = errno;
        if (refused) VLOG(QStringLiteral("approve: refused %1 connection(s) of another user").arg(refused));
        if (fd) {
            adopt(*fd);
            continue;
        }
        if (error != EMFILE && error != ENFILE) break;
        // Out of descriptors. The notifier fires as long as a connection waits, so leaving
        // it there would spin the main thread and keep later callers stuck in connect():
        // hang up on the oldest silent client to make room, else turn the waiting
        // connection away.
        if (dropOldestSilent()) continue;
        turnAway();
        break;
    }
    // A turn that made room or turned someone away met a crowd: the listener rests before
    // the next one, however soon the crowd comes back.
    if (dropped_ + turnedAway_ != crowdedBefore) rest();
}

void ApprovalService::rest() {
    if (!listener_ || rest_->isActive()) return;
    listener_->setEnabled(false);
    rest_->start();
}

void ApprovalService::countCrowd(bool turned) {
    ++(turned ? turnedAway_ : dropped_);
    if (!crowdNote_->isActive()) crowdNote_->start();
}

void ApprovalService::noteCrowd() {
    if (dropped_ > 0)
        VLOG(QStringLiteral("approve: too many connections, hung up on %1 silent one(s)").arg(dropped_));
    if (turnedAway_ > 0)
        VLOG(QStringLiteral("approve: too many requests waiting, turned %1 connection(s) away").arg(turnedAway_));
    dropped_ = 0;
    turnedAway_ = 0;
}

bool ApprovalService::spoke(const Client& c) {
    // A line that waits unread counts as said: the hook tool writes it as soon as it is
    // connected, and a flood of newcomers must not push it out before it is read.
    return c.request || !c.buffer.buf.empty() || unreadBytes(c.fd) > 0;
}

bool ApprovalService::dropOldestSilent() {
    for (const auto& [id, c] : clients_) {
        if (spoke(*c)) continue;
        countCrowd(false);
        drop(id); // ids grow with arrival, so the first one found is the oldest
        return true;
    }
    return false;
}

void ApprovalService::turnAway() {
    // The spare descriptor is given up for a moment to accept the connection and close it:
    // the caller reads the end of the stream and the agent asks in its terminal. Without a
    // spare the connection waits where it is; either way the listener rests (acceptAll).
    countCrowd(true);
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        spareFd_ = -1;
        if (const auto fd = ApproveSocket::accept(listenFd_)) ::close(*fd);
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
}

std::size_t ApprovalService::clientCap() {
    const std::size_t limit = Descriptors::limit();
    const std::size_t reserve = Descriptors::reserve(limit);
    return std::clamp<std::size_t>(limit > reserve ? (limit - reserve) / 2 : 0, 4, mostClients);
}

void ApprovalService::adopt(int fd) {
    // Connections take descriptors only up to the app's reserve under the limit: past it a
    // thread could not even make its wake-up descriptor, and the process would end.
    // Descriptors are numbered from the lowest free one, so a number at the ceiling means at
    // least that many are open: room is made before the reserve is touched. The limit is
    // read each time (one system call), so a limit changed while running counts too.
    const std::size_t limit = Descriptors::limit();
    const std::size_t ceiling = limit - std::min(limit, Descriptors::reserve(limit));
    // Room is made by hanging up on the oldest connection that has said nothing; one that has
    // sent its request is never dropped for a newcomer: the newcomer is turned away instead.
    const bool crowded = clients_.size() >= clientCap() || std::size_t(fd) >= ceiling;
    if (crowded && !dropOldestSilent()) {
        countCrowd(true);
        ::close(fd);
        return;
    }
    auto c = std::make_unique<Client>();
    c->id = nextId_++;
    c->fd = fd;
    c->arrived = deps_.now();
    c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    const int id = c->id;
    connect(c->notifier, &QSocketNotifier::activated, this, [this, id] { readable(id); });
    const bool waiting = unreadBytes(fd) > 0;
    clients_.emplace(id, std::move(c));
    armExpiry();
    // A request that came with the connection is read now, before the next newcomer.
    if (waiting) readable(id);
}

ApprovalService::Client* ApprovalService::client(int id) const {
    auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : it->second.get();
}

void ApprovalService::readable(int id) {
    Client* c = client(id);
    if (!c) return;
    char buf[4096];
    const ssize_t n = ::read(c->fd, buf, sizeof buf);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        gone(id);
        return;
    }
    if (n == 0) {
        gone(id);
        return;
    }
    if (c->request) return; // one line per connection; the rest is ignored
    const auto line = c->buffer.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    if (!line) {
        if (c->buffer.overflowing()) drop(id);
        return;
    }
    const auto request = ApproveWire::parseRequest(*line);
    if (!request) {
        drop(id);
        return;
    }
    c->request = request;
    c->arrived = deps_.now();
    VLOG(QStringLiteral("approve: %1 %2 %3")
             .arg(QLatin1String(ApproveWire::raw(request->agent)),
                  QLatin1String(ApproveWire::raw(request->kind)), Text::revealed(fromUtf8(request->tool))));
    if (request->kind == Kind::waiting) {
        const ApproveWire::Request r = *request;
        drop(id);
        showWait(r);
        return;
    }
    queue_.append(id);
    armExpiry();
    showNext();
    emit queueChanged();
}

void ApprovalService::drop(int id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client* c = it->second.get();
    if (c->notifier) {
        c->notifier->setEnabled(false);
        c->notifier->deleteLater();
    }
    ::close(c->fd);
    clients_.erase(it);
    if (queue_.removeAll(id) > 0) emit queueChanged();
}

void ApprovalService::retract(int id) {
    ctx_->retractAsk(cardId(id));
}

void ApprovalService::gone(int id) {
    drop(id);
    if (showing_ == id) {
        retract(id);
        showing_.reset();
    }
    showNext();
}

void ApprovalService::showWait(const ApproveWire::Request& r) {
    const double now = deps_.now();
    for (auto it = recentWaits_.begin(); it != recentWaits_.end();) {
        if (now - it.value() >= recentMs)
            it = recentWaits_.erase(it);
        else
            ++it;
    }
    const QString session = fromUtf8(r.session);
    if (!session.isEmpty()) recentWaits_.insert(session, now);

    QPointer<ApprovalService> self(this);
    const qint32 pid = r.pid;
    const QString cwd = fromUtf8(r.cwd);
    const auto open = [self, pid, cwd] {
        if (self) self->openTerminal(pid, cwd);
    };
    const QString terminal = terminalOf(r), folder = folderOf(r);
    const PeekAsk ask = ApprovalPresenter::waitCard(r, open, image(r), terminal, folder);
    const bool taken = ctx_->peekAsk(ask);
    if (!taken) ctx_->toast(ApprovalPresenter::waitToast(r, terminal, folder), 5);
}

std::shared_ptr<const QImage> ApprovalService::image(const ApproveWire::Request& r) const {
    if (!deps_.leadImage) return nullptr;
    return deps_.leadImage(QString::fromLatin1(ApproveWire::raw(r.agent)));
}

double ApprovalService::timeLeft(const Client& c) const {
    return deps_.waitSeconds - (deps_.now() - c.arrived) / 1000.0 - 1.0;
}

void ApprovalService::showNext() {
    while (!showing_ && !queue_.isEmpty()) {
        const int id = queue_.first();
        Client* c = client(id);
        if (!c || !c->request) return;
        const double left = timeLeft(*c);
        if (left <= 2) {
            // Too late to ask: let the agent ask in its terminal, and go on with the next
            // one instead of holding the queue until this hook gives up.
            VLOG(QStringLiteral("approve: %1 ran out of time, answering defer")
                     .arg(Text::revealed(fromUtf8(c->request->session))));
            answer(id, Decision::defer, /*pause=*/false);
            continue;
        }
        const ApproveWire::Request& r = *c->request;
        QPointer<ApprovalService> self(this);
        const qint32 pid = r.pid;
        const QString cwd = fromUtf8(r.cwd);
        ApprovalPresenter::Answers answers;
        // The card answers through the same call as the panel; a card that has answered is
        // no longer up, so it is not taken back.
        answers.decide = [self, id](bool allow) {
            if (!self) return;
            if (self->showing_ == id) self->showing_.reset();
            self->decide(id, allow);
        };
        answers.terminal = [self, id, pid, cwd] {
            if (!self) return;
            self->openTerminal(pid, cwd);
            self->answer(id, Decision::defer);
        };
        answers.dropped = [self, id] {
            if (!self || self->showing_ != id) return;
            self->showing_.reset();
            self->showNext();
        };
        answers.read = [self, id] {
            if (self) self->readInPanel(id);
        };
        const PeekAsk ask =
            ApprovalPresenter::card(r, cardId(id), left * 1000, answers, image(r), terminalOf(r), folderOf(r));

        if (ctx_->peekAsk(ask)) {
            // A handler may answer at once; only a request still waiting is showing.
            if (client(id)) showing_ = id;
            return;
        }
        // The notch takes no asks now (the panel is open): say so once, and offer the card
        // again when the panel opens or closes.
        if (Client* still = client(id); still && !still->told) {
            still->told = true;
            ctx_->toast(ApprovalPresenter::busyToast(r, terminalOf(r)), 5);
        }
        watchPanel();
        return;
    }
}

void ApprovalService::readInPanel(int id) {
    Client* c = client(id);
    if (!c || !c->request) return;
    // Its card has gone to the panel: no toast says to answer on the pill meanwhile.
    if (showing_ == id) showing_.reset();
    c->told = true;
    ShellActions::openSession(ctx_->shell, sessionOf(*c->request));
    QPointer<ApprovalService> self(this);
    QTimer::singleShot(deps_.nextCardDelayMs, this, [self] {
        if (self) self->showNext();
    });
}

void ApprovalService::watchPanel() {
    if (watchingPanel_) return;
    watchingPanel_ = true;
    QPointer<ApprovalService> self(this);
    connect(
        ctx_, &TileContext::panelOpenChanged, this,
        [self] {
            QTimer::singleShot(0, self, [self] {
                if (!self) return;
                self->watchingPanel_ = false;
                self->showNext();
            });
        },
        Qt::SingleShotConnection);
}

void ApprovalService::answer(int id, Decision decision, bool pause) {
    Client* c = client(id);
    if (!c) return;
    ApproveSocket::write(c->fd, ApproveWire::line(ApproveWire::Reply{decision}));
    if (c->request && !c->request->session.empty())
        recentWaits_.insert(fromUtf8(c->request->session), deps_.now());
    drop(id);
    if (showing_ == id) showing_.reset();
    armExpiry();
    if (!pause) return;
    QPointer<ApprovalService> self(this);
    QTimer::singleShot(deps_.nextCardDelayMs, this, [self] {
        if (self) self->showNext();
    });
}

bool ApprovalService::decide(int requestId, bool allow) {
    if (!queue_.contains(requestId) || !client(requestId)) return false;
    if (showing_ == requestId) retract(requestId);
    answer(requestId, allow ? Decision::allow : Decision::deny);
    return true;
}

bool ApprovalService::decide(const QString& session, bool allow) {
    if (session.isEmpty()) return false;
    std::optional<int> found;
    for (int id : std::as_const(queue_)) {
        const Client* c = client(id);
        if (!c || !c->request || fromUtf8(c->request->session) != session) continue;
        if (found) return false; // several asks: only the one named by its number may be answered
        found = id;
    }
    return found && decide(*found, allow);
}

bool ApprovalService::answerInTerminal(int requestId) {
    if (!queue_.contains(requestId) || !client(requestId)) return false;
    if (showing_ == requestId) retract(requestId);
    answer(requestId, Decision::defer);
    return true;
}

QList<ApprovalService::Pending> ApprovalService::queued() const {
    QList<Pending> out;
    for (int id : queue_) {
        const Client* c = client(id);
        if (!c || !c->request) continue;
        out.append(Pending{id, cardId(id), *c->request, c->arrived});
    }
    return out;
}

HeldAsk ApprovalService::heldAsk(const Pending& p) {
    const ApproveWire::Request& r = p.request;
    HeldAsk a;
    a.requestId = p.id;
    a.session = fromUtf8(r.session);
    a.tool = fromUtf8(r.tool);
    a.summary = fromUtf8(r.summary);
    a.folder = Text::basename(fromUtf8(r.cwd));
    a.agent = agentOf(r);
    a.pid = r.pid;
    a.at = p.arrived;
    return a;
}

QList<HeldAsk> ApprovalService::held() const {
    QList<HeldAsk> out;
    for (const Pending& p : queued())
        out.append(heldAsk(p));
    return out;
}

bool ApprovalService::covers(const QString& session) const {
    if (session.isEmpty()) return false;
    for (int id : queue_) {
        const Client* c = client(id);
        if (c && c->request && fromUtf8(c->request->session) == session) return true;
    }
    auto it = recentWaits_.constFind(session);
    return it != recentWaits_.constEnd() && deps_.now() - it.value() < recentMs;
}

void ApprovalService::watch(SessionStore& store) {
    if (storeWatch_.isActive()) return;
    QPointer<ApprovalService> self(this);
    storeWatch_ = store.addListener([self](const QList<LiveSession>& sessions) {
        if (self) self->movedOn(sessions);
    });
}

QString ApprovalService::terminalOf(const ApproveWire::Request& r) const {
    for (const LiveSession& live : sessions_)
        if (belongsTo(live, r) && live.host && !live.host->app.isEmpty()) return live.host->app;
    return {};
}

QString ApprovalService::folderOf(const ApproveWire::Request& r) const {
    for (const LiveSession& live : sessions_)
        if (belongsTo(live, r)) return live.folder;
    return {};
}

QString ApprovalService::sessionOf(const ApproveWire::Request& r) const {
    for (const LiveSession& live : sessions_)
        if (belongsTo(live, r)) return live.id;
    return fromUtf8(r.session);
}

void ApprovalService::movedOn(const QList<LiveSession>& sessions) {
    // The hosts the cards name come from the newest list.
    sessions_ = sessions;
    const QList<int> snapshot = queue_;
    for (int id : snapshot) {
        const Client* c = client(id);
        if (!c || !c->request || c->request->session.empty()) continue;
        const QString s = fromUtf8(c->request->session);
        const LiveSession* found = nullptr;
        // By its whole id and agent: another session, of the same process or with an id that
        // only ends like this one, has not moved past this ask.
        for (const auto& live : sessions)
            if (belongsTo(live, *c->request)) {
                found = &live;
                break;
            }
        if (!found) continue;
        const bool later = found->lastActivityAt > c->arrived + moveOnSlackMs;
        const bool notWaiting = !found->waitingFor.has_value() || found->stopped;
        if (!later || !notWaiting) continue;
        VLOG(QStringLiteral("approve: ") + Text::revealed(s) + QStringLiteral(" moved on, taking the ask back"));
        if (showing_ == id) retract(id);
        answer(id, Decision::defer);
    }
}

void ApprovalService::openTerminal(qint32 pid, const QString& cwd) {
    if (!deps_.showTerminal) return;
    // The worker sees only copies; the service is looked at again on the main thread alone,
    // and only while it still lives.
    QPointer<QObject> alive(this);
    const quint64 asked = ctx_->stretch();
    terminalQueue().async([show = deps_.showTerminal, pid, cwd, alive, service = this, asked]() mutable {
        const std::optional<QString> sentence = show(pid, cwd);
        if (!sentence) return;
        SerialQueue::onMain(std::move(alive),
                            [service, asked, text = *sentence] { service->ctx_->toastIn(asked, text, 2.6); });
    });
}

void ApprovalService::armExpiry() {
    std::optional<double> next;
    const auto consider = [&](double at) {
        if (!next || at < *next) next = at;
    };
    for (const auto& [id, c] : clients_) {
        if (!c->request)
            consider(c->arrived + deps_.waitSeconds * 1000); // no line in time
        else if (queue_.contains(id))
            consider(c->arrived + (deps_.waitSeconds - 3) * 1000); // 2 s left
    }
    if (!next) {
        expiry_->stop();
        return;
    }
    const double delay = std::max(0.0, *next - deps_.now());
    expiry_->start(static_cast<int>(std::min(delay, 3600000.0)) + 1);
}

void ApprovalService::expire() {
    const double now = deps_.now();
    std::vector<int> silent;
    for (const auto& [id, c] : clients_)
        if (!c->request && now - c->arrived >= deps_.waitSeconds * 1000) silent.push_back(id);
    for (int id : silent)
        drop(id);
    const QList<int> snapshot = queue_;
    for (int id : snapshot) {
        const Client* c = client(id);
        if (!c || timeLeft(*c) > 2) continue;
        if (showing_ == id) {
            retract(id);
            showing_.reset();
        }
        answer(id, Decision::defer, /*pause=*/false);
    }
    armExpiry();
    showNext();
}

} // namespace vetra
