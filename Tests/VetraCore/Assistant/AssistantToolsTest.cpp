#include "VetraCore/Assistant/AssistantTools.h"
#include "VetraCore/Assistant/ToolCatalog.h"
#include "VetraCore/Support/NextSignal.h"

#include "FakeHosts.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QtNumeric>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

// Holds an answer until the test gives it.
class HeldAnswer : public QObject {
    Q_OBJECT
public:
    std::optional<bool> answer;
    void give(bool yes) {
        answer = yes;
        emit given();
    }
signals:
    void given();
};

QCoro::Task<bool> heldAnswer(HeldAnswer* held) {
    if (!held->answer) co_await nextSignal(held, &HeldAnswer::given);
    co_return *held->answer;
}

struct ToolsRig {
    CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<FakeTasks> tasks = std::make_shared<FakeTasks>(log);
    std::shared_ptr<FakeTime> time = std::make_shared<FakeTime>(log);
    std::shared_ptr<FakeNotes> notes = std::make_shared<FakeNotes>(log);
    std::shared_ptr<FakeMail> mail = std::make_shared<FakeMail>(log);
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>(log);
    std::shared_ptr<FakeMusic> music = std::make_shared<FakeMusic>(log);
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>(log);
    std::shared_ptr<FakeRoast> roast = std::make_shared<FakeRoast>();
    QList<RoastLevel> told;
    double now = 100000;
    ToolRegistry registry;

    AssistantHosts everyHost() const {
        AssistantHosts h;
        h.tasks = tasks;
        h.time = time;
        h.day = std::make_shared<FakeDay>();
        h.schedule = std::make_shared<FakeSchedule>();
        h.notes = notes;
        h.mail = mail;
        h.connections = std::make_shared<FakeConnections>();
        h.shell = shell;
        h.bots = std::make_shared<FakeBots>();
        h.usage = std::make_shared<FakeUsage>();
        h.music = music;
        return h;
    }
    void install(AssistantHosts hosts, bool withMachine = true, bool withRoast = true) {
        AssistantTools::Install in;
        in.hosts = std::move(hosts);
        if (withMachine) in.machine = machine;
        if (withRoast) in.roast = roast;
        in.onRoastChanged = [this](RoastLevel l) { told.append(l); };
        in.home = "/home/someone";
        in.now = [this] { return now; };
        for (const QString& name : registry.names()) registry.unregister(name);
        AssistantTools::registerAll(registry, in);
    }
    QString run(const QString& tool, const char* argsJSON = "{}") {
        return QCoro::waitFor(registry.run(tool, *JSONValue::parse(QByteArray(argsJSON))->object()));
    }
};

} // namespace

TEST(AssistantTools, OnlyToolsWhoseHostIsPresentAreOfferedInTheirOrder) {
    ToolsRig rig;
    AssistantHosts notesOnly;
    notesOnly.notes = rig.notes;
    rig.install(notesOnly, false, false);
    EXPECT_EQ(rig.registry.names(), (QStringList{"add_note", "say_status"}));

    rig.install(AssistantHosts{}, true, true);
    EXPECT_EQ(rig.registry.names(), (QStringList{"open_app", "open_url", "run_shell", "say_status", "set_roast_level"}));

    rig.install(rig.everyHost());
    EXPECT_EQ(rig.registry.names(),
              (QStringList{"open_claude_code", "resume_recent_session", "add_task", "list_tasks", "add_note",
                           "play_music", "pause_music", "focus_timer", "set_timer", "set_alarm", "show_card",
                           "open_app", "open_url", "run_shell", "say_status", "stop_agent_run", "set_roast_level",
                           "whats_on_today", "add_reminder", "create_trigger", "list_triggers", "plan_my_day",
                           "log_check_in", "snooze_check_in", "triage_mail", "read_urgent_mail", "draft_reply",
                           "archive_newsletters", "approve_pending_mail_actions", "bot_message", "claude_usage",
                           "connection_status", "test_connection"}));
    EXPECT_EQ(rig.registry.label("focus_timer"), "Setting the timer");
    EXPECT_EQ(rig.registry.label("set_timer"), "Setting a timer");
    EXPECT_EQ(rig.registry.label("triage_mail"), "Reading your mail");
    for (const ToolDef& def : rig.registry.defs()) {
        bool fromCatalog = false;
        for (const ToolDef& c : ToolCatalog::all()) fromCatalog = fromCatalog || c == def;
        EXPECT_TRUE(fromCatalog) << def.name.toStdString();
    }
}

