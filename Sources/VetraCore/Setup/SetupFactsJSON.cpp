#include "VetraCore/Setup/SetupFactsJSON.h"

namespace vetra {

// Named one by one: a using-directive here would reach every later file of the unity batch.
using Setup::AgentsFact;
using Setup::AlexaFact;
using Setup::Facts;
using Setup::GrokFact;
using Setup::ListenTest;
using Setup::DesktopCalendarFact;
using Setup::PermissionFact;
using Setup::RowStatus;
using Setup::SpeechFact;

JSONValue JSONCodec<RowStatus>::encode(const RowStatus& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("state"), v.state)
        .set(QStringLiteral("detail"), v.detail)
        .build();
}
std::optional<RowStatus> JSONCodec<RowStatus>::decode(const JSONValue& v) {
    JSONFields f(v);
    RowStatus out;
    f.required(QStringLiteral("state"), out.state);
    f.required(QStringLiteral("detail"), out.detail);
    return f.finish(out);
}

JSONValue JSONCodec<ListenTest>::encode(const ListenTest& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("ok"), v.ok)
        .set(QStringLiteral("message"), v.message)
        .set(QStringLiteral("at"), v.at)
        .build();
}
std::optional<ListenTest> JSONCodec<ListenTest>::decode(const JSONValue& v) {
    JSONFields f(v);
    ListenTest out;
    f.required(QStringLiteral("ok"), out.ok);
    f.required(QStringLiteral("message"), out.message);
    f.required(QStringLiteral("at"), out.at);
    return f.finish(out);
}

JSONValue JSONCodec<SpeechFact>::encode(const SpeechFact& v) {
    return JSONObjectBuilder()
        .setIfPresent(QStringLiteral("binary"), v.binary)
        .setIfPresent(QStringLiteral("test"), v.test)
        .build();
}
std::optional<SpeechFact> JSONCodec<SpeechFact>::decode(const JSONValue& v) {
    JSONFields f(v);
    SpeechFact out;
    f.optional(QStringLiteral("binary"), out.binary);
    f.optional(QStringLiteral("test"), out.test);
    return f.finish(out);
}

JSONValue JSONCodec<PermissionFact>::encode(const PermissionFact& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("state"), v.state)
        .set(QStringLiteral("detail"), v.detail)
        .setIfPresent(QStringLiteral("read"), v.read ? std::nullopt : std::optional<bool>(false))
        .build();
}
std::optional<PermissionFact> JSONCodec<PermissionFact>::decode(const JSONValue& v) {
    JSONFields f(v);
    PermissionFact out;
    f.required(QStringLiteral("state"), out.state);
    f.required(QStringLiteral("detail"), out.detail);
    std::optional<bool> read;
    f.optional(QStringLiteral("read"), read);
    out.read = read.value_or(true);
    return f.finish(out);
}

JSONValue JSONCodec<DesktopCalendarFact>::encode(const DesktopCalendarFact& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("calendar"), v.calendar)
        .set(QStringLiteral("reminders"), v.reminders)
        .build();
}
std::optional<DesktopCalendarFact> JSONCodec<DesktopCalendarFact>::decode(const JSONValue& v) {
    JSONFields f(v);
    DesktopCalendarFact out;
    f.required(QStringLiteral("calendar"), out.calendar);
    f.required(QStringLiteral("reminders"), out.reminders);
    return f.finish(out);
}

JSONValue JSONCodec<AgentsFact::Projects>::encode(const AgentsFact::Projects& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("path"), v.path)
        .set(QStringLiteral("count"), v.count)
        .build();
}
std::optional<AgentsFact::Projects> JSONCodec<AgentsFact::Projects>::decode(const JSONValue& v) {
    JSONFields f(v);
    AgentsFact::Projects out;
    f.required(QStringLiteral("path"), out.path);
    f.required(QStringLiteral("count"), out.count);
    return f.finish(out);
}

