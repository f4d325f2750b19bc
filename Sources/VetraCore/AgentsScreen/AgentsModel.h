#pragma once

#include "VetraCore/AgentsScreen/AgentsLive.h"
#include "VetraCore/AgentsScreen/SessionMood.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <utility>

namespace vetra {

// ---- The app's own runs: events, feed and runs ----

// One record of the event stream of a run the app started.
struct AgentEvent {
    enum class Kind { start, system, text, tool, toolResult, permission, done, error, answer };

    QString runId;
    Kind kind = Kind::start;
    std::optional<QString> text;
    std::optional<QString> toolName;
    std::optional<QString> toolInput;
    std::optional<QString> toolUseId;
    std::optional<bool> isError;
    std::optional<bool> real;
    std::optional<QString> permissionMode;
    std::optional<AgentKind> agent;
    std::optional<bool> resumed;
    std::optional<QString> cwd;
    std::optional<QString> title;
    std::optional<QString> model;
    std::optional<double> durationMs;
    std::optional<QString> requestId;
    std::optional<qint64> tokens;
    std::optional<qint64> turns;
    std::optional<double> costUsd;

    bool operator==(const AgentEvent&) const = default;
};

QString rawValue(AgentEvent::Kind kind); // "tool_result" for toolResult
std::optional<AgentEvent::Kind> parseAgentEventKind(const QString& raw);

template <>
struct JSONCodec<AgentEvent::Kind> : JSONTextEnumCodec<AgentEvent::Kind, rawValue, parseAgentEventKind> {};
template <> struct JSONCodec<AgentEvent> {
    static JSONValue encode(const AgentEvent& v);
    static std::optional<AgentEvent> decode(const JSONValue& v);
};

struct AgentFeedEntry {
    enum class Kind { tool, text, prompt, error, ask, end };
    enum class ToolState { running, ok, failed, ran }; // ran: stopped without a result
    enum class Decision { allow, deny };

    QString id;
    Kind kind = Kind::text;
    std::optional<QString> name;
    QString text;
    std::optional<double> at;
    std::optional<ToolState> state;
    std::optional<QString> result;
    std::optional<QString> requestId;
    std::optional<Decision> decision;
    bool failed = false;

    bool operator==(const AgentFeedEntry&) const = default;
};

struct AgentAppRun {
    QString id;
    AgentKind agent = AgentKind::claude;
    std::optional<QString> model;
    QString title;
    QString cwd;
    double startedAt = 0;
    std::optional<double> endedAt;
    AgentAppPhase phase = AgentAppPhase::running;
    bool real = false;
    std::optional<qint64> tokens;
    std::optional<qint64> turns;
    QList<AgentFeedEntry> feed; // oldest first, at most 200
    int seen = 0;               // events applied

    bool operator==(const AgentAppRun&) const = default;
};

// Runs by id, in the order their ids first appeared.
class AgentAppRuns {
public:
    std::optional<AgentAppRun> get(const QString& id) const;
    const AgentAppRun* find(const QString& id) const;
    // Stores a run (a new id goes to the end of the order); absent removes it.
    void set(const QString& id, std::optional<AgentAppRun> run);
    const QStringList& order() const { return order_; }
    QList<AgentAppRun> values() const;
    qsizetype count() const { return order_.size(); }

    bool operator==(const AgentAppRuns&) const = default;

private:
    QStringList order_;
    QHash<QString, AgentAppRun> byId_;
};

// ---- The model ----

enum class AgentUrgency { ask, turn, working, idle, finished };

struct AgentsViewState {
    std::optional<QString> selected;
    QStringList order;
    bool operator==(const AgentsViewState&) const = default;
};

struct AgentsViewAction {
    enum class Kind { rows, select, move };
    enum class Direction { prev, next, first, last };

    Kind kind = Kind::rows;
    QStringList keys; // rows
    QString key;      // select
    Direction direction = Direction::next;

    static AgentsViewAction rows(QStringList keys) { return {Kind::rows, std::move(keys), {}, Direction::next}; }
    static AgentsViewAction select(QString key) { return {Kind::select, {}, std::move(key), Direction::next}; }
    static AgentsViewAction move(Direction d) { return {Kind::move, {}, {}, d}; }
    bool operator==(const AgentsViewAction&) const = default;
};

struct AgentMessage {
    enum class Kind { said, you, question, plan, call };

