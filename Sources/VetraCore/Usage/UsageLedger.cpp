#include "VetraCore/Usage/UsageLedger.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Parallel.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vetra {

using ClaudeUsage::Entry;
using ClaudeUsage::LimitHit;
using ClaudeUsage::Line;

namespace usageLedgerDetail {

// One string value of interest as it stands in the row.
struct RowText {
    bool present = false; // the key is there
    bool string = false;  // ... with a string value
    bool escaped = false; // ... holding an escape (only the JSON reader decodes it)
    const char* at = nullptr;
    qsizetype size = 0;

    bool plain() const { return present && string && !escaped; }
    QByteArrayView bytes() const { return QByteArrayView(at, size); }
    bool is(const char* text) const { return plain() && bytes() == QByteArrayView(text); }
};

// A validating pass over one row that finds, by their place in the object tree, the values
// a reply is made of: the row's "type", "timestamp" and "requestId", its message's "id",
// "model" and "usage", and the four counts of that usage. It answers only for rows in the
// shape Claude Code writes; anything else (text the JSON reader would refuse, an escaped or
// repeated key among those, a count that is not a plain whole number, refusals) is "odd" and
// left to the JSON reader, so the two readers never disagree.
class RowScan {
public:
    enum class Place { other, top, message, usage };
    enum Count { input, output, cacheRead, cacheWrite };

    RowText type, stamp, request, model, id;
    bool quota = false;   // a "quotaLimits" member: a refusal, decoded as JSON
    int message = 0;      // 0 absent, 1 an object, 2 something else
    int usage = 0;        // the same for the message's usage
    qint64 counts[4] = {0, 0, 0, 0};

    RowScan(const char* line, qsizetype length) : p_(line), end_(line + length) {}

    // False when the row is odd.
    bool run() {
        space();
        if (!at('{')) return false;
        if (!object(Place::top, 1)) return false;
        space();
        return p_ == end_;
    }

private:
    // Deep rows are left to the JSON reader (its own limit is far higher).
    static constexpr int maxDepth = 200;
    const char* p_;
    const char* end_;
    bool seen_[3][8] = {};

    bool at(char c) const { return p_ < end_ && *p_ == c; }
    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    // Eight bytes at once: true when none of them ends or escapes a string, is a control
    // character or starts a multi-byte character.
    static bool plainWord(quint64 w) {
        constexpr quint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        const auto zeroIn = [](quint64 v) { return (v - ones) & ~v & highs; };
        const quint64 quote = zeroIn(w ^ (ones * '"')), slash = zeroIn(w ^ (ones * '\\'));
        const quint64 control = (w - ones * 0x20) & ~w & highs;
        return ((quote | slash | control | (w & highs))) == 0;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Length of the well-formed UTF-8 sequence at p_ (no overlong forms, no surrogates,
    // nothing past U+10FFFF), or 0.
    qsizetype sequence() const {
        const auto b = [&](qsizetype k) { return static_cast<unsigned char>(p_[k]); };
        const unsigned char c = b(0);
        qsizetype n = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c == 0xE0) n = 3, lo = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 3;
        else if (c == 0xED) n = 3, hi = 0x9F;
        else if (c == 0xF0) n = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) n = 4;
        else if (c == 0xF4) n = 4, hi = 0x8F;
        else return 0;
        if (end_ - p_ < n || b(1) < lo || b(1) > hi) return 0;
        for (qsizetype k = 2; k < n; ++k)
            if (b(k) < 0x80 || b(k) > 0xBF) return 0;
        return n;
    }

    // Moves p_ to the first byte that ends or escapes a string, is a control character or
    // starts a multi-byte character, or to the end.
    void toStop() {
#if defined(__SSE2__)
        // Sixteen bytes at once; as signed bytes, control characters and the bytes of
        // multi-byte characters are all below a space.
        const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
        while (end_ - p_ >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i stop =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)), _mm_cmplt_epi8(v, space));
            if (const int mask = _mm_movemask_epi8(stop)) {
                p_ += __builtin_ctz(unsigned(mask));
                return;
            }
            p_ += 16;
        }
