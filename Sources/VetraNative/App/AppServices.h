#pragma once

#include "VetraCore/Panel/TileLayout.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Approve/DuzaZedAsks.h"
#include "VetraNative/Calls/CallPeek.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Mail/MailService.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/VaultAccess.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraNative/Notch/NotchClock.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Summary/SummaryService.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/PowerService.h"
#include "VetraNative/System/SystemAudio.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/Time/RingChimePlayer.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace vetra {

class ApproveSetup;
class BarHooks;
class BotsHub;
class Permissions;
class SessionStore;
class HomeWiring;
class NotchHideStore;
class TileContext;
class TileRegistry;
class TimeChanges;
class TimeEngine;
class VetraStore;
class Visibility;

// The feature services of one run of the app, built here in the order they depend on each
// other from their dependencies (what only the run has, its panel context, control bar and
// visibility, put in where a feature's own leave it empty), owned here, connected to each other here, and torn
// down in the reverse order. Whoever needs a service asks this for it (or is handed it).
// Main thread only.
class AppServices {
public:
    struct Deps {
        // Made and let go where the services' types are known.
        Deps();
        ~Deps();
        Deps(Deps&&) noexcept;
        Deps& operator=(Deps&&) noexcept;
        // The panel's context (required) and the app's visibility; both outlive the services.
        TileContext* ctx = nullptr;
        Visibility* visibility = nullptr;
        // The desktop's clock and time-zone changes the live line re-arms on (process-wide,
        // outliving the services); none: it re-arms on the visibility's wakes only.
        TimeChanges* timeChanges = nullptr;
        // The run's time engine, which the live line, the scheduler's focus hold, the wellbeing
        // nudges and the assistant read: owned here and built first (`ownTime`), or one that
        // outlives the services (`time`, a test's).
        std::unique_ptr<TimeEngine> ownTime;
        TimeEngine* time = nullptr;
        // The user's order and hidden tiles the run's tile registry starts from.
        TileLayout tileLayout;
        // The user's task list's.
        TaskStore::Deps tasks;
        // The reader of the desktop's calendars and task lists; without, there is no reminders
        // service and no day service, nor their tiles.
        EdsEventReader* events = nullptr;
        // What the reminders open a to-do with.
        UrlOpener* opener = nullptr;
        // The Google Calendar sign-in the day reads with (owned here), and the day's
        // dependencies over the reader, reminders and sign-in built before it.
        std::unique_ptr<GcalAuth> gcalAuth;
        std::function<DayService::Deps(AppServices&)> day;
        // The scheduler's, over the day and tasks built before it; without it or without a day,
        // there is no scheduler.
        std::function<SchedulerService::Deps(AppServices&)> scheduler;
        // The call watcher's; the call card and the live line read it.
        CallWatch::Deps calls;
        // The pill's clock's; the notch paints it and the clock switch restarts it.
        NotchClock::Deps clock;
        // The ring chime's; the time engine's rings start it and it stops once nothing rings.
        RingChimePlayer::Deps chime;
        // The sync service's, when a sync server is set; without, there is no sync service.
        std::optional<SyncService::Deps> sync;
        // The desktop permissions the setup model and the music bars read (owned here); without,
        // the setup model asks this desktop's probe itself and nothing follows the music bars'
        // permission.
        std::unique_ptr<Permissions> permissions;
        // The call card's; without a state of its own, it reads the run's call watcher.
        CallPeek::Deps callPeek;
        // The approval listener's.
        ApprovalService::Deps approvals;
        // The machine's status: the battery's supply, the attached devices' batteries, the
        // desktop's do not disturb and the sound server whose Bluetooth outputs are watched.
        // Each may be empty: the service then never reads.
        std::shared_ptr<PowerSupply> power;
        DevicesService::Deps devices;
        std::shared_ptr<DesktopFocus> focus;
        HeadphoneWatcher::Deps headphones;
        // The bots' questions on the notch; without, the bots ask nothing there. They start
        // with the approval listener and follow the bots feature's switch.
        std::optional<DuzaZedAsks::Deps> botAsks;
        // The download watcher's; without, there is no watcher and no downloads tile.
        std::optional<DownloadsWatcher::Deps> downloads;
        // The wellbeing nudges' and water log's.
        WellbeingService::Deps wellbeing;
        // The weather service's and the location source it asks (owned here with it);
        // without, there is no weather service and no weather tile.
        std::optional<WeatherService::Deps> weather;
        std::unique_ptr<LocationSource> weatherLocation;
        // The contribution graph's; without, there is no GitHub service and no GitHub tile.
        std::optional<GitHubService::Deps> github;
        // The notes': the vault's access over `store`, the vault the
        // drafts and the controller each read (over that access), and the Notes tile's
        // controller, whose vault and drafts are the ones built here. Without, there are no
        // notes services and no Notes tile.
        struct Notes {
            VetraStore* store = nullptr;
            std::function<std::shared_ptr<NotesVault>(VaultAccess&)> vault;
            NotesController::Deps controller;
        };
        std::optional<Notes> notes;
        // The mail service's; without, there is no mail service and no Mail tile.
        std::optional<MailService::Parts> mail;
        // The local mail card's: the user's mail index and what the service reads beside it
        // (and the panel's context); without, there is no local mail service and no tile.
        struct LocalMail {
            std::unique_ptr<LocalMailIndex> index;
            VetraStore* store = nullptr;
            UrlOpener* opener = nullptr;
            LocalMailService::Deps deps;
        };
        std::optional<LocalMail> localMail;
        // The shelf's, clipboard history's and pinned sites' hub and the desktop's services it
        // works through (owned here with it); without, there is no hub and no shelf tiles.
        std::optional<ShelfHub::Deps> shelf;
        ShelfHub::Desktop shelfDesktop;
        // Where Claude Code's files and the status file are; the Claude Code and Codex usage
        // meters keep their choices in `store`. Without, there are no usage meters and no
        // usage tile.
        std::optional<UsageService::Paths> usage;
        // The app's own player's; without, there is no player.
        std::optional<MusicService::Deps> music;
        // The now-playing service's, over the desktop's players (owned here with it) and the
        // app's own player; without, there is no now-playing service. Without either there
        // is no music tile.
        std::optional<NowPlayingService::Deps> nowPlaying;
        std::unique_ptr<MediaPlayers> mediaPlayers;
        // The pulse the music tiles' posters beat with.
        MusicPulse::Deps musicPulse;
        // The home service's; its Home card keeps its view in the same store. Without, there
        // is no home service, no Home card and no Home tile.
        std::optional<HomeService::Deps> home;
        // The agent sessions the assistant reads; none: it reads no sessions.
        std::function<QList<LiveSession>()> sessions;
        // What the summary board reads, over the services built before it; without, there is
        // no summary service and no summary tile. Its cleared rows are kept in `store`.
        std::function<SummaryService::Sources(AppServices&)> summary;
        VetraStore* store = nullptr;
    };