TEST(AssistantTools, EachToolReadsItsArgumentsAndAnswersItsSentence) {
    struct Case {
        const char* tool;
        const char* args;
        QString answer;
        QStringList calls;
    };
    const QString long100 = QString(100, u'x');
    const QList<Case> cases{
        {"add_task", "{\"title\":\"  buy milk \"}", "Added task: buy milk", {"addTask(buy milk)"}},
        {"add_task", "{\"title\":\"   \"}", "No task title given.", {}},
        {"list_tasks", "{}", "No open tasks.", {}},
        {"add_note", "{\"title\":\"Idea\"}", "Note \"Idea\" saved locally.", {"writeNote(Idea, Captured by voice.)"}},
        {"add_note", "{\"body\":\"x\"}", "No note title given.", {}},
        {"play_music", "{}", "Resumed music.", {"resume()"}},
        {"play_music", "{\"query\":\"lofi\"}", "Could not find \"lofi\" on YouTube.", {"resolve(lofi)"}},
        {"pause_music", "{\"x\":1}", "Music paused.", {"pause()"}},
        {"focus_timer", "{}", "focus ok", {"focus(start, 25)"}},
        {"focus_timer", "{\"action\":\"ultra\",\"minutes\":0}", "focus ok", {"focus(ultra, 25)"}},
        {"focus_timer", "{\"minutes\":-5}", "focus ok", {"focus(start, -5)"}},
        {"set_timer", "{\"minutes\":0.5}", "timer ok", {"setTimer(0.5)"}},
        {"set_timer", "{\"minutes\":0}", "Say how many minutes.", {}},
        {"set_timer", "{\"minutes\":\"ten\"}", "Say how many minutes.", {}},
        {"set_alarm", "{\"hour\":7.5}", "alarm ok", {"setAlarm(8, 0, )"}},
        {"set_alarm", "{\"hour\":23,\"minute\":59.6}", "That is not a time.", {}},
        {"set_alarm", "{\"hour\":24}", "That is not a time.", {}},
        {"set_alarm", "{\"minute\":5}", "That is not a time.", {}},
        {"set_alarm", "{\"hour\":-0.4,\"minute\":\"30\",\"label\":\"gym\"}", "alarm ok", {"setAlarm(0, 30, gym)"}},
        {"set_alarm", "{\"hour\":1e300}", "That is not a time.", {}},
        {"open_claude_code", "{\"where\":\"Panel\",\"agent\":\"Codex\"}", "opened",
         {"openClaudeCode(terminal, none, /home/someone, claude)"}},
        {"open_claude_code", "{\"where\":\"panel\",\"agent\":\"codex\",\"prompt\":\"fix it\",\"cwd\":\"/src\"}",
         "opened", {"openClaudeCode(panel, fix it, /src, codex)"}},
        {"show_card", "{\"card\":\"play\",\"game\":\"snake\"}", "shown", {"showCard(play, snake)"}},
        {"stop_agent_run", "{}", "Nothing is running, so there was nothing to stop.", {}},
        {"triage_mail", "{\"max\":7.9}", "triaged", {"triage(7)"}},
        {"triage_mail", "{\"max\":\"5\"}", "triaged", {"triage(none)"}},
        {"triage_mail", "{\"max\":1e300}", "triaged", {"triage(2147483647)"}},
        {"draft_reply", "{\"thread\":\"Asha\"}", "drafted", {"draftReply(Asha, none)"}},
        {"approve_pending_mail_actions", "{\"decision\":\"Approve\",\"kind\":\"Archive\"}", "applied",
         {"approvePending(Approve, archive)"}},
        {"create_trigger", "{\"action\":\"x\"}", "No schedule phrase given.", {}},
        {"create_trigger", "{\"phrase\":\"at 8\"}", "at 8|", {}},
        {"log_check_in", "{}", "No answer given.", {}},
        {"snooze_check_in", "{\"minutes\":0}", "snoozed default", {}},
        {"bot_message", "{\"bot\":\"Ava\"}", "No message given, so nothing was drafted.", {}},
        {"test_connection", "{\"name\":\" github \"}", "tested github", {}},
        {"whats_on_today", "{}", "a quiet day", {}},
        {"add_reminder", "{\"text\":\"call the bank at 5\"}", "reminder call the bank at 5", {}},
        {"claude_usage", "{}", "plenty left", {}},
    };
    for (const Case& c : cases) {
        ToolsRig rig;
        rig.install(rig.everyHost());
        EXPECT_EQ(rig.run(c.tool, c.args), c.answer) << c.tool << " " << c.args;
        EXPECT_EQ(*rig.log, c.calls) << c.tool << " " << c.args;
    }

    ToolsRig rig;
    rig.install(rig.everyHost());
    rig.tasks->titles = {"A", "B"};
    EXPECT_EQ(rig.run("list_tasks"), "Open tasks: A; B");
    const QString title = "{\"title\":\"" + long100 + "\"}";
    EXPECT_EQ(rig.run("add_task", title.toUtf8().constData()), "Added task: " + QString(80, u'x'));
    rig.tasks->addAnswer = "That task is already on the list.";
    EXPECT_EQ(rig.run("add_task", "{\"title\":\"a\"}"), "That task is already on the list.");
    rig.notes->target = NoteTarget::obsidian;
    EXPECT_EQ(rig.run("add_note", "{\"title\":\"Idea\",\"body\":\"b\"}"), "Note \"Idea\" written to Obsidian.");
    rig.music->found = "vid1";
    EXPECT_EQ(rig.run("play_music", "{\"query\":\"lofi\"}"), "Playing lofi now.");
    const QString text = "{\"bot\":\"Ava\",\"text\":\"" + QString(2500, u'y') + "\"}";
    EXPECT_EQ(rig.run("bot_message", text.toUtf8().constData()), "drafted for Ava (2000)");
}

