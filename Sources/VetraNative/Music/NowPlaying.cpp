#include "VetraNative/Music/NowPlaying.h"

#include "VetraNative/Music/NowPlayingService.h"

namespace vetra::NotchNowPlaying {

namespace {
std::optional<MusicCard>& fakeTrack() {
    static std::optional<MusicCard> card;
    return card;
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

QMetaObject::Connection follow(NowPlayingService* service, QObject* receiver,
                               std::function<void(bool, const QImage&)> show) {
    if (!service || !receiver || !show) return {};
    const auto connection = QObject::connect(service, &NowPlayingService::islandMusic, receiver,
                                             [show = std::move(show)](bool playing, const QImage& art) {
                                                 if (!fake()) show(playing, art);
                                             });
    if (!fake()) service->publish();
    return connection;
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
