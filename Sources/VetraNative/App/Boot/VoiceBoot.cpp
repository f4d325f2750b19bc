#include "VetraNative/App/Boot/VoiceBoot.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/App/Boot/ShelfBoot.h"
#include "VetraNative/Notch/NowPlaying.h"
#include "VetraNative/Panel/Tiles/Music/ArtworkCache.h"
#include "VetraNative/Panel/Tiles/Music/MusicService.h"
#include "VetraNative/Panel/Tiles/Music/MusicTile.h"
#include "VetraNative/Panel/Tiles/Music/NowPlayingService.h"
#include "VetraNative/Panel/Tiles/Music/PlayerProcess.h"
#include "VetraNative/Panel/Tiles/Music/PosterStage.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Support/URLSessionHTTP.h"

#include <QDBusConnection>

namespace vetra::VoiceBoot {

void start() {
    wireMicButton();
    showSpaceHint();
    startNowPlaying();
    installAssistantHosts();
    wireHomeCard();
    wireHomeProposals();
    watchHomeConnection();
    watchWake();
    watchSleep();
    refreshHome();
}

// Seams: each fills in when its service joins the app.
void wireMicButton() {}
void showSpaceHint() {}

void startNowPlaying() {
    // The desktop's players on the session bus; the app's own player joins when it is made.
    static auto* players = new MprisPlayers(QDBusConnection::sessionBus(), &MusicPeek::uptimeNow);
    NowPlayingService::Deps deps;
    deps.players = players;
    deps.now = &MusicPeek::uptimeNow;
    deps.show = [] { return AppSettings(VetraStore::shared()).mediaShow(); };
    deps.artwork = [](QString url) { return ArtworkCache::shared().cover(std::move(url)); };
    deps.thumbnail = [](QString id) { return ArtworkCache::shared().image(std::move(id), false); };
    deps.onIsland = &NotchNowPlaying::showOnIsland;
    NowPlayingService::makeShared(std::move(deps));
    NowPlayingService& service = NowPlayingService::shared();
    NotchNowPlaying::install({[] { return NowPlayingService::shared().islandCard(); },
                              [](double seconds) { NowPlayingService::shared().seek(seconds); },
                              [] { NowPlayingService::shared().toggleLive(); },
                              [] { NowPlayingService::shared().nextLive(); },
                              [] { NowPlayingService::shared().publish(); }});
    BarHooks::shared().musicToggle = [] { NowPlayingService::shared().toggleLive(); };
    // The notch settings' media switches take effect as soon as they are saved.
    static const Subscription filter = VetraStore::shared().onWrite([](const JSONObject& patch) {
        for (const char* key : {"musicFromApps", "musicFromBrowsers", "musicFromVideo", "musicTileShowsHidden"})
            if (patch.contains(QLatin1String(key))) return NowPlayingService::shared().changed();
    });
    service.start();
    startMusic();
}

void startMusic() {
    // The app's own player; its page (and the web engine) comes only with the first song.
    MusicService::Deps deps;
    deps.store = &VetraStore::shared();
    deps.http = &URLSessionHTTP::shared();
    const auto host = VetraStore::shared().value(QStringLiteral("musicYouTubeHost"));
    deps.hosts = YouTubeHosts::fromSetting(host ? host->string() : std::nullopt);
    deps.page = std::make_unique<PlayerProcess>(
        PlayerProcess::Options{PlayerProcess::besideApp(), {QStringLiteral("--origin"), deps.hosts.web}});
    deps.now = &MusicPeek::uptimeNow;
    deps.panelOpen = [] { return TileContext::shared().panelOpen(); };
    deps.toast = [](const QString& text) { TileContext::shared().toast(text, 2.6); };
    MusicService::makeShared(std::move(deps));
    NowPlayingService::shared().setApp(&MusicService::shared());
    VoiceTiles::makeMusic = &MusicTile::make;
    // The poster follows what plays only when recording it is allowed.
    MusicPulse::shared().setAudioDenied([] { return AudioAccess::shared().state() == AudioPermissionState::denied; });
    // A copied video link plays in the app's own player.
    ShelfBoot::playLink = [](const YouTubeLink& link) {
        MusicService::shared().playLink(link.videoId, QStringLiteral("YouTube video"), link.start);
    };
}

// Seam: the assistant's hosts take a LiveMusicHost over NowPlayingService::shared() and
// MusicService::shared() as their music host once the assistant joins the app.
void installAssistantHosts() {}
void wireHomeCard() {}
void wireHomeProposals() {}
void watchHomeConnection() {}
void watchWake() {}
void watchSleep() {}
void refreshHome() {}

} // namespace vetra::VoiceBoot
