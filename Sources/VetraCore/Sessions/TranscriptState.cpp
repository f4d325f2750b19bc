#include "VetraCore/Sessions/TranscriptState.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSONString.h"
#include "VetraCore/Support/StringIndex.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <unordered_map>
#include <vector>

namespace vetra {

QString rawValue(LineKind kind) {
    switch (kind) {
    case LineKind::assistantText:
        return QStringLiteral("assistant-text");
    case LineKind::assistantTool:
        return QStringLiteral("assistant-tool");
    case LineKind::toolResult:
        return QStringLiteral("tool-result");
    case LineKind::user:
        return QStringLiteral("user");
    case LineKind::woken:
        return QStringLiteral("woken");
    case LineKind::interrupted:
        return QStringLiteral("interrupted");
    }
    return {};
}

std::optional<LineKind> parseLineKind(const QString& raw) {
    for (LineKind k : {LineKind::assistantText, LineKind::assistantTool, LineKind::toolResult, LineKind::user,
                       LineKind::woken, LineKind::interrupted}) {
        if (rawValue(k) == raw) return k;
    }
    return std::nullopt;
}

std::optional<QString> TranscriptState::said() const {
    if (!saidRaw) return std::nullopt;
    return Text::tidy(*saidRaw, 2000);
}

std::optional<PendingCall> TranscriptState::pending() const {
    if (!pendingRaw) return std::nullopt;
    PendingCall out = *pendingRaw;
    if (out.plan) out.plan = Text::tidy(*out.plan, 2000);
    if (out.call) out.call = Text::tidy(*out.call, 600);
    return out;
}

namespace Transcript {

namespace {

// The JSON writer's form of a key between its quotes, slashes escaped.
std::string jsonKeyBody(const QString& key) {
    std::string out;
    appendJSONString(out, key.toStdString(), true);
    return out.substr(1, out.size() - 2);
}

// A polynomial hash modulo 2^61 - 1, fed from a text's last byte to its first.
struct TailHash {
    static constexpr std::uint64_t modulus = (std::uint64_t(1) << 61) - 1;
    static constexpr std::uint64_t base = 0x1f2e3d4c5b6a798ULL % modulus;
    std::uint64_t value = 0;
    void prepend(char c) {
        const unsigned __int128 product = static_cast<unsigned __int128>(value) * base;
        std::uint64_t v = std::uint64_t(product & modulus) + std::uint64_t(product >> 61);
        v += static_cast<unsigned char>(c) + 1;
        while (v >= modulus)
            v -= modulus;
        value = v;
    }
};

// Where each key body is first written as `"body":` in text at or after `from` (npos when
// it is not), as std::string_view::find would say for each, but in one pass over the text.
//
// A body holds no quote that is not escaped and ends on a whole escape, so a match starting
// at a quote ends at the first quote after it that no backslash escapes. The text is read as
// runs from one such quote to the next; every quote inside a run is an escaped one, and
// reading from it ends at the run's last quote as well. So the only body that can start at a
// quote of a run is the run's tail from there, and only when a colon follows the run. Tails
// are hashed from the run's end, so each byte is read a fixed number of times.
std::vector<std::size_t> keyPositions(const std::vector<std::string>& bodies, std::string_view text,
                                      std::size_t from) {
    constexpr std::size_t npos = std::string_view::npos;
    std::vector<std::size_t> found(bodies.size(), npos);
    // Bodies by hash; equal hashes chain through `next`.
    std::unordered_map<std::uint64_t, std::size_t> first;
    std::vector<std::size_t> next(bodies.size(), npos);
    first.reserve(bodies.size());
    for (std::size_t n = bodies.size(); n-- > 0;) {
        TailHash h;
        for (auto it = bodies[n].rbegin(); it != bodies[n].rend(); ++it)
            h.prepend(*it);
        const auto [at, added] = first.try_emplace(h.value, n);
        if (!added) {
            next[n] = at->second;
            at->second = n;
        }
    }

    std::size_t open = bodies.size();
    std::vector<std::size_t> quotes;
    std::size_t start = text.find('"', std::min(from, text.size()));
    while (start != npos && open > 0) {
        quotes.assign(1, start);
        std::size_t i = start + 1;
        while (i < text.size() && text[i] != '"') {
            if (text[i] == '\\') {
                if (i + 1 < text.size() && text[i + 1] == '"') quotes.push_back(i + 1);
                i += 2;
            } else {
                ++i;
            }
        }
        if (i >= text.size()) break;
        const std::size_t end = i; // the run's closing quote
        if (end + 1 < text.size() && text[end + 1] == ':') {
            TailHash h;
            std::size_t k = end;
            for (auto q = quotes.rbegin(); q != quotes.rend(); ++q) {
                while (k > *q + 1)
                    h.prepend(text[--k]);
                const auto it = first.find(h.value);
                if (it == first.end()) continue;
                const std::string_view tail = text.substr(*q + 1, end - *q - 1);
                for (std::size_t n = it->second; n != npos; n = next[n]) {
                    // A body placed already was placed earlier in the text: runs come in text
                    // order, and the tails of one run differ in length.
                    if (found[n] != npos || bodies[n] != tail) continue;
                    found[n] = *q;
                    --open;
                }
            }
        }
        start = end;
    }
    return found;
}

// An object's members by key, found as RowValue::operator[] finds them (the last member
// wins; a key written without escapes matches byte for byte, an escaped one by its decoded
// text), after one pass over the object rather than one per key looked up.
class MemberLookup {
public:
    explicit MemberLookup(RowValue object) {
        const QList<QString> keys = object.keys();
        const std::string_view whole = object.raw();
        // A key's bytes lie between the end of the previous value (or the opening brace)
        // and the start of its own value: blanks, a comma, the quoted key, blanks, a colon.
        const char* gap = whole.data() + 1;
        int i = 0;
        for (RowValue value : object) {
            const std::string_view bytes = value.raw();
            const char* valueStart = bytes.data() - (value.isString() ? 1 : 0);
            const char* open = gap;
            while (*open != '"')
                ++open;
            const char* close = valueStart - 1;
            while (*close != '"')
                --close;
            const std::string_view key(open + 1, std::size_t(close - open - 1));
            if (key.find('\\') == std::string_view::npos) {
                const std::size_t earlier = plainIndex_.findOrAdd(key, plainKeys_.size(), PlainKeyAt{&plainKeys_});
                if (earlier == StringIndex::npos) {
                    plainKeys_.push_back(key);
                    plainMembers_.push_back(i);
                } else {
                    plainMembers_[earlier] = i;
                }
            } else {
                escaped_.insert(keys[i], i);
            }
            values_.push_back(value);
            gap = bytes.data() + bytes.size() + (value.isString() ? 1 : 0);
            ++i;
        }
    }

