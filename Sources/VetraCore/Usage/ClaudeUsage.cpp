#include "VetraCore/Usage/ClaudeUsage.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/Text.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

namespace vetra {
namespace ClaudeUsage {

namespace {

// Counts beyond this are held at it, so four of them always add up without overflow.
constexpr double countLimit = 1e15;

qint64 count(const std::optional<JSONValue>& value) {
    const auto n = JSON::num(value);
    if (!n) return 0;
    return static_cast<qint64>(std::clamp(std::trunc(*n), -countLimit, countLimit));
}

std::optional<QString> text(const std::optional<JSONValue>& value) {
    if (!value) return std::nullopt;
    return value->string();
}

std::optional<JSONValue> at(const JSONValue& object, const QString& key) { return object.member(key); }

bool isObject(const std::optional<JSONValue>& v) { return v && v->kind() == JSONValue::Kind::Object; }

constexpr EnumRow<Window> kWindows[] = {{Window::fiveHour, "five_hour"}, {Window::week, "seven_day"}};
constexpr EnumRow<Plan> kPlans[] = {{Plan::pro, "pro"}, {Plan::max5, "max5"}, {Plan::max20, "max20"}};
constexpr EnumRow<Plan> kPlanLabels[] = {
    {Plan::pro, "Pro"}, {Plan::max5, "Max 5x"}, {Plan::max20, "Max 20x"}};

} // namespace

Key Key::of(QByteArrayView text) {
    return fromDigest(QCryptographicHash::hash(text, QCryptographicHash::Blake2s_128));
}

Key Key::fromDigest(QByteArrayView digest) {
    Key key;
    if (digest.size() < qsizetype(sizeof key.words)) return key;
    std::memcpy(key.words, digest.data(), sizeof key.words);
    return key;
}

namespace {

// Every model id met so far, never removed, so a reference to a name stays valid for the
// life of the process. Sweep helpers intern from their own threads, hence the lock.
struct ModelTable {
    struct Row {
        QString name;
        Rate rate;
    };
    std::mutex lock;
    std::deque<Row> rows;
    QHash<QString, quint32> index;

