#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/PosterStage.h"

#include <memory>

namespace vetra {

class AudioAccess;

class BarHooks;
class MediaPlayers;
class TileContext;

// Builds and starts what plays: the desktop's players as the now-playing service weighs them,
// and the app's own player.
namespace MusicBoot {
// The app's own player over the store, the web client and the stored video-site host; its
// page (and the web engine) comes only with the first song; it toasts on the panel `ctx`.
MusicService::Deps player(TileContext& ctx);
// The desktop's players on the session bus.
std::unique_ptr<MediaPlayers> players();
// The now-playing service's over the user's media filter and the artwork cache; the players
// and the app's own player are handed in where both are built.
NowPlayingService::Deps nowPlaying();
// The posters' pulse over the system audio's levels, which it listens to on screen only, and
// neither in low-power mode nor while recording what plays is refused (as `audio` reads it).
MusicPulse::Deps pulse(AudioAccess& audio);

// Starts the now-playing service, connects the control bar's music button (`bar`, when there
// is one) and the notch settings to it. Cancel what it returns (the notch settings' watch)
// before the services go.
Subscription start(NowPlayingService& nowPlaying, BarHooks* bar);
} // namespace MusicBoot

} // namespace vetra
