#include "VetraNative/Music/NowPlaying.h"

namespace vetra::NotchNowPlaying {

namespace {
std::optional<MusicCard>& fakeTrack() {
    static std::optional<MusicCard> card;
    return card;
}
Service& service() {
    static Service s;
    return s;
}
std::function<void(bool, const QImage&)>& island() {
    static std::function<void(bool, const QImage&)> fn;
    return fn;
}
} // namespace

void install(Service s) {
    service() = std::move(s);
    if (service().publish) service().publish();
}

std::optional<MusicCard> islandCard() {
    if (fakeTrack()) return fakeTrack();
    return service().card ? service().card() : std::nullopt;
}

// The sample track stays as it is: its controls do nothing.
void seek(double seconds) {
    if (!fake() && service().seek) service().seek(seconds);
}
void toggleLive() {
    if (!fake() && service().toggle) service().toggle();
}
void nextLive() {
    if (!fake() && service().next) service().next();
}

void setIsland(std::function<void(bool, const QImage&)> fn) {
    island() = std::move(fn);
    if (!fake() && service().publish) service().publish();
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
