#pragma once

#include "VetraCore/Bots/BotsTypes.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

namespace vetra {

// A folder the live watcher follows, and which of its entries matter.
struct BotsWatchedFolder {
    QString dir;
    std::function<bool(const QString& name)> matters;
};

// A receiver of bots snapshots, known by its identity. A target stays valid until it is
// removed with want(target, false) or reports isDestroyed.
class BotsLiveTarget {
public:
    virtual ~BotsLiveTarget() = default;
    virtual void send(const BotsSnapshot& snapshot) = 0;
    virtual bool isDestroyed() const = 0;
};

// Keeps its targets up to date while at least one wants updates: watches the folders, lets
// a burst of changes settle for 400 ms, builds one snapshot and sends it unless it looks the
// same as the last one sent, and looks again by itself shortly after the current snapshot
// goes stale. One refresh at a time; changes during one fold into one more. Main thread.
class BotsLive : public QObject {
    Q_OBJECT
public:
    using Cancel = std::function<void()>;
    struct Deps {
        std::function<QList<BotsWatchedFolder>()> folders;
        // Nothing when the snapshot could not be built.
        std::function<QCoro::Task<std::optional<BotsSnapshot>>()> snapshot;
        // When the current snapshot goes stale by itself (ms since 1970); infinite for never.
        std::function<double()> expiry;
        // Starts watching a folder: `onChange` with the entry's name when known, `onGone`
        // when the folder can no longer be watched. Nothing when it cannot be watched.
        std::function<std::optional<Cancel>(const QString& dir,
                                            std::function<void(const std::optional<QString>&)> onChange,
                                            std::function<void()> onGone)>
            watch;
        // Runs the function once after the delay; the result cancels it. Default: a
        // single-shot timer owned by the watcher.
        std::function<Cancel(double ms, std::function<void()> fn)> schedule;
        std::function<double()> now;
    };

    static constexpr double settleMs = 400;

    explicit BotsLive(Deps deps, QObject* parent = nullptr);
    ~BotsLive() override;

    void want(BotsLiveTarget* target, bool on);

    bool watching() const { return !targets_.isEmpty(); }
    int watchCount() const { return int(watchers_.size()); }
    int reads() const { return reads_; }
    // A refresh runs or waits for its settle time.
    bool busy() const { return running_ || bool(settle_); }
    // Returns once no refresh runs or waits.
    QCoro::Task<> settled();

signals:
    void refreshed();

private:
    struct Watcher {
        int id = 0;
        Cancel stop;
    };

    void start();
    void stop();
    void kick(double ms);
    QCoro::Task<> flush();
    void armExpiry();
    Cancel schedule(double ms, std::function<void()> fn);
    void dropWatcher(int id);

    Deps deps_;
    QHash<BotsLiveTarget*, BotsLiveTarget*> targets_;
    std::vector<Watcher> watchers_;
    int nextWatcherId_ = 0;
    Cancel settle_;
    Cancel expiryTimer_;
    bool running_ = false;
    bool again_ = false;
    std::optional<BotsSnapshot> lastSent_;
    int reads_ = 0;
};

} // namespace vetra
