#pragma once

#include "VetraCore/Usage/ClaudeUsage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

class UsageLedger;

// Turns Claude Code's transcripts, its ".claude.json", the status-line file and pushed web
// figures into one usage report, on its own serial queue "pindle.usage". Every field lives
// on that queue; the public calls only post work there (or, for snapshot and stats, wait for
// a short read). Reports go to `publish` on the queue, and only when they changed.
class UsageEngine {
public:
    static constexpr double minGapMs = 1'000;
    static constexpr double unwatchedGapMs = 30'000;
    static constexpr double claudeJSONGapMs = 30'000;

    using Clock = std::function<double()>;
    using Publish = std::function<void(const ClaudeUsage::Report&)>;

    struct Stats {
        qsizetype files = 0;
        qsizetype messages = 0;
        qint64 readBytes = 0;
        qint64 builds = 0;
    };

    // True when VETRA_PERF is in the environment, whatever its value.
    static bool perfOn();

    // `clock` defaults (when empty) to the wall clock. Reads nothing yet.
    UsageEngine(QString root, QString claudeJSON, QString statusJSON, Clock clock, Publish publish);
    ~UsageEngine();
    UsageEngine(const UsageEngine&) = delete;
    UsageEngine& operator=(const UsageEngine&) = delete;

    void start(std::optional<ClaudeUsage::Plan> plan);
    void touched(const QStringList& paths);
    void setPlan(std::optional<ClaudeUsage::Plan> plan);
    void setExact(const std::optional<ClaudeUsage::Official>& figures);
    void watch(bool on);

    std::optional<ClaudeUsage::Report> snapshot();
    Stats stats();
    // Pacing as the queue sees it (tests): the gap in force, the delay of the pending build
    // when one is pending, and the delay of the armed reset timer when one is armed.
    struct Pacing {
        double gapMs = minGapMs;
        std::optional<qint64> pendingMs;
        std::optional<qint64> resetMs;
    };
    Pacing pacing();
    // Waits until everything posted so far has run (tests and the benchmark).
    void drain();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace vetra
