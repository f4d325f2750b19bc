#include "VetraNative/App/Boot/DayBoot.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/HeadsUpCard.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Voice/VoiceController.h"

#include <QPointer>
#include <QTimer>

namespace vetra::DayBoot {

void start(AppServices& services) {
    services.tasks().start();
    if (RemindersService* reminders = services.reminders()) startReminders(*reminders);
    if (DayService* day = services.day()) startDayService(*day, services.live(), services.context());
    services.live().start();
    if (SchedulerService* scheduler = services.scheduler()) {
        watchTimeEngineForCheckIns(*scheduler, services.time());
        wireFocusModeCheckIns(*scheduler, services.context());
        // A check-in's Answer hands its question to the run's assistant, made after this.
        AppServices* run = &services;
        wireSchedulerPeeks(*scheduler, services.context(), [run](const QString& question) {
            if (VoiceController* voice = run->voice()) voice->askUser(question);
        });
        startScheduler(*scheduler);
    }
}

void offerHeadsUp(TileContext& ctx, DayService& day, const DayEvent& event, int lead, std::function<void()> seen,
                  std::function<void()> unseen) {
    HeadsUpCard::Actions actions;
    QPointer<DayService> joins(&day);
    actions.join = [joins](const DayEvent& e) -> std::optional<QString> {
        // A card outliving its run's day opens nothing, as a link that would not open.
        if (!joins) return QStringLiteral("Could not open the meeting link.");
        return joins->join(e);
    };
    actions.show = [shell = ctx.shell](const QString& id) { ShellActions::openMeeting(shell, id); };
    TileContext* context = &ctx;
    actions.tell = [context](const QString& title, const QString& sentence) {
        VLOG(QStringLiteral("day: could not join ") + title + QStringLiteral(": ") + sentence);
        // Told once the answered card has gone (it leaves 0.6 s after the answer): the notch
        // shows one thing at a time and drops a line that comes while a card is up.
        QTimer::singleShot(700, context, [context, title, sentence] {
            context->peek(title, sentence, 5000);
        });
    };
    PeekAsk card = HeadsUpCard::make(event, lead, Clock::now(), LocalCal::current(), actions);
    card.seen = std::move(seen);
    card.dropped = unseen;
    if (!ctx.peekAsk(card) && unseen) unseen();
}

void startDayService(DayService& day, IslandLiveService& live, TileContext& ctx) {
    DayService* self = &day;
    TileContext* context = &ctx;
    QObject::connect(&day, &DayService::soon, &day,
                     [self, context](const DayEvent& event, int lead, const std::function<void()>& seen,
                                     const std::function<void()>& unseen) {
                         offerHeadsUp(*context, *self, event, lead, seen, unseen);
                     });
    // A heads-up the open panel held back comes as soon as the panel closes.
    QObject::connect(context, &TileContext::panelOpenChanged, &day, [self](bool open) {
        if (!open) self->headsUpMayShow();
    });
    linkLiveLine(day, live);
    day.start();
}

void linkLiveLine(DayService& day, IslandLiveService& live) {
    // The pill's live line shows the next meeting of the new day, and of a day changed by
    // hand in between (an event added from the panel).
    IslandLiveService* line = &live;
    QObject::connect(&day, &DayService::gathered, &live, [line] { line->refresh(); });
    QObject::connect(&day, &DayService::viewChanged, &live, [line] { line->refresh(); });
}

IslandLiveService::Sources liveSources(DayService* day, CallWatch& calls, TimeEngine* timeEngine) {
    IslandLiveService::Sources sources;
    QPointer<TimeEngine> time(timeEngine);
    sources.time = [time] { return std::optional<TimeState>(time ? time->state() : TimeState{}); };
    sources.focusAct = [time](bool pause) {
        if (TimeEngine* engine = time.data())
            engine->act(TimeAction::plain(pause ? TimeAction::Kind::focusPause : TimeAction::Kind::focusStart));
    };
    QPointer<DayService> days(day);
    sources.events = [days] { return days ? days->view().upcoming() : QList<DayEvent>(); };
    sources.callShow = [] { return AppSettings().callShow(); };
    QPointer<CallWatch> watch(&calls);
    sources.call = [watch] { return watch ? watch->state() : std::optional<CallState>(); };
    sources.now = [] { return Clock::now(); };
    sources.visible = [] { return true; };
    return sources;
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

void startReminders(RemindersService& reminders) { reminders.start(); }
// A check-in held by focus comes as soon as focus ends.
void watchTimeEngineForCheckIns(SchedulerService& scheduler, TimeEngine* engine) {
    QPointer<SchedulerService> checks(&scheduler);
    if (engine)
        engine->addChangeListener([checks] {
            if (checks && !checks->focusMode()) checks->checkInIfDue();
        });
}
void wireFocusModeCheckIns(SchedulerService& scheduler, TileContext& ctx) {
    SchedulerService* checks = &scheduler;
    QObject::connect(&ctx, &TileContext::focusModeSet, checks, [checks] {
        if (!checks->focusMode()) checks->checkInIfDue();
    });
}
void wireSchedulerPeeks(SchedulerService& scheduler, TileContext& context, std::function<void(const QString&)> answer) {
    QPointer<SchedulerService> snoozes(&scheduler);
    TileContext* c = &context;
    const auto peek = [snoozes, c, answer](const SchedulerService::Fire& fire) {
        TileContext& ctx = *c;
        // A check-in asks: Answer opens the panel at the assistant with the question over its
        // box, which has the keys; its log tool keeps what the user says. Snooze puts it off by
        // the policy's half hour and says so on the pill.
        if (fire.kind == QLatin1String("check_in")) {
            PeekAsk ask;
            ask.title = fire.title;
            ask.sub = QStringLiteral("Tell Pindle, or put it off for half an hour");
            ask.ms = 12000;
            ask.yes = QStringLiteral("Answer");
            ask.no = QStringLiteral("Snooze");
            ask.approve = [answer, question = fire.title, shell = ctx.shell] {
                ShellActions::openTile(shell, QStringLiteral("vetra"));
                if (answer) answer(question);
            };
            ask.deny = [snoozes, c] {
                if (!snoozes) return;
                const QString said = snoozes->snoozeCheckIn(std::nullopt);
                // Once the answered card has gone (0.6 s after the answer): the pill shows
                // one thing at a time.
                QTimer::singleShot(700, c, [c, said] { c->peek(said, QString(), 2600); });
            };
            ask.id = QStringLiteral("check-in");
            ask.tone = NoticeGlow::Tone::needsYou();
            if (ctx.peekAsk(ask)) return;
        }
        ctx.peek(fire.title, fire.sub.value_or(QString()), 2600);
    };
    QObject::connect(&scheduler, &SchedulerService::firing, &scheduler, peek);
}
void startScheduler(SchedulerService& scheduler) { scheduler.start(); }

} // namespace vetra::DayBoot
