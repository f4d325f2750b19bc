#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vetra {

// Runs an outside program to its end and gathers its output. The program is given by path
// (no search of PATH) and runs in a process group of its own with standard input from
// /dev/null; at the time-out the whole group is killed with SIGKILL, so a hung tool leaves
// nothing behind. Never throws: every failure is a field of the result. Blocks the calling
// thread; several runs may proceed at once from different threads.
class ChildProcess {
public:
    struct Result {
        bool started = false;
        // 0-255 when the program exited; 128 + the signal when a signal ended it; -1 when it
        // could not be started.
        int exit = -1;
        QString out; // standard output, up to `cap` bytes, decoded as UTF-8
        // standard error likewise; the system's message when not started; empty when merged
        QString err;
        bool timedOut = false;

        bool ok() const { return started && !timedOut && exit == 0; }
    };

    // The most that is kept of each stream; the rest is read and dropped so the child never
    // stalls on a full pipe.
    static constexpr qsizetype cap = 1048576;

    // `env` is the child's whole environment (nothing: the parent's); `cwd` its working folder
    // (nothing: the parent's); `timeout` in seconds; `mergeErr` sends standard error into the
    // output pipe.
    static Result run(const QString& program, const QStringList& arguments,
                      const std::optional<QMap<QString, QString>>& env = std::nullopt,
                      const std::optional<QString>& cwd = std::nullopt, double timeout = 30,
                      bool mergeErr = false);

    // Talks to a program over its standard streams: `input` is written to its standard input
    // at once, and that input stays open until the talk ends; standard error goes to
    // /dev/null. `onOutput` sees the whole output so far after every read; when it returns
    // true the talk is over and the process group is killed. The time-out kills it too.
    // `Result::out` holds the output (up to `cap` bytes) and `stopped` tells that onOutput
    // ended the talk. Blocks the calling thread.
    struct Talk {
        bool started = false;
        bool stopped = false;
        bool timedOut = false;
        QByteArray out;
        QString err; // the system's message when not started
    };
    static Talk talk(const QString& program, const QStringList& arguments,
                     const std::optional<QMap<QString, QString>>& env, const QByteArray& input, double timeout,
                     const std::function<bool(const QByteArray& output)>& onOutput);
};

} // namespace vetra
