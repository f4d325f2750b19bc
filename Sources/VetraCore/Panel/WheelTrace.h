#pragma once

#include <optional>
#include <QDateTime>
#include <QPointF>
#include <QString>

namespace vetra {

// The lines of the wheel-routing trace and the rules that keep the file small: misses are
// throttled, and any write (note or miss) starts the file afresh once it has grown past
// capBytes, so a panel left open cannot grow it without bound. The caller owns the file:
// it passes the current size in and does what the answer says. Times are passed in.
class WheelTrace {
public:
    static constexpr qint64 capBytes = 256000;
    static constexpr double missGapS = 0.3;

    struct Write {
        QString line; // ends in a line feed
        // Delete the file before appending the line.
        bool restart = false;
        bool operator==(const Write&) const = default;
    };

    // "$XDG_STATE_HOME/Pindle/wheel.log", the state home defaulting to ~/.local/state.
    static QString path();

    // A note is never dropped.
    Write note(const QString& text, const QDateTime& now, std::optional<qint64> fileSize) const;
    // At most one miss each missGapS seconds of the monotonic clock `clockS`. X11 gives
    // no scroll phases, so callers pass 0 ("no phase") for both.
    std::optional<Write> miss(const QString& text, const QPointF& at, uint phase,
                              uint momentumPhase, const QDateTime& now, double clockS,
                              std::optional<qint64> fileSize);

    // Carries out a write on the trace file at `path`: deletes it first when asked, creates
    // the folder, and appends the line to a file created private to the user (0600).
    // Errors are ignored: the trace never changes what the router does.
    static void apply(const QString& path, const Write& write);
    // The file's size, none when it cannot be read.
    static std::optional<qint64> sizeOf(const QString& path);

    // "2026-12-17 15:53:02 +0000": the UTC date that opens every line.
    static QString dateText(const QDateTime& now);
    // A double with a fraction always shown ("3.0", "-2.5").
    static QString doubleText(double d);

private:
    double lastMissAt_ = 0;
};

} // namespace vetra
