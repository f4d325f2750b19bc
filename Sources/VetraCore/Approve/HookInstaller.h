#pragma once

#include "VetraCore/Approve/HookConfig.h"

#include <QString>
#include <stdexcept>

namespace vetra {

// Reads and writes the agent tools' settings files for the app's hook entry: a backup of
// the previous content beside the file (same permission bits), an atomic replacement
// (readers never see half a file), the file's permission bits kept.
namespace HookInstaller {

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

// "<settings file>.pindle-backup".
QString backupPath(const HookConfig::Target& target);

State state(const HookConfig::Target& target);
// Throws HookConfig::Failure for an unreadable file, Error for a failed write.
void install(const HookConfig::Target& target, const QString& helper);
// Does nothing when there is no file. Throws like install.
void remove(const HookConfig::Target& target);

} // namespace HookInstaller

} // namespace vetra
