#include "VetraCore/Usage/UsageLedger.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Parallel.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <memory>
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra {

using ClaudeUsage::Entry;
using ClaudeUsage::LimitHit;
using ClaudeUsage::Line;

namespace {

// A byte pattern and the index of the byte that backward searches look for first: a byte
// that is rare in transcript rows (a quote is everywhere, a colon only between key and value).
struct Pattern {
    const char* bytes;
    qsizetype size;
    qsizetype anchor = 0;
};
template <size_t N> constexpr Pattern pat(const char (&s)[N], qsizetype anchor = 0) {
    return {s, qsizetype(N - 1), anchor};
}

constexpr Pattern typeTag = pat("\"type\":\"");
constexpr Pattern skipTypes[] = {pat("user\""), pat("file-history-snapshot\""), pat("queued_command\""),
                                 pat("progress\"")};
constexpr Pattern usageTag = pat("\"usage\":{", 7);
constexpr Pattern stampTag = pat("\"timestamp\":\"", 11);
constexpr Pattern modelTag = pat("\"model\":\"");
constexpr Pattern idTag = pat("\"id\":\"msg_");
constexpr Pattern requestTag = pat("\"requestId\":\"", 11);
constexpr Pattern quotaTag = pat("\"quotaLimits\"", 6);
constexpr Pattern assistantTag = pat("\"type\":\"assistant\"", 6);

qsizetype first(const char* hay, qsizetype length, Pattern p) {
    if (length < p.size) return -1;
    const void* at = ::memmem(hay, size_t(length), p.bytes, size_t(p.size));
    return at ? static_cast<const char*>(at) - hay : -1;
}

// The start of the last occurrence, searched from the end: the tags read this way sit
// near the end of a transcript row.
qsizetype last(const char* hay, qsizetype length, Pattern p) {
    qsizetype end = length - p.size; // last possible start
    const char anchor = p.bytes[p.anchor];
    while (end >= 0) {
        const void* found = ::memrchr(hay + p.anchor, anchor, size_t(end + 1));
        if (!found) return -1;
        const qsizetype at = static_cast<const char*>(found) - hay - p.anchor;
        if (std::memcmp(hay + at, p.bytes, size_t(p.size)) == 0) return at;
        end = at - 1;
    }
    return -1;
}

// The bytes after the pattern up to the next double quote; none when the text holds a
// backslash or is not closed.
std::optional<std::pair<const char*, qsizetype>> quoted(const char* line, qsizetype length, qsizetype tagAt,
                                                        Pattern p) {
    if (tagAt < 0) return std::nullopt;
    const char* start = line + tagAt + p.size;
    const qsizetype rest = length - (tagAt + p.size);
    const void* close = std::memchr(start, '"', size_t(rest));
    if (!close) return std::nullopt;
    const qsizetype n = static_cast<const char*>(close) - start;
    if (std::memchr(start, '\\', size_t(n))) return std::nullopt;
    return std::make_pair(start, n);
}

double mtimeOf(const struct stat& st) {
    return double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1'000'000;
}

} // namespace

UsageLedger::UsageLedger(QString root, qint64 chunk, qint64 maxLine)
    : root_(std::move(root)), chunk_(std::max<qint64>(chunk, 1)), maxLine_(maxLine),
      sweepThreads_(4) {}

std::optional<UsageLedger::Cursor> UsageLedger::cursor(const QString& path) const {
    const auto it = cursors_.constFind(path);
    if (it == cursors_.cend()) return std::nullopt;
    return *it;
}

void UsageLedger::sweep(double now) {
    QStringList paths;
    QDirIterator it(root_, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".jsonl"))) paths.append(path);
    }
    const int workers = Parallel::workers(paths.size(), sweepThreads_);
    if (workers <= 1) {
        for (const QString& path : std::as_const(paths))
            ingest(path, now);
        return;
    }

    // Helpers read the files side by side, each file into lists of its own (a helper drops
    // the repeats of a key within one file); the lists are then taken in the sweep's order,
    // exactly as one reader would have taken them. Helpers stay a few files ahead of the
    // taking, so only those few files' lists wait in memory.
    struct FileRead {
        std::optional<Cursor> cursor;
        QList<Entry> entries;
        QList<LimitHit> hits;
        qint64 bytes = 0;
    };
    std::vector<std::unique_ptr<UsageLedger>> helpers(static_cast<size_t>(workers));
    const double since = now - ClaudeUsage::history;
    Parallel::orderedMap<FileRead>(
        paths.size(), workers, 2 * qsizetype(workers),
        [&](qsizetype i, int w) {
            auto& helper = helpers[size_t(w)];
            // A small read size per helper: longer lines still grow the read as usual.
            if (!helper) helper = std::make_unique<UsageLedger>(root_, std::min<qint64>(chunk_, 65'536), maxLine_);
            const qint64 before = helper->readBytes_;
            helper->ingest(paths[i], now);
            FileRead read;
            read.cursor = helper->cursor(paths[i]);
            read.entries = std::exchange(helper->entries_, {});
            read.hits = std::exchange(helper->hits_, {});
            read.bytes = helper->readBytes_ - before;
            helper->index_.clear();
            helper->cursors_.clear();
            return read;
        },
        [&](qsizetype i, FileRead&& read) {
            if (read.cursor) cursors_.insert(paths[i], *read.cursor);
            readBytes_ += read.bytes;
            for (Entry& e : read.entries)
                add(std::move(e), since);
            for (const LimitHit& hit : std::as_const(read.hits))
                add(hit, since);
        });
}

bool UsageLedger::ingest(const QString& path, double now) {
    if (!path.endsWith(QLatin1String(".jsonl")) || !path.startsWith(root_)) return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cursors_.remove(path);
        return false;
    }
    const double mtime = mtimeOf(st);
    const double since = now - ClaudeUsage::history;
    auto found = cursors_.find(path);
    if (found == cursors_.end() && mtime < since) return false;
    Cursor cursor = found == cursors_.end() ? Cursor{} : *found;
    const qint64 size = st.st_size;
    if (found != cursors_.end() && size == cursor.size && mtime == cursor.mtime) return false;
    if (size < cursor.offset) cursor = Cursor{};

    const qsizetype before = entries_.size() + hits_.size();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        read(fd, size, cursor, now);
        ::close(fd);
    }
    cursor.size = size;
    cursor.mtime = mtime;
    cursors_.insert(path, cursor);
    return entries_.size() + hits_.size() != before;
}

