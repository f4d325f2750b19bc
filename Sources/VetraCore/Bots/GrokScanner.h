#pragma once

#include "VetraCore/Bots/BotsBridge.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QString>

namespace vetra {

// Reads the companion app's local store folder for the bots asked about: lists the folder,
// reads only the files whose modification time or size changed since the last pass, keeps
// the roster's last good value, and never writes anything. Not thread-safe: its owner (the
// bots service) runs every pass on its own serial queue, so passes never overlap.
class GrokScanner {
public:
    struct Read {
        QHash<QString, GrokHit> heard; // by agent id
        std::optional<QList<GrokRosterRow>> roster;
    };

    // A store file larger than this is left alone.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    explicit GrokScanner(QString folder);

    // The store folder inside the companion app's folder; empty without one (a scanner over
    // an empty folder lists nothing).
    static QString storeFolder(const QString& appFolder);

    const QString& folder() const { return folder_; }
    bool matters(const QString& name) const;
    Read readAll(const QStringList& ids, double now);
    QHash<QString, GrokHit> scan(const QStringList& ids, double now);
    // Files read from disk during the last pass.
    int lastReads() const { return lastReads_; }

private:
    struct FileFacts {
        double mtimeMs = 0;
        qint64 size = 0;
    };
    struct CachedEntries {
        FileFacts facts;
        std::optional<JSONValue> entries;
    };
    struct CachedRoster {
        FileFacts facts;
        std::optional<QList<GrokRosterRow>> rows;
    };

    Read read(const QStringList& ids, double now, bool withRoster);
    std::optional<FileFacts> stat(const QString& name) const;
    std::optional<JSONValue> parse(const QString& name);
    std::optional<std::pair<std::optional<JSONValue>, double>> readTranscriptFile(const QString& name);
    std::optional<QList<GrokRosterRow>> readRoster(const QString& name);
    // The decoded key of a ".blob" name, remembered per name.
    std::optional<QString> key(const QString& name);

    QString folder_;
    QHash<QString, CachedEntries> cache_;
    std::optional<CachedRoster> rosterCache_;
    QHash<QString, std::optional<QString>> keys_;
    int lastReads_ = 0;
};

} // namespace vetra