JSONValue JSONCodec<AgentsFact::Sessions>::encode(const AgentsFact::Sessions& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("path"), v.path)
        .set(QStringLiteral("exists"), v.exists)
        .build();
}
std::optional<AgentsFact::Sessions> JSONCodec<AgentsFact::Sessions>::decode(const JSONValue& v) {
    JSONFields f(v);
    AgentsFact::Sessions out;
    f.required(QStringLiteral("path"), out.path);
    f.required(QStringLiteral("exists"), out.exists);
    return f.finish(out);
}

JSONValue JSONCodec<AgentsFact>::encode(const AgentsFact& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("liveSessions"), v.liveSessions)
        .set(QStringLiteral("claudeProjects"), v.claudeProjects)
        .set(QStringLiteral("codexSessions"), v.codexSessions)
        .build();
}
std::optional<AgentsFact> JSONCodec<AgentsFact>::decode(const JSONValue& v) {
    JSONFields f(v);
    AgentsFact out;
    f.required(QStringLiteral("liveSessions"), out.liveSessions);
    f.required(QStringLiteral("claudeProjects"), out.claudeProjects);
    f.required(QStringLiteral("codexSessions"), out.codexSessions);
    return f.finish(out);
}

JSONValue JSONCodec<GrokFact>::encode(const GrokFact& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("path"), v.path)
        .set(QStringLiteral("isDefault"), v.isDefault)
        .set(QStringLiteral("appInstalled"), v.appInstalled)
        .set(QStringLiteral("bots"), QList<QString>(v.bots))
        .build();
}
std::optional<GrokFact> JSONCodec<GrokFact>::decode(const JSONValue& v) {
    JSONFields f(v);
    GrokFact out;
    QList<QString> bots;
    f.required(QStringLiteral("path"), out.path);
    f.required(QStringLiteral("isDefault"), out.isDefault);
    f.required(QStringLiteral("appInstalled"), out.appInstalled);
    f.required(QStringLiteral("bots"), bots);
    out.bots = bots;
    return f.finish(out);
}

JSONValue JSONCodec<AlexaFact>::encode(const AlexaFact& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("state"), v.state)
        .setIfPresent(QStringLiteral("integration"), v.integration)
        .set(QStringLiteral("devices"), v.devices)
        .set(QStringLiteral("routines"), v.routines)
        .set(QStringLiteral("message"), v.message)
        .build();
}
std::optional<AlexaFact> JSONCodec<AlexaFact>::decode(const JSONValue& v) {
    JSONFields f(v);
    AlexaFact out;
    f.required(QStringLiteral("state"), out.state);
    f.optional(QStringLiteral("integration"), out.integration);
    f.required(QStringLiteral("devices"), out.devices);
    f.required(QStringLiteral("routines"), out.routines);
    f.required(QStringLiteral("message"), out.message);
    return f.finish(out);
}

JSONValue JSONCodec<Facts>::encode(const Facts& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("platform"), v.platform)
        .set(QStringLiteral("home"), v.home)
        .set(QStringLiteral("mic"), v.mic)
        .set(QStringLiteral("speech"), v.speech)
        .set(QStringLiteral("macos"), v.desktopCalendar)
        .set(QStringLiteral("agents"), v.agents)
        .set(QStringLiteral("grok"), v.grok)
        .set(QStringLiteral("loginItem"), v.loginItem)
        .setIfPresent(QStringLiteral("alexa"), v.alexa)
        .build();
}
std::optional<Facts> JSONCodec<Facts>::decode(const JSONValue& v) {
    JSONFields f(v);
    Facts out;
    f.required(QStringLiteral("platform"), out.platform);
    f.required(QStringLiteral("home"), out.home);
    f.required(QStringLiteral("mic"), out.mic);
    f.required(QStringLiteral("speech"), out.speech);
    f.required(QStringLiteral("macos"), out.desktopCalendar);
    f.required(QStringLiteral("agents"), out.agents);
    f.required(QStringLiteral("grok"), out.grok);
    f.required(QStringLiteral("loginItem"), out.loginItem);
    f.optional(QStringLiteral("alexa"), out.alexa);
    return f.finish(out);
}

} // namespace vetra
