#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// The assistant's tools never call a feature directly: each feature that can act for the
// assistant implements one of these hosts, and a tool is offered only when its host is given.
// Every operation runs on the main thread and reports trouble in its sentence, an absent
// result or false; none throws.

enum class FocusMode { off, timer, ultra };
QString rawValue(FocusMode mode); // "off", "timer", "ultra"
std::optional<FocusMode> parseFocusMode(const QString& raw);

struct FocusReading {
    FocusMode focus = FocusMode::off;
    std::optional<qint64> minutesLeft; // rounded up; absent while focus is off
    bool operator==(const FocusReading&) const = default;
};

// A coding-agent run in flight.
struct AgentRun {
    QString id;
    QString agent;
    QString title;
    double startedAt = 0; // ms since 1970
    bool operator==(const AgentRun&) const = default;
};

enum class NoteTarget { obsidian, local };
QString rawValue(NoteTarget target); // "obsidian", "local"
std::optional<NoteTarget> parseNoteTarget(const QString& raw);

class TasksHost {
public:
    virtual ~TasksHost() = default;
    // The title arrives trimmed and not empty. Nothing: stored; a sentence: the tool's answer.
    virtual QCoro::Task<std::optional<QString>> addTask(QString title) = 0;
    virtual QCoro::Task<QStringList> openTaskTitles() = 0;
};

class TimeHost {
public:
    virtual ~TimeHost() = default;
    virtual QCoro::Task<QString> focus(QString action, double minutes) = 0;
    virtual FocusReading focusState() = 0;
    virtual QCoro::Task<QString> setTimer(double minutes) = 0;
    virtual QCoro::Task<QString> setAlarm(qint64 hour, qint64 minute, QString label) = 0;
};

class DayHost {
public:
    virtual ~DayHost() = default;
    virtual QCoro::Task<QString> whatsOnToday() = 0;
    virtual QCoro::Task<QString> addReminder(QString text) = 0;
};

class ScheduleHost {
public:
    virtual ~ScheduleHost() = default;
    virtual QCoro::Task<QString> createTrigger(QString phrase, QString action) = 0;
    virtual QCoro::Task<QString> listTriggers() = 0;
    virtual QCoro::Task<QString> planMyDay() = 0;
    virtual QCoro::Task<QString> logCheckIn(QString text) = 0;
    virtual QCoro::Task<QString> snoozeCheckIn(std::optional<double> minutes) = 0;
};

class NotesHost {
public:
    virtual ~NotesHost() = default;
    virtual QCoro::Task<NoteTarget> writeNote(QString title, QString body) = 0;
};

// What the assistant may do with mail: five tools, each answering one sentence. A change to
// the mailbox is a proposal that runs only after the user's yes.
class MailHost {
public:
    virtual ~MailHost() = default;
    virtual QCoro::Task<QString> triage(std::optional<int> max) = 0;                              // "triage_mail"
    virtual QCoro::Task<QString> readUrgent() = 0;                                                 // "read_urgent_mail"
    virtual QCoro::Task<QString> draftReply(QString thread, std::optional<QString> tone) = 0;      // "draft_reply"
    virtual QCoro::Task<QString> archiveNewsletters() = 0;                                         // "archive_newsletters"
    virtual QCoro::Task<QString> approvePending(QString decision, QString kind) = 0; // "approve_pending_mail_actions"
};

class ConnectionsHost {
public:
    virtual ~ConnectionsHost() = default;
    virtual QCoro::Task<QString> status() = 0;
    virtual QCoro::Task<QString> test(QString name) = 0;
};

class ShellHost {
public:
    virtual ~ShellHost() = default;
    virtual QCoro::Task<QString> showCard(QString card, std::optional<QString> game) = 0;
    virtual QCoro::Task<QString> openClaudeCode(QString where, std::optional<QString> prompt, QString cwd,
                                                QString agent) = 0;
    virtual QCoro::Task<QString> resumeRecentSession(QString agent) = 0;
    // Oldest first: the last is the most recent.
    virtual QList<AgentRun> runs() = 0;
    enum class Stop { stopped, gone, declined };
    // Stopping a run is a change the person approves first.
    virtual QCoro::Task<Stop> stopRun(QString id) = 0;
};

class BotsHost {
public:
    virtual ~BotsHost() = default;
    virtual QCoro::Task<QString> botMessage(QString bot, QString text) = 0;
};

class UsageHost {
public:
    virtual ~UsageHost() = default;
    virtual QCoro::Task<QString> claudeUsage() = 0;
};

class MusicHost {
public:
    virtual ~MusicHost() = default;
    virtual bool isPlaying() = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual QCoro::Task<std::optional<QString>> resolve(QString query) = 0;
    // The title to announce; playback starts.
    virtual QString playVideo(QString id, QString query) = 0;
};

// The computer itself: apps, links and shell commands. Every one of them is a side effect, so
// the tools ask the person first through `approve`, which shows the whole command, link or app
// and reads a "no", a card that goes away or a time-out as no.
class MachineHost {
public:
    struct App {
        QString id;      // the desktop entry's id
        QString name;    // as the desktop shows it
        QString command; // what starting it runs, for the person to read
        bool operator==(const App&) const = default;
    };
    struct ShellRun {
        QString output; // standard output and error together
        int exit = 0;   // -1 when the time limit ended it
        bool operator==(const ShellRun&) const = default;
    };
    struct Ask {
        QString title;
        QString sub; // the whole command, link or app
        QString yes;
        QString no;
        bool operator==(const Ask&) const = default;
    };

    virtual ~MachineHost() = default;
    virtual QCoro::Task<std::optional<App>> findApp(QString name) = 0;
    virtual QCoro::Task<bool> openApp(App app) = 0;
    // True when the link was handed to a browser.
    virtual QCoro::Task<bool> openURL(QUrl url) = 0;
    // Nothing when the shell did not start.
    virtual QCoro::Task<std::optional<ShellRun>> shell(QString command) = 0;
    virtual QCoro::Task<bool> approve(Ask ask) = 0;
};

enum class RoastLevel;

class RoastStore {
public:
    virtual ~RoastStore() = default;
    virtual RoastLevel roastLevel() = 0;
    virtual void setRoastLevel(RoastLevel level) = 0;
};

// The hosts handed to the assistant; any may be absent.
struct AssistantHosts {
    std::shared_ptr<TasksHost> tasks;
    std::shared_ptr<TimeHost> time;
    std::shared_ptr<DayHost> day;
    std::shared_ptr<ScheduleHost> schedule;
    std::shared_ptr<NotesHost> notes;
    std::shared_ptr<MailHost> mail;
    std::shared_ptr<ConnectionsHost> connections;
    std::shared_ptr<ShellHost> shell;
    std::shared_ptr<BotsHost> bots;
    std::shared_ptr<UsageHost> usage;
    std::shared_ptr<MusicHost> music;
};

} // namespace vetra
