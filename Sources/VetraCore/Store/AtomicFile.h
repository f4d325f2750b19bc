#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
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

// How a file is written when more than a mode must be said.
struct AtomicWrite {
    // The new file's permission bits (0600 when absent).
    std::optional<mode_t> mode;
    // The temporary file's name begins with "." (hidden from listings and folder watchers
    // that skip hidden names): "." + name + ".tmp-XXXXXX" instead of name + ".tmp-XXXXXX".
    bool hidden = false;
    // Never replaces anything: when something already is at the path the write fails with
    // EEXIST and the temporary file goes.
    bool exclusive = false;
    // Asked right before the rename, after the new bytes are on disk. When it answers false
    // nothing is replaced, the temporary file goes and the write fails with ECANCELED.
    std::function<bool()> beforeRename;
    // Puts the new file in place by exchange (renameat2 with RENAME_EXCHANGE) instead of a
    // rename over the target, then asks this about the file it replaced, which lies under the
    // temporary name for the moment. On false the two trade places back, so a file another
    // writer renamed there after `beforeRename` looked is put back, not lost, and the write
    // fails with ECANCELED. When a third writer replaced the new file in that moment, its file
    // is the newest and stays in place. Without a file at the path, or on a file system that
    // cannot exchange, it is a rename instead, with `beforeRename` asked once more right
    // before it; where nothing was at the path, it never replaces a file that came since
    // (EEXIST then fails the write with ECANCELED).
    std::function<bool(const QString& replaced)> afterExchange;
    // False puts the file in place as on a file system that cannot exchange.
    bool exchange = true;
};

// The same writer with those choices. The temporary file is always made with mkostemp in the
// target's folder (created exclusively, so a link planted under a temporary name is never
// followed, and two writers never share one).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, const AtomicWrite& how,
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
