#include "VetraCore/Sessions/LiveSessionJSON.h"

namespace vetra {

JSONValue JSONCodec<LiveTailItem>::encode(const LiveTailItem& item) {
    return JSONObjectBuilder()
        .set("kind", item.kind)
        .setIfPresent("name", item.name)
        .set("text", item.text)
        .setIfPresent("at", item.at)
        .build();
}

std::optional<LiveTailItem> JSONCodec<LiveTailItem>::decode(const JSONValue& value) {
    JSONFields in(value);
    LiveTailItem item;
    in.required("kind", item.kind);
    in.optional("name", item.name);
    in.required("text", item.text);
    in.optional("at", item.at);
    return in.finish(item);
}

JSONValue JSONCodec<LiveQuestion>::encode(const LiveQuestion& question) {
    return JSONObjectBuilder().set("text", question.text).setIfPresent("options", question.options).build();
}

std::optional<LiveQuestion> JSONCodec<LiveQuestion>::decode(const JSONValue& value) {
    JSONFields in(value);
    LiveQuestion q;
    in.required("text", q.text);
    in.optional("options", q.options);
    return in.finish(q);
}

JSONValue JSONCodec<SessionHost>::encode(const SessionHost& host) {
    return JSONObjectBuilder().set("app", host.app).set("exact", host.exact).build();
}

std::optional<SessionHost> JSONCodec<SessionHost>::decode(const JSONValue& value) {
    JSONFields in(value);
    SessionHost host;
    in.required("app", host.app);
    in.required("exact", host.exact);
    return in.finish(host);
}

JSONValue JSONCodec<LiveSession>::encode(const LiveSession& s) {
    return JSONObjectBuilder()
        .set("id", s.id)
        .set("agent", s.agent)
        .set("folder", s.folder)
        .set("cwd", s.cwd)
        .setIfPresent("model", s.model)
        .set("startedAt", s.startedAt)
        .set("lastActivityAt", s.lastActivityAt)
        .set("tokens", s.tokens)
        .set("turns", s.turns)
        .set("partial", s.partial)
        .set("activity", s.activity)
        .set("detail", s.detail)
        .setIfPresent("tool", s.tool)
        .setIfPresent("waitingFor", s.waitingFor)
        .setIfPresent("waitKey", s.waitKey)
        .set("stopped", s.stopped)
        .set("color", s.color)
        .setIfPresent("pid", s.pid)
        .set("source", s.source)
        .set("resumed", s.resumed)
        .set("tail", s.tail)
        .setIfPresent("host", s.host)
        .setIfPresent("said", s.said)
        .setIfPresent("questions", s.questions)
        .setIfPresent("plan", s.plan)
        .setIfPresent("call", s.call)
        .setIfPresent("lineKey", s.lineKey)
        .build();
}

std::optional<LiveSession> JSONCodec<LiveSession>::decode(const JSONValue& value) {
    JSONFields in(value);
    LiveSession s;
    in.required("id", s.id);
    in.required("agent", s.agent);
    in.required("folder", s.folder);
    in.required("cwd", s.cwd);
    in.optional("model", s.model);
    in.required("startedAt", s.startedAt);
    in.required("lastActivityAt", s.lastActivityAt);
    in.required("tokens", s.tokens);
    in.required("turns", s.turns);
    in.required("partial", s.partial);
    in.required("activity", s.activity);
    in.required("detail", s.detail);
    in.optional("tool", s.tool);
    in.optional("waitingFor", s.waitingFor);
    in.optional("waitKey", s.waitKey);
    in.required("stopped", s.stopped);
    in.required("color", s.color);
    in.optional("pid", s.pid);
    in.required("source", s.source);
    in.required("resumed", s.resumed);
    in.required("tail", s.tail);
    in.optional("host", s.host);
    in.optional("said", s.said);
    in.optional("questions", s.questions);
    in.optional("plan", s.plan);
    in.optional("call", s.call);
    in.optional("lineKey", s.lineKey);
    return in.finish(s);
}

} // namespace vetra
