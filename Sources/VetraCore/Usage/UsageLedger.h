#pragma once

#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraCore/Usage/KeyIndex.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace vetra {

// Every assistant reply and refusal of the last 15 days in Claude Code's transcripts, read
// incrementally: each file is read from where the last call stopped, and most lines are
// settled from their raw bytes without decoding JSON. Replies older than the weekly meter
// reaches (eight days) may be folded into totals per ten minutes, so what it holds no longer
// grows with the replies written before the week. Not thread-safe: its owner calls
// it from one thread.
class UsageLedger {
public:
    struct Cursor {
        qint64 offset = 0; // just after a line feed, or 0
        qint64 size = 0;
        double mtime = 0;
        bool skipping = false; // the bytes up to the next line feed belong to an over-long line
    };

    // The byte-level verdict on one line.
    struct Skim {
        enum class Kind { line, skip, decode };
        Kind kind = Kind::skip;
        std::optional<ClaudeUsage::Line> line;
        static Skim skip() { return {}; }
        static Skim decode() { return {Kind::decode, std::nullopt}; }
    };

    explicit UsageLedger(QString root, qint64 chunk = 4'194'304, qint64 maxLine = 67'108'864);

    // Threads that read files during a sweep (at least 1). The result is the same for any
    // number: files are read side by side but taken into the ledger in the sweep's order.
    void setSweepThreads(int threads) { sweepThreads_ = std::max(1, threads); }

    // Whether `sorted` folds old replies into totals (off until its owner asks, so a ledger
    // read once lists every reply).
    void setFolding(bool on) { folding_ = on; }

    const QString& root() const { return root_; }
    // Ingests every ".jsonl" file below the root, at any depth (a file read before from its
    // cursor).
    void sweep(double now);
    // Reads what is new in one file; true when the number of entries plus hits changed, or
    // when a late reply calls for a fresh reading (see `sorted`).
    bool ingest(const QString& path, double now);
    // The entries in time order, after dropping what came before `historyStart` and folding
    // what is older than `foldAge`. A folded entry stands for the replies of one ten-minute span
    // (`isFolded`): its time is the first reply's, its counts and cost their sums, so every
    // report over the list gives what it gave over the replies themselves. Spans that a
    // report may start or end inside (the times of the refusals held, and of `official`) are
    // never folded across. Folded replies keep no key, so what the ledger holds stops
    // growing with them: a reply that comes in older than the fold line and an hour (a
    // transcript read again, copied or restored: live replies come in as they are written)
    // is not taken alone; instead this call reads every transcript afresh, as a new start
    // would, so each reply counts once. Fresh readings are at least `rereadGap` apart; a
    // late reply in between waits for the first call after the gap.
    const QList<ClaudeUsage::Entry>& sorted(double now,
                                            const std::optional<ClaudeUsage::Official>& official = std::nullopt);
    // How old a reply is folded: a day past the week, the furthest back a meter's span starts.
    static constexpr double foldAge = ClaudeUsage::week + 86'400'000;
    static constexpr double foldSpan = 600'000;
    static bool isFolded(const ClaudeUsage::Entry& entry);
    // Where the 15 days kept at `now` begin: the first ten-minute mark at or after
    // now - 15 days. A reply leaves with the others of its ten minutes, so the edge never
    // falls inside a folded span, whose sums could not be split there.
    static double historyStart(double now);
    // The last reply's time of a folded entry; an entry's own time otherwise.
    static double lastOf(const ClaudeUsage::Entry& entry);
    // Replies the folded entries stand for, and how often the ledger was read afresh.
    qint64 foldedReplies() const { return foldedReplies_; }
    int rereads() const { return rereads_; }
    // The least time between two fresh readings (see `sorted`).
    static constexpr double rereadGap = 600'000;

    const QList<ClaudeUsage::Entry>& entries() const { return entries_; }
    // Running totals that follow `sorted()`, for reports whose cost must not grow with the
    // entries of the week.
    const ClaudeUsage::SpendIndex& spendIndex() const { return spend_; }
    const QList<ClaudeUsage::LimitHit>& hits() const { return hits_; }
    qint64 readBytes() const { return readBytes_; }
    qsizetype files() const { return cursors_.size(); }
    std::optional<Cursor> cursor(const QString& path) const;

    // The byte-level reader of one line (no line feed). It settles only rows in the exact
    // shape Claude Code writes, and gives `decode` for every other row, so its verdicts
    // always agree with the JSON reader's. With `skipKnown`, a reply whose key the ledger
    // holds already is skipped.
    Skim skim(const char* line, qsizetype length, bool skipKnown = false);
    // What the ledger takes from one line: the byte-level reader's verdict, or the JSON
    // reader's where that one leaves the row to it. Public for the tests.
    std::optional<ClaudeUsage::Line> readRow(const char* line, qsizetype length);
    // The JSON reader alone.
    static std::optional<ClaudeUsage::Line> decodeRow(const char* line, qsizetype length);
    // Bytes held by the read buffer between reads (the buffer grows for a long line only
    // while that line is read).
    qsizetype bufferBytes() const { return qsizetype(buffer_.capacity()); }

private:
    void read(int fd, qint64 size, Cursor& cursor, double now);
    void handleLine(const char* line, qsizetype length, double since);
    void add(std::optional<ClaudeUsage::Line>&& line, double since);
    void add(ClaudeUsage::Entry&& entry, double since);
    void add(const ClaudeUsage::LimitHit& hit, double since);
    bool holds(const ClaudeUsage::Key& key) const;
    void reread(double now);
    void fold(double line, const std::optional<ClaudeUsage::Official>& official);
    ClaudeUsage::ModelId model(const char* bytes, qsizetype length, ClaudeUsage::Rate& rate);

    QString root_;
    QHash<QString, Cursor> cursors_;
    QList<ClaudeUsage::Entry> entries_;
    // The keys of `entries_`, so a repeat is dropped as soon as its key is read.
    KeyIndex index_;
    // Kept in step with `entries_` while they are in order; rebuilt after a sort.
    ClaudeUsage::SpendIndex spend_;
    QList<ClaudeUsage::LimitHit> hits_;
    bool unsorted_ = false;
    double foldedTo_ = 0;       // the line of the last fold
    bool lateOld_ = false;      // a reply older than that line came in since, before any fold
    // A reply came in so late that it may repeat a folded one, whose key is not held.
    bool stale_ = false;
    double rereadAt_ = -1e300;  // when the ledger was last read afresh
    int rereads_ = 0;
    bool folding_ = false;
    qint64 foldedReplies_ = 0;
    qint64 readBytes_ = 0;
    qint64 chunk_;
    qint64 maxLine_;
    std::vector<char> buffer_;
    QCryptographicHash digest_{QCryptographicHash::Blake2s_128};
    int sweepThreads_;
    // Model ids and their prices by the bytes of their name, so a row's model is found
    // without decoding it or taking the shared table's lock.
    struct Model {
        ClaudeUsage::ModelId id;
        ClaudeUsage::Rate rate;
    };
    QHash<QByteArray, Model> models_;
};

} // namespace vetra
