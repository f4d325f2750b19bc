#pragma once

#include "VetraCore/Sync/DataFiles.h"

#include <optional>
#include <QString>
#include <QStringList>

namespace vetra {

// The data folder the user chose on the data page, and a move to it that the next start
// carries out. The choice is kept outside the data folder, in "data-folder.json" of the app's
// configuration folder, so a start can find it before it opens anything. The move waits for
// the next start because a running app keeps writing its files where it began: a copy made
// now would miss those writes, and the old folder would fill again.
namespace DataFolder {

struct Pointer {
    QString dataDir;                 // the chosen folder; empty for the standard one
    std::optional<QString> moveFrom; // a move not yet carried out: where the data is now
    std::optional<QString> lastMove; // why the last move asked for did not happen
    bool operator==(const Pointer&) const = default;
};

// "<configHome>/Vetra Native/data-folder.json".
QString pointerPath(const QString& configHome);
// Nothing when the file is missing or does not read as a pointer.
std::optional<Pointer> read(const QString& path);
// Written atomically and private to the user; the folder is made when missing.
bool write(const QString& path, const Pointer& pointer);
// Every file the app writes of its own, in one table: what an erase removes, and which of them
// move with the data folder. ".env" files are the user's, which the app never writes, and are
// not here; neither is the pointer file above, which says where the data lives.
struct OwnFile {
    enum class Base { data, state }; // the data folder, or the state home ($XDG_STATE_HOME)
    Base base;
    QString name; // below its base; a folder for a cache of many files
    bool moves;   // goes with the data folder when it moves
};
const QList<OwnFile>& ownFiles();
// The table's paths in this run, the store first.
QStringList ownPaths(const QString& dataDir, const QString& stateHome);
// The files that move with the folder, the store first: the rest of the folder is kept or
// made again where it is (favicons are a cache; the status-line file belongs to Claude Code's
// own setting).
const QStringList& movedFiles();

// Notes a move of the data from `current` to `target` for the next start, once DataFiles'
// check of the target passes; asking for the folder in use calls off a move not yet made.
// The sentence says what happens and when.
MoveResult ask(const QString& pointerPath, const QString& target, const QString& current, const QString& standard);
// Where a move not yet made goes, and why the last one did not happen.
std::optional<QString> pending(const QString& pointerPath, const QString& standard);
std::optional<QString> lastMove(const QString& pointerPath);

struct Settled {
    QString dir;                      // the folder this run uses; empty for the standard one
    QString missing;                  // a chosen folder that is not there now
    std::optional<MoveResult> moved;  // what a move asked for came to
    bool operator==(const Settled&) const = default;
};
// Carries out a move asked for (through DataFiles: checked, copied, verified, and the old
// file removed only once the new one is whole) and says which folder this run uses. A move
// that cannot be made leaves the data where it was and says why in the pointer's `lastMove`.
Settled settle(const QString& pointerPath, const QString& standard, const DataFiles::Ops& ops = DataFiles::defaultOps());

// At start, before anything opens the data folder: settles the pointer of this user's
// configuration folder and hands the chosen folder to the store. Does nothing while
// VETRA_DATA_DIR names the folder. The outcome stays readable for the data page.
void atStart();
const Settled& started();
// The pointer file of this user ($XDG_CONFIG_HOME, default ~/.config).
QString userPointerPath();

} // namespace DataFolder

} // namespace vetra
