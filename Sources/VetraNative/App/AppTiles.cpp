#include "VetraNative/App/AppTiles.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/Views/BotsTile.h"
#include "VetraNative/Day/Views/ClocksTile.h"
#include "VetraNative/Day/Views/RemindersTile.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Day/Views/TodayTile.h"
#include "VetraNative/GitHub/Views/GitHubTile.h"
#include "VetraNative/Home/Views/HomeTile.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Mail/Views/LocalMailTile.h"
#include "VetraNative/Mail/Views/MailTile.h"
#include "VetraNative/Music/Views/MusicTile.h"
#include "VetraNative/Notes/Views/NotesTile.h"
#include "VetraNative/Play/Views/PlayTile.h"
#include "VetraNative/Setup/SetupPanelTile.h"
#include "VetraNative/Shelf/Views/ShelfTiles.h"
#include "VetraNative/Summary/Views/SummaryTile.h"
#include "VetraNative/System/Views/DownloadsTile.h"
#include "VetraNative/System/Views/SystemTile.h"
#include "VetraNative/System/Views/WeatherTile.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Usage/Views/ClaudeUsageTile.h"
#include "VetraNative/Voice/Views/VetraTile.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Wellbeing/Views/WellbeingTile.h"

#include <QPointer>

namespace vetra {

void AppTiles::registerAll(AppServices& root, TileContext& ctx) {
    // Each maker binds its tiles to this run's services; a service the run has not got makes
    // no tile.
    TileMakers makers;
    QPointer<DayService> day(root.day());
    QPointer<RemindersService> reminders(root.reminders());
    makers.today = [day, reminders]() -> std::shared_ptr<Tile> {
        return day && reminders ? TodayTile::make(*day, *reminders) : nullptr;
    };
    makers.reminders = [reminders]() -> std::shared_ptr<Tile> {
        return reminders ? RemindersTile::make(*reminders) : nullptr;
    };
    QPointer<IslandLiveService> live(&root.live());
    QPointer<TimeEngine> time(root.time());
    makers.time = [live, time]() -> std::shared_ptr<Tile> { return live && time ? TimeTile::make(*live, *time) : nullptr; };
    makers.clocks = &ClocksTile::make;
    QPointer<NotesController> notes(root.notes());
    makers.notes = [notes]() -> std::shared_ptr<Tile> { return notes ? NotesTile::make(*notes) : nullptr; };
    QPointer<MailService> mail(root.mail());
    TileContext* c = &ctx;
    Connections* hub = root.connections();
    makers.mail = [mail, c, hub]() -> std::shared_ptr<Tile> {
        return mail && hub ? MailTile::make(*mail, *c, *hub) : nullptr;
    };
    QPointer<LocalMailService> localMail(root.localMail());
    makers.localMail = [localMail]() -> std::shared_ptr<Tile> {
        return localMail ? LocalMailTile::make(*localMail) : nullptr;
    };
    QPointer<WellbeingService> wellbeing(&root.wellbeing());
    QPointer<VoiceController> voice(root.voice());
    BarHooks* bar = root.bar();
    makers.vetra = [voice, wellbeing, day, reminders, bar]() -> std::shared_ptr<Tile> {
        return voice && wellbeing && day && reminders ? VetraTile::make(*voice, *wellbeing, *day, *reminders, *bar)
                                                      : nullptr;
    };
    QPointer<MusicService> music(root.music());
    QPointer<NowPlayingService> nowPlaying(root.nowPlaying());
    MusicPulse* pulse = &root.musicPulse();
    makers.music = [music, nowPlaying, pulse]() -> std::shared_ptr<Tile> {
        return music && nowPlaying ? MusicTile::make(*music, *nowPlaying, *pulse) : nullptr;
    };
    QPointer<HomeCardModel> homeCard(root.homeCard());
    makers.home = [homeCard, c]() -> std::shared_ptr<Tile> { return homeCard ? HomeTile::make(*homeCard, *c) : nullptr; };
    makers.play = [c] { return PlayTile::make(*c); };
    QPointer<ShelfHub> shelf(root.shelf());
    makers.shelf = [shelf](TileContext&) { return shelf ? ShelfTilesNative::makeWith(*shelf) : TileList{}; };
    QPointer<PowerService> power(&root.power());
    QPointer<DevicesService> devices(&root.devices());
    QPointer<FocusService> focus(&root.focus());
    QPointer<DownloadsWatcher> downloads(root.downloads());
    makers.status = [power, devices, focus, downloads, wellbeing](TileContext&) {
        TileList list;
        if (power && devices && focus) list << SystemTile::make(*power, *devices, *focus);
        if (downloads) list << DownloadsTile::make(*downloads);
        // The wellbeing tile is a day tile; it is made here with the services it shares.
        if (wellbeing) list << WellbeingTile::make(*wellbeing);
        return list;
    };
    QPointer<WeatherService> weather(root.weather());
    makers.weather = [weather]() -> std::shared_ptr<Tile> { return weather ? WeatherTile::make(*weather) : nullptr; };
    QPointer<GitHubService> github(root.github());
    makers.gitHub = [github]() -> std::shared_ptr<Tile> { return github ? GitHubTile::make(*github) : nullptr; };
    QPointer<UsageService> usage(root.usage());
    QPointer<CodexUsageService> codexUsage(root.codexUsage());
    makers.claudeUsage = [usage, codexUsage]() -> std::shared_ptr<Tile> {
        return usage && codexUsage ? ClaudeUsageTile::make(*usage, *codexUsage) : nullptr;
    };
    QPointer<SummaryService> summary(root.summary());
    makers.summary = [summary, c]() -> std::shared_ptr<Tile> {
        return summary ? SummaryTile::make(*summary, *c) : nullptr;
    };
    QPointer<BotsHub> bots(root.bots());
    makers.bots = [bots]() -> std::shared_ptr<Tile> { return bots ? BotsTile::make(*bots) : nullptr; };
    TileRegistry& tiles = root.tiles();
    TileCatalog::registerAll(tiles, ctx, makers);
    // The settings tile; a second tile under the same id would be dropped by the registry.
    auto settings = std::make_shared<SetupPanelTile>(nullptr, root.setup());
    if (DayService* day = root.day()) settings->followDay(*day);
    tiles.registerTile(settings);
}

} // namespace vetra
