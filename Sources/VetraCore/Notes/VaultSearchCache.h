#pragma once

#include "VetraCore/Notes/VaultNote.h"

#include <QHash>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>

namespace vetra {

// The notes search's memory of files it has read: per path the file's time, its summary and
// its whole text lower-cased. Bounded twice: at most `maxEntries` paths and at most
// `maxTextBytes` of text (the lower-cased texts' UTF-16 bytes) in all. The text bound is what
// keeps memory in check (32 MiB); the path bound (10,000) is set above the vaults the search
// is meant for (5,000 notes), so a repeated search of such a vault reads no file again. When a new entry does
// not fit, the entries stored first go first (by first insertion, not by use); replacing a
// path keeps its place. Entries of deleted files stay until they are pushed out. One lock,
// held only for one look-up or one store; safe from any thread.
class VaultSearchCache {
public:
    struct Entry {
        double mtime = 0;
        VaultNote note;
        QString hay;
    };

    static constexpr int defaultMaxEntries = 10'000;
    static constexpr qint64 defaultMaxTextBytes = 32LL * 1024 * 1024;

    explicit VaultSearchCache(int maxEntries = defaultMaxEntries, qint64 maxTextBytes = defaultMaxTextBytes);

    std::optional<Entry> find(const QString& path) const;
    void store(const QString& path, Entry entry);

    int size() const;
    qint64 textBytes() const;
    bool contains(const QString& path) const;
    static qint64 bytesOf(const Entry& entry) { return qint64(entry.hay.size()) * 2; }

private:
    void evictOneLocked(const QString& keep);

    const int maxEntries_;
    const qint64 maxTextBytes_;
    mutable std::mutex mutex_;
    std::deque<QString> order_;
    QHash<QString, Entry> map_;
    qint64 bytes_ = 0;
};

} // namespace vetra
