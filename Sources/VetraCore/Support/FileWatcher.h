#pragma once

#include "VetraCore/Support/ListenerList.h"

#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vetra {

// One inotify instance read on the thread that made it (a socket notifier there). Features
// add watches and hear every event, picking theirs by watch id. A full kernel queue loses
// events for every watch at once, so the overflow reaches every listener, which then looks
// again at all it follows.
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
    // The listener hears every batch of events read from now on.
    Subscription listen(Listener listener);

private:
    void read();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    ListenerList<const QList<Event>&> listeners_;
};

} // namespace vetra
