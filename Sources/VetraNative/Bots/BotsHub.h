#pragma once

#include "VetraCore/Bots/BotsLive.h"
#include "VetraCore/Bots/BotsService.h"
#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Setup/SetupRows.h"

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <QObject>

namespace vetra {

class Connections;
class TileContext;

// The app's owner of the bots: the one bots service of the panel, the latest snapshot the
// Bots screen and tile draw, live watching of the bridge folder and the companion store
// while the panel is open, opening a bot in the companion app, and Setup's Grok Bot test
// and facts. Main thread; the service works on its own queue.
class BotsHub : public QObject, public BotsLiveTarget {
    Q_OBJECT
public:
    struct Deps {
        QString home;
        QString dataHome;                                   // where the default bridge file lives
        std::function<QString()> appFolder;                 // the companion app's folder
        std::function<std::optional<QString>()> setting;    // the bridge-path setting
        std::function<QCoro::Task<bool>(QString url)> open; // opens a bot's link
        decltype(BotsLive::Deps::watch) watch;              // default: BotsFolderWatch
        std::function<bool(qint32 pid)> isDuzaZed;          // default: DuzaZedApp::isRunning
        std::function<double()> now;                        // default: the wall clock
        TileContext* ctx = nullptr;                         // where failures toast; required
    };

    explicit BotsHub(Deps deps, QObject* parent = nullptr);
    ~BotsHub() override;

    // The app's hub over the settings of the run's connections hub `hub`, toasting on the panel of `ctx`
    // (which outlives it); the root owns it from the app's first step, since the welcome's Grok
    // Bot test reads it before any run's services.
    static std::unique_ptr<BotsHub> forApp(TileContext& ctx, Connections& hub);

    const std::optional<BotsSnapshot>& snapshot() const { return snapshot_; }
    // The snapshot's bots in display order; empty without one.
    QList<BotRow> rows() const;
    BotsService& service() const { return *service_; }
    // The companion app's folder this run reads (empty when the setting was refused).
    const QString& appFolder() const { return folder_; }
    BotsLive* live() const { return live_; }

    // Live watching on while the panel is open; returns at once.
    void watch(bool on);
    // Opens the bot's chat in the companion app and then clears its unread count in the
    // bridge file; a failure to open shows as a toast and leaves the count.
    void open(const BotRow& row);
    // A fresh snapshot from both sources, given to the views.
    QCoro::Task<void> refresh();

    // A message the assistant wrote for a bot. It waits here, one per bot (a newer one takes
    // the older's place), until the user sends it (the card's Send, the yes on the pill) or
    // lets it go; only then does anything reach the bridge file.
    struct Draft {
        QString botId;
        QString botName;
        QString text;
        bool operator==(const Draft&) const = default;
    };
    const QList<Draft>& drafts() const { return drafts_; }
    std::optional<Draft> draftFor(const QString& botId) const;
    void keepDraft(const Draft& draft);
    void dropDraft(const QString& botId);
    // Queues the bot's draft in the bridge file's outbox; the draft goes once it is queued.
    // A failure shows as a toast and keeps the draft.
    QCoro::Task<BotsService::SendResult> sendDraft(QString botId);
    QCoro::Task<TestResult> check();
    QCoro::Task<Setup::GrokFact> fact();

    void send(const BotsSnapshot& snapshot) override;
    // When the watched snapshot goes stale by itself, as the service last said.
    void noteExpiry(double at) { expiry_ = at; }
    bool isDestroyed() const override { return false; }

signals:
    // The snapshot or the drafts changed.
    void changed();

private:
    Deps deps_;
    QString folder_;
    std::unique_ptr<BotsService> service_;
    BotsLive* live_ = nullptr;
    std::optional<BotsSnapshot> snapshot_;
    QList<Draft> drafts_;
    double expiry_;
};

} // namespace vetra