void UsageLedger::read(int fd, qint64 size, Cursor& cursor, double now) {
    const double since = now - ClaudeUsage::history;
    qint64 readSize = chunk_;
    const auto ensure = [&](qint64 n) {
        if (qint64(buffer_.size()) < n) buffer_.resize(size_t(n));
    };
    ensure(std::max<qint64>(1, std::min(chunk_, size - cursor.offset)));
    while (cursor.offset < size) {
        const qint64 want = std::min(size - cursor.offset, readSize);
        ensure(want);
        ssize_t got;
        do {
            got = ::pread(fd, buffer_.data(), size_t(want), off_t(cursor.offset));
        } while (got < 0 && errno == EINTR);
        if (got < 1) break;
        readBytes_ += got;
        const char* data = buffer_.data();
        qsizetype begin = 0;
        if (cursor.skipping) {
            const void* nl = std::memchr(data, '\n', size_t(got));
            if (!nl) {
                cursor.offset += got;
                continue;
            }
            begin = static_cast<const char*>(nl) - data + 1;
            cursor.skipping = false;
        }
        const void* lastNl = got > begin ? ::memrchr(data + begin, '\n', size_t(got - begin)) : nullptr;
        if (!lastNl) {
            if (cursor.offset + got >= size) {
                cursor.offset += begin; // the unfinished last line waits for its line feed
                break;
            }
            readSize *= 2;
            if (readSize > maxLine_) {
                cursor.offset += got;
                cursor.skipping = true;
                readSize = chunk_;
            } else {
                cursor.offset += begin; // read the unfinished line again, whole
            }
            continue;
        }
        const qsizetype end = static_cast<const char*>(lastNl) - data;
        qsizetype at = begin;
        while (at <= end) {
            const char* nl = static_cast<const char*>(std::memchr(data + at, '\n', size_t(end - at + 1)));
            const qsizetype stop = nl - data;
            handleLine(data + at, stop - at, since);
            at = stop + 1;
        }
        cursor.offset += end + 1;
        readSize = chunk_;
    }
}