#endif
        while (end_ - p_ >= 8) {
            quint64 w;
            std::memcpy(&w, p_, 8);
            if (!plainWord(w)) break;
            p_ += 8;
        }
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) return;
            ++p_;
        }
    }

    // A string at p_ (its opening quote); `out` learns where its text is.
    bool string(RowText* out, bool* ascii = nullptr) {
        ++p_;
        const char* start = p_;
        bool escaped = false, onlyAscii = true;
        for (;;) {
            toStop();
            if (p_ >= end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c < 0x20) return false; // the strict reader refuses raw control characters
            if (c >= 0x80) {
                const qsizetype n = sequence();
                if (n == 0) return false;
                onlyAscii = false;
                p_ += n;
                continue;
            }
            // An escape: surrogates, which need pairing, are left to the JSON reader.
            escaped = true;
            if (end_ - p_ < 2) return false;
            const char e = p_[1];
            if (e == 'u') {
                if (end_ - p_ < 6) return false;
                int u = 0;
                for (int k = 2; k < 6; ++k) {
                    const int h = hex(p_[k]);
                    if (h < 0) return false;
                    u = u * 16 + h;
                }
                if (u >= 0xD800 && u <= 0xDFFF) return false;
                p_ += 6;
                continue;
            }
            if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't')
                return false;
            p_ += 2;
        }
        if (out) {
            out->string = true;
            out->escaped = escaped;
            out->at = start;
            out->size = p_ - start;
        }
        if (ascii) *ascii = onlyAscii && !escaped;
        ++p_; // closing quote
        return true;
    }

    // A number at p_: strict JSON, at most 17 digits and no exponent (larger or stranger
    // numbers are the JSON reader's to judge). `whole` gets a plain non-negative integer.
    bool number(std::optional<qint64>* whole) {
        const char* start = p_;
        const bool negative = at('-');
        if (negative) ++p_;
        if (!(p_ < end_ && *p_ >= '0' && *p_ <= '9')) return false;
        qint64 n = 0;
        int digits = 0;
        if (*p_ == '0') {
            ++p_;
            digits = 1;
        } else {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                n = n * 10 + (*p_ - '0');
                if (++digits > 17) return false;
                ++p_;
            }
        }
        bool fraction = false;
        if (at('.')) {
            fraction = true;
            ++p_;
            if (!(p_ < end_ && *p_ >= '0' && *p_ <= '9')) return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                if (++digits > 17) return false;
                ++p_;
            }
        }
        if (at('e') || at('E')) return false;
        if (whole) {
            if (negative || fraction || p_ - start > 15) *whole = std::nullopt;
            else *whole = n;
        }
        return true;
    }

    bool word(const char* w) {
        for (; *w; ++w, ++p_)
            if (p_ >= end_ || *p_ != *w) return false;
        return true;
    }

    // A key against a literal, the length first: most keys differ in it.
    template <size_t N>
    static bool is(QByteArrayView key, const char (&text)[N]) {
        return key.size() == qsizetype(N - 1) && std::memcmp(key.data(), text, N - 1) == 0;
    }

    // The slot of a key in its place, or -1 for a key of no interest.
    static int slot(Place place, QByteArrayView key) {
        switch (place) {
        case Place::top:
            return is(key, "type") ? 0 : is(key, "timestamp") ? 1 : is(key, "requestId") ? 2 : is(key, "message") ? 3
                 : is(key, "quotaLimits") ? 4 : -1;
        case Place::message:
            return is(key, "id") ? 0 : is(key, "model") ? 1 : is(key, "usage") ? 2 : -1;
        case Place::usage:
            return is(key, "input_tokens") ? 0 : is(key, "output_tokens") ? 1 : is(key, "cache_read_input_tokens") ? 2
                 : is(key, "cache_creation_input_tokens") ? 3 : -1;
        case Place::other:
            return -1;
        }
        return -1;
    }

    bool value(Place place, int depth, RowText* text, std::optional<qint64>* whole) {
        if (p_ >= end_) return false;
        switch (*p_) {
        case '{':
            return object(place, depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string(text);
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number(whole);
        }
    }

    bool array(int depth) {
        if (depth > maxDepth) return false;
        ++p_;
        space();
        if (at(']')) {
            ++p_;
            return true;
        }
        for (;;) {
            space();
            if (!value(Place::other, depth, nullptr, nullptr)) return false;
            space();
            if (at(',')) {
                ++p_;
                continue;
            }
            if (!at(']')) return false;
            ++p_;
            return true;
        }
    }

    bool object(Place place, int depth) {
        if (depth > maxDepth) return false;
        ++p_;
        space();
        if (at('}')) {
            ++p_;
            return true;
        }
        for (;;) {
            space();
            if (!at('"')) return false;
            RowText key;
            bool ascii = true;
            if (!string(&key, &ascii)) return false;
            // An escaped key might read as one of ours; the JSON reader decides.
            if (place != Place::other && key.escaped) return false;
            space();
            if (!at(':')) return false;
            ++p_;
            space();
            const int k = slot(place, key.bytes());
            if (k < 0) {
                if (!value(Place::other, depth, nullptr, nullptr)) return false;
            } else {
                bool& seen = seen_[int(place) - 1][k];
                if (seen) return false; // a repeated key: the reader keeps the last one
                seen = true;
                if (!member(place, k, depth)) return false;
            }
            space();
            if (at(',')) {
                ++p_;
                continue;
            }
            if (!at('}')) return false;
            ++p_;
            return true;
        }
    }

    bool member(Place place, int k, int depth) {
        const bool isObject = at('{');
        RowText* text = nullptr;
        if (place == Place::top) {
            if (k == 3) {
                message = isObject ? 1 : 2;
                return value(isObject ? Place::message : Place::other, depth, nullptr, nullptr);
            }
            if (k == 4) {
                quota = true;
                return value(Place::other, depth, nullptr, nullptr);
            }
            text = k == 0 ? &type : k == 1 ? &stamp : &request;
        } else if (place == Place::message) {
            if (k == 2) {
                usage = isObject ? 1 : 2;
                return value(isObject ? Place::usage : Place::other, depth, nullptr, nullptr);
            }
            text = k == 0 ? &id : &model;
        } else {
            std::optional<qint64> whole;
            if (!at('-') && !(p_ < end_ && *p_ >= '0' && *p_ <= '9')) return false; // not a number
            if (!number(&whole) || !whole) return false;
            counts[k] = *whole;
            return true;
        }
        text->present = true;
        return value(Place::other, depth, text, nullptr);
    }
};

} // namespace usageLedgerDetail

