#pragma once

#include "VetraCore/Support/FileWatcher.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraCore/System/Downloads.h"

#include <functional>
#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vetra {

class VetraStore;

// Downloads in progress in the user's download folder (the XDG one, which may be localised)
// and the ones that finished since launch. Watching is off until the user turns it on
// ("downloads.watch" in the store). Folder events rescan the top level: the first event
// after a quiet second at once, later ones gathered into one rescan a second. A folder that
// does not exist yet, or went away, is watched from its nearest existing parent until it
// is there. The watches are on the main thread's one file watcher. A download whose partial
// file goes unwritten for a minute reads as stalled: a single-shot timer lists the folder
// again when the next one is due, since no event comes from a file nothing writes. Main
// thread.
class DownloadsWatcher : public QObject {
    Q_OBJECT
public:
    struct Deps {
        VetraStore* store = nullptr;
        QString folder; // the watched folder, fixed for the watcher's life
        FileWatcher* files = nullptr; // the file watcher; FileWatcher::shared() when none
        // The wall clock the partial files' write times are read against (ms since 1970).
        std::function<double()> now;
    };

    // What the app's watcher is made from: the app's store and the desktop's download folder.
    static Deps forApp();
    // XDG_CONFIG_HOME/user-dirs.dirs's download folder, else ~/Downloads.
    static QString xdgDownloadFolder();
    explicit DownloadsWatcher(Deps deps, QObject* parent = nullptr);
    ~DownloadsWatcher() override;

    const QList<Download>& active() const { return active_; }
    const QList<Download>& recent() const { return recent_; }
    bool enabled() const { return enabled_; }
    bool denied() const { return denied_; }
    // A watch is held: on the folder, or on its nearest parent while it is missing.
    bool watching() const { return watch_ >= 0; }
    bool watchingParent() const { return watch_ >= 0 && onParent_; }
    const QString& folder() const { return deps_.folder; }
    // Begins watching when enabled and not yet watching.
    void start();
    // The user's choice: remembered, then watching starts.
    void turnOn();
    // Lists the folder once and updates everything.
    void scan();
    // When the next download that still grows is looked at again to see whether it stalled
    // (a stalled one writes nothing, so no folder event would tell); nothing when none is due.
    std::optional<int> stallCheckArmedMs() const;

signals:
    void changed();
    // Once per finished download, with its path in the folder; every reader connects its own.
    void finished(const Download& download, const QString& path);

private:
    void heard();
    void events(const QList<FileWatcher::Event>& events);
    // Watches the folder, or its nearest existing parent; false when nothing could be.
    bool arm();

    Deps deps_;
    QList<Download> active_;
    QList<Download> recent_;
    bool enabled_ = false;
    bool denied_ = false;
    FileWatcher* files_ = nullptr;
    Subscription listening_;
    int watch_ = -1;
    bool onParent_ = false;
    QTimer gather_;
    QTimer stall_;
    QElapsedTimer lastScan_;
};

} // namespace vetra
