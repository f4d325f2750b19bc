#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <compare>
#include <optional>
#include <variant>
#include <vector>

namespace vetra {

class LocalCal;

// How much of Claude Code's usage limits is spent: values and pure functions only. Every
// function that needs the time takes `now` in milliseconds since 1970.
namespace ClaudeUsage {

inline constexpr double fiveHours = 18'000'000;
inline constexpr double week = 604'800'000;
// How far back transcript lines are kept and files are read (15 days).
inline constexpr double history = 1'296'000'000;

// List prices in dollars per million tokens.
struct Rate {
    double input = 0;
    double output = 0;
};

// The de-duplication key of a reply: the first 96 bits of a Blake2s digest of its text
// (message id, or uuid, or timestamp, then ":" and the request id). Hundreds of thousands of
// replies are held at once, so the ledger keeps these 12 bytes instead of the text; two keys
// of a million meet by chance about once in 10^16 sweeps.
struct Key {
    // Little-endian words of the digest; `hi()` (its first 8 bytes) orders keys first.
    quint32 words[3] = {0, 0, 0};

    static Key of(QByteArrayView text);
    // The first 12 bytes of a digest.
    static Key fromDigest(QByteArrayView digest);

    quint64 hi() const { return quint64(words[1]) << 32 | words[0]; }
    quint32 lo() const { return words[2]; }
    friend std::strong_ordering operator<=>(const Key& a, const Key& b) {
        if (const auto c = a.hi() <=> b.hi(); c != 0) return c;
        return a.lo() <=> b.lo();
    }
    bool operator==(const Key&) const = default;
    // Whether this is the key of that text.
    friend bool operator==(const Key& key, const QByteArray& text) { return key == of(text); }
    friend bool operator==(const Key& key, const char* text) { return key == of(QByteArrayView(text)); }
    friend size_t qHash(const Key& key, size_t seed = 0) noexcept { return qHash(key.hi() ^ key.lo(), seed); }
};

// A model id, held once per process: entries carry its index instead of their own string.
class ModelId {
public:
    ModelId() = default;
    static ModelId of(const QString& model);
    const QString& name() const;
    Rate rate() const;
    quint32 index() const { return index_; }

    bool operator==(const ModelId&) const = default;
    friend bool operator==(const ModelId& id, const QString& model) { return id.name() == model; }
    friend bool operator==(const ModelId& id, const char* model) { return id.name() == QLatin1String(model); }

private:
    explicit ModelId(quint32 index) : index_(index) {}
    quint32 index_ = 0; // 0 is "unknown"
};

// One assistant reply, 48 bytes.
struct Entry {
    // The figures the report sums sit together at the front, so its passes over thousands of
    // entries read as little memory as they can.
    double at = 0;
    double cost = 0; // list-price dollars, computed once
    // Token counts of one reply, held within +-(2^31 - 1): a reply's counts are bounded by a
    // context window of at most a few million tokens, so the bound only stops a broken row.
    qint32 input = 0;
    qint32 output = 0;
    qint32 cacheRead = 0;
    qint32 cacheWrite = 0;
    Key key;
    ModelId model;

    Entry() = default;
    Entry(double at, const QString& model, qint64 input, qint64 output, qint64 cacheRead, qint64 cacheWrite,
          QByteArrayView key);
    // A count as held in an entry.
    static qint32 held(qint64 count);
    qint64 tokens() const { return qint64(input) + output + cacheRead + cacheWrite; }
    bool operator==(const Entry&) const = default;
};
static_assert(sizeof(Entry) == 48, "the ledger holds hundreds of thousands of entries");

enum class Window { fiveHour, week };
QString rawValue(Window window); // "five_hour", "seven_day"
std::optional<Window> parseWindow(const QString& raw);

} // namespace ClaudeUsage
} // namespace vetra
Q_DECLARE_TYPEINFO(vetra::ClaudeUsage::Entry, Q_RELOCATABLE_TYPE);
namespace vetra {
namespace ClaudeUsage {

// A request Claude refused because a limit was reached.
struct LimitHit {
    double at = 0;
    Window window = Window::fiveHour;
    double resetsAt = 0; // whole minute
    bool operator==(const LimitHit&) const = default;
};

// entry or hit
using Line = std::variant<Entry, LimitHit>;

enum class Level { ok, warn, critical };

// One transcript line decoded as a JSON object.
std::optional<Line> parse(const JSONValue& object);

// List prices in dollars per million tokens.
Rate rate(const QString& model);
double cost(const QString& model, qint64 input, qint64 output, qint64 cacheRead, qint64 cacheWrite);
// "Opus 4.1" for "claude-opus-4-1-20250805".
QString modelName(const QString& model);
Level level(double percent);
// First index whose `at` is at least t, for entries sorted by `at`.
qsizetype lowerBound(const QList<Entry>& entries, double t);

// Seconds since 1970 to ms, rounded to the nearest minute (halves away from zero).
double roundedMinuteFromSeconds(double seconds);
double roundedMinute(double ms);

// ---- plans and official readings ----

enum class Plan { pro, max5, max20 };
QString rawValue(Plan plan);
std::optional<Plan> parsePlan(const QString& raw); // exactly "pro", "max5", "max20"
QString label(Plan plan);
double fiveHourBudget(Plan plan);
double weekBudget(Plan plan);
std::optional<Plan> planFromTier(const std::optional<QString>& tier);

struct Official {
    struct Bucket {
        double percent = 0;
        std::optional<double> resetsAt;
        bool operator==(const Bucket&) const = default;
    };
    double fetchedAt = 0;
    std::optional<Bucket> fiveHour;
    std::optional<Bucket> week;
    QMap<QString, Bucket> models;
    bool operator==(const Official&) const = default;

