#pragma once

#include "VetraNative/Music/MusicPeek.h"

#include <QImage>
#include <functional>
#include <optional>

namespace vetra {

class NowPlayingService;

// What plays now, as the notch reads it: the card and controls of the run's now-playing
// service, handed in by the caller; the notch installs where the playing flag and artwork go
// (the wing's bars and cover) when it builds its island. Without a service there is no card
// and the controls do nothing. The fake music of off-screen runs (VETRA_FAKE_MUSIC)
// stands in for the service with one sample track, so still pictures show the bars and
// the music card. Main thread only.
namespace NotchNowPlaying {

// The card the music peek shows; none while nothing plays.
std::optional<MusicCard> islandCard(const NowPlayingService* service);
void seek(NowPlayingService* service, double seconds);
void toggleLive(NowPlayingService* service);
void nextLive(NowPlayingService* service);

// The notch's receiver of the playing flag and artwork; the service, when there is one, is
// asked to publish at once so a new island starts with what plays.
void setIsland(std::function<void(bool playing, const QImage& art)> island, NowPlayingService* service);
// The service's side: hands the flag and artwork to the island, when one is there.
void showOnIsland(bool playing, const QImage& art);

// Puts the sample track in place of the service, started at `uptimeMs` (the music card's
// time base: milliseconds of the steady clock).
void useFake(double uptimeMs);
bool fake();
// The sample track goes, and the service handed in is read again.
void dropFake();
// The sample track, playing from its start at `uptimeMs`.
MusicCard fakeCard(double uptimeMs);

} // namespace NotchNowPlaying

} // namespace vetra
