#pragma once

// Stand-ins for the features the assistant's tools reach, recording every call.
#include "VetraCore/Assistant/AssistantHosts.h"
#include "VetraCore/Assistant/Persona.h"

#include <QCoroTask>
#include <functional>
#include <QStringList>

namespace vetra::test {

// g++ 12 moves a member named in a co_return; the fakes hand out copies.
template <class T> T copied(const T& value) { return value; }

// Calls as "name(arg, ...)", in order, shared by every fake of one rig.
using CallLog = std::shared_ptr<QStringList>;

class FakeTasks : public TasksHost {
public:
    explicit FakeTasks(CallLog log) : log_(std::move(log)) {}
    QStringList titles;
    std::optional<QString> addAnswer;
    QCoro::Task<std::optional<QString>> addTask(QString title) override {
        log_->append("addTask(" + title + ")");
        co_return copied(addAnswer);
    }
    QCoro::Task<QStringList> openTaskTitles() override { co_return copied(titles); }

private:
    CallLog log_;
};

class FakeTime : public TimeHost {
public:
    explicit FakeTime(CallLog log) : log_(std::move(log)) {}
    FocusReading reading;
    QCoro::Task<QString> focus(QString action, double minutes) override {
        log_->append(QString("focus(%1, %2)").arg(action).arg(minutes));
        co_return "focus ok";
    }
    FocusReading focusState() override { return reading; }
    QCoro::Task<QString> setTimer(double minutes) override {
        log_->append(QString("setTimer(%1)").arg(minutes));
        co_return "timer ok";
    }
    QCoro::Task<QString> setAlarm(qint64 hour, qint64 minute, QString label) override {
        log_->append(QString("setAlarm(%1, %2, %3)").arg(hour).arg(minute).arg(label));
        co_return "alarm ok";
    }

private:
    CallLog log_;
};

class FakeNotes : public NotesHost {
public:
    explicit FakeNotes(CallLog log) : log_(std::move(log)) {}
    NoteTarget target = NoteTarget::local;
    QCoro::Task<NoteTarget> writeNote(QString title, QString body) override {
        log_->append("writeNote(" + title + ", " + body + ")");
        co_return copied(target);
    }

private:
    CallLog log_;
};

class FakeMail : public MailHost {
public:
    explicit FakeMail(CallLog log) : log_(std::move(log)) {}
    QCoro::Task<QString> triage(std::optional<int> max) override {
        log_->append("triage(" + (max ? QString::number(*max) : QString("none")) + ")");
        co_return "triaged";
    }
    QCoro::Task<QString> readUrgent() override { co_return "urgent"; }
    QCoro::Task<QString> draftReply(QString thread, std::optional<QString> tone) override {
        log_->append("draftReply(" + thread + ", " + tone.value_or("none") + ")");
        co_return "drafted";
    }
    QCoro::Task<QString> archiveNewsletters() override { co_return "archived"; }
    QCoro::Task<QString> approvePending(QString decision, QString kind) override {
        log_->append("approvePending(" + decision + ", " + kind + ")");
        co_return "applied";
    }

private:
    CallLog log_;
};

class FakeShell : public ShellHost {
public:
    explicit FakeShell(CallLog log) : log_(std::move(log)) {}
    QList<AgentRun> running;
    QCoro::Task<QString> showCard(QString card, std::optional<QString> game) override {
        log_->append("showCard(" + card + ", " + game.value_or("none") + ")");
        co_return "shown";
    }
    QCoro::Task<QString> openClaudeCode(QString where, std::optional<QString> prompt, QString cwd,
                                        QString agent) override {
        log_->append("openClaudeCode(" + where + ", " + prompt.value_or("none") + ", " + cwd + ", " + agent + ")");
        co_return "opened";
    }
    QCoro::Task<QString> resumeRecentSession(QString agent) override { co_return "resumed " + agent; }
    QList<AgentRun> runs() override { return running; }
    ShellHost::Stop stop = ShellHost::Stop::stopped;
    QCoro::Task<ShellHost::Stop> stopRun(QString id) override {
        log_->append("stopRun(" + id + ")");
        co_return copied(stop);
    }

private:
    CallLog log_;
};

class FakeMusic : public MusicHost {
public:
    explicit FakeMusic(CallLog log) : log_(std::move(log)) {}
    bool playing = false;
    std::optional<QString> found;
    bool isPlaying() override { return playing; }
    void resume() override { log_->append("resume()"); }
    void pause() override { log_->append("pause()"); }
    QCoro::Task<std::optional<QString>> resolve(QString query) override {
        log_->append("resolve(" + query + ")");
        co_return copied(found);
    }
    QString playVideo(QString id, QString query) override {
        log_->append("playVideo(" + id + ", " + query + ")");
        return query;
    }

private:
    CallLog log_;
};

class FakeConnections : public ConnectionsHost {
public:
    QCoro::Task<QString> status() override { co_return "all fine"; }
    QCoro::Task<QString> test(QString name) override { co_return "tested " + name; }
};

class FakeDay : public DayHost {
public:
    QCoro::Task<QString> whatsOnToday() override { co_return "a quiet day"; }
    QCoro::Task<QString> addReminder(QString text) override { co_return "reminder " + text; }
};

class FakeUsage : public UsageHost {
public:
    QCoro::Task<QString> claudeUsage() override { co_return "plenty left"; }
};

class FakeSchedule : public ScheduleHost {
public:
    QCoro::Task<QString> createTrigger(QString phrase, QString action) override { co_return phrase + "|" + action; }
    QCoro::Task<QString> listTriggers() override { co_return "none"; }
    QCoro::Task<QString> planMyDay() override { co_return "planned"; }
    QCoro::Task<QString> logCheckIn(QString text) override { co_return "logged " + text; }
    QCoro::Task<QString> snoozeCheckIn(std::optional<double> minutes) override {
        co_return "snoozed " + (minutes ? QString::number(*minutes) : QString("default"));
    }
};

class FakeBots : public BotsHost {
public:
    QCoro::Task<QString> botMessage(QString bot, QString text) override {
        co_return "drafted for " + bot + " (" + QString::number(text.size()) + ")";
    }
};

class FakeMachine : public MachineHost {
public:
    explicit FakeMachine(CallLog log) : log_(std::move(log)) {}
    QList<Ask> asked;
    bool yes = false;
    std::function<QCoro::Task<bool>()> hold; // when set, approve waits for its answer
    std::optional<App> app;
    bool opens = true;
    std::optional<ShellRun> result = ShellRun{"out", 0};

    QCoro::Task<std::optional<App>> findApp(QString name) override {
        log_->append("findApp(" + name + ")");
        co_return copied(app);
    }
    QCoro::Task<bool> openApp(App a) override {
        log_->append("openApp(" + a.id + ")");
        co_return copied(opens);
    }
    QCoro::Task<bool> openURL(QUrl url) override {
        log_->append("openURL(" + url.toString() + ")");
        co_return copied(opens);
    }
    QCoro::Task<std::optional<ShellRun>> shell(QString command) override {
        log_->append("shell(" + command + ")");
        co_return copied(result);
    }
    QCoro::Task<bool> approve(Ask ask) override {
        asked.append(ask);
        log_->append("approve(" + ask.sub + ")");
        if (hold) {
            const auto wait = hold;
            co_return co_await wait();
        }
        co_return copied(yes);
    }

private:
    CallLog log_;
};

class FakeRoast : public RoastStore {
public:
    RoastLevel level = RoastLevel::normal;
    RoastLevel roastLevel() override { return level; }
    void setRoastLevel(RoastLevel l) override { level = l; }
};

} // namespace vetra::test
