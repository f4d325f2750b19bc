#include "VetraNative/System/DownloadsWatcher.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/FileWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>

namespace vetra {

namespace {
constexpr int kGatherMs = 1000;
}

QString DownloadsWatcher::xdgDownloadFolder() {
    const QString home = Env::home(QStringLiteral("HOME"), QString());
    QString config = Env::value(QStringLiteral("XDG_CONFIG_HOME")).value_or(QString());
    if (config.isEmpty()) config = home + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly))
        if (const auto dir = DownloadRules::userDirsDownload(QString::fromUtf8(file.readAll()), home)) return *dir;
    return home + QStringLiteral("/Downloads");
}

DownloadsWatcher& DownloadsWatcher::shared() {
    static auto* watcher = new DownloadsWatcher({&VetraStore::shared(), xdgDownloadFolder()});
    return *watcher;
}

DownloadsWatcher::DownloadsWatcher(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (deps_.store) {
        const auto stored = deps_.store->value(QStringLiteral("downloads.watch"));
        enabled_ = stored && stored->boolValue() == true;
    }
    gather_.setSingleShot(true);
    gather_.setInterval(kGatherMs);
    connect(&gather_, &QTimer::timeout, this, &DownloadsWatcher::scan);
}

DownloadsWatcher::~DownloadsWatcher() = default;

void DownloadsWatcher::start() {
    if (!enabled_ || watch_ >= 0) return;
    if (!files_) {
        files_ = std::make_unique<FileWatcher>();
        if (!files_->ok()) {
            files_.reset();
            return;
        }
        listening_ = files_->listen([this](const QList<FileWatcher::Event>&) { heard(); });
    }
    watch_ = files_->add(deps_.folder, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                          IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    // A folder that cannot be watched leaves watching off; the tile shows its empty state.
    if (watch_ < 0) return;
    scan();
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
        partials << PartialFile{name, info.isFile() ? info.size() : 0, std::nullopt};
    }
    const QList<Download> now = DownloadRules::active(partials);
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
    for (const Download& d : done)
        if (onFinished) onFinished(d, dir.filePath(d.name));
}

} // namespace vetra
