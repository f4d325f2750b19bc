#include "VetraNative/Calls/CallSystem.h"

#include <map>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vetra {

namespace {

std::optional<CallProcesses::Process> readProcess(const QString& root, qint64 pid) {
    const QString dir = root + QLatin1Char('/') + QString::number(pid);
    QFile stat(dir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses; it ends at the last ')'.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    CallProcesses::Process p;
    p.pid = pid;
    p.comm = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() > 1) p.ppid = rest[1].toLongLong();
    p.exe = QFileInfo(QFile::symLinkTarget(dir + QStringLiteral("/exe"))).fileName();
    if (p.exe.endsWith(QLatin1String(" (deleted)"))) p.exe.chop(10);
    return p;
}

class ProcCallProcesses final : public CallProcesses {
public:
    ~ProcCallProcesses() override {
        *m_alive = false;
        m_notifier.reset();
        if (m_inotify >= 0) ::close(m_inotify);
    }

    qint64 selfPid() const override { return ::getpid(); }

    QList<Process> processes() const override {
        QList<Process> out;
        const QStringList entries =
            QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& e : entries) {
            bool ok = false;
            const qint64 pid = e.toLongLong(&ok);
            if (!ok) continue;
            if (auto p = readProcess(QStringLiteral("/proc"), pid)) out.append(*p);
        }
        return out;
    }

    std::optional<Process> process(qint64 pid) const override {
        return readProcess(QStringLiteral("/proc"), pid);
    }

    bool holdsCamera(qint64 pid) const override {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries)
            if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd).startsWith(QLatin1String("/dev/video")))
                return true;
        return false;
    }

    Subscription onCamerasChanged(std::function<void()> listener) override {
        ensureWatching();
        const int id = ++m_next;
        m_cameraListeners.emplace(id, std::move(listener));
        auto alive = m_alive;
        return Subscription([this, id, alive] {
            if (*alive) m_cameraListeners.erase(id);
        });
    }

    Subscription onExit(qint64 pid, std::function<void()> listener) override {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
        if (fd < 0) return {};
        auto notifier = std::make_shared<QSocketNotifier>(fd, QSocketNotifier::Read);
        auto fired = std::make_shared<bool>(false);
        QObject::connect(notifier.get(), &QSocketNotifier::activated,
                         [notifier = notifier.get(), fired, listener] {
                             notifier->setEnabled(false);
                             if (*fired) return;
                             *fired = true;
                             listener();
                         });
        return Subscription([notifier, fd]() mutable {
            notifier->setEnabled(false);
            notifier.reset();
            ::close(fd);
        });
    }

private:
    // Camera nodes: /dev tells when one appears or goes; each node tells when it is opened or closed.
    void ensureWatching() {
        if (m_inotify >= 0) return;
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0) return;
        inotify_add_watch(m_inotify, "/dev", IN_CREATE | IN_DELETE);
        watchNodes();
        m_notifier = std::make_unique<QSocketNotifier>(m_inotify, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    }

    void watchNodes() {
        const QStringList nodes =
            QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
        for (const QString& n : nodes) {
            const QByteArray path = QByteArrayLiteral("/dev/") + n.toLocal8Bit();
            inotify_add_watch(m_inotify, path.constData(), IN_OPEN | IN_CLOSE);
        }
    }

    void drain() {
        alignas(inotify_event) char buf[4096];
        bool relevant = false, nodes = false;
        for (;;) {
            const ssize_t n = ::read(m_inotify, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                const QString name = ev->len ? QString::fromLocal8Bit(ev->name) : QString();
                if (ev->mask & IN_Q_OVERFLOW) relevant = nodes = true;
                if (ev->mask & (IN_CREATE | IN_DELETE)) {
                    if (name.startsWith(QLatin1String("video"))) relevant = nodes = true;
                } else if (ev->mask & (IN_OPEN | IN_CLOSE)) {
                    relevant = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        if (nodes) watchNodes();
        if (!relevant) return;
        const auto copy = m_cameraListeners;
        for (const auto& [id, fn] : copy)
            if (m_cameraListeners.count(id)) fn();
    }

    int m_inotify = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<int, std::function<void()>> m_cameraListeners;
    int m_next = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<CallProcesses> CallProcesses::proc() { return std::make_unique<ProcCallProcesses>(); }

} // namespace vetra
