#include "VetraNative/App/SingleInstance.h"

#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Approve/ApprovalService.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vetra {

namespace {

const std::string kOpen = "open\n";
const std::string kDone = "ok\n";

} // namespace

SingleInstance::SingleInstance() {
    const QString base = folder() + QStringLiteral("/app-") + displayKey();
    lockPath_ = base + QStringLiteral(".lock");
    socketPath_ = base + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance() {
    std::vector<int> ids;
    for (const auto& [id, caller] : callers_)
        ids.push_back(id);
    for (int id : ids)
        hangUp(id);
    delete notifier_;
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.toLocal8Bit().constData());
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::displayKey() {
    QString key = Env::value(QStringLiteral("DISPLAY")).value_or(QString());
    if (key.isEmpty()) key = Env::value(QStringLiteral("WAYLAND_DISPLAY")).value_or(QString());
    if (key.isEmpty()) return QStringLiteral("none");
    for (QChar& c : key) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'_' || c == u':' || c == u'-';
        if (!plain) c = u'_';
    }
    return key;
}

QString SingleInstance::folder() {
    return QFileInfo(ApprovalService::socketPath(/*followOverride=*/false)).absolutePath();
}

bool SingleInstance::claim() {
    const QString dir = QFileInfo(lockPath_).absolutePath();
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    lockFd_ = ::open(lockPath_.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        VLOG(QStringLiteral("app: no lock at ") + lockPath_ + QStringLiteral(", running without one"));
        return true;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
        if (held) return false;
        VLOG(QStringLiteral("app: the lock at ") + lockPath_ + QStringLiteral(" cannot be taken, running without one"));
        return true;
    }
    // Holding the lock makes any socket left at the path stale: a crashed copy's.
    ::unlink(socketPath_.toLocal8Bit().constData());
    if (auto fd = ApproveSocket::listen(socketPath_.toStdString())) {
        listenFd_ = *fd;
        // Accepting drains every waiting caller and must stop, not wait, when none is left.
        ::fcntl(listenFd_, F_SETFL, ::fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
    } else VLOG(QStringLiteral("app: cannot listen at ") + socketPath_ + QStringLiteral(", a second start cannot reach this one"));
    return true;
}

int SingleInstance::handOver() {
    // The holder may still be starting and not yet listening: try for a few seconds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (auto fd = ApproveSocket::connect(socketPath_.toStdString())) {
            const bool sent = ApproveSocket::write(*fd, kOpen);
            const auto reply = sent ? ApproveSocket::readLine(*fd, 5, 64) : std::nullopt;
            ::close(*fd);
            if (reply && *reply + "\n" == kDone) {
                VLOG(QStringLiteral("app: already running on this display, asked it to open its panel"));
                return 0;
            }
            break;
        }
        QThread::msleep(100);
    }
    VLOG(QStringLiteral("app: another copy holds ") + lockPath_ + QStringLiteral(" but did not answer"));
    return 1;
}

void SingleInstance::serve(std::function<void()> onOpen) {
    onOpen_ = std::move(onOpen);
    if (listenFd_ < 0 || notifier_) return;
    clock_.start();
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &SingleInstance::expire);
    notifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptAll);
}

void SingleInstance::acceptAll() {
    while (auto fd = ApproveSocket::accept(listenFd_)) {
        // The caller is this user's own second start, which writes its line at once; one
        // that does not is read when it does, or hung up on at its deadline.
        if (callers_.size() >= maxCallers) hangUp(callers_.begin()->first);
        const int id = nextCaller_++;
        Caller& c = callers_[id];
        c.fd = *fd;
        c.deadline = clock_.elapsed() + callerDeadlineMs;
        c.notifier = new QSocketNotifier(*fd, QSocketNotifier::Read, this);
        connect(c.notifier, &QSocketNotifier::activated, this, [this, id] { readable(id); });
        readable(id); // the line is usually there already
    }
    armDeadline();
}

void SingleInstance::readable(int id) {
    auto it = callers_.find(id);
    if (it == callers_.end()) return;
    Caller& c = it->second;
    char buf[64];
    for (;;) {
        const ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // more later
        if (n <= 0) {
            hangUp(id);
            return;
        }
        c.bytes.append(buf, std::size_t(n));
        const auto feed = c.bytes.find('\n');
        if (feed == std::string::npos) {
            if (c.bytes.size() > 64) {
                hangUp(id);
                return;
            }
            continue;
        }
        const bool open = c.bytes.substr(0, feed + 1) == kOpen;
        if (open) ApproveSocket::write(c.fd, kDone);
        hangUp(id);
        if (open && onOpen_) onOpen_();
        return;
    }
}

void SingleInstance::hangUp(int id) {
    auto it = callers_.find(id);
    if (it == callers_.end()) return;
    Caller& c = it->second;
    if (c.notifier) {
        c.notifier->setEnabled(false);
        c.notifier->deleteLater();
    }
    ::close(c.fd);
    callers_.erase(it);
}

void SingleInstance::armDeadline() {
    if (!deadline_) return;
    if (callers_.empty()) {
        deadline_->stop();
        return;
    }
    qint64 first = callers_.begin()->second.deadline;
    for (const auto& [id, c] : callers_)
        first = std::min(first, c.deadline);
    deadline_->start(int(std::clamp<qint64>(first - clock_.elapsed(), 0, callerDeadlineMs)) + 1);
}

void SingleInstance::expire() {
    const qint64 now = clock_.elapsed();
    std::vector<int> late;
    for (const auto& [id, c] : callers_)
        if (c.deadline <= now) late.push_back(id);
    for (int id : late)
        hangUp(id);
    armDeadline();
}

} // namespace vetra
