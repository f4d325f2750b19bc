#pragma once

#include <optional>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vetra {

// One partial entry in the download folder ("Keynote recording.mov.part").
struct PartialFile {
    QString name;
    qint64 bytes = 0;
    std::optional<qint64> total;
    // When it was last written (ms since 1970); unknown for an entry that gave none.
    std::optional<double> modifiedAt;
    bool operator==(const PartialFile&) const = default;
};

// A download in progress, or one that finished.
struct Download {
    QString id;   // the partial entry's name
    QString name; // the final file name
    qint64 bytes = 0;
    std::optional<qint64> total;
    // Nothing was written to it for `DownloadRules::stallMs`: the browser waits, or gave up.
    bool stalled = false;

    // bytes / total, at most 1; absent without a total of 1 or more.
    std::optional<double> fraction() const;
    bool operator==(const Download&) const = default;
};

namespace DownloadRules {

// The partial-entry endings, in the order they are matched.
const QStringList& suffixes();
// The final name of a partial entry, or nothing for a name that is not one.
std::optional<QString> finalName(const QString& name);
// How long a partial file goes unwritten before its download reads as stalled.
inline constexpr double stallMs = 60000;
// The rows of the partial files that are downloads, sorted by final name the way a file
// manager sorts (case-insensitive, numbers by value), stable. At `now` (ms since 1970) one
// not written for `stallMs` is stalled; without a time none is.
QList<Download> active(const QList<PartialFile>& partials, std::optional<double> now = std::nullopt);
// How long after `now` the next download of `partials` turns stalled; nothing when none will
// (all stalled already, or no write times).
std::optional<double> untilNextStall(const QList<PartialFile>& partials, double now);
// The rows of `before` that completed: gone from `after`, with their final name listed.
QList<Download> finished(const QList<Download>& before, const QList<Download>& after, const QSet<QString>& names);
// "120 MB of 610 MB", or "41 MB" without a total.
QString progress(const Download& d);
// The row's line: the progress, or "Stalled at " and it.
QString progressLine(const Download& d);
// A byte count in decimal units (1 kB = 1,000 bytes): "Zero KB", "1 byte", "532 bytes",
// "12 KB", "41 MB", "5.6 GB".
QString byteCount(qint64 bytes);

// The download folder named by the text of a user-dirs.dirs file (XDG_DOWNLOAD_DIR, with
// "$HOME" replaced by `home`); nothing when the file does not name one or names the home
// folder itself (which the XDG rules read as "no such folder").
std::optional<QString> userDirsDownload(const QString& userDirsText, const QString& home);

} // namespace DownloadRules

} // namespace vetra