namespace {

// The model of folded entries: a name no list price or display knows, and one a row naming
// it is moved off (see `add`), so a folded entry is told from a reply by its model alone.
ClaudeUsage::ModelId foldedModel() {
    static const ClaudeUsage::ModelId id = ClaudeUsage::ModelId::of(QString(QChar(0)) + QStringLiteral("folded"));
    return id;
}

// A folded entry keeps its last reply's time in its key, which no lookup asks for.
ClaudeUsage::Key keyOfLast(double last) {
    ClaudeUsage::Key key;
    std::memcpy(key.words, &last, sizeof last);
    return key;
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
        if (!path.endsWith(QLatin1String(".jsonl"))) continue;
        // A file read before goes on from its cursor; helpers would read it from its start.
        if (cursors_.contains(path)) ingest(path, now);
        else paths.append(path);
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
    const double since = historyStart(now);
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
            helper->spend_.rebuild({});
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
    const double since = historyStart(now);
    auto found = cursors_.find(path);
    if (found == cursors_.end() && mtime < since) return false;
    Cursor cursor = found == cursors_.end() ? Cursor{} : *found;
    const qint64 size = st.st_size;
    if (found != cursors_.end() && size == cursor.size && mtime == cursor.mtime) return false;
    if (size < cursor.offset) cursor = Cursor{};

    const qsizetype before = entries_.size() + hits_.size();
    const bool wasStale = stale_;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        read(fd, size, cursor, now);
        ::close(fd);
    }
    cursor.size = size;
    cursor.mtime = mtime;
    cursors_.insert(path, cursor);
    return entries_.size() + hits_.size() != before || stale_ != wasStale;
}

void UsageLedger::read(int fd, qint64 size, Cursor& cursor, double now) {
    const double since = historyStart(now);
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
    // A long line grew the buffer up to the longest line allowed; the memory goes back now
    // instead of staying with the process for good.
    if (qint64(buffer_.capacity()) > chunk_) std::vector<char>().swap(buffer_);
}

void UsageLedger::handleLine(const char* line, qsizetype length, double since) {
    if (length < 3) return;
    Skim verdict = skim(line, length, true);
    if (verdict.kind == Skim::Kind::skip) return;
    if (verdict.kind == Skim::Kind::line) {
        add(std::move(verdict.line), since);
        return;
    }
    add(decodeRow(line, length), since);
}

std::optional<Line> UsageLedger::decodeRow(const char* line, qsizetype length) {
    const auto object = JSONValue::parse(QByteArray::fromRawData(line, length));
    if (!object || object->kind() != JSONValue::Kind::Object) return std::nullopt;
    return ClaudeUsage::parse(*object);
}