    // What the app needs before its services exist, the first part of the root: the
    // installation check mends the approval hook and the welcome's Grok Bot test reads the bots
    // hub at the first step, before the store's migrations the services' dependencies read.
    // Each may be empty: a run without it has none (the services then publish to no bar,
    // count no sessions, add no hook and have no bots host).
    struct First {
        First();
        ~First();
        First(First&&) noexcept;
        First& operator=(First&&) noexcept;
        // The control bar's side: the now-playing service, the pill's clock, the bots and the
        // assistant publish to it, and the player and the assistant hear its presses.
        std::unique_ptr<BarHooks> bar;
        // The live coding-agent sessions the notch, the approvals, the usage meters, the
        // summary and the setup facts follow; started at launch.
        std::unique_ptr<SessionStore> sessions;
        // How the welcome, the setup pages and the installation check add, remove and mend
        // the approval hook.
        std::unique_ptr<ApproveSetup> approveSetup;
        // Makes the bots hub at the first step (`startBots`); the assistant's bots host and the
        // setup model read it.
        std::function<std::unique_ptr<BotsHub>()> bots;
    };
    // The app's first part: a bar, a session store, the approval hook's setup that asks the
    // user before adding a hook, and the bots hub over `ctx`.
    static First firstForApp(TileContext& ctx);

    // What the running app builds its services from: the process-wide store, HTTP client,
    // visibility, the panel's context `ctx`, the configured sync server, the desktop's windows and
    // processes for the call card, the user's home and mail index, and the desktop's
    // clipboard, paste keys and browsers for the shelf.
    static Deps forApp(TileContext& ctx);
    // The day's share of forApp(): the task list, the desktop's calendar reader, the opener, the
    // Google Calendar sign-in, and the day and the scheduler over them.
    static void dayForApp(Deps& d);

