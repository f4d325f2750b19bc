#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/ListenerList.h"
#include "VetraNative/Sessions/SessionWatcher.h"

#include <functional>
#include <memory>
#include <QList>
#include <QMap>
#include <QObject>

namespace vetra {

// What the rest of the application sees of the coding-agent sessions: the current list, a
// copy for the agents screen that changes only while that screen shows, and listeners that
// hear every new list. Lives on the main thread.
class SessionStore : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const QList<LiveSession>&)>;

    explicit SessionStore(QObject* parent = nullptr);
    ~SessionStore() override;

    const QList<LiveSession>& sessions() const { return sessions_; }
    // The agents screen's list; onScreenChanged() tells of each change.
    const QList<LiveSession>& onScreen() const { return onScreen_; }
    // Listeners are called in the order they registered, with every list applied from now on.
    Subscription addListener(Listener listener);
    // Handed to the watcher when it is made at start(); called on the watcher's thread.
    std::function<void(const QStringList&)> onClaudeFiles;
    // The panel: whether it is open on the agents screen. Set before start(); the panel calls
    // show() whenever it opens, closes or changes screen.
    std::function<bool()> agentsScreenShowing;
    SessionWatcher* watcher() const { return watcher_.get(); }
    bool eager() const { return eager_; }

    // Once, at launch: demo sessions when VETRA_FAKE_SESSIONS asks for them, else the watcher
    // over the agent homes.
    void start();
    void apply(const QList<LiveSession>& list);
    // Brings the watcher's eagerness and the agents screen's list in line with the panel.
    void show();

    static QList<LiveSession> fakes(int count, double now);
    static QList<LiveSession> fakes(int count, bool working, double now);
    // The snapshot file: a JSON array of the sessions in their JSON form
    // (LiveSessionJSON.h), private to the user (0600).
    static bool write(const QList<LiveSession>& list, const QString& path);

signals:
    void onScreenChanged();

private:
    QList<LiveSession> sessions_;
    QList<LiveSession> onScreen_;
    ListenerList<const QList<LiveSession>&> listeners_;
    std::unique_ptr<SessionWatcher> watcher_;
    bool eager_ = false;
    bool started_ = false;
};

} // namespace vetra