    // The usage object of the usage endpoint.
    static std::optional<Official> parse(const JSONValue& object, double fetchedAt);
};

struct ClaudeJSON {
    std::optional<Official> official;
    std::optional<QString> tier;
};
// Claude Code's configuration file ".claude.json".
ClaudeJSON readClaudeJSON(const QByteArray& data);
// The saved status-line input; `at` (the file's modification time) becomes fetchedAt.
std::optional<Official> readStatusLine(const QByteArray& data, double at);

// ---- the report ----

struct Source {
    enum class Kind { official, calibrated, limitHit, plan };
    Kind kind = Kind::plan;
    double at = 0;      // official, calibrated
    bool usage = false; // calibrated: from an official reading (true) or a refusal (false)
    static Source official(double at) { return {Kind::official, at, false}; }
    static Source calibrated(double at, bool usage) { return {Kind::calibrated, at, usage}; }
    static Source limitHit() { return {Kind::limitHit, 0, false}; }
    static Source plan() { return {Kind::plan, 0, false}; }
    bool operator==(const Source&) const = default;
};

struct Meter {
    double percent = 0;
    std::optional<double> resetsAt;
    double startedAt = 0;
    double cost = 0;
    qint64 tokens = 0;
    Source source;
    bool operator==(const Meter&) const = default;
};

struct ModelDay {
    QString model;
    qint64 tokens = 0;
    double cost = 0;
    bool operator==(const ModelDay&) const = default;
};

struct ModelLimit {
    QString name;
    double percent = 0;
    std::optional<double> resetsAt;
    bool operator==(const ModelLimit& o) const {
        return name == o.name && percent == o.percent && resetsAt.value_or(0) == o.resetsAt.value_or(0);
    }
};

struct Report {
    std::optional<Meter> fiveHour;
    Meter week;
    QList<ModelLimit> models;
    QList<ModelDay> today;
    Plan plan = Plan::pro;
    bool planDetected = false;

    double todayCost() const;
    qint64 todayTokens() const;
    bool operator==(const Report&) const = default;
};

struct Spend {
    double cost = 0;
    qint64 tokens = 0;
};
struct Ceiling {
    double dollars = 0;
    double at = 0;
    bool usage = false;
};

// Running totals of entries sorted by time, kept by the entries' owner beside them, so the
// spend between two times costs two binary searches and at most two blocks of entries
// however many lie between, in all and for each model id. Entries may only be appended at
// the end or dropped from the front; anything else (a sort) calls `rebuild`. About 16 bytes
// per 256 entries, and 24 more for each model id.
class SpendIndex {
public:
    static constexpr qsizetype block = 256;
    struct ModelSpend {
        double cost = 0;
        qint64 tokens = 0;
        qint64 replies = 0; // entries
    };

    // Indexes the entries afresh.
    void rebuild(const QList<Entry>& sorted);
    // The entry just appended at the end.
    void appended(const Entry& entry);
    // The first `n` entries left the list.
    void dropFront(qsizetype n);
    // Cost and tokens of the entries at positions [from, to) of the list it follows.
    Spend sum(const QList<Entry>& sorted, qsizetype from, qsizetype to) const;
    // The same for each model id, by the id's index (ids with no entries there have none).
    std::vector<ModelSpend> sumByModel(const QList<Entry>& sorted, qsizetype from, qsizetype to) const;
    // The model id of an index `sumByModel` gave.
    ModelId model(size_t index) const { return index < models_.size() ? models_[index] : ModelId(); }
    // Entries indexed (the list's size when in step with it).
    qsizetype size() const { return qsizetype(count_ - dropped_); }

private:
    // marks_[j]: totals of every entry ever appended before absolute position (first_ + j) × block.
    std::vector<Spend> marks_{Spend{}};
    qint64 first_ = 0;
    qint64 dropped_ = 0; // absolute position of the list's first entry
    qint64 count_ = 0;   // absolute position after its last entry
    Spend running_;
    // byModel_[m][j]: the same totals for the entries of the model id of index m alone.
    std::vector<std::vector<ModelSpend>> byModel_;
    std::vector<ModelSpend> modelRunning_;
    std::vector<ModelId> models_;
};

QList<double> windowStarts(const QList<Entry>& entries, double from, double to);
std::optional<double> openWindow(const QList<Entry>& entries, double now, double closedAt);
Spend spend(const QList<Entry>& entries, double from, double to);
// The same through an index that follows the entries (none: summed one by one).
Spend spend(const QList<Entry>& entries, const SpendIndex* index, double from, double to);
std::optional<Ceiling> ceiling(const QList<Entry>& entries, const QList<LimitHit>& hits,
                               const std::optional<Official>& official, Window window);
double unrefused(const QList<Entry>& entries, const QList<LimitHit>& hits, double since, double closedAt,
                 double now);
Report report(const QList<Entry>& sorted, const QList<LimitHit>& hits, const std::optional<Official>& official,
              Plan plan, bool planDetected, double now, double dayStart);
// The same with sums over spans taken from an index that follows `sorted`: the cost of a
// report no longer grows with the entries of the week, only with today's.
Report report(const QList<Entry>& sorted, const SpendIndex& index, const QList<LimitHit>& hits,
              const std::optional<Official>& official, Plan plan, bool planDetected, double now, double dayStart);

// ---- words ----

QString dollars(double amount);
std::optional<QString> resetWords(std::optional<double> at, double now, bool use24, const LocalCal& cal);
QString untilWords(double at, double now);
QString agoWords(double at, double now);
QString sourceWords(const Source& source, Plan plan, double now);

} // namespace ClaudeUsage

} // namespace vetra
