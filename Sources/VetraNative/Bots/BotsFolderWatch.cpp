#include "VetraNative/Bots/BotsFolderWatch.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/FileWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <memory>
#include <sys/inotify.h>

namespace vetra {

namespace {

constexpr quint32 kBotsFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct BotsWatchEntry {
    QString dir;
    std::function<void(const std::optional<QString>&)> onChange;
    std::function<void()> onGone;
    int wd = -1;
    bool onParent = false; // the folder is missing; its nearest parent is watched
};

// The bots feature's watches on the main thread's one file watcher and who listens on which.
// Two users of one path share its watch descriptor; the bots' own holds are counted here,
// the watcher counts every feature's.
class BotsInotify {
public:
    static BotsInotify& shared() {
        static BotsInotify* one = new BotsInotify; // lives for the process
        return *one;
    }

    bool ok() const { return files_.ok(); }
    int held() const { return int(refs_.size()); }

    int acquire(const QString& path) {
        const int wd = files_.acquire(path, kBotsFolderEvents);
        if (wd >= 0) ++refs_[wd];
        return wd;
    }
    void release(int wd) {
        const auto it = refs_.find(wd);
        if (it == refs_.end()) return;
        if (--*it == 0) refs_.erase(it);
        files_.release(wd);
    }
    void add(const std::shared_ptr<BotsWatchEntry>& entry) { entries_.append(entry); }
    void drop(const BotsWatchEntry* entry) {
        entries_.removeIf([entry](const std::weak_ptr<BotsWatchEntry>& w) {
            const auto held = w.lock();
            return !held || held.get() == entry;
        });
    }

    // Points the entry at its folder, or at the nearest parent that exists while it is missing.
    bool arm(BotsWatchEntry& e) {
        const int old = e.wd;
        const QString target = QDir::cleanPath(e.dir);
        for (;;) {
            QString path = target;
            e.onParent = false;
            while (!QFileInfo(path).isDir()) {
                const QString up = QFileInfo(path).path();
                if (up == path) break;
                path = up;
                e.onParent = true;
            }
            e.wd = acquire(path);
            if (e.wd < 0 || !e.onParent) break;
            // A folder made below the parent before its watch was in place sent no event:
            // look once more, and go down a level if it is there now.
            const QString below = target.left(target.indexOf(u'/', path.size() + 1));
            if (!QFileInfo(below.isEmpty() ? target : below).isDir()) break;
            release(e.wd);
        }
        release(old);
        return e.wd >= 0;
    }

private:
    BotsInotify() {
        if (!files_.ok())
            VLOG(QStringLiteral("bots: no inotify instance; bots refresh when the panel opens"));
        listening_ = files_.listen([this](const QList<FileWatcher::Event>& events) { heard(events); });
    }

    void heard(const QList<FileWatcher::Event>& events) {
        // Callbacks may stop watches (and so change the list): work on the entries as they are now.
        QList<std::shared_ptr<BotsWatchEntry>> now;
        for (const auto& w : entries_)
            if (auto e = w.lock()) now.append(e);
        for (const FileWatcher::Event& ev : events) {
            if (!ev.overflow() && (ev.mask & IN_IGNORED)) refs_.remove(ev.watch); // the kernel dropped it
            for (const auto& e : now) {
                if (e->wd < 0) continue;
                if (ev.overflow()) {
                    arm(*e);
                    if (e->onChange) e->onChange(std::nullopt);
                    continue;
                }
                if (ev.watch != e->wd) continue;
                if (!e->onParent && !(ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                    if (e->onChange)
                        e->onChange(ev.name.isEmpty() ? std::nullopt : std::optional<QString>(ev.name));
                    continue;
                }
                // The folder went, or something changed above the missing folder: look again.
                const bool wasMissing = e->onParent;
                if (ev.mask & IN_IGNORED) e->wd = -1;
                if (!arm(*e)) {
                    if (e->onGone) e->onGone();
                    continue;
                }
                if (!wasMissing || !e->onParent)
                    if (e->onChange) e->onChange(std::nullopt);
            }
        }
    }

    FileWatcher& files_ = FileWatcher::shared();
    Subscription listening_;
    QHash<int, int> refs_;
    QList<std::weak_ptr<BotsWatchEntry>> entries_;
};

} // namespace

std::optional<BotsLive::Cancel>
BotsFolderWatch::watch(const QString& dir, std::function<void(const std::optional<QString>&)> onChange,
                       std::function<void()> onGone) {
    BotsInotify& inotify = BotsInotify::shared();
    if (!inotify.ok()) return std::nullopt;
    auto entry =
        std::make_shared<BotsWatchEntry>(BotsWatchEntry{dir, std::move(onChange), std::move(onGone)});
    if (!inotify.arm(*entry)) return std::nullopt;
    inotify.add(entry);
    return [entry] {
        BotsInotify& in = BotsInotify::shared();
        in.drop(entry.get());
        in.release(std::exchange(entry->wd, -1));
        entry->onChange = nullptr;
        entry->onGone = nullptr;
    };
}

int BotsFolderWatch::watchesHeld() { return BotsInotify::shared().held(); }

} // namespace vetra
