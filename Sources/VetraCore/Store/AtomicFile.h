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

} // namespace vetra
