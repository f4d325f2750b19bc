#include "VetraCore/Sessions/HeldAsks.h"

#include <algorithm>

namespace vetra::HeldAsks {

bool belongsTo(const LiveSession& live, const QString& s, std::optional<AgentKind> agent) {
    return !s.isEmpty() && live.id == s && agent == live.agent;
}

bool belongsTo(const LiveSession& live, const HeldAsk& ask) { return belongsTo(live, ask.session, ask.agent); }

const HeldAsk* of(const LiveSession& session, const QList<HeldAsk>& asks) {
    for (const HeldAsk& a : asks)
        if (belongsTo(session, a)) return &a;
    return nullptr;
}

QStringList carried(const QString& summary, const QString& tool) {
    if (summary.isEmpty() || summary == tool) return {};
    QStringList lines;
    for (const QString& line : summary.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

LiveSession onSession(const LiveSession& session, const QList<HeldAsk>& asks) {
    const HeldAsk* ask = of(session, asks);
    if (!ask) return session;
    // A plan waits to be read and approved, a question to be answered: never as a tool to run.
    if (ask->tool == QLatin1String("ExitPlanMode") || ask->tool == QLatin1String("AskUserQuestion")) {
        const bool plan = ask->tool == QLatin1String("ExitPlanMode");
        LiveSession held = session;
        held.activity = LiveActivity::waiting;
        held.waitingFor = plan ? WaitReason::plan : WaitReason::answer;
        held.stopped = false;
        held.tool = ask->tool;
        // The plan shown where it is approved is the one the answer goes to: the request's own.
        if (plan && !carried(ask->summary, ask->tool).isEmpty()) held.plan = ask->summary;
        if (!plan && (!held.questions || held.questions->isEmpty())) {
            QList<LiveQuestion> questions;
            for (const QString& line : carried(ask->summary, ask->tool))
                questions.append(LiveQuestion{line, std::nullopt});
            if (!questions.isEmpty()) held.questions = questions;
        }
        held.lastActivityAt = std::max(session.lastActivityAt, ask->at);
        return held;
    }
    const bool saysSo = session.activity == LiveActivity::waiting &&
                        (session.waitingFor == WaitReason::approval || session.waitingFor == WaitReason::plan);
    if (saysSo) return session;
    LiveSession held = session;
    held.activity = LiveActivity::waiting;
    held.waitingFor = WaitReason::approval;
    held.stopped = false;
    if (!ask->tool.isEmpty()) held.tool = ask->tool;
    held.detail = ask->tool.isEmpty() ? ask->summary
                  : ask->summary.isEmpty() ? ask->tool
                                           : ask->tool + QLatin1Char(' ') + ask->summary;
    if (!ask->summary.isEmpty()) held.call = ask->summary;
    held.lastActivityAt = std::max(session.lastActivityAt, ask->at);
    return held;
}

QList<LiveSession> onSessions(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks) {
    if (asks.isEmpty()) return sessions;
    QList<LiveSession> out;
    out.reserve(sessions.size());
    for (const LiveSession& s : sessions)
        out.append(onSession(s, asks));
    return out;
}

QList<HeldAsk> unowned(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks) {
    QList<HeldAsk> out;
    for (const HeldAsk& a : asks)
        if (std::none_of(sessions.begin(), sessions.end(),
                         [&](const LiveSession& s) { return belongsTo(s, a); }))
            out.append(a);
    return out;
}

} // namespace vetra::HeldAsks
