#pragma once

#include "VetraNative/Music/MusicPeek.h"

#include <QImage>
#include <QObject>
#include <functional>
#include <optional>

namespace vetra {

class NowPlayingService;

// What plays now, as the notch reads it: the card and controls of the run's now-playing
// service, handed in by the caller; the notch follows the playing flag and artwork (the
// wing's bars and cover) when it builds its island. Without a service there is no card
// and the controls do nothing. The fake music of off-screen runs (VETRA_FAKE_MUSIC)
// stands in for the service with one sample track, so still pictures show the bars and
// the music card. Main thread only.
namespace NotchNowPlaying {

// The card the music peek shows; none while nothing plays.
std::optional<MusicCard> islandCard(const NowPlayingService* service);
void seek(NowPlayingService* service, double seconds);
void toggleLive(NowPlayingService* service);
void nextLive(NowPlayingService* service);

// Hands the service's playing flag and artwork to `show` while `receiver` lives, from now on:
// the service publishes at once, so a new island starts with what plays. While the sample
// track stands in, the island keeps what it was given. Without a service nothing is shown.
QMetaObject::Connection follow(NowPlayingService* service, QObject* receiver,
                               std::function<void(bool playing, const QImage& art)> show);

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