void UsageLedger::handleLine(const char* line, qsizetype length, double since) {
    if (length < 3) return;
    const qsizetype head = std::min<qsizetype>(512, length);
    const qsizetype tag = first(line, head, typeTag);
    if (tag >= 0) {
        const qsizetype after = tag + typeTag.size;
        for (const Pattern& p : skipTypes)
            if (after + p.size <= length && std::memcmp(line + after, p.bytes, size_t(p.size)) == 0) return;
    }
    Skim verdict = skim(line, length, true);
    if (verdict.kind == Skim::Kind::skip) return;
    if (verdict.kind == Skim::Kind::line) {
        add(std::move(verdict.line), since);
        return;
    }
    const auto object = JSONValue::parse(QByteArray::fromRawData(line, length));
    if (object && object->kind() == JSONValue::Kind::Object) add(ClaudeUsage::parse(*object), since);
}

ClaudeUsage::ModelId UsageLedger::model(const char* bytes, qsizetype length, ClaudeUsage::Rate& rate) {
    const QByteArray key = QByteArray::fromRawData(bytes, length);
    auto it = models_.find(key);
    if (it == models_.end()) {
        const ClaudeUsage::ModelId id = ClaudeUsage::ModelId::of(QString::fromUtf8(bytes, length));
        it = models_.insert(QByteArray(bytes, length), Model{id, id.rate()});
    }
    rate = it->rate;
    return it->id;
}

UsageLedger::Skim UsageLedger::skim(const char* line, qsizetype length, bool skipKnown) {
    const qsizetype usageAt = last(line, length, usageTag);
    if (usageAt < 0) return Skim::skip();
    if (last(line, length, quotaTag) >= 0) return Skim::decode();
    if (last(line, length, assistantTag) < 0) return Skim::skip();

    // The usage object: the numbers stored directly under its own keys.
    enum Field { none = -1, input, output, cacheRead, cacheWrite };
    qint64 counts[4] = {0, 0, 0, 0};
    {
        qsizetype i = usageAt + usageTag.size - 1; // the opening brace
        int depth = 0;
        bool haveKey = false;
        Field key = none;
        bool closed = false;
        while (i < length) {
            const char c = line[i];
            if (c == '"') {
                const qsizetype start = i + 1;
                qsizetype j = start;
                while (j < length && line[j] != '"')
                    j += line[j] == '\\' ? 2 : 1;
                if (j >= length) return Skim::decode();
                if (depth == 1 && !haveKey && j + 1 < length && line[j + 1] == ':') {
                    haveKey = true;
                    const qsizetype n = j - start;
                    const auto is = [&](const char* name) {
                        return n == qsizetype(std::strlen(name)) && std::memcmp(line + start, name, size_t(n)) == 0;
                    };
                    key = is("input_tokens")                  ? input
                          : is("output_tokens")               ? output
                          : is("cache_read_input_tokens")     ? cacheRead
                          : is("cache_creation_input_tokens") ? cacheWrite
                                                              : none;
                }
                i = j + 1;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    closed = true;
                    break;
                }
            } else if (c == ',') {
                haveKey = false;
                key = none;
            } else if (depth == 1 && haveKey && c >= '0' && c <= '9') {
                qint64 n = 0;
                while (i < length && line[i] >= '0' && line[i] <= '9') {
                    if (n > (std::numeric_limits<qint64>::max() - 9) / 10) return Skim::decode();
                    n = n * 10 + (line[i] - '0');
                    ++i;
                }
                if (key != none) counts[key] = n;
                haveKey = false;
                key = none;
                continue;
            }
            ++i;
        }
        if (!closed) return Skim::decode();
    }

    const auto stamp = quoted(line, length, last(line, length, stampTag), stampTag);
    if (!stamp) return Skim::decode();
    const auto at = Clock::parseISO(QString::fromLatin1(stamp->first, stamp->second));
    if (!at) return Skim::decode();

    const auto modelText = quoted(line, length, first(line, length, modelTag), modelTag);
    if (!modelText) return Skim::decode();
    if (modelText->second == 11 && std::memcmp(modelText->first, "<synthetic>", 11) == 0) return Skim::decode();

    const auto id = quoted(line, length, first(line, length, idTag), idTag);
    if (!id) return Skim::decode();
    const auto request = quoted(line, length, last(line, length, requestTag), requestTag);

    if (counts[0] == 0 && counts[1] == 0 && counts[2] == 0 && counts[3] == 0) return Skim::skip();

    keyBuffer_.clear();
    keyBuffer_.append("msg_", 4).append(id->first, id->second).append(':');
    if (request) keyBuffer_.append(request->first, request->second);
    // Claude Code writes one reply as several rows that repeat its key: the repeats stop here.
    digest_.reset();
    digest_.addData(keyBuffer_);
    const ClaudeUsage::Key key = ClaudeUsage::Key::fromDigest(digest_.resultView());
    if (skipKnown && holds(key)) return Skim::skip();

    ClaudeUsage::Rate rate;
    Entry e;
    e.at = *at;
    e.model = model(modelText->first, modelText->second, rate);
    e.input = Entry::held(counts[0]);
    e.output = Entry::held(counts[1]);
    e.cacheRead = Entry::held(counts[2]);
    e.cacheWrite = Entry::held(counts[3]);
    e.key = key;
    e.cost = (double(e.input) * rate.input + double(e.output) * rate.output + double(e.cacheRead) * rate.input * 0.1 +
              double(e.cacheWrite) * rate.input * 1.25) /
             1'000'000;
    return Skim{Skim::Kind::line, Line(std::move(e))};
}