    ModelTable() {
        const QString unknown = QStringLiteral("unknown");
        rows.push_back({unknown, ClaudeUsage::rate(unknown)});
        index.insert(unknown, 0);
    }
    static ModelTable& shared() {
        static ModelTable table;
        return table;
    }
};

} // namespace

ModelId ModelId::of(const QString& model) {
    ModelTable& t = ModelTable::shared();
    std::lock_guard guard(t.lock);
    const auto it = t.index.constFind(model);
    if (it != t.index.cend()) return ModelId(*it);
    const auto n = quint32(t.rows.size());
    t.rows.push_back({model, ClaudeUsage::rate(model)});
    t.index.insert(model, n);
    return ModelId(n);
}

const QString& ModelId::name() const {
    ModelTable& t = ModelTable::shared();
    std::lock_guard guard(t.lock);
    return t.rows[index_].name;
}

Rate ModelId::rate() const {
    ModelTable& t = ModelTable::shared();
    std::lock_guard guard(t.lock);
    return t.rows[index_].rate;
}

Entry::Entry(double at_, const QString& model_, qint64 input_, qint64 output_, qint64 cacheRead_,
             qint64 cacheWrite_, QByteArrayView key_)
    : at(at_), input(held(input_)), output(held(output_)), cacheRead(held(cacheRead_)), cacheWrite(held(cacheWrite_)),
      key(Key::of(key_)),
      model(ModelId::of(model_)) {
    cost = ClaudeUsage::cost(model_, input, output, cacheRead, cacheWrite);
}

qint32 Entry::held(qint64 count) {
    constexpr qint64 bound = std::numeric_limits<qint32>::max();
    return qint32(std::clamp(count, -bound, bound));
}

QString rawValue(Window window) { return rawText(kWindows, window); }
std::optional<Window> parseWindow(const QString& raw) { return parseText(kWindows, raw); }

double roundedMinute(double ms) { return std::round(ms / 60'000) * 60'000; }
double roundedMinuteFromSeconds(double seconds) { return roundedMinute(seconds * 1000); }

std::optional<Line> parse(const JSONValue& object) {
    if (text(at(object, QStringLiteral("type"))) != QStringLiteral("assistant")) return std::nullopt;
    const auto stamp = text(at(object, QStringLiteral("timestamp")));
    if (!stamp) return std::nullopt;
    const auto when = Clock::parseISO(*stamp);
    if (!when) return std::nullopt;

    if (const auto quota = at(object, QStringLiteral("quotaLimits")); isObject(quota)) {
        const auto status = text(quota->member(QStringLiteral("status")));
        const auto type = text(quota->member(QStringLiteral("rateLimitType")));
        const auto resets = JSON::num(quota->member(QStringLiteral("resetsAt")));
        const auto window = type ? parseWindow(*type) : std::nullopt;
        if (status == QStringLiteral("rejected") && window && resets)
            return Line(LimitHit{*when, *window, roundedMinuteFromSeconds(*resets)});
    }

    const auto message = at(object, QStringLiteral("message"));
    if (!isObject(message)) return std::nullopt;
    const auto usage = message->member(QStringLiteral("usage"));
    if (!isObject(usage)) return std::nullopt;
    const QString model = text(message->member(QStringLiteral("model"))).value_or(QStringLiteral("unknown"));
    if (model == u"<synthetic>") return std::nullopt;

    QString key = text(message->member(QStringLiteral("id")))
                      .value_or(text(at(object, QStringLiteral("uuid"))).value_or(*stamp));
    key += u':';
    if (const auto request = text(at(object, QStringLiteral("requestId")))) key += *request;

    const qint64 input = count(usage->member(QStringLiteral("input_tokens")));
    const qint64 output = count(usage->member(QStringLiteral("output_tokens")));
    const qint64 cacheRead = count(usage->member(QStringLiteral("cache_read_input_tokens")));
    const qint64 cacheWrite = count(usage->member(QStringLiteral("cache_creation_input_tokens")));
    if (input + output + cacheRead + cacheWrite == 0) return std::nullopt;
    return Line(Entry(*when, model, input, output, cacheRead, cacheWrite, key.toUtf8()));
}

Rate rate(const QString& model) {
    const QString m = model.toLower();
    const auto has = [&](const char* s) { return m.contains(QLatin1String(s)); };
    if (has("fable") || has("mythos")) return {10, 50};
    if (has("opus-5-5")) return {4, 20};
    if (has("opus-4-1") || has("opus-4-2") || has("3-opus") || m.endsWith(QLatin1String("opus-4")))
        return {15, 75};
    if (has("opus")) return {5, 25};
    if (has("sonnet-5")) return {2, 10};
    if (has("sonnet")) return {3, 15};
    if (has("haiku-3") || has("3-5-haiku")) return {0.8, 4};
    if (has("haiku")) return {1, 5};
    return {5, 25};
}

double cost(const QString& model, qint64 input, qint64 output, qint64 cacheRead, qint64 cacheWrite) {
    const Rate r = rate(model);
    return (double(input) * r.input + double(output) * r.output + double(cacheRead) * r.input * 0.1 +
            double(cacheWrite) * r.input * 1.25) /
           1'000'000;
}

QString modelName(const QString& model) {
    const QString lower = model.toLower();
    static const char* families[] = {"fable", "mythos", "opus", "sonnet", "haiku"};
    for (const char* family : families) {
        const qsizetype index = lower.indexOf(QLatin1String(family));
        if (index < 0) continue;
        QString word = QString::fromLatin1(family);
        word[0] = word[0].toUpper();
        const QStringList pieces =
            lower.mid(index + qsizetype(qstrlen(family))).split(u'-', Qt::SkipEmptyParts);
        QStringList kept;
        for (qsizetype i = 0; i < std::min<qsizetype>(2, pieces.size()); ++i) {
            const QString& p = pieces[i];
            const bool digits = std::all_of(p.begin(), p.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            if (!p.isEmpty() && p.size() <= 2 && digits) kept.append(p);
        }
        return kept.isEmpty() ? word : word + u' ' + kept.join(u'.');
    }
    QString plain = model;
    plain.remove(QStringLiteral("claude-"));
    return plain;
}

Level level(double percent) {
    if (percent >= 90) return Level::critical;
    if (percent >= 75) return Level::warn;
    return Level::ok;
}

qsizetype lowerBound(const QList<Entry>& entries, double t) {
    const auto it = std::lower_bound(entries.cbegin(), entries.cend(), t,
                                     [](const Entry& e, double value) { return e.at < value; });
    return it - entries.cbegin();
}

// ---- plans ----

QString rawValue(Plan plan) { return rawText(kPlans, plan); }
std::optional<Plan> parsePlan(const QString& raw) { return parseText(kPlans, raw); }
QString label(Plan plan) { return rawText(kPlanLabels, plan); }

double fiveHourBudget(Plan plan) {
    switch (plan) {
    case Plan::pro:
        return 40;
    case Plan::max5:
        return 200;
    case Plan::max20:
        return 800;
    }
    return 40;
}

double weekBudget(Plan plan) {
    switch (plan) {
    case Plan::pro:
        return 500;
    case Plan::max5:
        return 2'500;
    case Plan::max20:
        return 10'000;
    }
    return 500;
}

std::optional<Plan> planFromTier(const std::optional<QString>& tier) {
    if (!tier) return std::nullopt;
    const QString t = tier->toLower();
    if (t.contains(u"max_20x") || t.contains(u"max20")) return Plan::max20;
    if (t.contains(u"max_5x") || t.contains(u"max5") || t.contains(u"max")) return Plan::max5;
    if (t.contains(u"pro")) return Plan::pro;
    return std::nullopt;
}

// ---- official readings ----

namespace {

std::optional<double> isoMinute(const std::optional<JSONValue>& value) {
    const auto s = text(value);
    if (!s) return std::nullopt;
    const auto ms = Clock::parseISO(*s);
    if (!ms) return std::nullopt;
    return roundedMinute(*ms);
}

std::optional<Official::Bucket> usageBucket(const JSONValue& object, const QString& key) {
    const auto value = object.member(key);
    if (!isObject(value)) return std::nullopt;
    const auto percent = JSON::num(value->member(QStringLiteral("utilization")));
    if (!percent) return std::nullopt;
    return Official::Bucket{*percent, isoMinute(value->member(QStringLiteral("resets_at")))};
}

std::optional<JSONValue> parseObject(const QByteArray& data) {
    auto value = JSONValue::parse(data);
    if (!value || value->kind() != JSONValue::Kind::Object) return std::nullopt;
    return value;
}

} // namespace

std::optional<Official> Official::parse(const JSONValue& object, double fetchedAt) {
    if (object.kind() != JSONValue::Kind::Object) return std::nullopt;
    Official out;
    out.fetchedAt = fetchedAt;
    out.fiveHour = usageBucket(object, QStringLiteral("five_hour"));
    out.week = usageBucket(object, QStringLiteral("seven_day"));
    if (auto b = usageBucket(object, QStringLiteral("seven_day_opus"))) out.models.insert(QStringLiteral("Opus"), *b);
    if (auto b = usageBucket(object, QStringLiteral("seven_day_sonnet")))
        out.models.insert(QStringLiteral("Sonnet"), *b);
    const auto limits = object.member(QStringLiteral("limits"));
    bool allObjects = limits && limits->kind() == JSONValue::Kind::Array;
    if (allObjects)
        for (const auto& item : limits->items())
            allObjects = allObjects && item.kind() == JSONValue::Kind::Object;
    if (allObjects) {
        for (const auto& item : limits->items()) {
            if (text(item.member(QStringLiteral("kind"))) != QStringLiteral("weekly_scoped")) continue;
            const auto percent = JSON::num(item.member(QStringLiteral("percent")));
            if (!percent) continue;
            const auto scope = item.member(QStringLiteral("scope"));
            if (!isObject(scope)) continue;
            const auto model = scope->member(QStringLiteral("model"));
            if (!isObject(model)) continue;
            const auto name = text(model->member(QStringLiteral("display_name")));
            if (!name) continue;
            out.models.insert(*name, Bucket{*percent, isoMinute(item.member(QStringLiteral("resets_at")))});
        }
    }
    if (!out.fiveHour && !out.week) return std::nullopt;
    return out;
}

ClaudeJSON readClaudeJSON(const QByteArray& data) {
    ClaudeJSON out;
    const auto root = parseObject(data);
    if (!root) return out;
    if (const auto account = root->member(QStringLiteral("oauthAccount")); isObject(account))
        out.tier = text(account->member(QStringLiteral("userRateLimitTier")));
    if (const auto cached = root->member(QStringLiteral("cachedUsageUtilization")); isObject(cached)) {
        const auto fetchedAt = JSON::num(cached->member(QStringLiteral("fetchedAtMs")));
        const auto utilization = cached->member(QStringLiteral("utilization"));
        if (fetchedAt && isObject(utilization)) out.official = Official::parse(*utilization, *fetchedAt);
    }
    return out;
}

std::optional<Official> readStatusLine(const QByteArray& data, double at) {
    const auto root = parseObject(data);
    if (!root) return std::nullopt;
    const auto limits = root->member(QStringLiteral("rate_limits"));
    if (!isObject(limits)) return std::nullopt;
    const auto bucket = [&](const QString& key) -> std::optional<Official::Bucket> {
        const auto value = limits->member(key);
        if (!isObject(value)) return std::nullopt;
        const auto percent = JSON::num(value->member(QStringLiteral("used_percentage")));
        if (!percent) return std::nullopt;
        std::optional<double> resets;
        if (const auto s = JSON::num(value->member(QStringLiteral("resets_at"))))
            resets = roundedMinuteFromSeconds(*s);
        return Official::Bucket{*percent, resets};
    };
    Official out;
    out.fetchedAt = at;
    out.fiveHour = bucket(QStringLiteral("five_hour"));
    out.week = bucket(QStringLiteral("seven_day"));
    if (!out.fiveHour && !out.week) return std::nullopt;
    return out;
}

} // namespace ClaudeUsage
} // namespace vetra
