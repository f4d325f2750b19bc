#include "VetraNative/Music/NowPlaying.h"

#include "VetraNative/Music/NowPlayingService.h"

namespace vetra::NotchNowPlaying {

namespace {
std::optional<MusicCard>& fakeTrack() {
    static std::optional<MusicCard> card;
    return card;
}
std::function<void(bool, const QImage&)>& island() {
    static std::function<void(bool, const QImage&)> fn;
    return fn;
}
} // namespace

std::optional<MusicCard> islandCard(const NowPlayingService* service) {
    if (fakeTrack()) return fakeTrack();
    return service ? service->islandCard() : std::nullopt;
}

// The sample track stays as it is: its controls do nothing.
void seek(NowPlayingService* service, double seconds) {
    if (!fake() && service) service->seek(seconds);
}
void toggleLive(NowPlayingService* service) {
    if (!fake() && service) service->toggleLive();
}
void nextLive(NowPlayingService* service) {
    if (!fake() && service) service->nextLive();
}

void setIsland(std::function<void(bool, const QImage&)> fn, NowPlayingService* service) {
    island() = std::move(fn);
    if (!fake() && service) service->publish();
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

void dropFake() { fakeTrack().reset(); }

} // namespace vetra::NotchNowPlaying
