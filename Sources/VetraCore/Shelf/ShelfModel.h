#pragma once

#include "VetraCore/Support/ListenerList.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QUrl>

namespace vetra {

class VetraStore;

// A file kept on the shelf, remembered by its path and its identity on disk (inode, birth
// and modification time), so a rename in its folder is followed and a replaced file is not.
struct ShelfItem {
    QString id;
    QString name;
    QString path;
    quint64 inode = 0;
    double mtime = 0; // ms since 1970, when the file was kept or last seen
    double born = 0;  // ms since 1970, the file's birth time; 0 where the file system has none
    double added = 0; // ms since 1970

    bool operator==(const ShelfItem&) const = default;
};

// What the shelf asks of the file system.
class ShelfFiles {
public:
    struct Fact {
        quint64 inode = 0;
        double mtime = 0;
        double born = 0; // 0 when unknown
        // The same file as the one kept: an inode number alone is reused once freed.
        bool same(quint64 otherInode, double otherBorn) const {
            return inode == otherInode && (born == 0 || otherBorn == 0 || born == otherBorn);
        }
    };
    virtual ~ShelfFiles() = default;
    // The file or folder at the path with symbolic links resolved, or nothing when none exists.
    virtual std::optional<QString> canonical(const QString& path) = 0;
    // Identity of what is at `path` (no links followed), or nothing.
    virtual std::optional<Fact> fact(const QString& path) = 0;
    // The names in a folder (for finding a renamed file), empty when it cannot be read.
    virtual QStringList names(const QString& folder) = 0;
};

// The local file system (stat, with links resolved by the kernel).
class LocalShelfFiles : public ShelfFiles {
public:
    std::optional<QString> canonical(const QString& path) override;
    std::optional<Fact> fact(const QString& path) override;
    QStringList names(const QString& folder) override;
};

// The saved shelf (store key "shelf"), newest first, at most 30. Main thread only.
class ShelfModel {
public:
    static QString key() { return QStringLiteral("shelf"); }
    static constexpr int max = 30;

    ShelfModel(VetraStore& store, ShelfFiles& files, std::function<double()> now);

    const QList<ShelfItem>& items() const { return items_; }
    // Of one drop: the files now on the shelf, and those that came but did not fit under
    // `max` (the newest `max` stay, so the first files of a big drop are kept).
    struct Added {
        int kept = 0;
        int leftOut = 0;
        bool operator==(const Added&) const = default;
    };
    // Keeps the files among `urls` (in drop order, at the top).
    Added keep(const QList<QUrl>& urls);
    // The same; returns how many files were taken, those the cut left out included.
    int add(const QList<QUrl>& urls) {
        const Added a = keep(urls);
        return a.kept + a.leftOut;
    }
    // The file's live address, or nothing when it is gone (deleted, in the trash, replaced).
    std::optional<QUrl> url(const ShelfItem& item);
    void remove(const QString& id);
    void clear();
    // Drops the items whose files are gone.
    void prune();

    Subscription addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

private:
    struct Resolved {
        QString path;
        bool stale = false;
    };
    std::optional<Resolved> resolve(const ShelfItem& item);
    void setItems(QList<ShelfItem> items, bool save);
    void save();

    VetraStore& store_;
    ShelfFiles& files_;
    std::function<double()> now_;
    QList<ShelfItem> items_;
    ListenerList<> listeners_;
};

} // namespace vetra
