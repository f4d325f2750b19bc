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
// settled from their raw bytes without decoding JSON. Not thread-safe: its owner calls it
// from one thread.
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

    const QString& root() const { return root_; }
    // Ingests every ".jsonl" file below the root, at any depth.
    void sweep(double now);
    // Reads what is new in one file; true when the number of entries plus hits changed.
    bool ingest(const QString& path, double now);
    // The entries in time order, after dropping what is older than 15 days.
    const QList<ClaudeUsage::Entry>& sorted(double now);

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
    qint64 readBytes_ = 0;
    qint64 chunk_;
    qint64 maxLine_;
    std::vector<char> buffer_;
    QByteArray keyBuffer_;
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
