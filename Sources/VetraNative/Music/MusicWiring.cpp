#include "VetraNative/Music/MusicWiring.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Music/ArtworkCache.h"
#include "VetraNative/Music/PlayerProcess.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QPointer>

namespace vetra::MusicWiring {

MusicService::Deps player(TileContext& ctx) {
    MusicService::Deps deps;
    deps.store = &VetraStore::shared();
    deps.http = &NetworkHTTP::shared();
    const auto host = VetraStore::shared().value(QStringLiteral("musicYouTubeHost"));
    // A stand-in video site (loopback only) goes before the stored origin.
    const auto fake = Env::standIn(QStringLiteral("VETRA_FAKE_YOUTUBE"));
    deps.hosts = YouTubeHosts::fromSetting(fake ? fake : host ? host->string() : std::nullopt);
    deps.page = std::make_unique<PlayerProcess>(
        PlayerProcess::Options{PlayerProcess::besideApp(), {QStringLiteral("--origin"), deps.hosts.web}});
    deps.now = &MusicPeek::uptimeNow;
    TileContext* context = &ctx;
    deps.panelOpen = [context] { return context->panelOpen(); };
    deps.toast = [context](const QString& text) { context->toast(text, 2.6); };
    return deps;
}

std::unique_ptr<MediaPlayers> players() { return MprisPlayers::onSessionBus(&MusicPeek::uptimeNow); }

NowPlayingService::Deps nowPlaying() {
    NowPlayingService::Deps deps;
    deps.now = &MusicPeek::uptimeNow;
    deps.show = [] { return AppSettings(VetraStore::shared()).mediaShow(); };
    deps.artwork = [](QString url) { return ArtworkCache::shared().cover(std::move(url)); };
    deps.thumbnail = [](QString id) { return ArtworkCache::shared().image(std::move(id), false); };
    return deps;
}

Subscription start(NowPlayingService& service, BarHooks* bar) {
    // An island built before the service learns at once what plays.
    service.publish();
    QPointer<NowPlayingService> nowPlaying(&service);
    if (bar) QObject::connect(bar, &BarHooks::musicToggleAsked, &service, &NowPlayingService::toggleLive);
    // The notch settings' media switches take effect as soon as they are saved.
    Subscription filter = VetraStore::shared().onWrite([nowPlaying](const JSONObject& patch) {
        for (const char* key : {"musicFromApps", "musicFromBrowsers", "musicFromVideo", "musicTileShowsHidden"})
            if (patch.contains(QLatin1String(key))) {
                if (nowPlaying) nowPlaying->changed();
                return;
            }
    });
    // The players are asked what plays once the pill's first frame is out: their listing
    // waits on the bus's thread, and what they answer reaches the pill a moment later anyway.
    FirstFrame::after(&service, [nowPlaying] {
        if (nowPlaying) nowPlaying->start();
    });
    return filter;
}

} // namespace vetra::MusicWiring
