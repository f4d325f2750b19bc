#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vetra {

class LocalCal;

// How much of Codex's five-hour and weekly limits is spent, read from the rollout files of
// the Codex command line or from a Codex app server. Values and functions only; every
// function that needs the time takes `now` in ms since 1970.
namespace CodexUsage {

struct Window {
    double percent = 0;
    std::optional<qint64> minutes;
    std::optional<double> resetsAt;
    bool operator==(const Window&) const = default;
};

enum class Source { session, live };

struct Snapshot {
    double at = 0;
    std::optional<Window> fiveHour;
    std::optional<Window> week;
    std::optional<QString> plan; // never empty, never "unknown"
    Source source = Source::session;
    bool operator==(const Snapshot&) const = default;
};

struct Rollout {
    QString path;
    double modified = 0; // 0 when the attributes cannot be read
    bool operator==(const Rollout&) const = default;
};

struct Meter {
    double percent = 0; // 0-100; 0 once the window has reset
    std::optional<double> resetsAt;
    bool reset = false;
    bool operator==(const Meter&) const = default;
};

// One rollout line decoded as a JSON object.
std::optional<Snapshot> parseRollout(const JSONValue& object);
// The `result` object of the app server's rate-limits reply.
std::optional<Snapshot> parseLive(const JSONValue& result, double at);
// Rollout files of the last `days` day folders under `root`, newest first.
QList<Rollout> rollouts(const QString& root, double now, int days);
// The newest limits line in the last `tail` bytes of the first `limit` rollouts.
std::optional<Snapshot> newest(const QList<Rollout>& rollouts, qint64 tail, int limit);
// The tail scan over one buffer.
std::optional<Snapshot> newestInTail(const QByteArray& tail);
// The snapshot with the latest `at`; the earlier in the list on a tie.
std::optional<Snapshot> newest(const QList<std::optional<Snapshot>>& snapshots);
std::optional<Meter> meter(const std::optional<Window>& window, double now);
std::optional<QString> planName(const std::optional<QString>& plan);
QString note(const Meter& meter, bool countdown, double now, bool use24, const LocalCal& cal);
QString sourceWords(const Snapshot& snapshot, double now);

} // namespace CodexUsage

} // namespace vetra
