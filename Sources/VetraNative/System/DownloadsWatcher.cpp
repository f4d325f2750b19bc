#include "VetraNative/System/DownloadsWatcher.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/FileWatcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <sys/inotify.h>

namespace vetra {

namespace {
constexpr int kGatherMs = 1000;
constexpr quint32 kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Above a missing folder only a folder appearing or the parent going matter.
constexpr quint32 kParentEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
} // namespace

QString DownloadsWatcher::xdgDownloadFolder() {
    const QString home = Env::home(QStringLiteral("HOME"), QString());
    QString config = Env::value(QStringLiteral("XDG_CONFIG_HOME")).value_or(QString());
    if (config.isEmpty()) config = home + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly))
        if (const auto dir = DownloadRules::userDirsDownload(QString::fromUtf8(file.readAll()), home)) return *dir;
    return home + QStringLiteral("/Downloads");
}

DownloadsWatcher::Deps DownloadsWatcher::forApp() { return {&VetraStore::shared(), xdgDownloadFolder()}; }

DownloadsWatcher::DownloadsWatcher(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (deps_.store) {
        const auto stored = deps_.store->value(QStringLiteral("downloads.watch"));
        enabled_ = stored && stored->boolValue() == true;
    }
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    gather_.setSingleShot(true);
    gather_.setInterval(kGatherMs);
    connect(&gather_, &QTimer::timeout, this, &DownloadsWatcher::scan);
    stall_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this, &DownloadsWatcher::scan);
}

DownloadsWatcher::~DownloadsWatcher() {
    if (files_ && watch_ >= 0) files_->release(watch_);
}

void DownloadsWatcher::start() {
    if (!enabled_ || watch_ >= 0) return;
    if (!files_) {
        FileWatcher* files = deps_.files ? deps_.files : &FileWatcher::shared();
        if (!files->ok()) return;
        files_ = files;
        listening_ = files_->listen([this](const QList<FileWatcher::Event>& batch) { events(batch); });
    }
    // A folder that cannot be watched, nor any parent of it, leaves watching off; the tile
    // shows its empty state.
    if (!arm()) return;
    scan();
}

bool DownloadsWatcher::arm() {
    const int old = watch_;
    const QString target = QDir::cleanPath(deps_.folder);
    QList<int> taken; // every watch acquired here; the last one is kept
    for (;;) {
        QString path = target;
        onParent_ = false;
        while (!QFileInfo(path).isDir()) {
            const QString up = QFileInfo(path).path();
            if (up == path) break;
            path = up;
            onParent_ = true;
        }
        watch_ = files_->acquire(path, onParent_ ? kParentEvents : kFolderEvents);
        if (watch_ < 0 || !onParent_) break;
        taken << watch_;
        // A folder made below the parent before its watch was in place sent no event: look
        // once more, and go down a level if it is there now.
        const QString below = target.left(target.indexOf(u'/', path.size() + 1));
        if (!QFileInfo(below.isEmpty() ? target : below).isDir()) break;
    }
    if (!taken.isEmpty() && taken.last() == watch_) taken.removeLast();
    // Released only now: the watch kept may be the same path's as one given up.
    for (int watch : taken) files_->release(watch);
    if (old >= 0) files_->release(old);
    return watch_ >= 0;
}

void DownloadsWatcher::events(const QList<FileWatcher::Event>& batch) {
    bool mine = false, rearm = false;
    for (const FileWatcher::Event& ev : batch) {
        if (ev.overflow()) {
            mine = rearm = true;
            continue;
        }
        if (ev.watch != watch_ || watch_ < 0) continue;
        mine = true;
        if (onParent_ || (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) rearm = true;
        if (ev.mask & IN_IGNORED) watch_ = -1; // the kernel dropped it: nothing to release
    }
    if (!mine) return;
    if (rearm) {
        const bool wasParent = watch_ >= 0 && onParent_;
        if (!arm()) return;
        // Still missing: nothing to list yet.
        if (wasParent && onParent_) return;
        return scan();
    }
    heard();
}

void DownloadsWatcher::turnOn() {
    if (deps_.store) deps_.store->write(JSONObject{{QStringLiteral("downloads.watch"), JSONValue(true)}});
    if (!enabled_) {
        enabled_ = true;
        emit changed();
    }
    start();
}

void DownloadsWatcher::heard() {
    // Every event rescans (an overflow too); a busy download rescans at most once a second.
    if (gather_.isActive()) return;
    if (!lastScan_.isValid() || lastScan_.elapsed() >= kGatherMs) scan();
    else gather_.start(int(kGatherMs - lastScan_.elapsed()));
}

std::optional<int> DownloadsWatcher::stallCheckArmedMs() const {
    return stall_.isActive() ? std::optional(stall_.interval()) : std::nullopt;
}

void DownloadsWatcher::scan() {
    lastScan_.start();
    QDir dir(deps_.folder);
    const bool listed = dir.exists() && dir.isReadable();
    QStringList names;
    if (listed) names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (!listed) {
        if (!denied_) {
            denied_ = true;
            emit changed();
        }
        return;
    }
    bool moved = false;
    if (denied_) {
        denied_ = false;
        moved = true;
    }
    QList<PartialFile> partials;
    for (const QString& name : names) {
        if (!DownloadRules::finalName(name)) continue;
        const QFileInfo info(dir.filePath(name));
        // A browser's bundle folder has no size of its own here; a file counts its bytes.
        const QDateTime written = info.lastModified();
        partials << PartialFile{name, info.isFile() ? info.size() : 0, std::nullopt,
                                written.isValid() ? std::optional(double(written.toMSecsSinceEpoch())) : std::nullopt};
    }
    const double at = deps_.now();
    const QList<Download> now = DownloadRules::active(partials, at);
    // A little past the due time, so the next listing finds it stalled.
    if (const auto left = DownloadRules::untilNextStall(partials, at)) stall_.start(int(std::ceil(*left)) + 50);
    else stall_.stop();
    const QSet<QString> listedNames(names.cbegin(), names.cend());
    const QList<Download> done = DownloadRules::finished(active_, now, listedNames);
    if (now != active_) {
        active_ = now;
        moved = true;
    }
    if (!done.isEmpty()) {
        QList<Download> next = done + recent_;
        recent_ = next.mid(0, 5);
        moved = true;
    }
    if (moved) emit changed();
    for (const Download& d : done) emit finished(d, dir.filePath(d.name));
}

} // namespace vetra
