#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"

#include <functional>
#include <memory>

namespace vetra {

class ApprovalService;
class ApproveSetup;
class BarHooks;
class BotsHub;
class CallPeek;
class CallWatch;
class CodexUsageService;
class Connections;
class DayService;
class DevicesService;
class DownloadsWatcher;
class DuzaZedAsks;
class EdsEventReader;
class FocusService;
class GcalAuth;
class GitHubService;
class HeadphoneWatcher;
class HomeCardModel;
class HomeService;
class HomeWiring;
class IslandLiveService;
class LocalMailService;
class LocationSource;
class MailService;
class MediaPlayers;
class MusicPulse;
class MusicService;
class NoteDrafts;
class NotchClock;
class NotchHideStore;
class NotesController;
class NowPlayingService;
class Permissions;
class PowerService;
class RemindersService;
class RingChimePlayer;
class SchedulerService;
class SessionStore;
class SetupModel;
class ShelfHub;
class ShellRequests;
class SummaryService;
class SyncService;
class TaskStore;
class TileContext;
class TileRegistry;
class TimeChanges;
class SaveWatch;
class TimeEngine;
class UsageService;
class VaultAccess;
class VetraStore;
class Visibility;
class VoiceController;
class WeatherService;
class WellbeingService;

// The feature services of one run of the app, built here in the order they depend on each
// other from their dependencies (what only the run has, its panel context, control bar and
// visibility, put in where a feature's own leave it empty), owned here, connected to each other here, and torn
// down in the reverse order. Whoever needs a service asks this for it (or is handed it).
// Main thread only.
class AppServices {
public:
    // What the services are built from: what the run has (its panel context, visibility, store,
    // time engine) and each feature's dependencies, defined in `AppServicesDeps.h`, which
    // whoever builds or changes them includes.
    struct Deps;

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
        // Makes the run's connections hub (the vault, the keyring loads, the Google sign-in) at
        // the launch step that installs the agent tools' tests (`startConnections`); the
        // features' dependencies, the setup model and the bots hub read it.
        std::function<std::shared_ptr<Connections>()> connections;
        // Makes the bots hub at the first step (`startBots`), over the run's connections hub
        // where it has one; the assistant's bots host and the setup model read it.
        std::function<std::unique_ptr<BotsHub>(Connections*)> bots;
        // What the menu, the tiles and the setup pages ask of the notch, the panel and the
        // setup window, from before the welcome to the last moment of the run.
        std::unique_ptr<ShellRequests> shell;
        // The panel's context whose bots offer the bots' count follows from the first step;
        // none: the count never waits on the offer.
        TileContext* panel = nullptr;
    };
    // The app's first part: a bar, a session store, the approval hook's setup that asks the
    // user before adding a hook, the connections hub, the bots hub over `ctx` and the shell's
    // requests.
    static First firstForApp(TileContext& ctx);

    // What the running app builds its services from: the process-wide store, HTTP client,
    // visibility, the panel's context `ctx`, the configured sync server, the desktop's windows and
    // processes for the call card, the user's home and mail index, and the desktop's
    // clipboard, paste keys and browsers for the shelf; the features that read secrets or
    // connections read `hub`, which outlives the services.
    static Deps forApp(TileContext& ctx, Connections& hub);
    // The day's share of forApp(): the task list, the desktop's calendar reader, the opener, the
    // Google Calendar sign-in over `hub`, and the day and the scheduler over them.
    static void dayForApp(Deps& d, Connections& hub);

    // Only the first part; build() makes the services over it.
    explicit AppServices(First first);
    // An empty first part and the services at once.
    explicit AppServices(Deps deps);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Makes the connections hub of the first part, which starts the keyring loads; a second
    // call does nothing.
    void startConnections();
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
    // The sessions hidden from the pill, kept in `store`; absent without a store.
    NotchHideStore* hides() const { return hides_.get(); }
    // The store the deps gave, which the data page erases; absent where they gave none.
    VetraStore* store() const { return store_; }
    // The first part's; each absent where it was left empty (the connections before
    // startConnections, the bots hub before startBots).
    Connections* connections() const { return connections_.get(); }
    BarHooks* bar() const { return bar_.get(); }
    BotsHub* bots() const { return bots_.get(); }
    SessionStore* sessionStore() const { return sessionStore_.get(); }
    ApproveSetup* approveSetup() const { return approveSetup_.get(); }
    ShellRequests* shell() const { return shell_.get(); }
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
    // Power events are told on the notch (a Bluetooth output that arrives is the notch's own).
    void connectSystem();

    TileContext* ctx_ = nullptr;
    Visibility* visibility_ = nullptr;
    VetraStore* store_ = nullptr;
    TimeEngine* time_ = nullptr;
    // The first part, there before the services and let go after all of them; the connections
    // hub last, as every feature's dependencies read it. Shared only with the hub's own keyring
    // loads, which hold it weakly.
    std::function<std::shared_ptr<Connections>()> makeConnections_;
    std::shared_ptr<Connections> connections_;
    std::unique_ptr<BarHooks> bar_;
    std::unique_ptr<SessionStore> sessionStore_;
    std::unique_ptr<ApproveSetup> approveSetup_;
    std::function<std::unique_ptr<BotsHub>(Connections*)> makeBots_;
    TileContext* panel_ = nullptr;
    std::unique_ptr<BotsHub> bots_;
    std::unique_ptr<ShellRequests> shell_;
    // In the order they are built; the destructor lets them go in reverse.
    std::unique_ptr<TimeEngine> ownTime_;
    std::unique_ptr<SaveWatch> saves_;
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
    // The desktop's services the shelf's hub works through.
    struct ShelfDesktop;
    std::unique_ptr<ShelfDesktop> shelfDesktop_;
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
