#pragma once

#include "VetraCore/Approve/HookConfig.h"

#include <QString>
#include <stdexcept>

namespace vetra {

// Reads and writes the agent tools' settings files for the app's hook entry: the previous
// content kept beside the file before each change (same permission bits), an atomic
// replacement (readers never see half a file), the file's permission bits kept.
//
// The copies: "<file>.pindle-backup" holds the file as it was before the app first changed
// it and is never written again; "<file>.pindle-backup.1" up to `recentBackups` hold the file
// as it was before each later change, the newest at ".1", so turning a hook on and off again
// never loses what the user had.
namespace HookInstaller {

// How many copies of later changes are kept besides the first one.
inline constexpr int recentBackups = 3;

enum class State {
    on,        // the app's entry is in the file
    off,       // it is not, or there is no file
    unreadable // the file cannot be read or parsed, so it will not be edited
};

// A platform error while writing (backup, folder, write, delete).
struct Error : std::runtime_error {
    Error(QString path, QString reason);
    QString path;
    QString reason;
};

// "<settings file>.pindle-backup": the file as it was before the first change.
QString backupPath(const HookConfig::Target& target);
// "<settings file>.pindle-backup.<n>", n from 1 (the newest) to `recentBackups`.
QString recentBackupPath(const HookConfig::Target& target, int n);
// Where the file as it is now goes when it is next changed: the first copy while there is
// none, else the newest of the recent ones.
QString nextBackupPath(const HookConfig::Target& target);

State state(const HookConfig::Target& target);
// Throws HookConfig::Failure for an unreadable file, Error for a failed write.
void install(const HookConfig::Target& target, const QString& helper);
// Does nothing when there is no file. Throws like install.
void remove(const HookConfig::Target& target);

} // namespace HookInstaller

} // namespace vetra
