#pragma once

#include "VetraCore/AgentsScreen/AgentLive.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace vetra {

// Building, merging and describing the rows of the agents list. Pure: nothing kept,
// nothing thrown; bad input gives a default or drops the item.
namespace AgentsLive {

// ---- Merging and rows ----

const std::array<QString, 6>& sessionColours();
// h = h * 31 + unit over the id's UTF-16 units (32-bit wrap), modulo 6.
QString sessionColour(const QString& id);
// A positive finite number read from a boolean, number or numeric text; else absent.
std::optional<double> asNumber(const std::optional<JSONValue>& value);
AgentLiveState asState(const std::optional<JSONValue>& value);
QString folderOf(const JSONObject& object);
std::optional<SessionHost> asHost(const std::optional<JSONValue>& value);
std::optional<AgentWords> asWords(const JSONObject& object);
// Loosely shaped snapshots: {"sessions": [...]} or a bare array of session objects.
QList<AgentLive> normaliseLive(const std::optional<JSONValue>& json, double now);
std::optional<AgentLive> fromNative(const LiveSession& session, double now);
QList<AgentLive> fromNative(const QList<LiveSession>& sessions, double now);
AgentActivity appActivity(const AgentAppSession& run);
// Pairs each run with its live session, adds the rest as external rows, and sorts.
QList<AgentRow> mergeSessions(const QList<AgentAppSession>& runs, const QList<AgentLive>& live);
// 0 waiting, 2 finished, 1 otherwise.
int rank(const AgentRow& row);
AgentAppPhase petPhase(const AgentRow& row);
bool isLive(const AgentRow& row);
bool isBusy(const AgentRow& row);

// A stable sort: a first when compare(a, b) < 0; equal (and NaN) results keep input order.
template <class T, class Compare> QList<T> stableSorted(QList<T> list, Compare compare) {
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
    return list;
}

// ---- Row words, status lines and cards ----

QString activityWords(const std::optional<AgentActivity>& activity);
QString endWords(const AgentAppSession& run);
QString rowWords(const AgentRow& row);
// "45s", "3m 7s", "2h 5m".
QString elapsed(double from, double to);
// "just now", "5m ago", "2h ago", "yesterday", "3d ago"; "unknown" for no time.
QString ago(double at, double now);
QString untilWords(double until, double now);
QString countTokens(std::optional<qint64> tokens);
QString statusLine(const AgentRow& row, double now);
// A leading user folder (/home/<name> or /Users/<name>) as "~"; "home" for the empty path.
QString shortPath(const QString& path);
AgentRowCard describeRow(const AgentRow& row, double now);
QString describeCard(const QList<AgentRow>& rows, double now);
QString dollars(double amount);

struct CostLine {
    QString text;
    QString title;
    bool operator==(const CostLine&) const = default;
};
// The headline shows the output spend, never a total; costUsd does not enter the texts.
CostLine costLine(double tokens, double costUsd, const std::optional<CostParts>& parts);

QString claudeInstall();
QString cliMeta(const CliFound& found);

struct MissingCli {
    QString title;
    QString body;
    QString command;
    bool operator==(const MissingCli&) const = default;
};
std::optional<MissingCli> missingCli(const CliFound& found);
std::optional<QString> cannotRun(const CliFound& found, AgentKind agent);

} // namespace AgentsLive

} // namespace vetra
