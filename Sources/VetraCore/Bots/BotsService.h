#pragma once

#include "VetraCore/Bots/BotsBridgeFile.h"
#include "VetraCore/Bots/BotsLive.h"
#include "VetraCore/Bots/GrokScanner.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <variant>

namespace vetra {

class SerialQueue;

// The one place that knows both sources of the bots: the bridge file and the companion
// app's store. It builds the snapshot the views and the notch show, keeps the last good
// content of each source so a half-written file does not blank the list, tells the live
// watcher what to watch and when the next state runs out, opens a bot in the companion app,
// queues a message in the outbox and clears a bot's unread count. Its state lives on its own
// serial queue: every operation is posted there and awaited by the caller (main thread).
class BotsService {
public:
    struct Env {
        std::function<QString()> bridgePath;                // afresh on every use
        std::function<bool()> grokInstalled;                // the companion app is here
        std::function<QCoro::Task<bool>(QString url)> open; // opens a link; true when it opened
        std::function<double()> now;                        // ms since 1970
        QString home;                                       // the bridge file must lie under it

        // The running app's environment: the bridge path from the setting, the companion
        // app installed when its folder exists.
        static Env live(const QString& home, const QString& dataHome, const QString& appFolder,
                        std::function<std::optional<QString>()> setting,
                        std::function<QCoro::Task<bool>(QString)> open, std::function<double()> now);
    };

    struct OpenResult {
        bool ok = false;
        std::optional<QString> error;
        bool operator==(const OpenResult&) const = default;
    };

    struct SendResult {
        BotsSnapshot snapshot;
        bool ok = false;
        std::optional<QString> error;
        std::optional<bool> opened;
    };

    BotsService(GrokScanner scanner, Env env, const QString& queueName = QStringLiteral("vetra.bots"));
    ~BotsService();
    BotsService(const BotsService&) = delete;
    BotsService& operator=(const BotsService&) = delete;

    // The bridge file's folder and the companion store, for the live watcher.
    QList<BotsWatchedFolder> folders() const;
    // Nothing only when the service went away before the snapshot was built.
    QCoro::Task<std::optional<BotsSnapshot>> snapshot(std::optional<QString> selectedId = std::nullopt);
    // When the next transcript state runs out; infinite when none is due. Set by snapshot().
    double nextExpiry() const { return nextExpiry_->load(); }

    // The bridge file as it reads now (a path outside the home folder is refused).
    QCoro::Task<BridgeRead> readBridge();
    QCoro::Task<OpenResult> openBot(QString agentId);
    QCoro::Task<OpenResult> open(QString botId);
    QCoro::Task<SendResult> sendMessage(QString botId, QString text);
    QCoro::Task<std::optional<BotsSnapshot>> markRead(QString botId);

    // "duzazed://app/v1/sidebar?agent=" and the percent-encoded agent id.
    static QString botURL(const QString& agentId);
    // "out-", the time in base 36, "-" and ten random hexadecimal digits.
    static QString outboxId(double now);

    // The steps run on the queue, exposed for tests that drive them without a queue.
    struct State;

private:
    Env env_;
    QString scannerFolder_;
    std::shared_ptr<State> state_;
    std::shared_ptr<std::atomic<double>> nextExpiry_;
    std::shared_ptr<SerialQueue> queue_; // held by running operations too
};

// Turns a bot name the user said into the bot to write to, or a sentence to say back.
namespace BotsTool {
struct Resolution {
    std::optional<BotRow> draft;
    std::optional<QString> say;
    bool operator==(const Resolution&) const = default;
};
Resolution resolve(const QList<BotRow>& rows, const QString& said, bool grokInstalled);
std::optional<BotRow> findBot(const QList<BotRow>& rows, const QString& said);
} // namespace BotsTool

} // namespace vetra
