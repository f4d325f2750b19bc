#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Support/FileWatcher.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace vetra {

// Follows the note folders of the vault (the notes folder and the vault folder) and calls its
// owner once a burst of changes to note files has settled. Linux: one inotify watch per
// folder that exists, plus one on each missing folder's nearest existing parent below the
// vault (so "Vetra/Notes" is seen appearing). Hidden files (the temporary files of a save
// among them), other kinds of files and deeper folders are ignored. Qualifying changes
// coalesce: the call comes 0.3 s after the last of them, and at the latest 1 s after the
// first, so a long stream of changes still refreshes. A full kernel queue (an overflow)
// counts as a change: one full relist. Main thread only.
class FolderWatcher : public QObject {
public:
    explicit FolderWatcher(std::function<void()> onChange, QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Replaces what is watched; an empty list, or folders of which none exists, stops
    // watching (a report pending from before is dropped).
    void watch(const QStringList& folders);
    // Stops watching and drops a pending report; keeps the folders for a later watch().
    void stop();

    const QSet<QString>& folders() const { return folders_; }
    // The folders that have a watch now (tests).
    QStringList watched() const;
    bool pending() const;

    static constexpr int settleMs = 300;
    static constexpr int longestWaitMs = 1000;

private:
    void arm();
    void disarm();
    void seen(const QList<FileWatcher::Event>& events);
    void fire();
    void schedule();

    std::function<void()> onChange_;
    QSet<QString> folders_;
    QStringList given_;
    std::unique_ptr<FileWatcher> files_;
    Subscription listening_;
    QHash<int, QString> watches_; // watch id -> folder path
    QTimer* settle_;
    QTimer* longest_;
};

} // namespace vetra
