#include "VetraCore/AgentsScreen/AgentsLive.h"

#include "VetraCore/Support/Text.h"

#include <QSet>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vetra {
namespace AgentsLive {
namespace {

bool isBlank(const QString& text) { return JSFormat::trim(text).isEmpty(); }

// The value of the first listed key that is present and not null.
std::optional<JSONValue> firstOf(const JSONObject& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto v = lookupMember(object, QString::fromLatin1(key));
        if (v && !v->isNull()) return v;
    }
    return std::nullopt;
}

std::optional<JSONValue> memberOf(const JSONObject& object, const char* key) {
    return lookupMember(object, QString::fromLatin1(key));
}

// A non-blank string, trimmed.
std::optional<QString> trimmedText(const std::optional<JSONValue>& v) {
    if (!v) return std::nullopt;
    auto s = v->string();
    if (!s) return std::nullopt;
    QString t = JSFormat::trim(*s);
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// A non-blank string, as it was.
std::optional<QString> keptText(const std::optional<JSONValue>& v) {
    if (!v) return std::nullopt;
    auto s = v->string();
    if (!s || isBlank(*s)) return std::nullopt;
    return s;
}

std::optional<qint64> asCount(const std::optional<JSONValue>& v) {
    auto n = asNumber(v);
    if (!n) return std::nullopt;
    if (*n >= 9e18) return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(std::trunc(*n));
}

QString lastPiece(const QString& path) {
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

std::optional<QList<LiveQuestion>> questionsOf(const QList<LiveQuestion>& in) {
    QList<LiveQuestion> out;
    for (const LiveQuestion& q : in) {
        if (isBlank(q.text)) continue;
        LiveQuestion kept{q.text, std::nullopt};
        if (q.options) {
            QStringList options;
            for (const QString& o : *q.options)
                if (!isBlank(o)) options.append(o);
            if (!options.isEmpty()) kept.options = options;
        }
        out.append(kept);
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

AgentTailItem tailItemOf(const JSONObject& o) {
    AgentTailItem item;
    const auto kind = firstOf(o, {"kind", "type"});
    const QString k = kind ? kind->looseString() : QStringLiteral("text");
    if (k == QLatin1String("tool")) item.kind = AgentTailItem::Kind::tool;
    else if (k == QLatin1String("error")) item.kind = AgentTailItem::Kind::error;
    else if (k == QLatin1String("prompt")) item.kind = AgentTailItem::Kind::prompt;
    else item.kind = AgentTailItem::Kind::text;
    if (auto n = memberOf(o, "name")) item.name = n->string();
    if (auto t = memberOf(o, "text")) item.text = t->string();
    item.at = asNumber(firstOf(o, {"at", "ts"}));
    return item;
}

std::optional<AgentLive> liveOf(const JSONObject& item, double now) {
    AgentLive live;
    const auto idValue = firstOf(item, {"id", "sessionId"});
    live.id = idValue ? JSFormat::trim(idValue->looseString()) : QString();
    if (live.id.isEmpty()) return std::nullopt;

    const auto activityValue = memberOf(item, "activity");
    const JSONObject activity = activityValue ? activityValue->members() : JSONObject();
    if (activityValue && activityValue->string()) {
        live.activity.state = asState(activityValue);
    } else {
        auto state = firstOf(activity, {"state"});
        if (!state) state = firstOf(item, {"state"});
        live.activity.state = asState(state);
    }
    auto name = firstOf(activity, {"name", "tool"});
    if (!name) name = firstOf(item, {"toolName", "tool"});
    live.activity.name = trimmedText(name);
    auto text = firstOf(activity, {"text", "detail"});
    if (!text) text = firstOf(item, {"detail", "lastText", "last", "lastLine"});
    live.activity.text = trimmedText(text);

    if (auto tail = memberOf(item, "tail"); tail && tail->array()) {
        QList<AgentTailItem> steps;
        for (const JSONValue& e : tail->items())
            if (e.kind() == JSONValue::Kind::Object) steps.append(tailItemOf(e.members()));
        if (!steps.isEmpty()) live.tail = steps;
    }
    live.model = trimmedText(memberOf(item, "model"));
    auto colour = trimmedText(memberOf(item, "colour"));
    if (!colour) colour = trimmedText(memberOf(item, "color"));
    live.colour = colour.value_or(sessionColour(live.id));
    if (auto source = memberOf(item, "source"); source && source->string())
        live.source = parseLiveSessionSource(*source->string());
    const auto agent = firstOf(item, {"agent"});
    live.agent = parseAgentKind(agent ? agent->looseString() : QStringLiteral("claude")).value_or(AgentKind::claude);
    live.folder = folderOf(item);
    if (auto cwd = memberOf(item, "cwd"); cwd && cwd->string()) live.cwd = *cwd->string();
    live.startedAt = asNumber(memberOf(item, "startedAt")).value_or(now);
    live.lastActivityAt = asNumber(firstOf(item, {"lastActivityAt", "updatedAt"}));
    live.tokens = asCount(memberOf(item, "tokens"));
    live.turns = asCount(memberOf(item, "turns"));
    if (auto run = memberOf(item, "runId"); run && run->string() && !run->string()->isEmpty())
        live.runId = run->string();
    if (auto partial = memberOf(item, "partial"); partial && partial->boolValue()) live.partial = *partial->boolValue();
    live.host = asHost(memberOf(item, "host"));
    if (auto wait = memberOf(item, "waitingFor"); wait && wait->string())
        live.waitingFor = parseWaitReason(*wait->string());
    live.words = asWords(item);
    return live;
}

double recency(const AgentRow& row) {
    if (row.lastActivityAt) return *row.lastActivityAt;
    if (row.endedAt) return *row.endedAt;
    return row.startedAt;
}

bool activePhase(AgentAppPhase phase) { return phase == AgentAppPhase::running || phase == AgentAppPhase::waiting; }

} // namespace

const std::array<QString, 6>& sessionColours() {
    static const std::array<QString, 6> colours{QStringLiteral("#6D9EF0"), QStringLiteral("#F27BB5"),
                                                QStringLiteral("#7FD6A8"), QStringLiteral("#F2B366"),
                                                QStringLiteral("#8FC2FF"), QStringLiteral("#B79BF0")};
    return colours;
}

QString sessionColour(const QString& id) {
    std::uint32_t h = 0;
    for (QChar c : id)
        h = h * 31u + c.unicode();
    return sessionColours()[h % 6];
}

std::optional<double> asNumber(const std::optional<JSONValue>& value) {
    double x = 0;
    if (value) {
        switch (value->kind()) {
        case JSONValue::Kind::Bool:
            x = *value->boolValue() ? 1 : 0;
            break;
        case JSONValue::Kind::Number:
            x = *value->number();
            break;
        case JSONValue::Kind::String: {
            const QByteArray text = JSFormat::trim(*value->string()).toUtf8();
            if (text.isEmpty()) {
                x = 0;
                break;
            }
            // The C library's reading in the C locale; the whole text must be the number.
            char* end = nullptr;
            x = std::strtod(text.constData(), &end);
            if (end != text.constData() + text.size()) x = std::nan("");
            break;
        }
        case JSONValue::Kind::Array:
        case JSONValue::Kind::Object:
            x = std::nan("");
            break;
        case JSONValue::Kind::Null:
            x = 0;
            break;
        }
    }
    if (x > 0 && std::isfinite(x)) return x;
    return std::nullopt;
}

AgentLiveState asState(const std::optional<JSONValue>& value) {
    const QString s = value && !value->isNull() ? value->looseString().toLower() : QString();
    if (s == QLatin1String("tool") || s == QLatin1String("running_tool") || s == QLatin1String("running"))
        return AgentLiveState::tool;
    if (s == QLatin1String("waiting") || s == QLatin1String("waiting_on_human") || s == QLatin1String("permission"))
        return AgentLiveState::waiting;
    if (s == QLatin1String("thinking") || s == QLatin1String("assistant")) return AgentLiveState::thinking;
    if (s == QLatin1String("finished") || s == QLatin1String("done") || s == QLatin1String("ended"))
        return AgentLiveState::finished;
    return AgentLiveState::idle;
}

QString folderOf(const JSONObject& object) {
    if (auto folder = trimmedText(firstOf(object, {"folder", "project", "projectFolder"}))) return *folder;
    QString cwd;
    if (auto c = memberOf(object, "cwd"); c && c->string()) cwd = *c->string();
    const QString last = lastPiece(cwd);
    return last.isEmpty() ? QStringLiteral("home") : last;
}

std::optional<SessionHost> asHost(const std::optional<JSONValue>& value) {
    if (!value || value->kind() != JSONValue::Kind::Object) return std::nullopt;
    SessionHost host;
    const JSONObject& o = value->members();
    if (auto app = memberOf(o, "app"); app && app->string()) host.app = *app->string();
    if (auto exact = memberOf(o, "exact"); exact && exact->boolValue()) host.exact = *exact->boolValue();
    return host;
}

std::optional<AgentWords> asWords(const JSONObject& object) {
    AgentWords words;
    words.said = keptText(memberOf(object, "said"));
    words.plan = keptText(memberOf(object, "plan"));
    words.call = keptText(memberOf(object, "call"));
    if (auto qs = memberOf(object, "questions"); qs && qs->array()) {
        QList<LiveQuestion> questions;
        for (const JSONValue& e : qs->items()) {
            if (e.kind() != JSONValue::Kind::Object) continue;
            const auto text = keptText(memberOf(e.members(), "text"));
            if (!text) continue;
            LiveQuestion q{*text, std::nullopt};
            if (auto opts = memberOf(e.members(), "options"); opts && opts->array()) {
                QStringList options;
                for (const JSONValue& o : opts->items())
                    if (auto s = keptText(o)) options.append(*s);
                if (!options.isEmpty()) q.options = options;
            }
            questions.append(q);
        }
        if (!questions.isEmpty()) words.questions = questions;
    }
    if (words.isEmpty()) return std::nullopt;
    return words;
}

QList<AgentLive> normaliseLive(const std::optional<JSONValue>& json, double now) {
    if (!json) return {};
    const JSONArray* list = nullptr;
    if (json->kind() == JSONValue::Kind::Object) {
        const auto it = json->members().constFind(QStringLiteral("sessions"));
        if (it == json->members().constEnd() || it->kind() != JSONValue::Kind::Array) return {};
        list = &it->items();
    } else if (json->kind() == JSONValue::Kind::Array) {
        list = &json->items();
    } else {
        return {};
    }
    QList<AgentLive> out;
    for (const JSONValue& item : *list) {
        if (item.kind() != JSONValue::Kind::Object) continue;
        if (auto live = liveOf(item.members(), now)) out.append(std::move(*live));
    }
    return out;
}

std::optional<AgentLive> fromNative(const LiveSession& s, double now) {
    AgentLive live;
    live.id = JSFormat::trim(s.id);
    if (live.id.isEmpty()) return std::nullopt;
    live.agent = s.agent;
    live.folder = JSFormat::trim(s.folder);
    if (live.folder.isEmpty()) live.folder = lastPiece(s.cwd);
    if (live.folder.isEmpty()) live.folder = QStringLiteral("home");
    live.cwd = s.cwd;
    if (s.model) {
        const QString m = JSFormat::trim(*s.model);
        if (!m.isEmpty()) live.model = m;
    }
    live.startedAt = s.startedAt > 0 && std::isfinite(s.startedAt) ? s.startedAt : now;
    if (s.lastActivityAt > 0 && std::isfinite(s.lastActivityAt)) live.lastActivityAt = s.lastActivityAt;
    if (s.tokens >= 1) live.tokens = s.tokens;
    if (s.turns >= 1) live.turns = s.turns;
    switch (s.activity) {
    case LiveActivity::idle:
    case LiveActivity::asleep:
        live.activity.state = AgentLiveState::idle;
        break;
    case LiveActivity::thinking:
        live.activity.state = AgentLiveState::thinking;
        break;
    case LiveActivity::tool:
        live.activity.state = AgentLiveState::tool;
        break;
    case LiveActivity::waiting:
        live.activity.state = AgentLiveState::waiting;
        break;
    case LiveActivity::finished:
        live.activity.state = AgentLiveState::finished;
        break;
    }
    if (s.tool) {
        const QString t = JSFormat::trim(*s.tool);
        if (!t.isEmpty()) live.activity.name = t;
    }
    const QString detail = JSFormat::trim(s.detail);
    if (!detail.isEmpty()) live.activity.text = detail;
    const QString colour = JSFormat::trim(s.color);
    live.colour = colour.isEmpty() ? sessionColour(live.id) : colour;
    if (!s.tail.isEmpty()) {
        QList<AgentTailItem> steps;
        steps.reserve(s.tail.size());
        for (const LiveTailItem& step : s.tail) {
            AgentTailItem item;
            switch (step.kind) {
            case LiveTailItem::Kind::tool:
                item.kind = AgentTailItem::Kind::tool;
                break;
            case LiveTailItem::Kind::text:
                item.kind = AgentTailItem::Kind::text;
                break;
            case LiveTailItem::Kind::prompt:
                item.kind = AgentTailItem::Kind::prompt;
                break;
            }
            item.name = step.name;
            item.text = step.text;
            if (step.at && *step.at > 0 && std::isfinite(*step.at)) item.at = step.at;
            steps.append(item);
        }
        live.tail = steps;
    }
    live.partial = s.partial;
    live.source = s.source;
    live.host = s.host;
    live.waitingFor = s.waitingFor;
    AgentWords words;
    if (s.said && !isBlank(*s.said)) words.said = s.said;
    if (s.plan && !isBlank(*s.plan)) words.plan = s.plan;
    if (s.call && !isBlank(*s.call)) words.call = s.call;
    if (s.questions) words.questions = questionsOf(*s.questions);
    if (!words.isEmpty()) live.words = words;
    return live;
}

QList<AgentLive> fromNative(const QList<LiveSession>& sessions, double now) {
    QList<AgentLive> out;
    out.reserve(sessions.size());
    for (const LiveSession& s : sessions)
        if (auto live = fromNative(s, now)) out.append(std::move(*live));
    return out;
}

AgentActivity appActivity(const AgentAppSession& run) {
    switch (run.phase) {
    case AgentAppPhase::running:
        if (run.runningTool) return {AgentLiveState::tool, run.runningTool, std::nullopt};
        return {AgentLiveState::thinking, std::nullopt, std::nullopt};
    case AgentAppPhase::waiting:
        return {AgentLiveState::waiting, run.askingFor, run.askingFor};
    case AgentAppPhase::done:
    case AgentAppPhase::failed:
    case AgentAppPhase::stopped:
        return {AgentLiveState::finished, std::nullopt, rawValue(run.phase)};
    }
    return {};
}

QList<AgentRow> mergeSessions(const QList<AgentAppSession>& runs, const QList<AgentLive>& live) {
    QSet<QString> claimed;
    QList<AgentRow> rows;
    rows.reserve(runs.size() + live.size());
    for (const AgentAppSession& s : runs) {
        const AgentLive* m = nullptr;
        for (const AgentLive& n : live) {
            if (claimed.contains(n.id)) continue;
            const bool byTime = activePhase(s.phase) && !s.cwd.isEmpty() && s.cwd == n.cwd && s.agent == n.agent &&
                                std::fabs(s.startedAt - n.startedAt) < 30000;
            if (n.runId == s.id || n.id == s.id || byTime) {
                m = &n;
                break;
            }
        }
        if (m) claimed.insert(m->id);

        AgentActivity activity = appActivity(s);
        bool fromPartner = false;
        if (activePhase(s.phase) && activity.state != AgentLiveState::waiting &&
            activity.state != AgentLiveState::tool && m && m->activity.state != AgentLiveState::idle) {
            activity = m->activity;
            fromPartner = true;
        }

        AgentRow row;
        row.key = QStringLiteral("app:") + s.id;
        row.origin = AgentRow::Origin::app;
        row.resumeId = m ? m->id : s.id;
        row.agent = s.agent;
        row.title = s.title;
        row.endedAt = s.endedAt;
        row.model = s.model ? s.model : (m ? m->model : std::nullopt);
        row.cwd = !s.cwd.isEmpty() ? s.cwd : (m ? m->cwd : QString());
        row.colour = m ? m->colour : sessionColour(s.id);
        row.startedAt = m ? std::min(s.startedAt, m->startedAt) : s.startedAt;
        if (m) row.lastActivityAt = m->lastActivityAt;
        row.tokens = s.tokens ? s.tokens : (m ? m->tokens : std::nullopt);
        row.turns = s.turns ? s.turns : (m ? m->turns : std::nullopt);
        row.activity = activity;
        row.canStop = activePhase(s.phase);
        row.sample = !s.real;
        row.appId = s.id;
        if (m) {
            row.tail = m->tail;
            row.source = m->source;
            row.host = m->host;
            row.words = m->words;
            row.partial = m->partial;
            if (fromPartner) row.waitingFor = m->waitingFor;
        }
        rows.append(std::move(row));
    }
    for (const AgentLive& n : live) {
        if (claimed.contains(n.id)) continue;
        AgentRow row;
        row.key = QStringLiteral("live:") + n.id;
        row.origin = AgentRow::Origin::external;
        row.resumeId = n.id;
        row.title = n.folder;
        row.agent = n.agent;
        row.model = n.model;
        row.cwd = n.cwd;
        row.colour = n.colour;
        row.startedAt = n.startedAt;
        row.lastActivityAt = n.lastActivityAt;
        row.tokens = n.tokens;
        row.turns = n.turns;
        row.activity = n.activity;
        row.tail = n.tail;
        row.partial = n.partial;
        row.source = n.source;
        row.host = n.host;
        row.waitingFor = n.waitingFor;
        row.words = n.words;
        rows.append(std::move(row));
    }
    return stableSorted(std::move(rows), [](const AgentRow& a, const AgentRow& b) -> double {
        const int ra = rank(a);
        const int rb = rank(b);
        if (ra != rb) return ra - rb;
        return recency(b) - recency(a);
    });
}

int rank(const AgentRow& row) {
    switch (row.activity.state) {
    case AgentLiveState::waiting:
        return 0;
    case AgentLiveState::finished:
        return 2;
    default:
        return 1;
    }
}

AgentAppPhase petPhase(const AgentRow& row) {
    switch (row.activity.state) {
    case AgentLiveState::waiting:
        return AgentAppPhase::waiting;
    case AgentLiveState::finished:
        if (row.activity.text == QLatin1String("failed")) return AgentAppPhase::failed;
        if (row.activity.text == QLatin1String("stopped")) return AgentAppPhase::stopped;
        return AgentAppPhase::done;
    default:
        return AgentAppPhase::running;
    }
}

bool isLive(const AgentRow& row) { return row.activity.state != AgentLiveState::finished; }

bool isBusy(const AgentRow& row) {
    const auto s = row.activity.state;
    return s == AgentLiveState::thinking || s == AgentLiveState::tool || s == AgentLiveState::waiting;
}

} // namespace AgentsLive
} // namespace vetra