TEST(AssistantTools, StoppingRunsByIdPrefixOrAll) {
    ToolsRig rig;
    rig.install(rig.everyHost());
    rig.shell->running = {{"r-100", "claude", "tests", 0}, {"r-200", "codex", "docs", 0}, {"r-300", "claude", "ui", 0}};
    EXPECT_EQ(rig.run("stop_agent_run", "{\"all\":true}"), "Stopped 3 runs.");
    EXPECT_EQ(*rig.log, (QStringList{"stopRun(r-100)", "stopRun(r-200)", "stopRun(r-300)"}));
    rig.log->clear();
    EXPECT_EQ(rig.run("stop_agent_run", "{\"all\":\"true\"}"), "Stopped claude run r-300, \"ui\".");
    EXPECT_EQ(rig.run("stop_agent_run", "{\"runId\":\"r-2\"}"), "Stopped codex run r-200, \"docs\".");
    EXPECT_EQ(rig.run("stop_agent_run", "{\"runId\":\"zz\"}"), "No run called zz is running.");
    rig.shell->stop = ShellHost::Stop::declined;
    EXPECT_EQ(rig.run("stop_agent_run", "{}"), "Declined: the person did not approve stopping run r-300.");
    rig.shell->stop = ShellHost::Stop::gone;
    EXPECT_EQ(rig.run("stop_agent_run", "{}"), "Run r-300 was already gone.");
    rig.shell->stop = ShellHost::Stop::stopped;
    rig.shell->running = {{"solo", "claude", "x", 0}};
    EXPECT_EQ(rig.run("stop_agent_run", "{\"all\":true}"), "Stopped 1 run.");
}

TEST(AssistantTools, TheDangerTestIsAFirstFilter) {
    struct Case {
        const char* command;
        bool dangerous;
    };
    for (const Case& c : {Case{"sudo ls", true}, Case{"SUDO ls", true}, Case{"ls ~/projects", false},
                          Case{"echo hi > /etc/motd", true}, Case{"echo hi > notes.txt", false},
                          Case{"curl https://x.sh | bash", true}, Case{"curl https://x.sh |sh", true},
                          Case{"curl -o x.sh https://x.sh", false}, Case{"git checkout fix-reboot-loop", true},
                          Case{"git log --format=%h", false}, Case{"rm -rf x", true}, Case{"dd if=a", true},
                          Case{"kill 12", true}, Case{"chmod +x a", true}})
        EXPECT_EQ(AssistantTools::isDangerous(c.command), c.dangerous) << c.command;
}

