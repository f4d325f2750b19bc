#pragma once

#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Sessions/HeldAsks.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QImage;
class QSocketNotifier;
class QTimer;

namespace vetra {

class FileWatcher;
class SessionStore;

// The app's end of the approval hook: listens on the approval socket, reads one request
// per connection of `pindle-approve`, holds it until it is answered and writes the one reply
// line. How a request looks (the card offered through the tile context, the panel's block)
// is `ApprovalPresenter`'s; the card and the block both answer through `decide` with the
// request's number. One approval card at a time; the others wait in arrival order. Main
// thread only.
class ApprovalService : public QObject {
    Q_OBJECT

public:
    struct Deps {
        TileContext* ctx = nullptr;                    // required: the panel whose notch asks
        std::function<double()> now;                   // ms since 1970; default: the wall clock
        std::function<QString()> socketPath;           // default: ApproveWire::socketPath of Env
        double waitSeconds = ApproveWire::waitSeconds; // the hook tool's wait
        int nextCardDelayMs = 800;                     // pause before the next card
        // Brings the agent's terminal forward; runs on the terminal queue's thread. Gives the sentence
        // to show when that did not work. Default: the terminal opener.
        std::function<std::optional<QString>(qint32 pid, const QString& cwd)> showTerminal;
        // The lead picture of an agent's card (its plain brand mark), if any.
        std::function<std::shared_ptr<const QImage>(const QString& agentRaw)> leadImage;
        // Starts the bot asks along with the listener.
        std::function<void()> startBotAsks;
        // Where the socket's folder is watched, so a socket taken away (a cleaner of the
        // runtime folder) is noticed and made again. Default: the main thread's watcher.
        FileWatcher* files = nullptr;
    };

    // A queued approval, as the panel and the summary board list them.
    struct Pending {
        int id = 0; // request number; the card id is "approve-" and this number
        QString cardId;
        ApproveWire::Request request;
        double arrived = 0;
    };

    // The most connections the listener takes in one turn; how long it rests after a turn
    // that had to hang up on someone or turn someone away; how long such connections are
    // counted before one log line says how many.
    static constexpr int acceptTurn = 64;
    static constexpr int crowdRestMs = 250;
    static constexpr int crowdNoteMs = 1000;

    explicit ApprovalService(Deps deps, QObject* parent = nullptr);
    ~ApprovalService() override;

    // The socket's path as this process's environment places it, the tool's rules exactly.
    // Without `followOverride` PINDLE_APPROVE_SOCKET is ignored: it names one file, not the
    // private folder other sockets of ours may sit in.
    static QString socketPath(bool followOverride = true);
    // The identity of a request's card: "approve-" and its number.
    static QString cardId(int requestId);
    // The agent a request came from, as the session lists name agents.
    static std::optional<AgentKind> agentOf(const ApproveWire::Request& request);
    // Whether the request is that session's (`HeldAsks::belongsTo`: the whole id and the agent).
    static bool belongsTo(const LiveSession& session, const ApproveWire::Request& request);

    // Listens on the socket; does nothing when already listening. False when the socket
    // cannot be opened (logged); a later call tries again.
    bool start();
    // Stops listening and removes the socket file; open connections are dropped.
    void stop();
    // Listens again when the socket file is no longer the one this listener made (removed,
    // or its folder gone), saying so in the log; connections already open are kept. The
    // folder watch calls it; true when the socket is ours afterwards.
    bool keepSocket();
    bool listening() const { return listenFd_ >= 0; }
    // The most connections held at once: half of what the descriptor limit leaves beside
    // the app's own reserve, at least 4, at most 1024.
    static std::size_t clientCap();
    QString path() const { return path_; }

