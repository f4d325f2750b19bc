#include "VetraCore/AgentsScreen/AgentsModel.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/Text.h"

#include <cmath>

namespace vetra {

namespace {
using EK = AgentEvent::Kind;
constexpr EnumRow<EK> eventKinds[] = {{EK::start, "start"},
                                      {EK::system, "system"},
                                      {EK::text, "text"},
                                      {EK::tool, "tool"},
                                      {EK::toolResult, "tool_result"},
                                      {EK::permission, "permission"},
                                      {EK::done, "done"},
                                      {EK::error, "error"},
                                      {EK::answer, "answer"}};
constexpr qsizetype feedLimit = 200;
} // namespace

QString rawValue(AgentEvent::Kind kind) { return rawText(eventKinds, kind); }
std::optional<AgentEvent::Kind> parseAgentEventKind(const QString& raw) { return parseText(eventKinds, raw); }

JSONValue JSONCodec<AgentEvent>::encode(const AgentEvent& v) {
    return JSONObjectBuilder()
        .set("runId", v.runId)
        .set("kind", v.kind)
        .setIfPresent("text", v.text)
        .setIfPresent("toolName", v.toolName)
        .setIfPresent("toolInput", v.toolInput)
        .setIfPresent("toolUseId", v.toolUseId)
        .setIfPresent("isError", v.isError)
        .setIfPresent("real", v.real)
        .setIfPresent("permissionMode", v.permissionMode)
        .setIfPresent("agent", v.agent)
        .setIfPresent("resumed", v.resumed)
        .setIfPresent("cwd", v.cwd)
        .setIfPresent("title", v.title)
        .setIfPresent("model", v.model)
        .setIfPresent("durationMs", v.durationMs)
        .setIfPresent("requestId", v.requestId)
        .setIfPresent("tokens", v.tokens)
        .setIfPresent("turns", v.turns)
        .setIfPresent("costUsd", v.costUsd)
        .build();
}

std::optional<AgentEvent> JSONCodec<AgentEvent>::decode(const JSONValue& value) {
    JSONFields in(value);
    AgentEvent v;
    in.required("runId", v.runId);
    in.required("kind", v.kind);
    in.optional("text", v.text);
    in.optional("toolName", v.toolName);
    in.optional("toolInput", v.toolInput);
    in.optional("toolUseId", v.toolUseId);
    in.optional("isError", v.isError);
    in.optional("real", v.real);
    in.optional("permissionMode", v.permissionMode);
    in.optional("agent", v.agent);
    in.optional("resumed", v.resumed);
    in.optional("cwd", v.cwd);
    in.optional("title", v.title);
    in.optional("model", v.model);
    in.optional("durationMs", v.durationMs);
    in.optional("requestId", v.requestId);
    in.optional("tokens", v.tokens);
    in.optional("turns", v.turns);
    in.optional("costUsd", v.costUsd);
    return in.finish(v);
}

std::optional<AgentAppRun> AgentAppRuns::get(const QString& id) const {
    const auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return std::nullopt;
    return *it;
}

const AgentAppRun* AgentAppRuns::find(const QString& id) const {
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? nullptr : &*it;
}

void AgentAppRuns::set(const QString& id, std::optional<AgentAppRun> run) {
    if (run) {
        if (!byId_.contains(id)) order_.append(id);
        byId_.insert(id, std::move(*run));
    } else if (byId_.remove(id) > 0) {
        order_.removeAll(id);
    }
}

QList<AgentAppRun> AgentAppRuns::values() const {
    QList<AgentAppRun> out;
    out.reserve(order_.size());
    for (const QString& id : order_)
        if (const AgentAppRun* run = find(id)) out.append(*run);
    return out;
}

namespace AgentsModel {
namespace {

using FK = AgentFeedEntry::Kind;

AgentAppRun newRun(const AgentEvent& event, double now) {
    AgentAppRun run;
    run.id = event.runId;
    run.agent = event.agent.value_or(AgentKind::claude);
    run.model = event.model;
    run.title = event.title.value_or(QStringLiteral("A run"));
    run.cwd = event.cwd.value_or(QString());
    run.startedAt = now;
    return run;
}

void push(AgentAppRun& run, AgentFeedEntry entry) {
    run.feed.append(std::move(entry));
    if (run.feed.size() > feedLimit) run.feed.remove(0, run.feed.size() - feedLimit);
}

AgentFeedEntry entry(QString id, FK kind, QString text, double now) {
    AgentFeedEntry e;
    e.id = std::move(id);
    e.kind = kind;
    e.text = std::move(text);
    e.at = now;
    return e;
}

std::optional<QString> runningTool(const AgentAppRun& run) {
    for (auto it = run.feed.crbegin(); it != run.feed.crend(); ++it) {
        if (it->kind != FK::tool) continue;
        if (it->state == AgentFeedEntry::ToolState::running) return it->name;
        return std::nullopt;
    }
    return std::nullopt;
}

bool nonEmpty(const std::optional<QString>& s) { return s && !s->isEmpty(); }

// The integer digits of a whole number below 1e21, else the shortest text of the double.
QString numberText(double x) {
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e21)
        return QString::number(x, 'f', 0);
    return shortestDoubleText(x);
}

} // namespace

void applyEvent(AgentAppRuns& runs, const AgentEvent& event, double now) {
    AgentAppRun run = runs.get(event.runId).value_or(newRun(event, now));
    run.seen += 1;
    const QString n = QString::number(run.seen);
    switch (event.kind) {
    case EK::start:
        run.real = event.real == true;
        if (event.agent) run.agent = *event.agent;
        if (nonEmpty(event.cwd)) run.cwd = *event.cwd;
        if (nonEmpty(event.title)) run.title = *event.title;
        if (nonEmpty(event.model)) run.model = event.model;
        break;
    case EK::system:
        break;
    case EK::text:
        if (event.text) {
            const QString t = JSFormat::trim(*event.text);
            if (!t.isEmpty()) push(run, entry(n, FK::text, JSFormat::slice(t, 0, 1200), now));
        }
        break;
    case EK::tool: {
        AgentFeedEntry e = entry(nonEmpty(event.toolUseId) ? *event.toolUseId : n, FK::tool,
                                 event.toolInput.value_or(QString()), now);
        e.name = event.toolName.value_or(QStringLiteral("Tool"));
        e.state = AgentFeedEntry::ToolState::running;
        push(run, std::move(e));
        break;
    }
    case EK::toolResult: {
        bool found = false;
        if (event.toolUseId) {
            for (auto it = run.feed.rbegin(); it != run.feed.rend(); ++it) {
                if (it->kind != FK::tool || it->id != *event.toolUseId) continue;
                it->state = event.isError == true ? AgentFeedEntry::ToolState::failed : AgentFeedEntry::ToolState::ok;
                it->result = event.text;
                found = true;
                break;
            }
        }
        if (!found && nonEmpty(event.text)) push(run, entry(n, FK::text, *event.text, now));
        break;
    }
    case EK::permission: {
        run.phase = AgentAppPhase::waiting;
        AgentFeedEntry e = entry(QStringLiteral("ask:") + event.requestId.value_or(n), FK::ask,
                                 event.toolInput.value_or(QString()), now);
        e.name = event.toolName.value_or(QStringLiteral("A tool"));
        e.requestId = event.requestId;
        push(run, std::move(e));
        break;
    }
    case EK::done: {
        run.endedAt = now;
        if (event.text == QLatin1String("Stopped.")) run.phase = AgentAppPhase::stopped;
        else if (event.isError == true) run.phase = AgentAppPhase::failed;
        else run.phase = AgentAppPhase::done;
        if (event.tokens && *event.tokens != 0) run.tokens = event.tokens;
        if (event.turns && *event.turns != 0) run.turns = event.turns;
        AgentFeedEntry e = entry(n, FK::end, event.text.value_or(QStringLiteral("Done.")), now);
        e.failed = event.isError == true;
        push(run, std::move(e));
        for (AgentFeedEntry& f : run.feed) {
            if (f.kind == FK::ask && !f.decision) f.decision = AgentFeedEntry::Decision::deny;
            if (f.kind == FK::tool && f.state == AgentFeedEntry::ToolState::running)
                f.state = AgentFeedEntry::ToolState::ran;
        }
        break;
    }
    case EK::error:
        push(run, entry(n, FK::error, event.text.value_or(QStringLiteral("Something went wrong")), now));
        break;
    case EK::answer:
        for (AgentFeedEntry& f : run.feed) {
            if (f.kind != FK::ask || f.requestId != event.requestId) continue;
            if (!f.decision)
                f.decision = event.isError == true ? AgentFeedEntry::Decision::deny : AgentFeedEntry::Decision::allow;
            break;
        }
        if (run.phase == AgentAppPhase::waiting && !pendingAsk(&run)) run.phase = AgentAppPhase::running;
        break;
    }
    runs.set(event.runId, std::move(run));
}

std::optional<AgentFeedEntry> pendingAsk(const AgentAppRun* run) {
    if (!run) return std::nullopt;
    for (auto it = run->feed.crbegin(); it != run->feed.crend(); ++it)
        if (it->kind == FK::ask && !it->decision) return *it;
    return std::nullopt;
}

AgentAppSession toAppSession(const AgentAppRun& run) {
    AgentAppSession s;
    s.id = run.id;
    s.agent = run.agent;
    s.model = run.model;
    s.title = run.title;
    s.cwd = run.cwd;
    s.startedAt = run.startedAt;
    s.endedAt = run.endedAt;
    s.phase = run.phase;
    s.tokens = run.tokens;
    s.turns = run.turns;
    s.real = run.real;
    s.runningTool = runningTool(run);
    if (auto ask = pendingAsk(&run)) s.askingFor = ask->name;
    return s;
}

QList<AgentRow> buildRows(const AgentAppRuns& runs, const QList<AgentLive>& live, double now) {
    QList<AgentAppSession> sessions;
    for (const QString& id : runs.order()) {
        const AgentAppRun* run = runs.find(id);
        if (!run) continue;
        if (!run->endedAt || *run->endedAt == 0 || now - *run->endedAt < finishedKeepMs)
            sessions.append(toAppSession(*run));
    }
    return AgentsLive::mergeSessions(sessions, live);
}

std::optional<double> nextExpiry(const AgentAppRuns& runs, double now) {
    std::optional<double> next;
    for (const QString& id : runs.order()) {
        const AgentAppRun* run = runs.find(id);
        if (!run || !run->endedAt || *run->endedAt == 0) continue;
        const double at = *run->endedAt + finishedKeepMs;
        if (at > now && (!next || at < *next)) next = at;
    }
    return next;
}

QList<AgentFeedEntry> feedFor(const AgentRow& row, const AgentAppRun* run) {
    QList<AgentFeedEntry> out;
    if (run) {
        out.reserve(run->feed.size());
        for (auto it = run->feed.crbegin(); it != run->feed.crend(); ++it)
            out.append(*it);
        return out;
    }
    const QList<AgentTailItem> tail = row.tail.value_or(QList<AgentTailItem>());
    qsizetype lastTool = -1;
    for (qsizetype i = 0; i < tail.size(); ++i)
        if (tail[i].kind == AgentTailItem::Kind::tool) lastTool = i;
    out.reserve(tail.size());
    for (qsizetype i = tail.size() - 1; i >= 0; --i) {
        const AgentTailItem& item = tail[i];
        AgentFeedEntry e;
        e.id = QLatin1Char('t') + QString::number(i) + QLatin1Char(':') + (item.at ? numberText(*item.at) : QString());
        e.text = item.text.value_or(QString());
        e.at = item.at;
        switch (item.kind) {
        case AgentTailItem::Kind::tool:
            e.kind = FK::tool;
            e.name = item.name.value_or(QStringLiteral("Tool"));
            e.state = i == lastTool && row.activity.state == AgentLiveState::tool ? AgentFeedEntry::ToolState::running
                                                                                  : AgentFeedEntry::ToolState::ran;
            break;
        case AgentTailItem::Kind::text:
            e.kind = FK::text;
            break;
        case AgentTailItem::Kind::error:
            e.kind = FK::error;
            break;
        case AgentTailItem::Kind::prompt:
            e.kind = FK::prompt;
            break;
        }
        out.append(std::move(e));
    }
    return out;
}

} // namespace AgentsModel
} // namespace vetra
