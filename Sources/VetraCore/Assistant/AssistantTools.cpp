#include "VetraCore/Assistant/AssistantTools.h"

#include "VetraCore/Assistant/ChatMessage.h"
#include "VetraCore/Assistant/ToolCatalog.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <cmath>
#include <limits>

namespace vetra {

namespace assistanttoolsdetail {

using namespace AssistantTools;

using Tasks = std::shared_ptr<TasksHost>;
using Machine = std::shared_ptr<MachineHost>;

QString quoted(const QString& text) { return u'"' + text + u'"'; }
QString cut(const QString& text, qsizetype n) { return Text::graphemePrefix(text, n); }

// "claude" unless the model asked for exactly "codex".
QString agentOf(const JSONObject& args) {
    return Args::str(args, QStringLiteral("agent")) == QLatin1String("codex") ? QStringLiteral("codex")
                                                                              : QStringLiteral("claude");
}

std::optional<QString> nonEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Half up, and only when it fits a 64-bit integer.
std::optional<qint64> roundedWhole(double value) {
    const double r = std::floor(value + 0.5);
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) return std::nullopt;
    return qint64(r);
}

bool hasLineBreak(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029) return true;
    }
    return false;
}

// ---- shell host ----

QCoro::Task<QString> openClaudeCode(std::shared_ptr<ShellHost> shell, QString home, JSONObject args) {
    const QString cwd = Args::str(args, QStringLiteral("cwd"));
    const QString where = Args::str(args, QStringLiteral("where")) == QLatin1String("panel") ? QStringLiteral("panel")
                                                                                            : QStringLiteral("terminal");
    const std::optional<QString> prompt = nonEmpty(Args::str(args, QStringLiteral("prompt")));
    const QString folder = cwd.isEmpty() ? home : cwd;
    const QString agent = agentOf(args);
    co_return co_await shell->openClaudeCode(where, prompt, folder, agent);
}

QCoro::Task<QString> resumeRecentSession(std::shared_ptr<ShellHost> shell, JSONObject args) {
    const QString agent = agentOf(args);
    co_return co_await shell->resumeRecentSession(agent);
}

QCoro::Task<QString> showCard(std::shared_ptr<ShellHost> shell, JSONObject args) {
    const QString card = Args::str(args, QStringLiteral("card"));
    const std::optional<QString> game = nonEmpty(Args::str(args, QStringLiteral("game")));
    co_return co_await shell->showCard(card, game);
}

QCoro::Task<QString> stopAgentRun(std::shared_ptr<ShellHost> shell, JSONObject args) {
    const QList<AgentRun> runs = shell->runs();
    if (runs.isEmpty()) co_return QStringLiteral("Nothing is running, so there was nothing to stop.");
    const auto all = lookupMember(args, QStringLiteral("all"));
    if (all && all->boolValue() == true) {
        for (const AgentRun& run : runs) {
            const ShellHost::Stop stop = co_await shell->stopRun(run.id);
            Q_UNUSED(stop);
        }
        co_return QStringLiteral("Stopped ") + QString::number(runs.size()) +
            (runs.size() == 1 ? QStringLiteral(" run.") : QStringLiteral(" runs."));
    }
    const QString asked = Args::str(args, QStringLiteral("runId"));
    std::optional<AgentRun> target;
    if (asked.isEmpty()) {
        target = runs.last();
    } else {
        for (const AgentRun& run : runs)
            if (run.id == asked || run.id.startsWith(asked)) {
                target = run;
                break;
            }
        if (!target) co_return QStringLiteral("No run called ") + asked + QStringLiteral(" is running.");
    }
    const ShellHost::Stop stop = co_await shell->stopRun(target->id);
    if (stop == ShellHost::Stop::declined)
        co_return QStringLiteral("Declined: the person did not approve stopping run ") + target->id + u'.';
    if (stop == ShellHost::Stop::gone) co_return QStringLiteral("Run ") + target->id + QStringLiteral(" was already gone.");
    co_return QStringLiteral("Stopped ") + target->agent + QStringLiteral(" run ") + target->id + QStringLiteral(", ") +
        quoted(target->title) + u'.';
}