bool UsageLedger::holds(const ClaudeUsage::Key& key) const {
    return index_.contains(key, [this](qsizetype i) -> const ClaudeUsage::Key& { return entries_.constData()[i].key; });
}

void UsageLedger::add(std::optional<Line>&& line, double since) {
    if (!line) return;
    if (auto* e = std::get_if<Entry>(&*line))
        add(std::move(*e), since);
    else
        add(std::get<LimitHit>(*line), since);
}

void UsageLedger::add(const LimitHit& hit, double since) {
    if (hit.at < since) return;
    if (std::find(hits_.cbegin(), hits_.cend(), hit) != hits_.cend()) return;
    hits_.append(hit);
}

void UsageLedger::add(Entry&& e, double since) {
    if (e.at < since || holds(e.key)) return;
    if (!entries_.isEmpty() && e.at < entries_.last().at) unsorted_ = true;
    const ClaudeUsage::Key key = e.key;
    entries_.append(std::move(e));
    index_.appended(key, [this](qsizetype i) -> const ClaudeUsage::Key& { return entries_.constData()[i].key; });
}

const QList<Entry>& UsageLedger::sorted(double now) {
    const double since = now - ClaudeUsage::history;
    if (unsorted_) {
        // In place, with the key settling ties, so equal inputs give one order without a
        // second copy of the entries.
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.at < b.at || (a.at == b.at && a.key < b.key); });
        unsorted_ = false;
        index_.rebuild(entries_.size(),
                       [this](qsizetype i) -> const ClaudeUsage::Key& { return entries_.constData()[i].key; });
    }
    if (!entries_.isEmpty() && entries_.first().at < since) {
        const qsizetype keep = ClaudeUsage::lowerBound(entries_, since);
        entries_.remove(0, keep);
        index_.dropFront(keep);
        hits_.removeIf([since](const LimitHit& h) { return h.at < since; });
    }
    return entries_;
}

} // namespace vetra