    RowValue operator[](const QByteArray& key) const {
        int best = -1;
        const std::size_t plain =
            plainIndex_.find(std::string_view(key.constData(), std::size_t(key.size())), PlainKeyAt{&plainKeys_});
        if (plain != StringIndex::npos) best = plainMembers_[plain];
        if (!escaped_.isEmpty()) best = std::max(best, escaped_.value(QString::fromUtf8(key), -1));
        return best < 0 ? RowValue() : values_[std::size_t(best)];
    }

private:
    struct PlainKeyAt {
        const std::vector<std::string_view>* keys;
        std::string_view operator()(std::size_t j) const { return (*keys)[j]; }
    };

    // Keys written without escapes, each with its last member.
    std::vector<std::string_view> plainKeys_;
    std::vector<int> plainMembers_;
    StringIndex plainIndex_;
    QHash<QString, int> escaped_;
    std::vector<RowValue> values_;
};

std::optional<QString> nonBlankText(RowValue v) {
    auto s = v.str();
    if (!s || isBlank(*s)) return std::nullopt;
    return s;
}

QString firstLine(const QString& text) {
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return nl < 0 ? text : text.left(nl);
}

// Drops a leading Markdown heading mark ("^#+\s*").
QString dropHeadingMarks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('#'))
        ++i;
    if (i == 0) return text;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

bool isBlank(const QString& text) {
    for (QChar c : text) {
        if (!c.isSpace()) return false;
    }
    return true;
}

QString clip(const QString& text, int n) {
    // Most transcript text is ASCII, where every character is its own grapheme and the
    // whitespace is plain; handle that without building a grapheme index of the whole text.
    if (n >= 1) {
        QString out;
        out.reserve(std::min<qsizetype>(text.size(), n + 1));
        bool gap = false;
        bool ascii = true;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            if (u == ' ' || (u >= 0x09 && u <= 0x0D)) {
                gap = true;
                continue;
            }
            if (gap && !out.isEmpty()) out += QLatin1Char(' ');
            gap = false;
            out += c;
            if (out.size() > n) break;
        }
        if (ascii) {
            if (out.size() <= n) return out;
            out.truncate(n - 1);
            return out + QChar(0x2026);
        }
    }
    return Text::trim(text, n);
}

std::optional<double> stampTime(RowValue value) {
    const QString stamp = stampString(value);
    if (stamp.size() < 19) return std::nullopt;
    // Nearly every transcript time carries its zone; only zone-less times need the host's
    // calendar, which is costly to look up for every line.
    for (qsizetype i = 19; i < stamp.size(); ++i) {
        const QChar c = stamp[i];
        if (c == QLatin1Char('Z') || c == QLatin1Char('+') || c == QLatin1Char('-')) {
            static const LocalCal utc(QByteArrayLiteral("UTC"));
            return Clock::parseISO(stamp, utc);
        }
    }
    return Clock::parseISO(stamp);
}

void foldLines(const QStringList& lines, const std::function<void(RowValue, std::string_view)>& fold) {
    RowDoc doc;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        if (bytes.size() < 2) continue;
        if (!doc.parseView(bytes.constData(), bytes.size()) || !doc.root().isObject()) continue;
        fold(doc.root(), doc.bytes());
    }
}

