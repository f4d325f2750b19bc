#pragma once

#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Sessions/HeldAsks.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/System/Downloads.h"
#include "VetraCore/Time/TimeState.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <optional>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vetra {

// The board of what needs the user, what is going on and what was done recently, built from
// one snapshot of the app's live state. Plain values; times are ms since 1970.
namespace Summary {

inline constexpr double doneWindowMs = 10'800'000; // 3 h: the done column, and how long a dismissal lasts
inline constexpr qsizetype doneCap = 5;
inline constexpr double soonMs = 600'000; // a meeting needs the user from 10 min before it starts
inline constexpr double lateMs = 300'000; // ... until 5 min after

enum class Kind {
    ring, approval, plan, question, meeting, usage,
    agent, music, focus, timer, call, downloads, nextMeeting,
    agentDone, downloadDone, focusDone, reminderDone,
};

QString rawValue(Kind kind);
std::optional<Kind> parseKind(const QString& raw);

struct Target {
    enum class Kind { session, tab, call };
    Kind kind = Kind::tab;
    QString id; // the session id or the tile id; empty for a call

    static Target session(QString id) { return {Kind::session, std::move(id)}; }
    static Target tab(QString id) { return {Kind::tab, std::move(id)}; }
    static Target call() { return {Kind::call, {}}; }
    bool operator==(const Target&) const = default;
};

struct Item {
    QString id;
    Kind kind = Kind::ring;
    QString title;
    QString state;
    double at = 0;
    Target target;
    std::optional<AgentKind> agent;
    std::optional<QString> app;  // the app the row concerns (the player, the call's app)
    std::optional<QString> link; // a meeting link
    bool answerable = false;
    std::optional<double> progress;  // 0 to 1
    std::optional<double> perSecond; // change of progress per second, negative while draining
    // The approval request this row shows, so Approve and Deny answer exactly that one.
    std::optional<int> requestId;
    // What an approval or plan row asks to approve, shown under its title so one click never
    // approves what was not shown: the command as the pill's card shows it (revealed, head and
    // tail, held left to right), or the plan's first lines (each revealed in an isolate).
    QString command;
    QStringList plan;
    // The plan's lines are all of it, none cut: only then is it approved from the row.
    bool planWhole = false;

    // The identity a row keeps across the columns: one session's rows share one.
    QString subject() const;
    bool operator==(const Item&) const = default;
};

struct Music {
    QString title;
    QString artist;
    std::optional<QString> app;
    bool operator==(const Music&) const = default;
};

// A queued approval of an agent session, as the approval service holds it: the session
// it belongs to shows as waiting for it, and one no listed session owns has a row of its own.
using Ask = HeldAsk;

struct Cleared {
    double before = 0;          // every item at or before this moment is cleared
    QMap<QString, double> hidden; // item id to its `at` when dismissed

    bool shows(const Item& item) const;
    void clearAll(double now);
    void dismiss(const Item& item, double now);
    static QString storeKey() { return QStringLiteral("summary.cleared"); }
    bool operator==(const Cleared&) const = default;
};

struct Log {
    QList<Item> items; // newest first
    qsizetype max = 40;

    explicit Log(qsizetype max = 40) : max(max) {}
    void note(const Item& item);
    void downloaded(const QString& name, double at);
    void focused(qint64 minutes, double at);
    void ticked(const QString& title, double at);
    bool operator==(const Log&) const = default;
};

struct Input {
    QList<LiveSession> sessions;
    QList<DayEvent> events;
    std::optional<TimeState> time;
    std::optional<Music> music;
    std::optional<CallState> call;
    QList<Download> downloads;
    std::optional<ClaudeUsage::Report> usage;
    QList<Item> log;
    Cleared cleared;
    double now = 0;
    QList<Ask> asks;

    explicit Input(double now = 0) : now(now) {}
};

struct Board {
    QList<Item> needs;
    QList<Item> going;
    QList<Item> done;
    qsizetype doneMore = 0;
    QList<Item> doneRest;

    // "1 needs you · 2 going"; done rows count only on a board with nothing else.
    QString meta() const;
    bool operator==(const Board&) const = default;
};

Board build(const Input& input);
QList<Item> needs(const Input& input);
QList<Item> going(const Input& input);
QList<Item> done(const Input& input);
// What a working session does now ("Bash: npm test", "Thinking").
QString step(const LiveSession& session);
// How many of a plan's first lines a row shows, and the most characters a line may have for
// the row to show all of it.
inline constexpr qsizetype planLines = 2;
inline constexpr qsizetype planLineMost = 44;
QString leftWords(double ms);
// One text per session of what the board shows of it; equal keys, equal board.
QStringList sessionsKey(const QList<LiveSession>& sessions);

} // namespace Summary

template <> struct JSONCodec<Summary::Cleared> {
    static JSONValue encode(const Summary::Cleared& c);
    static std::optional<Summary::Cleared> decode(const JSONValue& v);
};

} // namespace vetra
