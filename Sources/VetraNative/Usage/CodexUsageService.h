#pragma once

#include "VetraCore/Usage/CodexUsage.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vetra {

class SerialQueue;
class TileContext;
class VetraStore;

// A run's source of Codex's usage limits (main thread). Every minute, and when
// the panel opens, it reads the newest limits line of the Codex command line's rollout files;
// when the user switches live limits on it also asks a Codex app server, at most every five
// minutes and only after Codex was used or the panel opened. The newer reading is published,
// and the notch hears when the five-hour window reaches 80 % and when it has reset.
class CodexUsageService : public QObject {
    Q_OBJECT
public:
    struct LiveRead {
        std::optional<CodexUsage::Snapshot> snapshot; // ok
        QString problem;                              // failed
    };

    static inline const QString notFound = QStringLiteral("Pindle could not find Codex on this computer.");
    static inline const QString notStarted = QStringLiteral("Codex did not start.");
    static inline const QString noAnswer = QStringLiteral("Codex did not answer. Showing the last reading.");
    static inline const QString noLimits =
        QStringLiteral("Codex could not read your limits. Open Codex and check you are signed in with ChatGPT.");

    static constexpr double liveGapMs = 300'000;
    static constexpr qint64 tailBytes = 524'288;
    static constexpr int fileLimit = 24;
    static constexpr int days = 8;

    // `ctx` is the panel whose notch tells the warnings.
    CodexUsageService(VetraStore& store, TileContext& ctx, QObject* parent = nullptr);
    ~CodexUsageService() override;

    void start();
    void panelOpened();
    void connectLive();
    void disconnectLive();

    const std::optional<CodexUsage::Snapshot>& snapshot() const { return snapshot_; }
    bool installed() const { return installed_; }
    bool liveOn() const { return liveOn_; }
    const std::optional<QString>& liveProblem() const { return liveProblem_; }
    const std::optional<double>& liveAt() const { return liveAt_; }
    bool fetching() const { return fetching_; }
    bool scanning() const { return scanning_; }

    // What the service reads of the outside; tests replace them.
    std::function<double()> clock;
    std::function<QString()> codexHome;
    // The binary path the user gave for Codex, if any; none unless the run's meters set it
    // (`UsageWiring::build`).
    std::function<std::optional<QString>()> overridePath;
    // One live exchange; runs on the live queue.
    std::function<LiveRead(const std::optional<QString>& override)> readLiveFn;

    void poll(bool panel);

    // ---- the app-server exchange (blocking: call off the main thread) ----
    static std::optional<QString> binary(const std::optional<QString>& override);
    static LiveRead readLive(const std::optional<QString>& override, double timeoutSeconds = 20);
    // The reply to the rate-limits request among whole output lines, if it came.
    static std::optional<LiveRead> decide(const QByteArray& output, double now);
    static QMap<QString, QString> environment(const QString& executable);
    static double activityStamp(const QString& home);

signals:
    void changed();

private:
    bool liveDue() const;
    void fetchLive();
    void publish();
    void peeks(double now);

    VetraStore& store_;
    TileContext& ctx_;
    std::optional<CodexUsage::Snapshot> snapshot_;
    bool installed_ = false;
    bool liveOn_ = false;
    std::optional<QString> liveProblem_;
    std::optional<double> liveAt_;
    bool fetching_ = false;
    std::optional<CodexUsage::Snapshot> session_;
    std::optional<CodexUsage::Snapshot> live_;
    std::optional<CodexUsage::Rollout> seen_;
    double activity_ = -1;
    QTimer* timer_ = nullptr;
    bool scanning_ = false;
    std::optional<double> warnedReset_;
    bool seenFirst_ = false;
    std::unique_ptr<SerialQueue> scanQueue_;
    std::unique_ptr<SerialQueue> liveQueue_;
};

} // namespace vetra
