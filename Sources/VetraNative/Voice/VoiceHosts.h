#pragma once

#include "VetraCore/Assistant/AssistantHosts.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace vetra {

class BotsHub;
class Connections;
class DayService;
class SchedulerService;
class LocalCal;
class NoteDrafts;
class TaskStore;
class TileContext;
class TimeEngine;
class UsageService;

// The features' sides of the assistant's hosts, each a thin adapter over the service that
// already does the work. Main thread.

class TaskStoreHost : public TasksHost {
public:
    explicit TaskStoreHost(TaskStore& store) : store_(store) {}
    QCoro::Task<std::optional<QString>> addTask(QString title) override;
    QCoro::Task<QStringList> openTaskTitles() override;

private:
    TaskStore& store_;
};

class TimeEngineHost : public TimeHost {
public:
    // The run's engine, looked up on every call: none once it is gone.
    explicit TimeEngineHost(std::function<TimeEngine*()> engine) : engine_(std::move(engine)) {}
    QCoro::Task<QString> focus(QString action, double minutes) override;
    FocusReading focusState() override;
    QCoro::Task<QString> setTimer(double minutes) override;
    QCoro::Task<QString> setAlarm(qint64 hour, qint64 minute, QString label) override;

private:
    std::function<TimeEngine*()> engine_;
};

class DayServiceHost : public DayHost {
public:
    explicit DayServiceHost(DayService& day) : day_(day) {}
    QCoro::Task<QString> whatsOnToday() override;
    QCoro::Task<QString> addReminder(QString text) override;

private:
    DayService& day_;
};

// Triggers, the day's plan and check-ins, through the one scheduler.
class SchedulerHost : public ScheduleHost {
public:
    explicit SchedulerHost(SchedulerService& scheduler) : scheduler_(scheduler) {}
    QCoro::Task<QString> createTrigger(QString phrase, QString action) override;
    QCoro::Task<QString> listTriggers() override;
    QCoro::Task<QString> planMyDay() override;
    QCoro::Task<QString> logCheckIn(QString text) override;
    QCoro::Task<QString> snoozeCheckIn(std::optional<double> minutes) override;

private:
    SchedulerService& scheduler_;
};

// A message to one of the user's bots is only drafted: it waits in the hub, shown on the
// bot's card with a Send button and asked on the pill (held yes), and reaches the bridge file
// only after one of them. Going from either takes the other away.
class BotsVoiceHost : public BotsHost {
public:
    BotsVoiceHost(BotsHub& hub, TileContext* ctx);
    ~BotsVoiceHost() override;
    QCoro::Task<QString> botMessage(QString bot, QString text) override;
    // The pill's ask for a bot's draft.
    static QString askId(const QString& botId) { return QStringLiteral("bot-draft-") + botId; }

private:
    void raise(const QString& botId, const QString& name, const QString& text);
    BotsHub& hub_;
    TileContext* ctx_;
    QObject guard_;
    QSet<QString> raised_; // bot ids whose draft is asked on the pill
};

class VoiceNotes : public NotesHost {
public:
    explicit VoiceNotes(NoteDrafts& drafts) : drafts_(drafts) {}
    QCoro::Task<NoteTarget> writeNote(QString title, QString body) override;

private:
    NoteDrafts& drafts_;
};

class VoiceConnections : public ConnectionsHost {
public:
    explicit VoiceConnections(Connections& hub) : hub_(hub) {}
    QCoro::Task<QString> status() override;
    QCoro::Task<QString> test(QString name) override;

private:
    Connections& hub_;
};

class UsageVoiceHost : public UsageHost {
public:
    // The assistant may outlive the run's meters: it then has no report to tell.
    UsageVoiceHost(UsageService& usage, std::function<LocalCal()> cal);
    QCoro::Task<QString> claudeUsage() override;
    // What the meters say, as one spoken sentence.
    static QString sentence(const std::optional<ClaudeUsage::Report>& report, const LocalCal& cal);

private:
    QPointer<UsageService> usage_;
    std::function<LocalCal()> cal_;
};

// The panel and the coding agents the app already follows. A run is an agent session at work
// right now; stopping one interrupts its turn (as Ctrl+C in its terminal would) after the
// person's yes, and opening or resuming an agent shows the command first.
class SessionsShell : public ShellHost {
public:
    struct Deps {
        TileContext* ctx = nullptr;
        std::function<QList<LiveSession>()> sessions;
        // The person's yes on the notch for a change.
        std::function<QCoro::Task<bool>(MachineHost::Ask)> approve;
        // Runs a shell command line in a new terminal window; whether it started.
        std::function<QCoro::Task<bool>(QString command)> inTerminal;
        // Starts an ended session again in a terminal; the sentence for the person.
        std::function<QCoro::Task<QString>(LiveSession session)> resume;
        // Interrupts the agent process if it is still the one; whether it was.
        std::function<bool(const LiveSession& session)> interrupt;
        std::function<bool(const QString& tileId)> hasTile;
    };
    explicit SessionsShell(Deps deps) : deps_(std::move(deps)) {}

    QCoro::Task<QString> showCard(QString card, std::optional<QString> game) override;
    QCoro::Task<QString> openClaudeCode(QString where, std::optional<QString> prompt, QString cwd,
                                        QString agent) override;
    QCoro::Task<QString> resumeRecentSession(QString agent) override;
    QList<AgentRun> runs() override;
    QCoro::Task<Stop> stopRun(QString id) override;

    // The tile a card name of the assistant means ("time" for focus, "settings" for setup).
    static std::optional<QString> tileFor(const QString& card);

private:
    Deps deps_;
};

} // namespace vetra
