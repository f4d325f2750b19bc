#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Sessions/TranscriptState.h"

#include <optional>
#include <QHash>
#include <QSet>
#include <QString>
#include <utility>

namespace vetra {

// The agent's own status report, when it keeps one.
struct CliState {
    QString status;
    std::optional<QString> waitingFor;
    std::optional<double> at;

    bool operator==(const CliState&) const = default;
};

// Facts about a session besides its transcript.
struct DeriveOptions {
    bool alive = false;
    double now = 0;
    std::optional<double> startedAt;
    std::optional<bool> shellRunning;
    std::optional<double> procSeenAt;
    std::optional<double> touchedAt;
    std::optional<bool> procExact;
    std::optional<CliState> cli;
    bool toolsUnlogged = false;
};

// What the pill shows for one session.
struct Derived {
    LiveActivity activity = LiveActivity::idle;
    QString detail;
    std::optional<QString> tool;
    std::optional<WaitReason> waitingFor;
    std::optional<QString> waitKey;
    std::optional<bool> error;

    bool operator==(const Derived&) const = default;
};

// Decides, from a folded transcript and process facts, what a session is doing now.
// Pure: the caller passes the time in.
namespace Derive {

// A wait being confirmed before it shows.
struct WaitHold {
    QString key;
    double since = 0;
    qint64 rev = 0;

    bool operator==(const WaitHold&) const = default;
};

struct Readable {
    std::optional<QString> said;
    std::optional<QList<LiveQuestion>> questions;
    std::optional<QString> plan;
    std::optional<QString> call;
};

inline constexpr double speakingMs = 15000;
inline constexpr double thinkPatienceMs = 180000;
inline constexpr double toolPatienceMs = 600000;
inline constexpr double turnWaitMs = 600000;
inline constexpr double asleepMs = 1800000;
inline constexpr double permissionGraceMs = 6000;
inline constexpr double processLagMs = 2000;
inline constexpr double confirmMs = 3000;
inline constexpr double agentHorizonMs = 7200000;

const QHash<QString, WaitReason>& humanTools();
const QSet<QString>& editTools();
const QSet<QString>& shellTools();
const QSet<QString>& noPromptModes();
const QSet<QString>& cliAsks();
const QSet<QString>& turnEnds();

Derived activity(const TranscriptState& state, const DeriveOptions& options);
// The earliest time after now at which activity() may answer differently by itself.
std::optional<double> nextChange(const TranscriptState& state, const DeriveOptions& options);
// Holds a fresh wait back until it stayed the same for confirmMs.
std::pair<Derived, std::optional<WaitHold>>
confirmWait(const Derived& derived, const std::optional<WaitHold>& hold, qint64 rev, double now);
Readable readable(const TranscriptState& state, LiveActivity activity, std::optional<WaitReason> waitingFor);
// A number as JavaScript would print it.
QString jsNumber(double x);

} // namespace Derive

} // namespace vetra
