#include "VetraNative/Calls/CallSystem.h"

#include "VetraCore/Support/Text.h"
#include "VetraCore/Support/ListenerList.h"
#include "VetraCore/Support/FileWatcher.h"
#include "VetraNative/Platform/ProcFS.h"
#include "VetraCore/Support/ProcessExits.h"

#include <QDir>

#include <sys/inotify.h>
#include <unistd.h>

namespace vetra {

namespace {

std::optional<CallProcesses::Process> readProcess(qint64 pid) {
    const auto st = ProcFS::stat(static_cast<qint32>(pid));
    if (!st) return std::nullopt;
    CallProcesses::Process p;
    p.pid = pid;
    p.ppid = st->ppid;
    p.comm = st->name;
    p.exe = Text::basename(ProcFS::exe(static_cast<qint32>(pid)).value_or(QString()));
    return p;
}

class ProcCallProcesses final : public CallProcesses {
public:
    qint64 selfPid() const override { return ::getpid(); }

    QList<Process> processes() const override {
        QList<Process> out;
        for (const qint32 pid : ProcFS::pids())
            if (auto p = readProcess(pid)) out.append(*p);
        return out;
    }

    std::optional<Process> process(qint64 pid) const override { return readProcess(pid); }

    bool holdsCamera(qint64 pid) const override {
        return ProcFS::holdsFileUnder(static_cast<qint32>(pid), QStringLiteral("/dev/video"));
    }

    Subscription onCamerasChanged(std::function<void()> listener) override {
        ensureWatching();
        return cameraListeners_.add(std::move(listener));
    }

    Subscription onExit(qint64 pid, std::function<void()> listener) override {
        return ProcessExits::watch(pid, std::move(listener));
    }

private:
    // Camera nodes: /dev tells when one appears or goes; each node tells when it is opened or closed.
    void ensureWatching() {
        if (files_) return;
        files_ = std::make_unique<FileWatcher>();
        if (!files_->ok()) return;
        listening_ = files_->listen([this](const QList<FileWatcher::Event>& events) { seen(events); });
        files_->add(QStringLiteral("/dev"), IN_CREATE | IN_DELETE);
        watchNodes();
    }

    void watchNodes() {
        // Picked by hand, as `seen` does: a name pattern goes through the regular expression
        // engine, whose first use on the main thread would wait for a library a worker loads.
        for (const QString& n : QDir(QStringLiteral("/dev")).entryList(QDir::System))
            if (n.startsWith(QLatin1String("video"))) files_->add(QStringLiteral("/dev/") + n, IN_OPEN | IN_CLOSE);
    }

    void seen(const QList<FileWatcher::Event>& events) {
        bool relevant = false, nodes = false;
        for (const auto& e : events) {
            if (e.overflow()) relevant = nodes = true;
            if (e.mask & (IN_CREATE | IN_DELETE)) {
                if (e.name.startsWith(QLatin1String("video"))) relevant = nodes = true;
            } else if (e.mask & (IN_OPEN | IN_CLOSE)) {
                relevant = true;
            }
        }
        if (nodes) watchNodes();
        if (relevant) cameraListeners_.call();
    }

    std::unique_ptr<FileWatcher> files_;
    Subscription listening_;
    ListenerList<> cameraListeners_;
};

} // namespace

std::unique_ptr<CallProcesses> CallProcesses::proc() { return std::make_unique<ProcCallProcesses>(); }

} // namespace vetra