// ---- tasks, notes, music ----

QCoro::Task<QString> addTask(Tasks tasks, JSONObject args) {
    const QString title = cut(Args::str(args, QStringLiteral("title")), 80);
    if (title.isEmpty()) co_return QStringLiteral("No task title given.");
    const std::optional<QString> answer = co_await tasks->addTask(title);
    co_return answer.value_or(QStringLiteral("Added task: ") + title);
}

QCoro::Task<QString> listTasks(Tasks tasks) {
    const QStringList titles = co_await tasks->openTaskTitles();
    if (titles.isEmpty()) co_return QStringLiteral("No open tasks.");
    co_return QStringLiteral("Open tasks: ") + titles.join(QStringLiteral("; "));
}

QCoro::Task<QString> addNote(std::shared_ptr<NotesHost> notes, JSONObject args) {
    const QString title = cut(Args::str(args, QStringLiteral("title")), 60);
    if (title.isEmpty()) co_return QStringLiteral("No note title given.");
    QString body = Args::str(args, QStringLiteral("body"));
    if (body.isEmpty()) body = QStringLiteral("Captured by voice.");
    const NoteTarget where = co_await notes->writeNote(title, body);
    co_return QStringLiteral("Note ") + quoted(title) +
        (where == NoteTarget::obsidian ? QStringLiteral(" written to Obsidian.") : QStringLiteral(" saved locally."));
}

QCoro::Task<QString> playMusic(std::shared_ptr<MusicHost> music, JSONObject args) {
    const QString query = Args::str(args, QStringLiteral("query"));
    if (query.isEmpty()) {
        music->resume();
        co_return QStringLiteral("Resumed music.");
    }
    const std::optional<QString> id = co_await music->resolve(query);
    if (!id) co_return QStringLiteral("Could not find ") + quoted(query) + QStringLiteral(" on YouTube.");
    co_return QStringLiteral("Playing ") + music->playVideo(*id, query) + QStringLiteral(" now.");
}

QCoro::Task<QString> pauseMusic(std::shared_ptr<MusicHost> music) {
    music->pause();
    co_return QStringLiteral("Music paused.");
}

// ---- time ----

QCoro::Task<QString> focusTimer(std::shared_ptr<TimeHost> time, JSONObject args) {
    QString action = Args::str(args, QStringLiteral("action"));
    if (action.isEmpty()) action = QStringLiteral("start");
    const std::optional<double> asked = Args::num(args, QStringLiteral("minutes"));
    const double minutes = !asked || *asked == 0 ? 25 : *asked;
    co_return co_await time->focus(action, minutes);
}

QCoro::Task<QString> setTimer(std::shared_ptr<TimeHost> time, JSONObject args) {
    const std::optional<double> minutes = Args::num(args, QStringLiteral("minutes"));
    if (!minutes || !(*minutes > 0) || !std::isfinite(*minutes)) co_return QStringLiteral("Say how many minutes.");
    co_return co_await time->setTimer(*minutes);
}

QCoro::Task<QString> setAlarm(std::shared_ptr<TimeHost> time, JSONObject args) {
    const QString notATime = QStringLiteral("That is not a time.");
    const std::optional<double> hourArg = Args::num(args, QStringLiteral("hour"));
    const std::optional<double> minuteArg = Args::num(args, QStringLiteral("minute"));
    if (!hourArg || !std::isfinite(*hourArg)) co_return notATime;
    const std::optional<qint64> hour = roundedWhole(*hourArg);
    std::optional<qint64> minute = qint64(0);
    if (minuteArg && std::isfinite(*minuteArg)) minute = roundedWhole(*minuteArg);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) co_return notATime;
    const QString label = Args::str(args, QStringLiteral("label"));
    co_return co_await time->setAlarm(*hour, *minute, label);
}

// ---- the computer ----

