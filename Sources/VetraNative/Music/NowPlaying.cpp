#include "VetraNative/Music/NowPlaying.h"

#include "VetraNative/Music/NowPlayingService.h"

namespace vetra::NotchNowPlaying {

namespace {
std::optional<MusicCard>& fakeTrack() {
    static std::optional<MusicCard> card;
    return card;
}
// The app's now-playing service, once it is made.
NowPlayingService* service() { return NowPlayingService::hasShared() ? &NowPlayingService::shared() : nullptr; }
std::function<void(bool, const QImage&)>& island() {
    static std::function<void(bool, const QImage&)> fn;
    return fn;
}
} // namespace

std::optional<MusicCard> islandCard() {
    if (fakeTrack()) return fakeTrack();
    NowPlayingService* s = service();
    return s ? s->islandCard() : std::nullopt;
}

// The sample track stays as it is: its controls do nothing.
void seek(double seconds) {
    if (NowPlayingService* s = service(); !fake() && s) s->seek(seconds);
}
void toggleLive() {
    if (NowPlayingService* s = service(); !fake() && s) s->toggleLive();
}
void nextLive() {
    if (NowPlayingService* s = service(); !fake() && s) s->nextLive();
}

void setIsland(std::function<void(bool, const QImage&)> fn) {
    island() = std::move(fn);
    if (NowPlayingService* s = service(); !fake() && s) s->publish();
}

void showOnIsland(bool playing, const QImage& art) {
    if (!fake() && island()) island()(playing, art);
}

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

} // namespace vetra::NotchNowPlaying
