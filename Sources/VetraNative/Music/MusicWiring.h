#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"

#include <memory>

namespace vetra {

class BarHooks;
class MediaPlayers;
class TileContext;

// Joins what plays to the app: the desktop's players as the now-playing service weighs them,
// and the app's own player, built by the run's services from what this gives and started in
// their launch order.
namespace MusicWiring {
// The app's own player over the store, the web client and the stored video-site host; its
// page (and the web engine) comes only with the first song; it toasts on the panel `ctx`.
MusicService::Deps player(TileContext& ctx);
// The desktop's players on the session bus.
std::unique_ptr<MediaPlayers> players();
// The now-playing service's over the user's media filter and the artwork cache; the players
// and the app's own player are handed in where both are built.
NowPlayingService::Deps nowPlaying();
// Starts the now-playing service, connects the control bar's music button (`bar`, when there
// is one) and the notch settings to it. Cancel what it returns (the notch settings' watch)
// before the services go.
Subscription start(NowPlayingService& nowPlaying, BarHooks* bar);
} // namespace MusicWiring

} // namespace vetra
