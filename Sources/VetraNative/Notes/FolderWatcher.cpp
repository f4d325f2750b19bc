#include "VetraNative/Notes/FolderWatcher.h"

#include "VetraCore/Notes/VaultRules.h"
#include "VetraCore/Support/Env.h"

#include <QFileInfo>
#include <QTimer>

#include <sys/inotify.h>

namespace vetra {

namespace folderWatcherDetail {

constexpr quint32 folderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A parent is watched only to see the missing folder below it appear (or go).
constexpr quint32 parentEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool folderExists(const QString& path) { return QFileInfo(path).isDir(); }

bool within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace folderWatcherDetail

using namespace folderWatcherDetail;

FolderWatcher::FolderWatcher(std::function<void()> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)), settle_(new QTimer(this)), longest_(new QTimer(this)) {
    settle_->setSingleShot(true);
    longest_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, &FolderWatcher::fire);
    connect(longest_, &QTimer::timeout, this, &FolderWatcher::fire);
}

FolderWatcher::~FolderWatcher() { disarm(); }

void FolderWatcher::watch(const QStringList& folders) {
    settle_->stop();
    longest_->stop();
    given_ = folders;
    folders_ = QSet<QString>(folders.cbegin(), folders.cend());
    arm();
}

void FolderWatcher::stop() {
    disarm();
    settle_->stop();
    longest_->stop();
}

QStringList FolderWatcher::watched() const {
    QStringList out = watches_.values();
    out.sort();
    return out;
}

bool FolderWatcher::pending() const { return settle_->isActive(); }

void FolderWatcher::disarm() {
    if (files_)
        for (auto it = watches_.cbegin(); it != watches_.cend(); ++it)
            files_->remove(it.key());
    watches_.clear();
}

void FolderWatcher::arm() {
    disarm();
    QStringList existing;
    for (const QString& f : given_)
        if (folderExists(f)) existing.append(f);
    if (existing.isEmpty()) return;
    if (!files_) {
        files_ = std::make_unique<FileWatcher>();
        if (!files_->ok()) VLOG(QStringLiteral("notes: no inotify instance; vault changes are seen when the panel opens"));
        listening_ = files_->listen([this](const QList<FileWatcher::Event>& events) { seen(events); });
    }
    if (!files_->ok()) return;
    QSet<QString> placed;
    for (const QString& f : existing) {
        const int id = files_->add(f, folderEvents);
        if (id >= 0) {
            watches_.insert(id, f);
            placed.insert(f);
        } else {
            VLOG(QStringLiteral("notes: cannot watch a vault folder (%1)").arg(qt_error_string(errno)));
        }
    }
    // A missing folder below a watched one: watch its nearest existing parent, so its
    // appearance is seen.
    for (const QString& f : given_) {
        if (folderExists(f)) continue;
        QString p = VaultRules::parentOf(f);
        while (!p.isEmpty() && p != QLatin1String("/") && !folderExists(p))
            p = VaultRules::parentOf(p);
        bool inside = false;
        for (const QString& e : existing)
            inside = inside || within(p, e);
        if (!inside || placed.contains(p)) continue;
        const int id = files_->add(p, parentEvents);
        if (id >= 0) {
            watches_.insert(id, p);
            placed.insert(p);
        }
    }
}

void FolderWatcher::seen(const QList<FileWatcher::Event>& events) {
    bool changed = false, rearm = false;
    for (const FileWatcher::Event& ev : events) {
        if (ev.overflow()) {
            changed = true;
            rearm = true;
            continue;
        }
        const auto it = watches_.constFind(ev.watch);
        if (it == watches_.cend()) continue;
        const QString& folder = *it;
        if (ev.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            rearm = true;
            changed = changed || folders_.contains(folder);
            continue;
        }
        if (ev.mask & IN_ISDIR) {
            const QString path = folder + u'/' + ev.name;
            for (const QString& f : given_)
                if (within(f, path)) {
                    // A note folder came or went (with whatever notes it holds).
                    rearm = true;
                    changed = true;
                }
            continue;
        }
        if (folders_.contains(folder) && VaultRules::isNoteName(ev.name)) changed = true;
    }
    if (rearm) arm();
    if (changed) schedule();
}

void FolderWatcher::schedule() {
    settle_->start(settleMs);
    if (!longest_->isActive()) longest_->start(longestWaitMs);
}

void FolderWatcher::fire() {
    settle_->stop();
    longest_->stop();
    if (onChange_) onChange_();
}

} // namespace vetra
