#include "VetraNative/Notch/NowPlaying.h"

namespace vetra::NowPlaying {

namespace {
std::optional<MusicCard>& fakeTrack() {
    static std::optional<MusicCard> card;
    return card;
}
} // namespace

// Seam: the now-playing service hands its card here once it exists.
std::optional<MusicCard> islandCard() { return fakeTrack(); }

// Seams: the now-playing service's controls, once it exists; the sample track stays as it is.
void seek(double) {}
void toggleLive() {}
void nextLive() {}

MusicCard fakeCard(double uptimeMs) {
    MusicCard card;
    card.title = QStringLiteral("Sample Track");
    card.artist = QStringLiteral("Sample Artist");
    card.playing = true;
    card.clock = PlayClock{0, uptimeMs, 214, true};
    return card;
}

void useFake(double uptimeMs) { fakeTrack() = fakeCard(uptimeMs); }

bool fake() { return fakeTrack().has_value(); }

} // namespace vetra::NowPlaying