QCoro::Task<QString> openApp(Machine machine, JSONObject args) {
    const QString name = Args::str(args, QStringLiteral("name"));
    if (name.isEmpty()) co_return QStringLiteral("No app name given.");
    const std::optional<MachineHost::App> found = co_await machine->findApp(name);
    if (!found) co_return QStringLiteral("Could not find an app called ") + name + u'.';
    const MachineHost::App app = *found;
    const MachineHost::Ask ask{QStringLiteral("Open this app?"), Text::revealed(app.name + QStringLiteral(": ") + app.command),
                               QStringLiteral("Open"), QStringLiteral("Don't open")};
    const bool yes = co_await machine->approve(ask);
    if (!yes) co_return QStringLiteral("Declined: the person did not approve opening ") + app.name + u'.';
    const bool opened = co_await machine->openApp(app);
    if (!opened) co_return QStringLiteral("Could not open ") + app.name + u'.';
    co_return QStringLiteral("Opened ") + app.name + u'.';
}

QCoro::Task<QString> openURL(Machine machine, JSONObject args) {
    static const JSRe web(QStringLiteral("^https?://"), QStringLiteral("i"));
    const QString link = Args::str(args, QStringLiteral("url"));
    const QUrl url(link, QUrl::StrictMode);
    if (!web.test(link) || !url.isValid() || url.host().isEmpty())
        co_return QStringLiteral("Only http and https links can be opened.");
    if (Text::graphemeCount(link) > maxLinkChars)
        co_return QStringLiteral("Refused: that link is too long to show the person whole.");
    const MachineHost::Ask ask{QStringLiteral("Open this link?"), Text::revealed(link), QStringLiteral("Open"),
                               QStringLiteral("Don't open")};
    const bool yes = co_await machine->approve(ask);
    if (!yes) co_return QStringLiteral("Declined: the person did not approve opening that link.");
    const bool opened = co_await machine->openURL(url);
    if (!opened) co_return QStringLiteral("Could not open ") + link + u'.';
    co_return QStringLiteral("Opened ") + link;
}

QCoro::Task<QString> runShell(Machine machine, JSONObject args) {
    const QString command = Args::str(args, QStringLiteral("command"));
    if (isDangerous(command)) co_return QStringLiteral("Refused: that command could be destructive.");
    if (command.isEmpty()) co_return QStringLiteral("failed: no command");
    if (Text::graphemeCount(command) > maxShellChars || hasLineBreak(command))
        co_return QStringLiteral("Refused: keep it to one line under ") + QString::number(maxShellChars) +
            QStringLiteral(" characters so the person can read all of it.");
    const MachineHost::Ask ask{QStringLiteral("Run this command?"), Text::revealed(command), QStringLiteral("Run"),
                               QStringLiteral("Don't run")};
    const bool yes = co_await machine->approve(ask);
    if (!yes) co_return QStringLiteral("Declined: the person did not approve running that command.");
    const std::optional<MachineHost::ShellRun> run = co_await machine->shell(command);
    if (!run) co_return QStringLiteral("failed: the shell did not start");
    co_return shellResult(run->output, run->exit);
}

// ---- status and roast ----

QCoro::Task<QString> sayStatus(AssistantHosts hosts, std::function<double()> now) {
    const double at = now();
    const StandingState state = co_await standing(hosts, at);
    QList<AgentRun> runs;
    if (hosts.shell) {
        const QString agents = QStringLiteral("agents");
        const std::optional<QString> noGame;
        const QString shown = co_await hosts.shell->showCard(agents, noGame);
        Q_UNUSED(shown);
        runs = hosts.shell->runs();
    }
    co_return statusSentence(state, runs, now());
}

QCoro::Task<QString> setRoastLevel(std::shared_ptr<RoastStore> roast, std::function<void(RoastLevel)> changed,
                                   JSONObject args) {
    const RoastLevel level = RoastLevels::from(lookupMember(args, QStringLiteral("level")));
    roast->setRoastLevel(level);
    if (changed) changed(level);
    co_return QStringLiteral("Roast level is now ") + QString::number(RoastLevels::raw(level)) + QStringLiteral(", ") +
        RoastLevels::label(level).toLower() + u'.';
}

// ---- schedule and bots ----

QCoro::Task<QString> createTrigger(std::shared_ptr<ScheduleHost> schedule, JSONObject args) {
    const QString phrase = Args::str(args, QStringLiteral("phrase"));
    if (phrase.isEmpty()) co_return QStringLiteral("No schedule phrase given.");
    const QString action = Args::str(args, QStringLiteral("action"));
    co_return co_await schedule->createTrigger(phrase, action);
}