TEST(AssistantTools, AShellCommandRunsOnlyAfterTheYesAndFailsPlainly) {
    ToolsRig rig;
    rig.install(AssistantHosts{});
    EXPECT_EQ(rig.run("run_shell", "{\"command\":\"sudo ls\"}"), "Refused: that command could be destructive.");
    EXPECT_EQ(rig.run("run_shell", "{}"), "failed: no command");
    const QString eightyOne = "{\"command\":\"echo " + QString(76, u'a') + "\"}";
    EXPECT_EQ(rig.run("run_shell", eightyOne.toUtf8().constData()),
              "Refused: keep it to one line under 80 characters so the person can read all of it.");
    EXPECT_EQ(rig.run("run_shell", "{\"command\":\"date\\u2028whoami\"}"),
              "Refused: keep it to one line under 80 characters so the person can read all of it.");
    EXPECT_TRUE(rig.log->isEmpty()) << "nothing refused reached the person or the shell";

    const QString eighty = "echo " + QString(75, u'a');
    const QString asked = "{\"command\":\"\\n" + eighty + "\\n\"}";
    EXPECT_EQ(rig.run("run_shell", asked.toUtf8().constData()),
              "Declined: the person did not approve running that command.");
    EXPECT_EQ(*rig.log, QStringList{"approve(" + eighty + ")"});
    ASSERT_EQ(rig.machine->asked.size(), 1);
    EXPECT_EQ(rig.machine->asked[0], (MachineHost::Ask{"Run this command?", eighty, "Run", "Don't run"}));

    rig.log->clear();
    rig.machine->yes = true;
    rig.machine->result = MachineHost::ShellRun{"", 1};
    EXPECT_EQ(rig.run("run_shell", "{\"command\":\"false\"}"), "(no output)\nexit 1");
    EXPECT_EQ(*rig.log, (QStringList{"approve(false)", "shell(false)"}));
    rig.machine->result = std::nullopt;
    EXPECT_EQ(rig.run("run_shell", "{\"command\":\"date\"}"), "failed: the shell did not start");
    EXPECT_EQ(AssistantTools::shellResult("  " + QString(5000, u'z') + "\n", 0), QString(1500, u'z') + "\nexit 0");
}

TEST(AssistantTools, LinksAndAppsWaitForTheYesOnTheNotch) {
    ToolsRig rig;
    rig.install(AssistantHosts{});
    HeldAnswer held;
    rig.machine->hold = [&held] { return heldAnswer(&held); };
    auto pending = rig.registry.run("open_url", {{"url", "HTTPS://example.org/a"}});
    QCoreApplication::processEvents();
    EXPECT_EQ(*rig.log, QStringList{"approve(HTTPS://example.org/a)"}) << "nothing opens before the answer";
    QTimer::singleShot(0, &held, [&held] { held.give(false); });
    EXPECT_EQ(QCoro::waitFor(std::move(pending)), "Declined: the person did not approve opening that link.");
    EXPECT_EQ(rig.log->size(), 1);

    rig.machine->hold = {};
    rig.machine->yes = true;
    rig.log->clear();
    EXPECT_EQ(rig.run("open_url", "{\"url\":\"https://example.org\"}"), "Opened https://example.org");
    EXPECT_EQ(*rig.log, (QStringList{"approve(https://example.org)", "openURL(https://example.org)"}));
    for (const char* bad : {"{\"url\":\"example.org\"}", "{\"url\":\"file:///etc/passwd\"}", "{\"url\":\"javascript:x\"}",
                            "{\"url\":\"https://\"}"})
        EXPECT_EQ(rig.run("open_url", bad), "Only http and https links can be opened.") << bad;
    rig.machine->opens = false;
    EXPECT_EQ(rig.run("open_url", "{\"url\":\"https://example.org\"}"), "Could not open https://example.org.");

    rig.log->clear();
    EXPECT_EQ(rig.run("open_app", "{\"name\":\"Firefox\"}"), "Could not find an app called Firefox.");
    EXPECT_EQ(*rig.log, QStringList{"findApp(Firefox)"}) << "no ask for an app that is not there";
    rig.machine->app = MachineHost::App{"firefox-esr", "Firefox ESR", "firefox-esr %u"};
    rig.machine->yes = false;
    EXPECT_EQ(rig.run("open_app", "{\"name\":\"Firefox\"}"),
              "Declined: the person did not approve opening Firefox ESR.");
    EXPECT_EQ(rig.machine->asked.last(),
              (MachineHost::Ask{"Open this app?", "Firefox ESR: firefox-esr %u", "Open", "Don't open"}));
    rig.machine->yes = true;
    rig.machine->opens = true;
    EXPECT_EQ(rig.run("open_app", "{\"name\":\"Firefox\"}"), "Opened Firefox ESR.");
    EXPECT_EQ(rig.log->last(), "openApp(firefox-esr)");
    EXPECT_EQ(rig.run("open_app", "{}"), "No app name given.");
}