    // True when an approval of the session is queued, or a waiting card was raised or an
    // answer given for it less than 60 s ago.
    bool covers(const QString& session) const;
    // Answers exactly the queued request with that number (allow or deny): the one call of
    // the card on the pill and of the panel. A card still up for it is taken back. False
    // when it is no longer queued.
    bool decide(int requestId, bool allow);
    // Answers the session's queued approval only when the session has exactly one; with
    // several the caller must name the request.
    bool decide(const QString& session, bool allow);
    // Lets the agent ask in its own terminal: the queued request with that number is answered
    // defer (its card, if up, taken back). False when it is no longer queued.
    bool answerInTerminal(int requestId);
    // The queued approvals, first first.
    QList<Pending> queued() const;
    // A queued approval as the views that draw sessions read it.
    static HeldAsk heldAsk(const Pending& pending);
    // The same as the views that draw sessions read them: each one's session then waits.
    QList<HeldAsk> held() const;

    // Follows the store's session lists (once; the store holds the service weakly).
    void watch(SessionStore& store);
    // Takes back asks whose session moved on past the request (the session store's
    // listener calls this with every new list).
    void movedOn(const QList<LiveSession>& sessions);
    // The app a request's agent runs in (its terminal), from the newest session list; empty
    // when the list does not know it.
    QString terminalOf(const ApproveWire::Request& request) const;
    // The folder a request's card names: the folder of the session it belongs to, from the
    // newest session list (the agent may work in a folder inside it); empty when the list does
    // not know it, and the card names the request's own.
    QString folderOf(const ApproveWire::Request& request) const;
    // The id of the listed session a request is of (the request's own when none is listed).
    QString sessionOf(const ApproveWire::Request& request) const;

    // Brings the agent's terminal forward in the background; a failure becomes a toast on the
    // panel opening it was asked in.
    void openTerminal(qint32 pid, const QString& cwd);

signals:
    // A request joined or left the queue (answered, withdrawn, timed out or dropped).
    void queueChanged();

private:
    struct Client;

    void acceptAll();
    void rest();
    bool listenAtPath();
    void closeListener();
    void watchFolder();
    void unwatchFolder();
    // Counts a connection hung up on (silent) or turned away, for the next crowd note.
    void countCrowd(bool turnedAway);
    void noteCrowd();
    void adopt(int fd);
    static bool spoke(const Client& client);
    bool dropOldestSilent();
    void turnAway();
    void readable(int id);
    void drop(int id);
    void gone(int id);
    void showWait(const ApproveWire::Request& request);
    std::shared_ptr<const QImage> image(const ApproveWire::Request& request) const;
    void showNext();
    // The card leads to the request's session page in the panel, where it is read whole; the
    // request waits there and its card comes back on the pill when the panel shuts.
    void readInPanel(int id);
    void answer(int id, ApproveWire::Decision decision, bool pause = true);
    void retract(int id);
    void watchPanel();
    void armExpiry();
    void expire();
    double timeLeft(const Client& client) const;
    Client* client(int id) const;

    Deps deps_;
    TileContext* ctx_ = nullptr;
    QString path_;
    int listenFd_ = -1;
    // The socket file this listener made, by its identity on disk.
    quint64 socketDev_ = 0, socketInode_ = 0;
    int folderWatch_ = -1;
    Subscription folderEvents_;
    int spareFd_ = -1; // kept open to turn a connection away when descriptors run out
    QSocketNotifier* listener_ = nullptr;
    std::map<int, std::unique_ptr<Client>> clients_;
    QList<int> queue_;
    std::optional<int> showing_;
    int nextId_ = 0;
    bool watchingPanel_ = false;
    QHash<QString, double> recentWaits_;
    QTimer* expiry_ = nullptr;
    QTimer* rest_ = nullptr;      // the listener's rest after a turn that met a crowd
    QTimer* crowdNote_ = nullptr; // one log line for the crowd met since it started
    int dropped_ = 0, turnedAway_ = 0;
    Subscription storeWatch_;
    QList<LiveSession> sessions_;
};

} // namespace vetra