std::optional<Line> UsageLedger::readRow(const char* line, qsizetype length) {
    Skim verdict = skim(line, length, false);
    if (verdict.kind == Skim::Kind::skip) return std::nullopt;
    if (verdict.kind == Skim::Kind::line) return std::move(verdict.line);
    return decodeRow(line, length);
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
    usageLedgerDetail::RowScan row(line, length);
    if (!row.run() || row.quota) return Skim::decode();
    // What the JSON reader makes of the row, step by step, from the values found in place.
    if (!row.type.present || !row.type.string) return Skim::skip();
    if (row.type.escaped) return Skim::decode();
    if (!row.type.is("assistant")) return Skim::skip();
    if (!row.stamp.plain()) return row.stamp.escaped ? Skim::decode() : Skim::skip();
    const auto at = Clock::parseIsoUtf8(row.stamp.bytes());
    if (!at) return Skim::skip();
    if (row.message != 1 || row.usage != 1) return Skim::skip();
    if (!row.model.plain() || !row.id.plain()) return Skim::decode(); // defaults and fallbacks
    if (row.model.is("<synthetic>")) return Skim::skip();
    if (row.request.escaped) return Skim::decode();
    const qint64* counts = row.counts;
    if (counts[0] == 0 && counts[1] == 0 && counts[2] == 0 && counts[3] == 0) return Skim::skip();

    // The digest of "id:request id", taken in pieces from the row's bytes. Claude Code writes
    // one reply as several rows that repeat its key: the repeats stop here.
    digest_.reset();
    digest_.addData(row.id.bytes());
    digest_.addData(QByteArrayView(":", 1));
    if (row.request.plain()) digest_.addData(row.request.bytes());
    const ClaudeUsage::Key key = ClaudeUsage::Key::fromDigest(digest_.resultView());
    if (skipKnown && holds(key)) return Skim::skip();

    ClaudeUsage::Rate rate;
    Entry e;
    e.at = *at;
    e.model = model(row.model.at, row.model.size, rate);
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

void UsageLedger::reread(double now) {
    cursors_.clear();
    entries_.clear();
    entries_.squeeze();
    index_.clear();
    spend_.rebuild(entries_);
    hits_.clear();
    unsorted_ = false;
    foldedTo_ = 0;
    lateOld_ = false;
    stale_ = false;
    foldedReplies_ = 0;
    rereadAt_ = now;
    ++rereads_;
    sweep(now);
}

bool UsageLedger::isFolded(const Entry& entry) { return entry.model == foldedModel(); }

double UsageLedger::historyStart(double now) {
    return std::ceil((now - ClaudeUsage::history) / foldSpan) * foldSpan;
}

double UsageLedger::lastOf(const Entry& entry) {
    if (!isFolded(entry)) return entry.at;
    double last;
    std::memcpy(&last, entry.key.words, sizeof last);
    return last;
}

void UsageLedger::fold(double line, const std::optional<ClaudeUsage::Official>& official) {
    const qsizetype n = ClaudeUsage::lowerBound(entries_, line);
    // The times a report may start or end a span at, among the old replies: a refusal's own
    // time, its reset and the starts of its windows; the same for the official reading.
    std::vector<double> cuts;
    const auto windowCuts = [&cuts](double reset) {
        cuts.insert(cuts.end(), {reset, reset - ClaudeUsage::fiveHours, reset - ClaudeUsage::week});
    };
    for (const LimitHit& hit : std::as_const(hits_)) {
        cuts.push_back(hit.at);
        windowCuts(hit.resetsAt);
    }
    if (official) {
        cuts.push_back(official->fetchedAt);
        for (const auto* bucket : {&official->fiveHour, &official->week})
            if (*bucket && (*bucket)->resetsAt) windowCuts(*(*bucket)->resetsAt);
    }
    std::sort(cuts.begin(), cuts.end());
    // Whether a span may start or end after `a` and at or before `b`.
    const auto cutBetween = [&cuts](double a, double b) {
        const auto it = std::upper_bound(cuts.cbegin(), cuts.cend(), a);
        return it != cuts.cend() && *it <= b;
    };

    struct Sum {
        double first = 0, last = 0, cost = 0;
        qint64 counts[4] = {0, 0, 0, 0};
    };
    std::vector<Sum> sums;
    for (qsizetype i = 0; i < n; ++i) {
        const Entry& e = entries_.constData()[i];
        const bool folded = isFolded(e);
        const double last = lastOf(e);
        if (!folded) ++foldedReplies_;
        const qint64 counts[4] = {e.input, e.output, e.cacheRead, e.cacheWrite};
        bool merge = !sums.empty();
        if (merge) {
            const Sum& s = sums.back();
            merge = std::floor(s.first / foldSpan) == std::floor(e.at / foldSpan) && !cutBetween(s.last, e.at);
            for (int k = 0; merge && k < 4; ++k)
                merge = std::abs(s.counts[k] + counts[k]) <= std::numeric_limits<qint32>::max();
        }
        if (!merge) sums.push_back(Sum{e.at, last, 0, {0, 0, 0, 0}});
        Sum& s = sums.back();
        s.last = std::max(s.last, last);
        s.cost += e.cost;
        for (int k = 0; k < 4; ++k)
            s.counts[k] += counts[k];
    }

    // In place, so the list is never held twice; its spare room goes back once it is mostly
    // spare.
    qsizetype at = 0;
    for (const Sum& s : sums) {
        Entry& e = entries_[at++];
        e = Entry();
        e.at = s.first;
        e.cost = s.cost;
        e.input = qint32(s.counts[0]);
        e.output = qint32(s.counts[1]);
        e.cacheRead = qint32(s.counts[2]);
        e.cacheWrite = qint32(s.counts[3]);
        e.key = keyOfLast(s.last);
        e.model = foldedModel();
    }
    std::move(entries_.begin() + n, entries_.end(), entries_.begin() + at);
    entries_.resize(entries_.size() - (n - at));
    if (entries_.capacity() > 2 * entries_.size()) entries_.squeeze();
    index_.rebuild(entries_.size(),
                   [this](qsizetype i) -> const ClaudeUsage::Key& { return entries_.constData()[i].key; });
    spend_.rebuild(entries_);
    foldedTo_ = line;
    lateOld_ = false;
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
    // Past the fold, a reply this old may repeat one whose key went with the fold: the
    // ledger is read afresh instead.
    if (foldedReplies_ > 0 && e.at < foldedTo_ + 3'600'000) {
        stale_ = true;
        return;
    }
    // A row naming the folded entries' model is counted as a reply of an unknown model.
    if (e.model == foldedModel()) e.model = ClaudeUsage::ModelId::of(QStringLiteral("unknown"));
    if (e.at < foldedTo_) lateOld_ = true;
    if (!entries_.isEmpty() && e.at < entries_.last().at) unsorted_ = true;
    const ClaudeUsage::Key key = e.key;
    entries_.append(std::move(e));
    if (!unsorted_) spend_.appended(entries_.last());
    index_.appended(key, [this](qsizetype i) -> const ClaudeUsage::Key& { return entries_.constData()[i].key; });
}

const QList<Entry>& UsageLedger::sorted(double now, const std::optional<ClaudeUsage::Official>& official) {
    const double since = historyStart(now);
    if (stale_ && now >= rereadAt_ + rereadGap) reread(now);
    if (unsorted_) {
        // In place, with the key settling ties, so equal inputs give one order without a
        // second copy of the entries.
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.at < b.at || (a.at == b.at && a.key < b.key); });
        unsorted_ = false;
        index_.rebuild(entries_.size(),
                       [this](qsizetype i) -> const ClaudeUsage::Key& { return entries_.constData()[i].key; });
        spend_.rebuild(entries_);
    }
    if (!entries_.isEmpty() && entries_.first().at < since) {
        // `since` is a ten-minute mark and a folded span lies within one ten minutes, so the
        // span leaves whole, as its replies would have.
        const qsizetype keep = ClaudeUsage::lowerBound(entries_, since);
        entries_.remove(0, keep);
        index_.dropFront(keep);
        spend_.dropFront(keep);
        hits_.removeIf([since](const LimitHit& h) { return h.at < since; });
    }
    // Folding costs a pass over the list, so the line moves an hour at a time, or at once
    // when an old reply came in late.
    const double line = now - foldAge;
    if (folding_ && !entries_.isEmpty() && entries_.first().at < line && (lateOld_ || line >= foldedTo_ + 3'600'000)) {
        const qsizetype below = ClaudeUsage::lowerBound(entries_, line);
        bool plain = false;
        for (qsizetype i = below; i-- > 0 && !plain;)
            plain = !isFolded(entries_[i]);
        if (plain) fold(line, official);
        else foldedTo_ = line;
    }
    return entries_;
}

} // namespace vetra
