#pragma once

#include <QByteArray>
#include <QString>

namespace vetra {

// Replaces the file at `path` with `bytes` so that readers see either the old or the new
// content, never a half-written file: the bytes go to a temporary file in the same folder,
// are flushed to disk, and the temporary file is renamed over the target. The folder must
// exist. New files are private to the user (mode 0600). Returns false when any step fails;
// the target is then left as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vetra