    // Only the first part; build() makes the services over it.
    explicit AppServices(First first);
    // An empty first part and the services at once.
    explicit AppServices(Deps deps);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Builds the services over the first part, once; the app calls it after the store's
    // migrations, at the step that starts the services.
    void build(Deps deps);
    bool built() const { return tiles_ != nullptr; }
    // The first step's: makes the bots hub and joins it to the bar (the Grok Bot test, the
    // panel's Bots screen and its count on the bar). A second call does nothing.
    void startBots();

    // Starts the features in the app's launch order; the setup model comes last, over all of
    // them.
    void start();
    // What the setup model of this run reads: its services, as they stand.
    SetupModel::Deps setupDeps() const;
    // The sync step of start(): its first pass, then one after every wake and at panel
    // openings.
    void startSync();
    // The usage step: the meters follow `sessions`' transcript changes, so it runs before
    // the session store starts.
    void startUsage(SessionStore& sessions);

    // The panel's context the services and tiles of this run read; it outlives them.
    TileContext& context() const { return *ctx_; }
    // The run's tiles, over the panel's context: each is bound to services of this run, so
    // the registry goes before them.
    TileRegistry& tiles() const { return *tiles_; }
    TaskStore& tasks() const { return *tasks_; }
    // The run's time engine; absent only where the deps gave none.
    TimeEngine* time() const { return time_; }
    // The sessions hidden from the notch, kept in `store`; absent without a store.
    NotchHideStore* hides() const { return hides_.get(); }
    // The first part's; each absent where it was left empty (the hub also before startBots).
    BarHooks* bar() const { return bar_.get(); }
    BotsHub* bots() const { return bots_.get(); }
    SessionStore* sessionStore() const { return sessionStore_.get(); }
    ApproveSetup* approveSetup() const { return approveSetup_.get(); }
    // The next four are absent without a calendar reader.
    EdsEventReader* events() const { return events_; }
    RemindersService* reminders() const { return reminders_.get(); }
    DayService* day() const { return day_.get(); }
    GcalAuth* gcalAuth() const { return gcalAuth_.get(); }
    SchedulerService* scheduler() const { return scheduler_.get(); }
    CallWatch& calls() const { return *calls_; }
    // The pill's live line.
    IslandLiveService& live() const { return *live_; }
    // The pill's and the control bar's clock.
    NotchClock& clock() const { return *clock_; }
    // What chimes while something of the time engine rings.
    RingChimePlayer& chime() const { return *chime_; }
    // Absent without a sync server.
    SyncService* sync() const { return sync_.get(); }
    CallPeek& callPeek() const { return *callPeek_; }
    ApprovalService& approvals() const { return *approvals_; }
    PowerService& power() const { return *power_; }
    DevicesService& devices() const { return *devices_; }
    FocusService& focus() const { return *focus_; }
    HeadphoneWatcher& headphones() const { return *headphones_; }
    DuzaZedAsks* botAsks() const { return botAsks_.get(); }
    DownloadsWatcher* downloads() const { return downloads_.get(); }
    WellbeingService& wellbeing() const { return *wellbeing_; }
    WeatherService* weather() const { return weather_.get(); }
    GitHubService* github() const { return github_.get(); }
    // The three are absent together, without the notes' dependencies.
    VaultAccess* vaultAccess() const { return vaultAccess_.get(); }
    NoteDrafts* noteDrafts() const { return noteDrafts_.get(); }
    NotesController* notes() const { return notes_.get(); }
    MailService* mail() const { return mail_.get(); }
    LocalMailService* localMail() const { return localMail_.get(); }
    ShelfHub* shelf() const { return shelf_.get(); }
    // Both absent without usage paths.
    UsageService* usage() const { return usage_.get(); }
    CodexUsageService* codexUsage() const { return codexUsage_.get(); }
    MusicService* music() const { return music_.get(); }
    NowPlayingService* nowPlaying() const { return nowPlaying_.get(); }
    MusicPulse& musicPulse() const { return *musicPulse_; }
    HomeService* home() const { return home_.get(); }
    HomeCardModel* homeCard() const { return homeCard_.get(); }
    // The assistant, made by start() where hold-to-talk comes up; absent before.
    VoiceController* voice() const { return voice_.get(); }
    // The agent sessions the run follows, for the assistant; empty: none.
    const std::function<QList<LiveSession>()>& sessions() const { return sessions_; }
    SummaryService* summary() const { return summary_.get(); }
    // The one state behind the welcome, the setup window and the settings tile, made by
    // start() over this run's services; absent before.
    SetupModel* setup() const { return setup_.get(); }
    // Absent where the deps gave none.
    Permissions* permissions() const { return permissions_.get(); }

private:
    void connectDay();
    // The control bar's focus button and focus clock go through the live line, over the run's
    // time engine.
    void connectBarFocus();
    // Every change of the call refreshes the live line.
    void connectCalls();
    void connectSync();
    void disconnectSync();
    // Waking and unlocking bring the user back to the wellbeing nudges.
    void connectWellbeing();
    // Power events and a Bluetooth output that arrives are told on the notch.
    void connectSystem();