QCoro::Task<QString> logCheckIn(std::shared_ptr<ScheduleHost> schedule, JSONObject args) {
    const QString text = Args::str(args, QStringLiteral("text"));
    if (text.isEmpty()) co_return QStringLiteral("No answer given.");
    co_return co_await schedule->logCheckIn(text);
}

QCoro::Task<QString> botMessage(std::shared_ptr<BotsHost> bots, JSONObject args) {
    const QString text = cut(Args::str(args, QStringLiteral("text")), 2000);
    if (text.isEmpty()) co_return QStringLiteral("No message given, so nothing was drafted.");
    const QString bot = Args::str(args, QStringLiteral("bot"));
    co_return co_await bots->botMessage(bot, text);
}

// ---- mail ----

std::optional<int> mailLimit(const JSONObject& args) {
    const auto value = lookupMember(args, QStringLiteral("max"));
    const auto number = value ? value->number() : std::nullopt;
    if (!number || !std::isfinite(*number)) return std::nullopt;
    const double whole = std::trunc(*number);
    if (whole > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (whole < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(whole);
}

ToolRegistration reg(const ToolDef& def, std::optional<QString> label, ToolRegistration::Run run) {
    if (!label) {
        const auto& words = ToolCatalog::builtInWords();
        if (const auto it = words.constFind(def.name); it != words.cend()) label = *it;
    }
    return ToolRegistration{def, std::move(label), std::move(run)};
}

QString word(const char* text) { return QString::fromUtf8(text); }

} // namespace assistanttoolsdetail

using namespace assistanttoolsdetail;

bool AssistantTools::isDangerous(const QString& command) {
    static const JSRe danger(QStringLiteral("\\brm\\b|\\bsudo\\b|\\bmkfs\\b|\\bdd\\b|shutdown|reboot|>\\s*\\/|\\bkill\\b|"
                                            "\\bchmod\\b|\\bchown\\b|curl[^|]*\\|\\s*(ba)?sh"),
                             QStringLiteral("i"));
    return danger.test(command);
}

QString AssistantTools::shellResult(const QString& output, int exit) {
    QString text = Text::graphemePrefix(jsTrimmed(output), maxShellOutput);
    if (text.isEmpty()) text = QStringLiteral("(no output)");
    return text + QStringLiteral("\nexit ") + QString::number(exit);
}

QCoro::Task<StandingState> AssistantTools::standing(AssistantHosts hosts, double now) {
    QStringList titles;
    if (hosts.tasks) titles = co_await hosts.tasks->openTaskTitles();
    const QList<AgentRun> runs = hosts.shell ? hosts.shell->runs() : QList<AgentRun>();
    const FocusReading focus = hosts.time ? hosts.time->focusState() : FocusReading{};
    const bool playing = hosts.music && hosts.music->isPlaying();
    StandingState s;
    s.now = now;
    s.openTasks = int(titles.size());
    for (const QString& title : titles.mid(0, 3)) s.taskTitles.append(Text::graphemePrefix(title, 60));
    s.runningAgents = int(runs.size());
    for (const AgentRun& run : runs.mid(0, 3)) s.agentTitles.append(run.agent + QStringLiteral(" on ") + run.title);
    s.focus = focus.focus;
    s.focusMinutesLeft = focus.minutesLeft;
    s.musicPlaying = playing;
    co_return s;
}

QString AssistantTools::statusSentence(const StandingState& state, const QList<AgentRun>& runs, double now) {
    QStringList parts;
    if (runs.isEmpty()) {
        parts.append(QStringLiteral("no agent runs in flight"));
    } else {
        QStringList described;
        for (const AgentRun& run : runs) {
            const double seconds = std::round((now - run.startedAt) / 1000);
            const qint64 shown = std::isfinite(seconds) && std::abs(seconds) < 9e15 ? qint64(seconds) : 0;
            described.append(run.agent + u' ' + run.id + QStringLiteral(" on ") + run.title + QStringLiteral(", ") +
                             QString::number(shown) + QStringLiteral("s in"));
        }
        parts.append(QString::number(runs.size()) +
                     (runs.size() == 1 ? QStringLiteral(" agent run") : QStringLiteral(" agent runs")) +
                     QStringLiteral(" in flight (") + described.join(QStringLiteral("; ")) + u')');
    }
    if (state.openTasks < 1) {
        parts.append(QStringLiteral("no open tasks"));
    } else {
        QString tasks = QString::number(state.openTasks) +
                        (state.openTasks == 1 ? QStringLiteral(" open task") : QStringLiteral(" open tasks"));
        if (!state.taskTitles.isEmpty()) tasks += QStringLiteral(" (") + state.taskTitles.join(QStringLiteral("; ")) + u')';
        parts.append(tasks);
    }
    switch (state.focus) {
    case FocusMode::off:
        parts.append(QStringLiteral("no focus session"));
        break;
    case FocusMode::ultra:
        parts.append(QStringLiteral("ultra focus is on"));
        break;
    case FocusMode::timer:
        parts.append(state.focusMinutesLeft ? QStringLiteral("the focus timer is running, ") +
                                                  QString::number(*state.focusMinutesLeft) + QStringLiteral(" minutes left")
                                            : QStringLiteral("the focus timer is running"));
        break;
    }
    if (state.musicPlaying) parts.append(QStringLiteral("music is playing"));
    return QStringLiteral("Right now: ") + parts.join(QStringLiteral(", ")) + u'.';
}

QList<ToolRegistration> AssistantTools::registrations(const Install& in) {
    const AssistantHosts& h = in.hosts;
    const std::function<double()> now = in.now ? in.now : [] { return 0.0; };
    QList<ToolRegistration> out;
    if (auto shell = h.shell) {
        const QString home = in.home;
        out.append(reg(ToolCatalog::openClaudeCode(), std::nullopt,
                       [shell, home](JSONObject a) { return openClaudeCode(shell, home, std::move(a)); }));
        out.append(reg(ToolCatalog::resumeRecentSession(), std::nullopt,
                       [shell](JSONObject a) { return resumeRecentSession(shell, std::move(a)); }));
    }
    if (auto tasks = h.tasks) {
        out.append(reg(ToolCatalog::addTask(), std::nullopt, [tasks](JSONObject a) { return addTask(tasks, std::move(a)); }));
        out.append(reg(ToolCatalog::listTasks(), std::nullopt, [tasks](JSONObject) { return listTasks(tasks); }));
    }
    if (auto notes = h.notes)
        out.append(reg(ToolCatalog::addNote(), std::nullopt, [notes](JSONObject a) { return addNote(notes, std::move(a)); }));
    if (auto music = h.music) {
        out.append(reg(ToolCatalog::playMusic(), std::nullopt,
                       [music](JSONObject a) { return playMusic(music, std::move(a)); }));
        out.append(reg(ToolCatalog::pauseMusic(), std::nullopt, [music](JSONObject) { return pauseMusic(music); }));
    }
    if (auto time = h.time) {
        out.append(reg(ToolCatalog::focusTimer(), std::nullopt,
                       [time](JSONObject a) { return focusTimer(time, std::move(a)); }));
        out.append(reg(ToolCatalog::setTimer(), word("Setting a timer"),
                       [time](JSONObject a) { return setTimer(time, std::move(a)); }));
        out.append(reg(ToolCatalog::setAlarm(), word("Setting an alarm"),
                       [time](JSONObject a) { return setAlarm(time, std::move(a)); }));
    }
    if (auto shell = h.shell)
        out.append(reg(ToolCatalog::showCard(), std::nullopt, [shell](JSONObject a) { return showCard(shell, std::move(a)); }));
    if (auto machine = in.machine) {
        out.append(reg(ToolCatalog::openApp(), std::nullopt,
                       [machine](JSONObject a) { return openApp(machine, std::move(a)); }));
        out.append(reg(ToolCatalog::openURL(), std::nullopt,
                       [machine](JSONObject a) { return openURL(machine, std::move(a)); }));
        out.append(reg(ToolCatalog::runShell(), std::nullopt,
                       [machine](JSONObject a) { return runShell(machine, std::move(a)); }));
    }
    out.append(reg(ToolCatalog::sayStatus(), std::nullopt, [h, now](JSONObject) { return sayStatus(h, now); }));
    if (auto shell = h.shell)
        out.append(reg(ToolCatalog::stopAgentRun(), std::nullopt,
                       [shell](JSONObject a) { return stopAgentRun(shell, std::move(a)); }));
    if (auto roast = in.roast) {
        const auto changed = in.onRoastChanged;
        out.append(reg(ToolCatalog::setRoastLevel(), std::nullopt,
                       [roast, changed](JSONObject a) { return setRoastLevel(roast, changed, std::move(a)); }));
    }
    if (auto day = h.day) {
        out.append(reg(ToolCatalog::whatsOnToday(), word("Reading your day"),
                       [day](JSONObject) { return day->whatsOnToday(); }));
        out.append(reg(ToolCatalog::addReminder(), word("Adding a reminder"),
                       [day](JSONObject a) { return day->addReminder(Args::str(a, QStringLiteral("text"))); }));
    }
    if (auto schedule = h.schedule) {
        out.append(reg(ToolCatalog::createTrigger(), word("Setting a trigger"),
                       [schedule](JSONObject a) { return createTrigger(schedule, std::move(a)); }));
        out.append(reg(ToolCatalog::listTriggers(), word("Reading your triggers"),
                       [schedule](JSONObject) { return schedule->listTriggers(); }));
        out.append(reg(ToolCatalog::planMyDay(), word("Planning your day"),
                       [schedule](JSONObject) { return schedule->planMyDay(); }));
        out.append(reg(ToolCatalog::logCheckIn(), word("Logging your check-in"),
                       [schedule](JSONObject a) { return logCheckIn(schedule, std::move(a)); }));
        out.append(reg(ToolCatalog::snoozeCheckIn(), word("Snoozing the check-in"), [schedule](JSONObject a) {
            const std::optional<double> m = Args::num(a, QStringLiteral("minutes"));
            return schedule->snoozeCheckIn(m && *m != 0 && std::isfinite(*m) ? m : std::nullopt);
        }));
    }
    if (auto mail = h.mail) {
        out.append(reg(ToolCatalog::triageMail(), word("Reading your mail"),
                       [mail](JSONObject a) { return mail->triage(mailLimit(a)); }));
        out.append(reg(ToolCatalog::readUrgentMail(), word("Checking what is urgent"),
                       [mail](JSONObject) { return mail->readUrgent(); }));
        out.append(reg(ToolCatalog::draftReply(), word("Writing a reply"), [mail](JSONObject a) {
            return mail->draftReply(Args::str(a, QStringLiteral("thread")), nonEmpty(Args::str(a, QStringLiteral("tone"))));
        }));
        out.append(reg(ToolCatalog::archiveNewsletters(), word("Clearing newsletters"),
                       [mail](JSONObject) { return mail->archiveNewsletters(); }));
        out.append(reg(ToolCatalog::approvePendingMailActions(), word("Applying your approvals"), [mail](JSONObject a) {
            return mail->approvePending(Args::str(a, QStringLiteral("decision")),
                                        Args::str(a, QStringLiteral("kind")).toLower());
        }));
    }
    if (auto bots = h.bots)
        out.append(reg(ToolCatalog::botMessage(), word("Drafting a message"),
                       [bots](JSONObject a) { return botMessage(bots, std::move(a)); }));
    if (auto usage = h.usage)
        out.append(reg(ToolCatalog::claudeUsage(), word("Checking your usage"),
                       [usage](JSONObject) { return usage->claudeUsage(); }));
    if (auto connections = h.connections) {
        out.append(reg(ToolCatalog::connectionStatus(), word("Checking connections"),
                       [connections](JSONObject) { return connections->status(); }));
        out.append(reg(ToolCatalog::testConnection(), word("Testing a connection"), [connections](JSONObject a) {
            return connections->test(Args::str(a, QStringLiteral("name")));
        }));
    }
    return out;
}

void AssistantTools::registerAll(ToolRegistry& registry, const Install& install) {
    registry.registerTools(registrations(install));
}

} // namespace vetra