void remember(TranscriptState& state, LiveTailItem item) {
    if (!state.recent) state.recent = QList<LiveTailItem>();
    auto& list = *state.recent;
    list.append(std::move(item));
    if (list.size() > recentMax) {
        list.remove(0, list.size() - recentMax);
        // Removing from the front leaves the room there, and a shared list (the watcher folds
        // into a copy of the state it keeps) grows on its next append while keeping that room:
        // over a long session the list would hold room for every step it ever took.
        if (list.capacity() > 2 * recentMax) list.squeeze();
    }
}

QList<LiveQuestion> questionsOf(RowValue input) {
    QList<LiveQuestion> out;
    QList<RowValue> candidates;
    const RowValue questions = input["questions"];
    if (questions.isArray()) {
        for (RowValue c : questions)
            candidates.append(c);
    } else {
        candidates.append(input);
    }
    for (RowValue c : candidates) {
        auto question = c["question"].str();
        if (!question) continue;
        const QString text = Text::tidy(*question, 600);
        if (text.isEmpty()) continue;
        QStringList labels;
        for (RowValue o : c["options"]) {
            std::optional<QString> label = o.str();
            if (!label) label = o["label"].str();
            if (!label) continue;
            const QString cut = clip(*label, 60);
            if (!cut.isEmpty()) labels.append(cut);
        }
        if (labels.size() > 6) labels = labels.mid(0, 6);
        LiveQuestion q{text, std::nullopt};
        if (!labels.isEmpty()) q.options = labels;
        out.append(q);
        if (out.size() == 4) break;
    }
    return out;
}

QList<QString> keyOrder(RowValue object, std::optional<std::string_view> raw) {
    QList<QString> keys;
    QSet<QString> seen;
    for (const QString& k : object.keys()) {
        const qsizetype before = seen.size();
        seen.insert(k);
        if (seen.size() > before) keys.append(k);
    }
    if (!raw) {
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    const std::string_view bytes = *raw;
    std::size_t window = 0;
    const std::size_t input = bytes.find("\"input\":");
    if (input != std::string_view::npos) window = input + 8;
    std::vector<std::string> bodies;
    bodies.reserve(std::size_t(keys.size()));
    for (const QString& k : keys)
        bodies.push_back(jsonKeyBody(k));
    const std::vector<std::size_t> found = keyPositions(bodies, bytes, window);
    QList<std::pair<qint64, QString>> placed;
    placed.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const std::size_t at = found[std::size_t(i)];
        placed.append({at == std::string_view::npos ? std::numeric_limits<qint64>::max() : qint64(at), keys[i]});
    }
    std::sort(placed.begin(), placed.end());
    QList<QString> out;
    for (const auto& p : placed)
        out.append(p.second);
    return out;
}

QString toolArgument(const QString& name, RowValue input, std::optional<std::string_view> raw) {
    std::optional<QString> value;
    const QList<LiveQuestion> questions = questionsOf(input);
    if (!questions.isEmpty()) {
        value = questions.first().text;
    } else {
        if (auto plan = input["plan"].nonEmptyStr()) {
            const QString heading = dropHeadingMarks(firstLine(plan->trimmed()));
            if (!heading.isEmpty()) value = heading;
        }
        if (!value) {
            std::optional<QString> path;
            for (const char* key : {"file_path", "notebook_path", "path"}) {
                if ((path = input[key].nonEmptyStr())) break;
            }
            if (auto command = input["command"].nonEmptyStr()) {
                value = command;
            } else if (path) {
                value = Text::basename(*path);
            } else {
                for (const char* key : {"pattern", "description", "query", "prompt", "url"}) {
                    if ((value = input[key].nonEmptyStr())) break;
                }
            }
        }
        if (!value && input.isObject()) {
            const MemberLookup members(input);
            for (const QString& key : keyOrder(input, raw)) {
                if (auto text = nonBlankText(members[key.toUtf8()])) {
                    value = text;
                    break;
                }
            }
        }
        if (!value) return name;
    }
    return clip(*value, 44);
}