    Kind kind = Kind::said;
    QString label;
    QString text;
    std::optional<QList<LiveQuestion>> questions;

    bool operator==(const AgentMessage&) const = default;
};

struct AgentStep {
    enum class Kind { tool, prompt, error, ask };

    QString id;
    std::optional<double> at;
    Kind kind = Kind::tool;
    QString label;
    int count = 1; // like steps in a row that this one stands for
    QString full;
    bool failed = false;

    bool operator==(const AgentStep&) const = default;
};

namespace AgentsModel {

// How long a finished run stays listed.
inline constexpr double finishedKeepMs = 3'600'000;

// Events and feed.
void applyEvent(AgentAppRuns& runs, const AgentEvent& event, double now);
std::optional<AgentFeedEntry> pendingAsk(const AgentAppRun* run);
AgentAppSession toAppSession(const AgentAppRun& run);
QList<AgentRow> buildRows(const AgentAppRuns& runs, const QList<AgentLive>& live, double now);
std::optional<double> nextExpiry(const AgentAppRuns& runs, double now);
// Newest first.
QList<AgentFeedEntry> feedFor(const AgentRow& row, const AgentAppRun* run);

// Classification, order, headline, meters and selection.
struct Headline {
    int running = 0;
    int needs = 0;
    int asks = 0;
    QString words;
    bool operator==(const Headline&) const = default;
};

struct Meter {
    QString headline;
    QString against;
    int percent = 0;
    bool learned = false;
    bool operator==(const Meter&) const = default;
};

enum class Tense { past, now, ask };

struct Forms {
    QString past;
    QString now;
    QString ask;
    bool operator==(const Forms&) const = default;
};

AgentUrgency urgency(const AgentRow& row);
bool needsYou(const AgentRow& row);
AgentPhase phaseOf(const AgentRow& row);
QString mascotState(const AgentRow& row);
QList<AgentRow> orderSessions(const QList<AgentRow>& rows);
Headline headline(const QList<AgentRow>& rows);
Meter meterWords(double used, double limitTokens, const QString& source, double fraction);
QString compact(double x);
AgentsViewState initialView();
AgentsViewState reduceView(const AgentsViewState& state, const AgentsViewAction& action);
std::optional<QString> neighbour(const QStringList& oldOrder, const QStringList& newOrder,
                                 const std::optional<QString>& selected);
std::optional<QString> keyForId(const QList<AgentRow>& rows, const QString& id);

// The words of a tool call: "Ran a command", "Running a command", "run a command".
QString toolWords(const std::optional<QString>& tool, const std::optional<QString>& detail, Tense tense);
Forms forms(const QString& tool, const std::optional<QString>& detail);
QString fileOf(const std::optional<QString>& detail);
QString quoted(const std::optional<QString>& detail);
QString hostOf(const std::optional<QString>& detail);
QString mcpName(const QString& tool);

// Row texts, messages and history.
QString titleOf(const AgentRow& row);
std::optional<QString> taskOf(const AgentRow& row);
QStringList chips(const AgentRow& row);

struct Actions {
    bool stop = false;
    std::optional<QString> note;
    bool operator==(const Actions&) const = default;
};
Actions actions(const AgentRow& row);

using Stat = std::pair<QString, QString>; // label, value
QList<Stat> stats(const AgentRow& row, double now);
QString sinceShort(std::optional<double> at, double now);
QString stateLine(const AgentRow& row, double now, const std::optional<AgentFeedEntry>& ask);
QString glance(const AgentRow& row, double now);
std::optional<AgentMessage> messageOf(const AgentRow& row, const AgentAppRun* run,
                                      const std::optional<AgentFeedEntry>& ask);
QList<AgentStep> historyFor(const AgentRow& row, const AgentAppRun* run, const std::optional<AgentMessage>& message,
                            int max);
QString plainText(const QString& markdown);
quint32 hexNumber(const QString& text);

} // namespace AgentsModel

} // namespace vetra
