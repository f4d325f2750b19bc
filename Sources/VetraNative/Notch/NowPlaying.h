#pragma once

#include "VetraNative/Notch/MusicPeek.h"

#include <optional>

namespace vetra {

// What plays now, as the notch reads it. The now-playing service (the desktop's media
// players) is not part of the app yet: until it is, these are its seams, with no card and
// controls that do nothing. The fake music of off-screen runs (VETRA_FAKE_MUSIC) stands in
// for it with one sample track, so still pictures show the bars and the music card.
// Main thread only.
namespace NowPlaying {

// The card the music peek shows; none while nothing plays.
std::optional<MusicCard> islandCard();
void seek(double seconds);
void toggleLive();
void nextLive();

// Puts the sample track in place of the service, started at `uptimeMs` (the music card's
// time base: milliseconds of the steady clock).
void useFake(double uptimeMs);
bool fake();
// The sample track, playing from its start at `uptimeMs`.
MusicCard fakeCard(double uptimeMs);

} // namespace NowPlaying

} // namespace vetra
