#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// An approval the app holds for an agent's hook: the tool waits on the app's socket, so the
// agent waits for the user, whatever its own status file says.
struct HeldAsk {
    int requestId = 0;
    QString session; // the session id as the agent's hook gave it
    QString tool;
    QString summary; // what it asks to run
    QString folder;  // the last part of the agent's working folder
    std::optional<AgentKind> agent;
    qint32 pid = 0;  // the agent's process
    double at = 0;   // ms since 1970 when the app got it

    bool operator==(const HeldAsk&) const = default;
};

// The held asks laid over the session lists the panel shows, so every view that draws a
// session (its card, the summary board) says it waits while the app holds its ask.
namespace HeldAsks {

// Whether a request with that session id, from that agent, is the session's: the whole id
// the same (never empty) and the agent the same. Nothing else ties them: an ask whose id only
// ends or begins like a session's, or that names the session's process, is an ask of its own,
// since its id and its process are whatever the connection sent.
bool belongsTo(const LiveSession& session, const QString& requestSession, std::optional<AgentKind> agent);
bool belongsTo(const LiveSession& session, const HeldAsk& ask);
// The first held ask of the session, in the queue's order.
const HeldAsk* of(const LiveSession& session, const QList<HeldAsk>& asks);
// What a held ask is, from the ask itself: a plan to read and approve (ExitPlanMode), a
// question to answer in the terminal (AskUserQuestion), else a tool to approve.
enum class Kind { approval, plan, question };
Kind kindOf(const HeldAsk& ask);
// The session as it reads while the app holds one of its asks: waiting for what its first held
// ask is, in that ask's words, whatever the session's own status or transcript says (the
// answer goes to the ask). An approval shows the ask's tool and text and no plan or question;
// a plan (ExitPlanMode) the request's own plan, none when it carries none; questions
// (AskUserQuestion) the request's questions, or the transcript's with their options when they
// are the same. A session with no held ask is left as it is.
LiveSession onSession(const LiveSession& session, const QList<HeldAsk>& asks);
QList<LiveSession> onSessions(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks);
// The lines a plan or questions request carries in its summary (the plan, or one question a
// line), blank ones left out; none when it carries only its tool's name.
QStringList carried(const QString& summary, const QString& tool);
// The held asks no session of the list owns, in the queue's order.
QList<HeldAsk> unowned(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks);
// A session each unowned ask with an id stands for (one a session id), waiting for what its
// first ask is, so the asks of sessions the list does not know have a card and a page too.
QList<LiveSession> standIns(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks);
// What waits for the user among the sessions: each held ask, a session with none that needs
// the user by `needsYou`, and each ask no session owns.
int waiting(const QList<LiveSession>& sessions, const QList<HeldAsk>& asks,
            const std::function<bool(const LiveSession&)>& needsYou);

} // namespace HeldAsks

} // namespace vetra
