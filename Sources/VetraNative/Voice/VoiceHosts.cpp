#include "VetraNative/Voice/VoiceHosts.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Terminal/TerminalHost.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Time/TimeEngine.h"

#include <cmath>
#include <QPointer>

namespace vetra {

// ---- tasks, time, day, notes, connections ----

QCoro::Task<std::optional<QString>> TaskStoreHost::addTask(QString title) { co_return store_.addTask(title); }
QCoro::Task<QStringList> TaskStoreHost::openTaskTitles() { co_return store_.openTaskTitles(); }

QCoro::Task<QString> TimeEngineHost::focus(QString action, double minutes) {
    TimeEngine* engine = engine_ ? engine_() : nullptr;
    if (!engine) co_return QStringLiteral("The timer is not ready yet.");
    co_return engine->focus(action, minutes);
}

FocusReading TimeEngineHost::focusState() {
    TimeEngine* engine = engine_ ? engine_() : nullptr;
    if (!engine) return {};
    const TimeEngine::FocusReading r = engine->focusState();
    switch (r.focus) {
    case TimeEngine::FocusMode::off: return {FocusMode::off, r.minutesLeft};
    case TimeEngine::FocusMode::timer: return {FocusMode::timer, r.minutesLeft};
    case TimeEngine::FocusMode::ultra: return {FocusMode::ultra, r.minutesLeft};
    }
    return {};
}

QCoro::Task<QString> TimeEngineHost::setTimer(double minutes) {
    TimeEngine* engine = engine_ ? engine_() : nullptr;
    if (!engine) co_return QStringLiteral("The timer is not ready yet.");
    co_return engine->setTimer(minutes);
}

QCoro::Task<QString> TimeEngineHost::setAlarm(qint64 hour, qint64 minute, QString label) {
    TimeEngine* engine = engine_ ? engine_() : nullptr;
    if (!engine) co_return QStringLiteral("The timer is not ready yet.");
    co_return engine->setAlarm(hour, minute, label);
}

QCoro::Task<QString> DayServiceHost::whatsOnToday() { co_return co_await day_.whatsOnToday(); }
QCoro::Task<QString> DayServiceHost::addReminder(QString text) { co_return co_await day_.addReminder(text); }

QCoro::Task<QString> SchedulerHost::createTrigger(QString phrase, QString action) {
    co_return scheduler_.createTrigger(phrase, action);
}
QCoro::Task<QString> SchedulerHost::listTriggers() { co_return scheduler_.listTriggers(); }
QCoro::Task<QString> SchedulerHost::planMyDay() { co_return scheduler_.planMyDay(); }
QCoro::Task<QString> SchedulerHost::logCheckIn(QString text) { co_return scheduler_.logCheckIn(text); }
QCoro::Task<QString> SchedulerHost::snoozeCheckIn(std::optional<double> minutes) {
    co_return scheduler_.snoozeCheckIn(minutes);
}

// ---- bots ----

BotsVoiceHost::BotsVoiceHost(BotsHub& hub, TileContext* ctx) : hub_(hub), ctx_(ctx) {
    // A draft sent or dropped anywhere leaves the pill too.
    QObject::connect(&hub_, &BotsHub::changed, &guard_, [this] {
        for (const QString& id : QSet<QString>(raised_))
            if (!hub_.draftFor(id)) {
                raised_.remove(id);
                if (ctx_) ctx_->retractAsk(askId(id));
            }
    });
}

BotsVoiceHost::~BotsVoiceHost() = default;

void BotsVoiceHost::raise(const QString& botId, const QString& name, const QString& text) {
    if (!ctx_) return;
    if (raised_.contains(botId)) ctx_->retractAsk(askId(botId)); // the newer draft asks
    BotsHub* hub = &hub_;
    PeekAsk ask;
    ask.title = QStringLiteral("Send to ") + name + u'?';
    ask.sub = text;
    ask.ms = 20000;
    ask.yes = QStringLiteral("Send");
    ask.no = QStringLiteral("Not now");
    ask.approve = [hub, botId] { hub->sendDraft(botId); };
    ask.deny = [] {}; // the draft stays on the card
    ask.dropped = [this, alive = QPointer<QObject>(&guard_), botId] {
        if (alive) raised_.remove(botId);
    };
    ask.id = askId(botId);
    ask.urgent = true; // the assistant is often asked from the open panel
    ask.hold = true;
    ask.tone = NoticeGlow::Tone::needsYou();
    if (ctx_->peekAsk(ask)) raised_.insert(botId);
}

QCoro::Task<QString> BotsVoiceHost::botMessage(QString bot, QString text) {
    BotsHub* hub = &hub_;
    // The bots as they are now: the panel may not have looked for a long while.
    co_await hub->refresh();
    const std::optional<BotsSnapshot>& snap = hub->snapshot();
    const BotsTool::Resolution r = BotsTool::resolve(hub->rows(), bot, snap && snap->grokInstalled == true);
    if (!r.draft) co_return r.say.value_or(QStringLiteral("No bot to write to."));
    const BotRow row = *r.draft;
    hub->keepDraft({row.id, row.name, text});
    raise(row.id, row.name, text);
    co_return QStringLiteral("Drafted a message to ") + row.name +
        QStringLiteral(". Nothing is sent until the user says Send on the pill or in the Bots card.");
}

QCoro::Task<NoteTarget> VoiceNotes::writeNote(QString title, QString body) {
    const NoteWrite write = drafts_.voiceNote(title, body);
    co_return write.target == NoteWrite::Target::obsidian ? NoteTarget::obsidian : NoteTarget::local;
}

QCoro::Task<QString> VoiceConnections::status() { co_return hub_.statusSentence(); }
QCoro::Task<QString> VoiceConnections::test(QString name) { co_return co_await hub_.testSentence(name); }

// ---- usage ----

QString UsageVoiceHost::sentence(const std::optional<ClaudeUsage::Report>& report, const LocalCal& cal) {
    if (!report) return QStringLiteral("I have not read Claude Code's usage yet. Open the Usage card and ask again.");
    const auto percent = [](double p) { return QString::number(qint64(std::lround(std::clamp(p, 0.0, 999.0)))); };
    QStringList parts;
    if (report->fiveHour) {
        QString five = QStringLiteral("the five hour window is at ") + percent(report->fiveHour->percent) + u'%';
        if (report->fiveHour->resetsAt) five += QStringLiteral(" and resets at ") + EnIN::time(*report->fiveHour->resetsAt, cal);
        parts.append(five);
    } else {
        parts.append(QStringLiteral("no five hour window is open"));
    }
    parts.append(QStringLiteral("the week is at ") + percent(report->week.percent) + u'%');
    QString out = parts.join(QStringLiteral(", ")) + u'.';
    out[0] = out[0].toUpper();
    return out;
}

UsageVoiceHost::UsageVoiceHost(UsageService& usage, std::function<LocalCal()> cal)
    : usage_(&usage), cal_(std::move(cal)) {}

QCoro::Task<QString> UsageVoiceHost::claudeUsage() {
    const LocalCal cal = cal_ ? cal_() : LocalCal::current();
    if (!usage_) co_return sentence(std::nullopt, cal);
    co_return sentence(usage_->latest() ? usage_->latest() : usage_->report(), cal);
}

// ---- sessions and the panel ----

std::optional<QString> SessionsShell::tileFor(const QString& card) {
    const QString c = card.trimmed().toLower();
    if (c.isEmpty()) return std::nullopt;
    for (const char* time : {"time", "focus", "timer", "stopwatch", "alarm", "ultra"})
        if (c == QLatin1String(time)) return QStringLiteral("time");
    if (c == QLatin1String("setup")) return QStringLiteral("settings");
    if (c == QLatin1String("you")) return QStringLiteral("wellbeing");
    if (c == QLatin1String("schedule")) return QStringLiteral("today");
    if (c == QLatin1String("assistant") || c == QLatin1String("pindle")) return QStringLiteral("vetra");
    return c;
}

QCoro::Task<QString> SessionsShell::showCard(QString card, std::optional<QString> game) {
    Q_UNUSED(game);
    TileContext* ctx = deps_.ctx;
    const QString c = card.trimmed().toLower();
    if (!ctx) co_return QStringLiteral("The panel is not open here.");
    if (c == QLatin1String("agents") || c == QLatin1String("bots")) {
        ctx->setScreen({c == QLatin1String("agents") ? PanelScreen::agents : PanelScreen::bots, std::nullopt});
        co_return QStringLiteral("Showing the ") + c + QStringLiteral(" screen.");
    }
    const std::optional<QString> tile = tileFor(c);
    if (!tile || !deps_.hasTile || !deps_.hasTile(*tile))
        co_return QStringLiteral("There is no ") + (c.isEmpty() ? QStringLiteral("such") : c) + QStringLiteral(" card here.");
    ctx->selectTab(*tile, false, true, true);
    co_return QStringLiteral("Showing the ") + c + QStringLiteral(" card.");
}

QCoro::Task<QString> SessionsShell::openClaudeCode(QString where, std::optional<QString> prompt, QString cwd,
                                                   QString agent) {
    if (where == QLatin1String("panel"))
        co_return QStringLiteral("Background runs are not part of Pindle here, so nothing started. I can open ") +
            agent + QStringLiteral(" in a terminal instead.");
    QString command = QStringLiteral("cd ") + TerminalHost::shellQuote(TerminalHost::folderOperand(cwd)) + QStringLiteral(" && ") + agent;
    if (prompt) command += u' ' + TerminalHost::shellQuote(*prompt);
    if (!deps_.approve || !deps_.inTerminal) co_return QStringLiteral("No terminal can be opened from here.");
    const MachineHost::Ask ask{QStringLiteral("Open a terminal?"), command, QStringLiteral("Open"),
                               QStringLiteral("Don't open")};
    const bool yes = co_await deps_.approve(ask);
    if (!yes) co_return QStringLiteral("Declined: the person did not approve opening that terminal.");
    const bool started = co_await deps_.inTerminal(command);
    if (!started) co_return QStringLiteral("Could not open a terminal for ") + agent + u'.';
    co_return QStringLiteral("Opened ") + agent + QStringLiteral(" in a terminal in ") + cwd + u'.';
}

QCoro::Task<QString> SessionsShell::resumeRecentSession(QString agent) {
    const std::optional<AgentKind> kind = parseAgentKind(agent);
    const QList<LiveSession> all = deps_.sessions ? deps_.sessions() : QList<LiveSession>();
    std::optional<LiveSession> latest;
    for (const LiveSession& s : all)
        if (kind && s.agent == *kind && (!latest || s.lastActivityAt > latest->lastActivityAt)) latest = s;
    if (!latest) co_return QStringLiteral("There is no recent ") + agent + QStringLiteral(" session to resume.");
    if (!deps_.approve || !deps_.resume) co_return QStringLiteral("No terminal can be opened from here.");
    const MachineHost::Ask ask{QStringLiteral("Resume this session?"),
                               displayName(latest->agent) + QStringLiteral(" in ") + latest->cwd, QStringLiteral("Resume"),
                               QStringLiteral("Don't resume")};
    const bool yes = co_await deps_.approve(ask);
    if (!yes) co_return QStringLiteral("Declined: the person did not approve resuming that session.");
    const LiveSession session = *latest;
    co_return co_await deps_.resume(session);
}

QList<AgentRun> SessionsShell::runs() {
    QList<AgentRun> out;
    const QList<LiveSession> all = deps_.sessions ? deps_.sessions() : QList<LiveSession>();
    for (const LiveSession& s : all) {
        if (!s.pid || (s.activity != LiveActivity::thinking && s.activity != LiveActivity::tool)) continue;
        out.append(AgentRun{s.id.left(8), rawValue(s.agent), s.detail.isEmpty() ? s.folder : s.detail, s.startedAt});
    }
    std::sort(out.begin(), out.end(), [](const AgentRun& a, const AgentRun& b) { return a.startedAt < b.startedAt; });
    return out;
}

QCoro::Task<ShellHost::Stop> SessionsShell::stopRun(QString id) {
    const QList<LiveSession> all = deps_.sessions ? deps_.sessions() : QList<LiveSession>();
    std::optional<LiveSession> target;
    for (const LiveSession& s : all)
        if (s.pid && s.id.startsWith(id) && !id.isEmpty()) target = s;
    if (!target || !deps_.approve || !deps_.interrupt) co_return Stop::gone;
    const MachineHost::Ask ask{QStringLiteral("Stop this agent's turn?"),
                               displayName(target->agent) + QStringLiteral(" in ") + target->folder,
                               QStringLiteral("Stop"), QStringLiteral("Let it run")};
    const bool yes = co_await deps_.approve(ask);
    if (!yes) co_return Stop::declined;
    co_return deps_.interrupt(*target) ? Stop::stopped : Stop::gone;
}

} // namespace vetra
