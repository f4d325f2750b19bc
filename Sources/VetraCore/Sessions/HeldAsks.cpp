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

namespace {

bool sameQuestions(const QList<LiveQuestion>& own, const QStringList& asked) {
    if (own.size() != asked.size()) return false;
    for (qsizetype i = 0; i < own.size(); ++i)
        if (own[i].text.trimmed() != asked[i]) return false;
    return true;
}

} // namespace

Kind kindOf(const HeldAsk& ask) {
    if (ask.tool == QLatin1String("ExitPlanMode")) return Kind::plan;
    if (ask.tool == QLatin1String("AskUserQuestion")) return Kind::question;
    return Kind::approval;
}

LiveSession onSession(const LiveSession& session, const QList<HeldAsk>& asks) {
    const HeldAsk* ask = of(session, asks);
    if (!ask) return session;
    // What the session shows is the held ask, whatever its transcript last said: the answer
    // goes to the ask, so its words are the ones drawn beside the answer.
    LiveSession held = session;
    held.activity = LiveActivity::waiting;
    held.stopped = false;
    held.lastActivityAt = std::max(session.lastActivityAt, ask->at);
    const QStringList lines = carried(ask->summary, ask->tool);
    switch (kindOf(*ask)) {
    case Kind::plan:
        // A plan waits to be read and approved: the request's own plan, or none to read.
        held.waitingFor = WaitReason::plan;
        held.tool = ask->tool;
        held.plan = lines.isEmpty() ? std::nullopt : std::optional(ask->summary);
        held.questions.reset();
        held.call.reset();
        return held;
    case Kind::question: {
        // A question waits for an answer in the terminal. The transcript's questions keep their
        // options when they are the request's own; others are the request's.
        held.waitingFor = WaitReason::answer;
        held.tool = ask->tool;
        held.plan.reset();
        held.call.reset();
        // A request that carries no words leaves the transcript's; nothing here answers them.
        if (!lines.isEmpty() && !(held.questions && sameQuestions(*held.questions, lines))) {
            QList<LiveQuestion> questions;
            for (const QString& line : lines)
                questions.append(LiveQuestion{line, std::nullopt});
            held.questions = questions;
        }
        return held;
    }
    case Kind::approval:
        break;
    }
    held.waitingFor = WaitReason::approval;
    held.plan.reset();
    held.questions.reset();
    held.tool = ask->tool.isEmpty() ? std::nullopt : std::optional(ask->tool);
    held.detail = ask->tool.isEmpty() ? ask->summary
                  : ask->summary.isEmpty() ? ask->tool
                                           : ask->tool + QLatin1Char(' ') + ask->summary;
    held.call = ask->summary.isEmpty() ? std::nullopt : std::optional(ask->summary);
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

QList<LiveSession> standIns(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks) {
    QList<LiveSession> out;
    for (const HeldAsk& a : unowned(sessions, asks)) {
        // No id, no page: the ask is answered on the pill's card and its row alone.
        if (a.session.isEmpty() || !a.agent) continue;
        if (std::any_of(out.begin(), out.end(), [&](const LiveSession& s) { return belongsTo(s, a); })) continue;
        LiveSession s;
        s.id = a.session;
        s.agent = *a.agent;
        s.folder = a.folder;
        if (a.pid > 0) s.pid = a.pid;
        s.lastActivityAt = a.at;
        out.append(onSession(s, asks));
    }
    return out;
}

int waiting(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks,
            const std::function<bool(const LiveSession&)>& needsYou) {
    int n = 0;
    for (const LiveSession& s : sessions) {
        const auto mine = std::count_if(asks.begin(), asks.end(), [&](const HeldAsk& a) { return belongsTo(s, a); });
        n += mine > 0 ? int(mine) : needsYou(s) ? 1 : 0;
    }
    return n + int(unowned(sessions, asks).size());
}

} // namespace vetra::HeldAsks
