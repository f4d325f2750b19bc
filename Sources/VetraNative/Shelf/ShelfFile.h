#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vetra {

class ShelfModel;

// A file of the shelf as the tile shows it: its live address, none once it is gone.
struct ShelfFile {
    QString id;
    QString name;
    std::optional<QUrl> url;
    bool operator==(const ShelfFile&) const = default;
    // The shelf's files in its order (newest first); resolving may refresh a stale record.
    static QList<ShelfFile> all(ShelfModel& shelf);
};

} // namespace vetra
