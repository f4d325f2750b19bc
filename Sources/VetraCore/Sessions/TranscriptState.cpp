#include "VetraCore/Sessions/TranscriptState.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSONString.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <QRegularExpression>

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

// The JSON writer's form of a key, slashes escaped, as it appears before its colon.
QByteArray jsonKeyBytes(const QString& key) {
    std::string out;
    appendJSONString(out, key.toStdString(), true);
    out += ':';
    return QByteArray::fromStdString(out);
}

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
    if (list.size() > recentMax) list.remove(0, list.size() - recentMax);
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
    for (const QString& k : object.keys()) {
        if (!keys.contains(k)) keys.append(k);
    }
    if (!raw) {
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    const std::string_view bytes = *raw;
    std::size_t window = 0;
    const std::size_t input = bytes.find("\"input\":");
    if (input != std::string_view::npos) window = input + 8;
    QList<std::pair<qint64, QString>> placed;
    for (const QString& k : keys) {
        const QByteArray needle = jsonKeyBytes(k);
        const std::size_t at =
            bytes.find(std::string_view(needle.constData(), std::size_t(needle.size())), window);
        placed.append({at == std::string_view::npos ? std::numeric_limits<qint64>::max() : qint64(at), k});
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
            for (const QString& key : keyOrder(input, raw)) {
                const QByteArray k = key.toUtf8();
                if (auto text = nonBlankText(input[std::string_view(k.constData(), std::size_t(k.size()))])) {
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