    TileContext* ctx_ = nullptr;
    Visibility* visibility_ = nullptr;
    TimeEngine* time_ = nullptr;
    // The first part, there before the services and let go after all of them.
    std::unique_ptr<BarHooks> bar_;
    std::unique_ptr<SessionStore> sessionStore_;
    std::unique_ptr<ApproveSetup> approveSetup_;
    std::function<std::unique_ptr<BotsHub>()> makeBots_;
    std::unique_ptr<BotsHub> bots_;
    // In the order they are built; the destructor lets them go in reverse.
    std::unique_ptr<TimeEngine> ownTime_;
    std::unique_ptr<Permissions> permissions_;
    std::unique_ptr<NotchHideStore> hides_;
    std::unique_ptr<TaskStore> tasks_;
    EdsEventReader* events_ = nullptr;
    std::unique_ptr<RemindersService> reminders_;
    std::unique_ptr<GcalAuth> gcalAuth_;
    std::unique_ptr<DayService> day_;
    std::unique_ptr<SchedulerService> scheduler_;
    std::unique_ptr<CallWatch> calls_;
    std::unique_ptr<IslandLiveService> live_;
    std::unique_ptr<NotchClock> clock_;
    std::unique_ptr<RingChimePlayer> chime_;
    std::unique_ptr<CallPeek> callPeek_;
    std::unique_ptr<SyncService> sync_;
    std::unique_ptr<DuzaZedAsks> botAsks_;
    std::unique_ptr<ApprovalService> approvals_;
    std::unique_ptr<PowerService> power_;
    std::unique_ptr<DevicesService> devices_;
    std::unique_ptr<FocusService> focus_;
    std::unique_ptr<HeadphoneWatcher> headphones_;
    std::unique_ptr<DownloadsWatcher> downloads_;
    std::unique_ptr<WellbeingService> wellbeing_;
    std::unique_ptr<LocationSource> weatherLocation_;
    std::unique_ptr<WeatherService> weather_;
    std::unique_ptr<GitHubService> github_;
    std::unique_ptr<VaultAccess> vaultAccess_;
    std::unique_ptr<NoteDrafts> noteDrafts_;
    std::unique_ptr<NotesController> notes_;
    // Shared with the mail's runs in flight, which may end after the services.
    std::shared_ptr<MailService> mail_;
    std::unique_ptr<LocalMailService> localMail_;
    ShelfHub::Desktop shelfDesktop_;
    std::unique_ptr<ShelfHub> shelf_;
    std::unique_ptr<UsageService> usage_;
    std::unique_ptr<CodexUsageService> codexUsage_;
    std::unique_ptr<MediaPlayers> mediaPlayers_;
    std::unique_ptr<MusicService> music_;
    std::unique_ptr<NowPlayingService> nowPlaying_;
    std::unique_ptr<MusicPulse> musicPulse_;
    std::unique_ptr<HomeService> home_;
    std::unique_ptr<HomeCardModel> homeCard_;
    std::unique_ptr<HomeWiring> homeWiring_;
    std::unique_ptr<SummaryService> summary_;
    std::unique_ptr<TileRegistry> tiles_;
    // Made by start(), over the services above and the tiles; goes right after the tiles.
    std::unique_ptr<VoiceController> voice_;
    // Made last by start(), over everything above; goes first.
    std::unique_ptr<SetupModel> setup_;
    Subscription voiceSleep_;
    std::function<QList<LiveSession>()> sessions_;
    Subscription syncWake_;
    Subscription wellbeingWake_;
    Subscription wellbeingUnlock_;
    // The notch settings' media switches, heard by the now-playing service.
    Subscription musicFilter_;
    // Whether the screens were on at the last visibility change: only their coming on again
    // is an unlock.
    bool screensWereOn_ = true;
};

} // namespace vetra
