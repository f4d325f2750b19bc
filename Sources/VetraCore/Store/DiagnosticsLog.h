#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vetra {

class SerialQueue;

// The diagnostics log file, "log.txt" in "Vetra Native" under the user's state folder: a line
// each time something fails (`Failures::report`), with the time, so a bug can be traced. The
// one writer of it. Lines are cut to `lineLimit` characters and cleared of anything that reads
// as a key or token before they are kept. When a line would take the file past `byteLimit`
// the file is rotated: it becomes "log.1.txt" (replacing the one before) and a new one begins,
// so the two files together never hold more than twice the limit. Every write runs on the
// log's own serial queue, through the atomic writer, never on the caller's thread.
class DiagnosticsLog {
public:
    static constexpr qsizetype byteLimit = 128 * 1024;
    static constexpr qsizetype lineLimit = 600;

    // `path`: the log file; the folder is made when the first line comes. `now`: the time in
    // ms since 1970 for each line's stamp.
    DiagnosticsLog(QString path, std::function<double()> now);
    // Writes what was given before it goes.
    ~DiagnosticsLog();
    DiagnosticsLog(const DiagnosticsLog&) = delete;
    DiagnosticsLog& operator=(const DiagnosticsLog&) = delete;

    // "$XDG_STATE_HOME/Vetra Native/log.txt" (~/.local/state when the variable is unset).
    static QString defaultPath();
    // The rotated file beside `path`: "log.txt" gives "log.1.txt".
    static QString previousPath(const QString& path);
    // The line as it is kept: one line, no key or token, at most `lineLimit` characters.
    static QString clean(const QString& line);

    const QString& path() const { return path_; }
    // Queues the line and returns at once; any thread.
    void add(const QString& line);
    // Waits until every line given so far is on disk.
    void settle();

private:
    QString path_;
    std::function<double()> now_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace vetra
