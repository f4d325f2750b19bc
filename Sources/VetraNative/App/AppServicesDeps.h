#pragma once

// What the run's services are built from, apart from the root so that what only reads the
// services pulls in none of the features' dependencies. Included where they are built: the
// root itself, the start-up and the tests that give their own.
#include "VetraNative/App/AppServices.h"

#include "VetraCore/Panel/TileLayout.h"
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
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Mail/MailService.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraNative/Notch/NotchClock.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/VaultAccess.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Shelf/ShelfHub.h"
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

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

struct AppServices::Deps {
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

// What the setup model of a run reads: its services, as they stand.
SetupModel::Deps setupDepsOf(const AppServices& services);

} // namespace vetra
