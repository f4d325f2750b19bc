#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace vetra {

// Replaces the file at `path` with `bytes` so that readers see either the old or the new
// content, never a half-written file: the bytes go to a temporary file in the same folder,
// are flushed to disk, and the temporary file is renamed over the target. The folder must
// exist. The file gets `mode` when given (to keep a file's own permission bits), else it is
// private to the user (0600). Returns false when any step fails, with the step's errno in
// `error` when asked; the target is then left as it was. Every file the app writes goes
// through here.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode = std::nullopt,
                         int* error = nullptr);

// Makes the folder and every missing folder above it, each new one private to the user
// (0700), as the base-directory convention asks of folders an app creates. A folder that
// is already there keeps its mode. True when the folder exists afterwards.
bool makePrivateFolder(const QString& path);

// Removes what writeFileAtomically leaves in `folder` when the process ends in the middle
// of a save: files of its temporary pattern ("<name>.tmp-" and six characters) last changed
// at least `minAgeMs` before `nowMs` (a save in progress, maybe by another copy of the app on
// another display, is younger). Gives how many were removed.
int removeStaleTemporaries(const QString& folder, double nowMs, double minAgeMs = 60'000);

} // namespace vetra