PendingCall pendingSource(const QString& name, RowValue input) {
    if (name == QLatin1String("AskUserQuestion")) {
        const QList<LiveQuestion> questions = questionsOf(input);
        if (!questions.isEmpty()) return PendingCall{questions, std::nullopt, std::nullopt};
    }
    if (name == QLatin1String("ExitPlanMode")) {
        if (auto plan = nonBlankText(input["plan"])) return PendingCall{std::nullopt, plan, std::nullopt};
    }
    for (const char* key :
         {"command", "file_path", "notebook_path", "path", "pattern", "url", "description", "query"}) {
        if (auto call = nonBlankText(input[key])) return PendingCall{std::nullopt, std::nullopt, call};
    }
    return PendingCall{};
}

PendingCall pendingOf(const QString& name, RowValue input) {
    PendingCall p = pendingSource(name, input);
    if (p.plan) p.plan = Text::tidy(*p.plan, 2000);
    if (p.call) p.call = Text::tidy(*p.call, 600);
    return p;
}

std::optional<QString> textOf(RowValue content) {
    if (content.isString()) return nonBlankText(content);
    if (!content.isArray()) return std::nullopt;
    QList<RowValue> blocks;
    for (RowValue b : content)
        blocks.append(b);
    for (auto it = blocks.crbegin(); it != blocks.crend(); ++it) {
        if (!it->isObject() || !(*it)["type"].is("text")) continue;
        if (auto text = nonBlankText((*it)["text"])) return text;
    }
    return std::nullopt;
}

QString allText(RowValue content) {
    if (content.isString()) return content.string();
    if (!content.isArray()) return {};
    QStringList parts;
    for (RowValue b : content) {
        if (b.isObject() && b["type"].is("text") && b["text"].isString()) {
            parts.append(b["text"].string());
        } else {
            parts.append(QString());
        }
    }
    return parts.join(QLatin1Char('\n'));
}

RowValue hasBlock(RowValue content, std::string_view type) {
    RowValue found;
    for (RowValue b : content) {
        if (b.isObject() && b["type"].is(type)) found = b;
    }
    return found;
}

QString stampString(RowValue value) {
    switch (value.kind()) {
    case RowValue::Kind::String:
        return value.string();
    case RowValue::Kind::True:
        return QStringLiteral("true");
    case RowValue::Kind::False:
        return QStringLiteral("false");
    case RowValue::Kind::Number:
        return value.plainText();
    default:
        return {};
    }
}

QString lineKey(RowValue row, const QString& prefix) {
    if (auto uuid = row["uuid"].nonEmptyStr()) return *uuid;
    return prefix + QLatin1Char('@') + stampString(row["timestamp"]);
}

QString shortModel(const QString& model) {
    const QString lower = model.toLower();
    if (lower.contains(QLatin1String("opus"))) return QStringLiteral("Opus");
    if (lower.contains(QLatin1String("sonnet"))) return QStringLiteral("Sonnet");
    if (lower.contains(QLatin1String("haiku"))) return QStringLiteral("Haiku");
    return model;
}

QString commandString(RowValue value) {
    if (value.isString()) return value.string();
    if (!value.isArray()) return {};
    QStringList words;
    for (RowValue w : value)
        words.append(w.plainText());
    return words.join(QLatin1Char(' '));
}

qint64 runningAgents(const TranscriptState& state, double now) {
    if (!state.agents) return 0;
    qint64 n = 0;
    for (double started : *state.agents) {
        if (started == 0 || now - started < agentPatienceMs) ++n;
    }
    return n;
}

void agentStarted(TranscriptState& state, RowValue taskId, std::optional<double> at) {
    auto id = taskId.nonEmptyStr();
    if (!id) return;
    if (!state.agents) state.agents = QMap<QString, double>();
    state.agents->insert(*id, at.value_or(state.lastAt));
}

void agentsStopped(TranscriptState& state, const QString& text) {
    if (!state.agents) return;
    for (const QString& id : stoppedTasks(text))
        state.agents->remove(id);
}

QStringList stoppedTasks(const QString& text) {
    QStringList out;
    if (!text.contains(QLatin1String("<task-notification>"))) return out;
    static const QRegularExpression re(
        QStringLiteral("<task-id>([^<]+)</task-id>[\\s\\S]*?<status>([^<]+)</status>"));
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString id = m.captured(1).trimmed();
        if (m.captured(2).trimmed() != QLatin1String("running")) out.append(id);
    }
    return out;
}

} // namespace Transcript

} // namespace vetra
