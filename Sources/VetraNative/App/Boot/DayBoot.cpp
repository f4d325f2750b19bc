#include "VetraNative/App/Boot/DayBoot.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/HeadsUpCard.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Setup/Services/SetupScheduler.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QPointer>
#include <QTimer>

namespace vetra::DayBoot {

void start() {
    startTaskStore();
    startReminders();
    startDayService();
    startIslandLive();
    wireSchedulerFocus();
    watchTimeEngineForCheckIns();
    wireFocusModeCheckIns();
    wireSchedulerPeeks();
    startScheduler();
}

void offerHeadsUp(TileContext& ctx, const DayEvent& event, int lead, std::function<void()> shown) {
    if (!ctx.onPeekAsk) return;
    HeadsUpCard::Actions actions;
    actions.join = [](const DayEvent& e) { return DayService::shared().join(e); };
    actions.show = [](const QString& id) {
        if (ShellActions::openMeeting) ShellActions::openMeeting(id);
    };
    actions.tell = [](const QString& title, const QString& sentence) {
        VLOG(QStringLiteral("day: could not join ") + title + QStringLiteral(": ") + sentence);
        // Told once the answered card has gone (it leaves 0.6 s after the answer): the notch
        // shows one thing at a time and drops a line that comes while a card is up.
        QTimer::singleShot(700, &TileContext::shared(), [title, sentence] {
            auto& c = TileContext::shared();
            if (c.onPeek) c.onPeek(title, sentence, 5000);
        });
    };
    PeekAsk card = HeadsUpCard::make(event, lead, Clock::now(), LocalCal::current(), actions);
    const std::function<void()> before = card.shown;
    card.shown = [before, shown] {
        if (before) before();
        if (shown) shown();
    };
    ctx.onPeekAsk(card);
}

void startDayService() {
    DayService& day = DayService::shared();
    day.onSoon = [](const DayEvent& event, int lead, std::function<void()> shown) {
        offerHeadsUp(TileContext::shared(), event, lead, std::move(shown));
    };
    // A heads-up the open panel held back comes as soon as the panel closes.
    QObject::connect(&TileContext::shared(), &TileContext::panelOpenChanged, &day, [](bool open) {
        if (!open) DayService::shared().headsUpMayShow();
    });
    linkLiveLine(day, IslandLiveService::shared());
    day.start();
}

void linkLiveLine(DayService& day, IslandLiveService& live) {
    // The pill's live line shows the next meeting of the new day, and of a day changed by
    // hand in between (an event added from the panel).
    QPointer<IslandLiveService> line(&live);
    day.onChange = [line](const DayView&) {
        if (line) line->refresh();
    };
    QObject::connect(&day, &DayService::viewChanged, &live, [line] { line->refresh(); });
}

void startIslandLive() {
    // The time engine is made a moment later in the launch; until then the line is idle.
    IslandLiveService::Sources sources;
    sources.time = [] {
        auto* engine = TimeEngine::shared();
        return std::optional<TimeState>(engine ? engine->state() : TimeState{});
    };
    sources.focusAct = [](bool pause) {
        if (auto* engine = TimeEngine::shared())
            engine->act(TimeAction::plain(pause ? TimeAction::Kind::focusPause : TimeAction::Kind::focusStart));
    };
    sources.events = [] { return DayService::shared().view().upcoming(); };
    sources.callShow = [] { return AppSettings().callShow(); };
    sources.call = [] { return CallWatch::shared().state(); };
    sources.now = [] { return Clock::now(); };
    sources.visible = [] { return true; };
    IslandLiveService::shared().setSources(
        watchLiveLine(std::move(sources), Visibility::shared(), &TimeChanges::shared()));
    IslandLiveService::shared().start();
}

IslandLiveService::Sources watchLiveLine(IslandLiveService::Sources sources, Visibility& visibility,
                                         TimeChanges* changes) {
    Visibility* seen = &visibility;
    sources.watchTime = [seen, changes](std::function<void()> changed) {
        auto wake = std::make_shared<Subscription>(seen->addWakeListener(changed));
        std::shared_ptr<QMetaObject::Connection> clock;
        if (changes)
            clock = std::make_shared<QMetaObject::Connection>(
                QObject::connect(changes, &TimeChanges::changed, changes, changed));
        return Subscription([wake, clock] {
            wake->cancel();
            if (clock) QObject::disconnect(*clock);
        });
    };
    sources.watchVisibility = [seen](std::function<void()> changed) {
        return seen->addListener(std::move(changed));
    };
    return sources;
}

// Seams: each fills in when its service joins the app.
void startTaskStore() { TaskStore::shared().start(); }
void startReminders() {
    RemindersService& reminders = RemindersService::shared();
    reminders.start();
}
// Focus holds the check-in prompt: a running focus or break, or the panel's focus switch.
void wireSchedulerFocus() {
    SchedulerService::shared().focusMode = [] {
        const auto* engine = TimeEngine::shared();
        return (engine && engine->state().focus.endsAt) || TileContext::shared().focusMode();
    };
}
// A check-in held by focus comes as soon as focus ends.
void watchTimeEngineForCheckIns() {
    if (auto* engine = TimeEngine::shared())
        engine->addChangeListener([] {
            auto& scheduler = SchedulerService::shared();
            if (!scheduler.focusMode()) scheduler.checkInIfDue();
        });
}
void wireFocusModeCheckIns() {
    QObject::connect(&TileContext::shared(), &TileContext::focusModeChanged, &SchedulerService::shared(), [] {
        auto& scheduler = SchedulerService::shared();
        if (!scheduler.focusMode()) scheduler.checkInIfDue();
    });
}
void wireSchedulerPeeks() {
    SchedulerService::shared().onFire = [](const SchedulerService::Fire& fire) {
        auto& ctx = TileContext::shared();
        // A check-in asks: Answer opens the assistant, whose log tool keeps what the user says;
        // Snooze puts it off by the policy's half hour.
        if (fire.kind == QLatin1String("check_in") && ctx.onPeekAsk) {
            PeekAsk ask;
            ask.title = fire.title;
            ask.sub = QStringLiteral("Tell Pindle, or put it off for half an hour");
            ask.ms = 12000;
            ask.yes = QStringLiteral("Answer");
            ask.no = QStringLiteral("Snooze");
            ask.approve = [] {
                auto& c = TileContext::shared();
                if (c.onSelectTab) c.onSelectTab(QStringLiteral("vetra"), true, true, true);
            };
            ask.deny = [] {
                const QString said = SchedulerService::shared().snoozeCheckIn(std::nullopt);
                TileContext::shared().toast(said, 2.6);
            };
            ask.id = QStringLiteral("check-in");
            ask.tone = NoticeGlow::Tone::needsYou();
            if (ctx.onPeekAsk(ask)) return;
        }
        if (ctx.onPeek) ctx.onPeek(fire.title, fire.sub.value_or(QString()), 2600);
    };
}
void startScheduler() {
    SchedulerService::shared().start();
    // The notch page's time-check row edits the scheduler's own policy.
    static constexpr std::pair<SetupTimeCheck::Mode, TimeCheckMode> modes[] = {
        {SetupTimeCheck::Mode::off, TimeCheckMode::off},
        {SetupTimeCheck::Mode::hourly, TimeCheckMode::hourly},
        {SetupTimeCheck::Mode::every2h, TimeCheckMode::every2h}};
    const auto shown = [](const TimeCheckPolicy& p) {
        SetupTimeCheck t;
        for (const auto& [row, mode] : modes)
            if (mode == p.mode) t.mode = row;
        t.activeHours = p.activeHours;
        return t;
    };
    SetupScheduler::timeCheck = [shown] { return shown(SchedulerService::shared().policy()); };
    SetupScheduler::setTimeCheck = [shown](const SetupTimeCheck& t) {
        TimeCheckPolicy p;
        for (const auto& [row, mode] : modes)
            if (row == t.mode) p.mode = mode;
        p.activeHours = t.activeHours;
        return shown(SchedulerService::shared().setPolicy(p));
    };
}

} // namespace vetra::DayBoot
