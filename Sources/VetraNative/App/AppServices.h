#pragma once

#include "VetraCore/Panel/TileLayout.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Approve/DuzaZedAsks.h"
#include "VetraNative/Calls/CallPeek.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Summary/SummaryService.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <memory>
#include <optional>

namespace vetra {

class HomeWiring;
class TileContext;
class TileRegistry;
class VetraStore;
class Visibility;

// The feature services of one run of the app, built here in the order they depend on each
// other from their complete dependencies, owned here, connected to each other here, and torn
// down in the reverse order. Whoever needs a service asks this for it (or is handed it).
// Main thread only.
class AppServices {
public:
    struct Deps {
        // The panel's context and the app's visibility; both outlive the services.
        TileContext* ctx = nullptr;
        Visibility* visibility = nullptr;
        // The user's order and hidden tiles the run's tile registry starts from.
        TileLayout tileLayout;
        // The sync service's, when a sync server is set; without, there is no sync service.
        std::optional<SyncService::Deps> sync;
        // The call card's.
        CallPeek::Deps callPeek;
        // The approval listener's.
        ApprovalService::Deps approvals;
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
        // The app's own player's; without, there is no player.
        std::optional<MusicService::Deps> music;
        // The now-playing service's, over the desktop's players (owned here with it) and the
        // app's own player; without, there is no now-playing service. Without either there
        // is no music tile.
        std::optional<NowPlayingService::Deps> nowPlaying;
        std::unique_ptr<MediaPlayers> mediaPlayers;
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

    // What the running app builds its services from: the process-wide store, HTTP client,
    // panel context and visibility, the configured sync server, the desktop's windows and
    // processes for the call card.
    static Deps forApp();

    explicit AppServices(Deps deps);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Starts the features in the app's launch order.
    void start();
    // The sync step of start(): its first pass, then one after every wake and at panel
    // openings.
    void startSync();

    // The run's tiles, over the panel's context: each is bound to services of this run, so
    // the registry goes before them.
    TileRegistry& tiles() const { return *tiles_; }
    // Absent without a sync server.
    SyncService* sync() const { return sync_.get(); }
    CallPeek& callPeek() const { return *callPeek_; }
    ApprovalService& approvals() const { return *approvals_; }
    DuzaZedAsks* botAsks() const { return botAsks_.get(); }
    DownloadsWatcher* downloads() const { return downloads_.get(); }
    WellbeingService& wellbeing() const { return *wellbeing_; }
    WeatherService* weather() const { return weather_.get(); }
    GitHubService* github() const { return github_.get(); }
    MusicService* music() const { return music_.get(); }
    NowPlayingService* nowPlaying() const { return nowPlaying_.get(); }
    HomeService* home() const { return home_.get(); }
    HomeCardModel* homeCard() const { return homeCard_.get(); }
    // The assistant, made by start() where hold-to-talk comes up; absent before.
    VoiceController* voice() const { return voice_.get(); }
    SummaryService* summary() const { return summary_.get(); }

private:
    void connectSync();
    void disconnectSync();
    // Waking and unlocking bring the user back to the wellbeing nudges.
    void connectWellbeing();

    TileContext* ctx_;
    Visibility* visibility_;
    // In the order they are built; the destructor lets them go in reverse.
    std::unique_ptr<CallPeek> callPeek_;
    std::unique_ptr<SyncService> sync_;
    std::unique_ptr<DuzaZedAsks> botAsks_;
    std::unique_ptr<ApprovalService> approvals_;
    std::unique_ptr<DownloadsWatcher> downloads_;
    std::unique_ptr<WellbeingService> wellbeing_;
    std::unique_ptr<LocationSource> weatherLocation_;
    std::unique_ptr<WeatherService> weather_;
    std::unique_ptr<GitHubService> github_;
    std::unique_ptr<MediaPlayers> mediaPlayers_;
    std::unique_ptr<MusicService> music_;
    std::unique_ptr<NowPlayingService> nowPlaying_;
    std::unique_ptr<HomeService> home_;
    std::unique_ptr<HomeCardModel> homeCard_;
    std::unique_ptr<HomeWiring> homeWiring_;
    std::unique_ptr<SummaryService> summary_;
    std::unique_ptr<TileRegistry> tiles_;
    // Made by start(), over the services above and the tiles; goes right after the tiles.
    std::unique_ptr<VoiceController> voice_;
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
