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

LiveSession onSession(const LiveSession& session, const QList<HeldAsk>& asks) {
    const HeldAsk* ask = of(session, asks);
    if (!ask) return session;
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
