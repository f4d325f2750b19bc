#pragma once

#include "VetraCore/Summary/Summary.h"
#include "VetraCore/Support/Subscription.h"

#include <functional>
#include <optional>
#include <QObject>

namespace vetra {

class TileContext;
class VetraStore;

// The summary board's state and the answers to its rows: one board of what needs the user,
// what is going on and what was done recently, built from the live state of the app whenever
// it is asked for. It keeps what only it knows (the done log, the rows the user cleared, the
// session list it last took, how often the panel opened). The summary tile draws it. Main
// thread only.
class SummaryService : public QObject {
    Q_OBJECT
public:
    // Where the service reads the app's state and sends the rows' actions; each may be left
    // empty, which reads as nothing there and does nothing.
    struct Sources {
        std::function<double()> now;
        std::function<QList<LiveSession>()> sessions;
        std::function<Subscription(std::function<void(const QList<LiveSession>&)>)> watchSessions;
        std::function<QList<DayEvent>()> events;
        std::function<std::optional<TimeState>()> time;
        std::function<std::optional<Summary::Music>()> music;
        std::function<std::optional<CallState>()> call;
        std::function<QList<Download>()> downloads;
        std::function<std::optional<ClaudeUsage::Report>()> usage;
        std::function<QList<Summary::Ask>()> asks;
        // Hears every change of the asks the app holds, so the board follows the queue.
        std::function<Subscription(std::function<void()>)> watchAsks;
        // Each hears one more thing the board is read from change (the day, the time engine,
        // what plays, the active downloads, the usage), heard from the start: the board is
        // built again, so a focus started shows at once.
        QList<std::function<Subscription(std::function<void()>)>> watchChanges;
        // Answers exactly that request; false when it is no longer queued.
        std::function<bool(int requestId, bool allow)> decideRequest;
        // Answers the session's only queued request; false with none or several.
        std::function<bool(const QString& session, bool allow)> decideSession;
        std::function<void(const LiveSession&)> openTerminal;
        std::function<void(const QString& sessionId)> openSession;
        std::function<void(const QString& tileId)> openTab;
        std::function<void()> openCall;
        std::function<std::optional<QString>(const DayEvent&)> join;
        std::function<void()> stopRing;
        std::function<void(const QString& text, double seconds)> toast;
        std::function<void()> dayPanelOpened;
        std::function<void()> dayPanelClosed;
        // Hooks the service sets when it starts, to hear what only happens once.
        std::function<void(std::function<void(const QString& name)>)> onDownloaded;
        std::function<void(std::function<void(const Fired&)>)> onFired;
        std::function<void(std::function<void(const QString& title)>)> onTicked;
        std::function<qint64()> focusMinutes;
    };

    struct Deps {
        Sources sources;
        // Both are required and outlive the service: the store keeps the cleared rows, and
        // session lists are taken only while the context's panel is open.
        VetraStore* store = nullptr;
        TileContext* ctx = nullptr;
    };

    explicit SummaryService(Deps deps, QObject* parent = nullptr);
    ~SummaryService() override;

    // Sets the hooks that hear downloads finished, focus sessions ended and reminders ticked.
    void start();

    Summary::Board board(double now) const;
    // The board now; its meta is kept for the panel's head until the state changes, the
    // panel opens again or the minute turns.
    Summary::Board board() const;
    // The board's meta as the panel's head shows it.
    QString meta() const;
    // How often a board was worked out.
    int builds() const { return builds_; }
    Summary::Input input(double now) const;
    double now() const;
    // Freezes every later board to this input (off-screen pictures).
    void stage(const Summary::Input& input);

    // The panel opened or closed with the board among its tiles.
    void panelOpened();
    void panelClosed();

    void take(const QList<LiveSession>& sessions);
    void open(const Summary::Item& item);
    void decide(const Summary::Item& item, bool allow);
    void terminal(const Summary::Item& item);
    void join(const Summary::Item& item);
    void stopRing();
    void clearDone();
    void dismiss(const Summary::Item& item);

    const QList<LiveSession>& sessions() const { return sessions_; }
    const Summary::Log& log() const { return log_; }
    const Summary::Cleared& cleared() const { return cleared_; }
    int opens() const { return opens_; }
    bool wired() const { return wired_; }

signals:
    // Something the board is built from changed.
    void changed();
    // The panel opened again: the list replays its arrival.
    void opened();

private:
    void save();
    std::optional<LiveSession> sessionOf(const Summary::Item& item) const;

    Sources sources_;
    VetraStore& store_;
    TileContext& ctx_;
    QList<LiveSession> sessions_;
    Summary::Log log_{40};
    std::optional<Summary::Input> staged_;
    Summary::Cleared cleared_;
    int opens_ = 0;
    bool wired_ = false;
    bool started_ = false;
    // The head's meta as the last board showed it, and until when it holds (the next minute
    // boundary after that board, or sooner when the state changes).
    struct Meta {
        QString text;
        double from = 0, until = 0;
    };
    mutable std::optional<Meta> meta_;
    mutable int builds_ = 0;
    Subscription watch_;
    Subscription asksWatch_;
    QList<Subscription> changeWatches_;
};

} // namespace vetra
