#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Sessions/LiveSessionJSON.h"
#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QList>
#include <QString>

// The plain values of the agents list: one live session as the list sees it, one run the
// app started itself, the merged row and its text card. Times are ms since 1970; colours
// are "#RRGGBB" texts.

namespace vetra {

// What a session is doing now.
enum class AgentLiveState { idle, thinking, tool, waiting, finished };
// The life phase of a run the app started.
enum class AgentAppPhase { running, waiting, done, failed, stopped };

QString rawValue(AgentLiveState state);
std::optional<AgentLiveState> parseAgentLiveState(const QString& raw);
QString rawValue(AgentAppPhase phase);
std::optional<AgentAppPhase> parseAgentAppPhase(const QString& raw);

struct AgentActivity {
    AgentLiveState state = AgentLiveState::idle;
    std::optional<QString> name; // the tool it runs, or what a waiting run asks for
    std::optional<QString> text; // a detail line; an ended run's end phase

    bool operator==(const AgentActivity&) const = default;
};

// One recent step of a session.
struct AgentTailItem {
    enum class Kind { tool, text, error, prompt };

    Kind kind = Kind::text;
    std::optional<QString> name;
    std::optional<QString> text;
    std::optional<double> at;

    bool operator==(const AgentTailItem&) const = default;
};

QString rawValue(AgentTailItem::Kind kind);
std::optional<AgentTailItem::Kind> parseAgentTailItemKind(const QString& raw);

// The agent's latest words as the user should read them. All four absent means no words:
// builders store an absent AgentWords instead.
struct AgentWords {
    std::optional<QString> said;
    std::optional<QList<LiveQuestion>> questions;
    std::optional<QString> plan;
    std::optional<QString> call;

    bool isEmpty() const { return !said && !questions && !plan && !call; }
    bool operator==(const AgentWords&) const = default;
};

// One live session.
struct AgentLive {
    QString id;
    AgentKind agent = AgentKind::claude;
    QString folder;
    QString cwd;
    std::optional<QString> model;
    double startedAt = 0;
    std::optional<double> lastActivityAt;
    std::optional<qint64> tokens;
    std::optional<qint64> turns;
    AgentActivity activity;
    QString colour;
    std::optional<QString> runId;
    std::optional<QList<AgentTailItem>> tail; // absent rather than empty
    bool partial = false;                     // the token count covers only what was read
    std::optional<LiveSession::Source> source;
    std::optional<SessionHost> host;
    std::optional<WaitReason> waitingFor;
    std::optional<AgentWords> words;

    bool operator==(const AgentLive&) const = default;
};

// One run the app started and drives.
struct AgentAppSession {
    QString id;
    AgentKind agent = AgentKind::claude;
    std::optional<QString> model;
    QString title;
    QString cwd;
    double startedAt = 0;
    std::optional<double> endedAt;
    AgentAppPhase phase = AgentAppPhase::running;
    std::optional<qint64> tokens;
    std::optional<qint64> turns;
    bool real = false;
    std::optional<QString> runningTool;
    std::optional<QString> askingFor;

    bool operator==(const AgentAppSession&) const = default;
};

// One row of the agents list; its identity is `key`.
struct AgentRow {
    enum class Origin { app, external };

    QString key; // "app:<run id>" or "live:<session id>"
    Origin origin = Origin::external;
    QString resumeId;
    AgentKind agent = AgentKind::claude;
    std::optional<QString> model;
    QString title;
    QString cwd;
    QString colour;
    double startedAt = 0;
    std::optional<double> lastActivityAt;
    std::optional<double> endedAt;
    std::optional<qint64> tokens;
    std::optional<qint64> turns;
    AgentActivity activity;
    bool canStop = false;
    bool sample = false;
    std::optional<QString> appId;
    std::optional<QList<AgentTailItem>> tail;
    bool partial = false;
    std::optional<LiveSession::Source> source;
    std::optional<SessionHost> host;
    std::optional<WaitReason> waitingFor;
    std::optional<AgentWords> words;

    const QString& id() const { return key; }
    bool operator==(const AgentRow&) const = default;
};

// The text form of a row.
struct AgentRowCard {
    QString title;
    QString doing;
    QStringList chips;
    QString status;
    QStringList actions;
    std::optional<QString> note;

    bool operator==(const AgentRowCard&) const = default;
};

// US dollars at API list price.
struct CostParts {
    double input = 0;
    double output = 0;
    double cacheRead = 0;
    double cacheWrite = 0;

    bool operator==(const CostParts&) const = default;
};

// Which agent command-line tools were found; the last two mean nothing until `known`.
struct CliFound {
    bool known = false;
    bool claude = false;
    bool codex = false;

    bool operator==(const CliFound&) const = default;
};

template <>
struct JSONCodec<AgentLiveState> : JSONTextEnumCodec<AgentLiveState, rawValue, parseAgentLiveState> {};
template <>
struct JSONCodec<AgentAppPhase> : JSONTextEnumCodec<AgentAppPhase, rawValue, parseAgentAppPhase> {};
template <>
struct JSONCodec<AgentTailItem::Kind>
    : JSONTextEnumCodec<AgentTailItem::Kind, rawValue, parseAgentTailItemKind> {};

// Strict forms: every required key present with the right type, optional keys missing or
// null, absent optional fields left out when writing.
template <> struct JSONCodec<AgentActivity> {
    static JSONValue encode(const AgentActivity& v);
    static std::optional<AgentActivity> decode(const JSONValue& v);
};
template <> struct JSONCodec<AgentTailItem> {
    static JSONValue encode(const AgentTailItem& v);
    static std::optional<AgentTailItem> decode(const JSONValue& v);
};
template <> struct JSONCodec<AgentWords> {
    static JSONValue encode(const AgentWords& v);
    static std::optional<AgentWords> decode(const JSONValue& v);
};
template <> struct JSONCodec<AgentLive> {
    static JSONValue encode(const AgentLive& v);
    static std::optional<AgentLive> decode(const JSONValue& v);
};
template <> struct JSONCodec<CostParts> {
    static JSONValue encode(const CostParts& v);
    static std::optional<CostParts> decode(const JSONValue& v);
};

} // namespace vetra
