#include "VetraCore/AgentsScreen/AgentLive.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {
namespace {
constexpr EnumRow<AgentLiveState> kLiveStates[] = {{AgentLiveState::idle, "idle"},
                                                   {AgentLiveState::thinking, "thinking"},
                                                   {AgentLiveState::tool, "tool"},
                                                   {AgentLiveState::waiting, "waiting"},
                                                   {AgentLiveState::finished, "finished"}};
constexpr EnumRow<AgentAppPhase> kAppPhases[] = {{AgentAppPhase::running, "running"},
                                                 {AgentAppPhase::waiting, "waiting"},
                                                 {AgentAppPhase::done, "done"},
                                                 {AgentAppPhase::failed, "failed"},
                                                 {AgentAppPhase::stopped, "stopped"}};
constexpr EnumRow<AgentTailItem::Kind> kTailKinds[] = {{AgentTailItem::Kind::tool, "tool"},
                                                       {AgentTailItem::Kind::text, "text"},
                                                       {AgentTailItem::Kind::error, "error"},
                                                       {AgentTailItem::Kind::prompt, "prompt"}};
} // namespace

QString rawValue(AgentLiveState state) { return rawText(kLiveStates, state); }
std::optional<AgentLiveState> parseAgentLiveState(const QString& raw) { return parseText(kLiveStates, raw); }

QString rawValue(AgentAppPhase phase) { return rawText(kAppPhases, phase); }
std::optional<AgentAppPhase> parseAgentAppPhase(const QString& raw) { return parseText(kAppPhases, raw); }

QString rawValue(AgentTailItem::Kind kind) { return rawText(kTailKinds, kind); }
std::optional<AgentTailItem::Kind> parseAgentTailItemKind(const QString& raw) {
    return parseText(kTailKinds, raw);
}

JSONValue JSONCodec<AgentActivity>::encode(const AgentActivity& v) {
    return JSONObjectBuilder().set("state", v.state).setIfPresent("name", v.name).setIfPresent("text", v.text).build();
}

std::optional<AgentActivity> JSONCodec<AgentActivity>::decode(const JSONValue& value) {
    JSONFields in(value);
    AgentActivity v;
    in.required("state", v.state);
    in.optional("name", v.name);
    in.optional("text", v.text);
    return in.finish(v);
}

JSONValue JSONCodec<AgentTailItem>::encode(const AgentTailItem& v) {
    return JSONObjectBuilder()
        .set("kind", v.kind)
        .setIfPresent("name", v.name)
        .setIfPresent("text", v.text)
        .setIfPresent("at", v.at)
        .build();
}

std::optional<AgentTailItem> JSONCodec<AgentTailItem>::decode(const JSONValue& value) {
    JSONFields in(value);
    AgentTailItem v;
    in.required("kind", v.kind);
    in.optional("name", v.name);
    in.optional("text", v.text);
    in.optional("at", v.at);
    return in.finish(v);
}

JSONValue JSONCodec<AgentWords>::encode(const AgentWords& v) {
    return JSONObjectBuilder()
        .setIfPresent("said", v.said)
        .setIfPresent("questions", v.questions)
        .setIfPresent("plan", v.plan)
        .setIfPresent("call", v.call)
        .build();
}

std::optional<AgentWords> JSONCodec<AgentWords>::decode(const JSONValue& value) {
    JSONFields in(value);
    AgentWords v;
    in.optional("said", v.said);
    in.optional("questions", v.questions);
    in.optional("plan", v.plan);
    in.optional("call", v.call);
    return in.finish(v);
}

JSONValue JSONCodec<AgentLive>::encode(const AgentLive& v) {
    return JSONObjectBuilder()
        .set("id", v.id)
        .set("agent", v.agent)
        .set("folder", v.folder)
        .set("cwd", v.cwd)
        .setIfPresent("model", v.model)
        .set("startedAt", v.startedAt)
        .setIfPresent("lastActivityAt", v.lastActivityAt)
        .setIfPresent("tokens", v.tokens)
        .setIfPresent("turns", v.turns)
        .set("activity", v.activity)
        .set("colour", v.colour)
        .setIfPresent("runId", v.runId)
        .setIfPresent("tail", v.tail)
        .set("partial", v.partial)
        .setIfPresent("source", v.source)
        .setIfPresent("host", v.host)
        .setIfPresent("waitingFor", v.waitingFor)
        .setIfPresent("words", v.words)
        .build();
}

std::optional<AgentLive> JSONCodec<AgentLive>::decode(const JSONValue& value) {
    JSONFields in(value);
    AgentLive v;
    in.required("id", v.id);
    in.required("agent", v.agent);
    in.required("folder", v.folder);
    in.required("cwd", v.cwd);
    in.optional("model", v.model);
    in.required("startedAt", v.startedAt);
    in.optional("lastActivityAt", v.lastActivityAt);
    in.optional("tokens", v.tokens);
    in.optional("turns", v.turns);
    in.required("activity", v.activity);
    in.required("colour", v.colour);
    in.optional("runId", v.runId);
    in.optional("tail", v.tail);
    in.required("partial", v.partial);
    in.optional("source", v.source);
    in.optional("host", v.host);
    in.optional("waitingFor", v.waitingFor);
    in.optional("words", v.words);
    return in.finish(v);
}

JSONValue JSONCodec<CostParts>::encode(const CostParts& v) {
    return JSONObjectBuilder()
        .set("input", v.input)
        .set("output", v.output)
        .set("cacheRead", v.cacheRead)
        .set("cacheWrite", v.cacheWrite)
        .build();
}

std::optional<CostParts> JSONCodec<CostParts>::decode(const JSONValue& value) {
    JSONFields in(value);
    CostParts v;
    in.required("input", v.input);
    in.required("output", v.output);
    in.required("cacheRead", v.cacheRead);
    in.required("cacheWrite", v.cacheWrite);
    return in.finish(v);
}

} // namespace vetra
