#pragma once

#include "VetraCore/Support/ListenerList.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vetra {

// One inotify instance read on the thread that made it (a socket notifier there). Features
// add watches and hear every event, picking theirs by watch id. A full kernel queue loses
// events for every watch at once, so the overflow reaches every listener, which then looks
// again at all it follows. The features that watch from the main thread share its one
// instance (`shared`) through `acquire` and `release`, so two of them watching one path
// neither narrow nor end each other's watch.
class FileWatcher : public QObject {
public:
    struct Event {
        int watch = -1; // inotify's watch descriptor; -1 for an overflow
        quint32 mask = 0; // IN_* bits
        QString name;     // the entry's name inside a watched folder, else empty
        bool overflow() const;
    };
    // The events of one read, oldest first.
    using Listener = std::function<void(const QList<Event>&)>;

    explicit FileWatcher(QObject* parent = nullptr);
    ~FileWatcher() override;

    // False when the kernel gave no inotify instance (logged once by the caller).
    bool ok() const { return fd_ >= 0; }
    // Watches the path with the IN_* mask (IN_MASK_ADD widens an existing watch). The
    // watch id, or -1 with errno telling why (ENOSPC: the user's watch limit).
    int add(const QString& path, quint32 mask);
    void remove(int watch);
    // A watch shared with the instance's other users: the first user makes it, a later one
    // of the same path widens its mask (IN_MASK_ADD) and the same id comes back; `release`
    // ends it with its last user. A watch the kernel dropped (its IN_IGNORED) is forgotten,
    // and a release of it does nothing. -1 with errno, as `add`.
    int acquire(const QString& path, quint32 mask);
    void release(int watch);
    // How many users hold the shared watch (0 when none).
    int users(int watch) const { return users_.value(watch); }

    // While held, events wait in the kernel instead of waking the thread one write at a
    // time; they are read in one batch when let go (a queue that filled meanwhile comes as
    // the overflow every listener handles).
    void hold(bool held);
    bool held() const { return held_; }

    // The main thread's one instance, made on first use, for the app's life.
    static FileWatcher& shared();
    // The listener hears every batch of events read from now on.
    Subscription listen(Listener listener);

private:
    void read();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    ListenerList<const QList<Event>&> listeners_;
    QHash<int, int> users_;
    bool held_ = false;
};

} // namespace vetra
