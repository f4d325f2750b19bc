#include "VetraNative/App/SingleInstance.h"

#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Approve/ApprovalService.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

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
    notifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::answer);
}

void SingleInstance::answer() {
    while (auto fd = ApproveSocket::accept(listenFd_)) {
        // The caller is this user's own second start, which writes its line at once.
        const auto line = ApproveSocket::readLine(*fd, 0.5, 64);
        if (line && *line + "\n" == kOpen) {
            ApproveSocket::write(*fd, kDone);
            if (onOpen_) onOpen_();
        }
        ::close(*fd);
    }
}

} // namespace vetra