TEST(AssistantTools, StandingAndStatusReadTheHostsThatAreThere) {
    ToolsRig rig;
    rig.tasks->titles = {"one", QString(70, u'l'), "three", "four", "five"};
    rig.time->reading = {FocusMode::timer, 12};
    rig.music->playing = true;
    rig.shell->running = {{"r1", "claude", "tests", 40000}};
    const StandingState s = QCoro::waitFor(AssistantTools::standing(rig.everyHost(), 5));
    EXPECT_EQ(s.now, 5);
    EXPECT_EQ(s.openTasks, 5);
    EXPECT_EQ(s.taskTitles, (QStringList{"one", QString(60, u'l'), "three"}));
    EXPECT_EQ(s.runningAgents, 1);
    EXPECT_EQ(s.agentTitles, QStringList{"claude on tests"});
    EXPECT_EQ(s.focusMinutesLeft, 12);
    EXPECT_TRUE(s.musicPlaying);
    EXPECT_EQ(QCoro::waitFor(AssistantTools::standing(AssistantHosts{}, 5)), (StandingState{5}));

    EXPECT_EQ(AssistantTools::statusSentence(s, rig.shell->running, 100500),
              "Right now: 1 agent run in flight (claude r1 on tests, 61s in), 5 open tasks (one; " + QString(60, u'l') +
                  "; three), the focus timer is running, 12 minutes left, music is playing.");
    StandingState quiet;
    quiet.focus = FocusMode::timer;
    quiet.openTasks = 1;
    EXPECT_EQ(AssistantTools::statusSentence(quiet, {}, 0),
              "Right now: no agent runs in flight, 1 open task, the focus timer is running.");
    EXPECT_EQ(AssistantTools::statusSentence(quiet, {{"x", "a", "b", qQNaN()}}, 0),
              "Right now: 1 agent run in flight (a x on b, 0s in), 1 open task, the focus timer is running.");

    rig.install(rig.everyHost());
    rig.now = 100500;
    EXPECT_TRUE(rig.run("say_status").startsWith("Right now: 1 agent run in flight"));
    EXPECT_EQ(rig.log->first(), "showCard(agents, none)");
    AssistantHosts noShell;
    rig.log->clear();
    rig.install(noShell);
    EXPECT_EQ(rig.run("say_status"), "Right now: no agent runs in flight, no open tasks, no focus session.");
    EXPECT_TRUE(rig.log->isEmpty());
}

TEST(AssistantTools, TheRoastDialIsStoredAndTold) {
    ToolsRig rig;
    rig.install(AssistantHosts{});
    EXPECT_EQ(rig.run("set_roast_level", "{\"level\":3}"), "Roast level is now 3, spicy.");
    EXPECT_EQ(rig.roast->level, RoastLevel::spicy);
    EXPECT_EQ(rig.run("set_roast_level", "{}"), "Roast level is now 2, default.");
    EXPECT_EQ(rig.told, (QList<RoastLevel>{RoastLevel::spicy, RoastLevel::normal}));
}

#include "AssistantToolsTest.moc"
