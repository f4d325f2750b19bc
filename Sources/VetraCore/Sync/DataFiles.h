#pragma once

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Sync/DataLocations.h"

#include <functional>
#include <QString>
#include <QStringList>

namespace vetra {

struct MoveResult {
    bool ok = false;
    QString message; // a sentence for the user; empty for a check that passed
    bool operator==(const MoveResult&) const = default;
};

// File operations on the data locations. None throws; every outcome is a sentence.
namespace DataFiles {

// Overridable only so tests can make a step fail; the defaults are the file system's.
struct Ops {
    std::function<bool(const QString& path)> remove;
};
const Ops& defaultOps();

FileFact fileFact(const QString& path);
MoveResult checkDataTarget(const QString& target, const QString& currentDir, const QString& storeName);
// Copies the store file into `to` through the atomic writer (never replacing a file already
// there), reads the copy back and checks it, and only then removes the source. "Moved." is
// said only when the copy is whole and the source is gone.
MoveResult moveStore(const QString& from, const QString& to, const QString& storeName, const Ops& ops = defaultOps());
// Sorted keys, pretty-printed, slashes escaped, a final line feed; written atomically and
// private to the user (0600).
MoveResult writeExport(const QString& path, const JSONValue& payload);
// The paths actually removed, in the given order.
QStringList eraseFiles(const QStringList& paths, const Ops& ops = defaultOps());

} // namespace DataFiles

} // namespace vetra
