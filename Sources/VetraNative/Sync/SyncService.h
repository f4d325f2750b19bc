#pragma once

#include "VetraCore/Support/HTTPClient.h"
#include "VetraCore/Support/ListenerList.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Sync/SyncPass.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace vetra {

class VetraStore;

// Keeps the user's tasks and in-app notes in step with their sync server: a pass 2 s after
// the last change of "tasks" or "notes" (writes of its own excepted), one pass at a time with
// one repeat queued, a pass when the panel opens after 30 s, and retries after 30, 120 and
// 600 s while the server is away with something pending. After any failed pass (no answer,
// an error status or an answer that is no sync answer) changes and panel openings wait out
// the same ladder, 600 s once it has run out; a pass that succeeds ends the wait. The passes and their requests run on
// the GUI thread; each pass reads and writes the store twice, on the "vetra.sync" queue, each
// time inside one update-with-function so no other writer slips in between.
class SyncService : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // Required: what is synced is read from and written to it (a test hands its own).
        VetraStore* store = nullptr;
        HTTPClient* http = nullptr;
        QString apiURL;              // without a trailing "/"
        std::function<double()> now; // default: the wall clock
        std::function<QString()> newId;
        QString host;
        int debounceMs = 2000;
        int openRefreshMs = 30000;
        QList<int> retryMs{30000, 120000, 600000};
    };

    // The largest answer a pass takes: a whole account's notes and tasks at once.
    static constexpr qint64 maxAnswer = 64 * 1024 * 1024;

    explicit SyncService(Deps deps, QObject* parent = nullptr);
    ~SyncService() override;

    // The server's address: VETRA_API_URL, else the "syncServer" setting; every trailing "/"
    // dropped. Nothing when neither is set, or when the address would send the user's tasks
    // in the clear to another machine (plain http is for this machine only) or is no web
    // address at all.
    static std::optional<QString> address(const std::optional<QString>& env, const std::optional<QString>& setting);
    static std::optional<QString> address();
    static bool configured() { return address().has_value(); }
    static QString settingKey() { return QStringLiteral("syncServer"); }
    static QString hostname();

    SyncStatus status() const;
    [[nodiscard]] Subscription onStatus(std::function<void(const SyncStatus&)> listener);
    void start();
    bool started() const { return started_; }
    void trigger();
    void panelOpened();
    QCoro::Task<SyncStatus> syncNow();
    void runFinished(const QString& runId, const QString& title, const QString& agent, bool isError,
                     const std::optional<QString>& text, std::optional<double> costUsd, std::optional<qint64> tokens);
    qsizetype migrateLeakedRows(const std::optional<QString>& stamp = std::nullopt);

    bool running() const { return running_; }
    int passes() const { return passes_; }
    std::optional<int> retryArmedMs() const;
    // The wall-clock ms (by `now`) before which changes start no pass; 0 when not waiting.
    double heldUntil() const { return heldUntil_; }

signals:
    // After every pass; `settled` only after one that has no repeat waiting.
    void passEnded(const vetra::SyncStatus& status);
    void settled(const vetra::SyncStatus& status);

private:
    QCoro::Task<> runCycle();
    QCoro::Task<SyncStatus> cycle();
    QCoro::Task<JSONValue> call(QString method, QString path, std::optional<JSONValue> body);
    QCoro::Task<> send(QueueItem item);
    void heardWrite(const JSONObject& patch);
    void armRetry(const SyncStatus& status);
    // A change or a panel opening: a pass now, or at the end of the wait after a failure.
    void changed();
    void holdAfter(const SyncStatus& status);
    SyncState state() const;
    // Runs the store work on the sync queue and writes with the own-write mark set.
    template <class T> QCoro::Task<std::optional<T>> onQueue(std::function<T()> work);

    Deps deps_;
    SerialQueue queue_{QStringLiteral("vetra.sync")};
    QTimer debounce_;
    QTimer retry_;
    bool started_ = false;
    bool running_ = false;
    bool again_ = false;
    double lastCycleAt_ = 0;
    int retryStep_ = 0;
    int failedInRow_ = 0;
    double heldUntil_ = 0;
    int passes_ = 0;
    ListenerList<const SyncStatus&> listeners_;
    Subscription storeWatch_;
};

} // namespace vetra
