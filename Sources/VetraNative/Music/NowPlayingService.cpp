#include "VetraNative/Music/NowPlayingService.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Platform/MediaPlayers.h"

#include <QPointer>
#include <memory>

namespace vetra {

void MusicNowPlaying::set(const std::optional<NowPlayingInfo>& info) {
    if (info == current_) return;
    current_ = info;
    emit changed(current_);
}

NowPlayingService::NowPlayingService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

NowPlayingService::~NowPlayingService() {
    if (deps_.players) deps_.players->onChange = nullptr;
}

void NowPlayingService::start() {
    if (started_) return;
    started_ = true;
    QPointer<NowPlayingService> self(this);
    if (deps_.appPlaying) connect(deps_.appPlaying, &MusicNowPlaying::changed, this, &NowPlayingService::publish);
    if (deps_.players) {
        deps_.players->onChange = [self] {
            if (self) self->heard();
        };
        deps_.players->start();
    }
    changed();
}

void NowPlayingService::heard() {
    QMap<QString, NowPlaying> next;
    for (const MprisState& state : deps_.players->players())
        if (auto record = NowPlayingParse::mpris(state)) next.insert(state.busName, std::move(*record));
    if (next == players_) return;
    players_ = std::move(next);
    changed();
}

void NowPlayingService::changed() {
    if (deps_.show) show_ = deps_.show();
    auto [notch, tile] = MusicLive::pick(players_.values(), show_);
    if (!(tile && tile->trackId == artworkFor_)) {
        artworkFor_ = tile ? tile->trackId : QString();
        artwork_ = QImage();
        if (tile) loadArtwork(*tile);
    }
    current_ = std::move(tile);
    notch_ = std::move(notch);
    publish();
}

QCoro::Task<void> NowPlayingService::loadArtwork(NowPlaying record) {
    if (!record.artworkURL || !deps_.artwork) co_return;
    QPointer<NowPlayingService> self(this);
    const QString url = *record.artworkURL;
    const QImage image = co_await deps_.artwork(url);
    if (!self || image.isNull() || artworkFor_ != record.trackId) co_return;
    artwork_ = image;
    publish();
}

QImage NowPlayingService::notchArt() const {
    if (!notch_ || !current_ || notch_->trackId != current_->trackId) return {};
    return artwork_;
}

void NowPlayingService::publish() {
    const std::optional<NowPlayingInfo> info =
        deps_.appPlaying ? deps_.appPlaying->current() : std::optional<NowPlayingInfo>();
    const bool ytPlaying = info && info->playing;
    const std::optional<Track> track = deps_.app ? deps_.app->current() : std::nullopt;
    const double ytAt = deps_.app ? deps_.app->activeAt() : -std::numeric_limits<double>::infinity();
    live_ = MusicLive::source(track.has_value(), ytPlaying, notch_, ytAt);
    const auto tellBar = [bar = deps_.bar](const std::optional<QString>& title, bool playing) {
        if (!bar) return;
        bar->setNowPlaying(title);
        bar->setMusicPlaying(playing);
    };
    const auto island = [this](bool playing, const QImage& art) { emit islandMusic(playing, art); };
    if (!live_) {
        tellBar(std::nullopt, false);
        island(false, {});
    } else if (*live_ == MusicLive::Source::external) {
        const bool playing = notch_ && notch_->playing();
        tellBar(playing ? std::optional(notch_->title) : std::nullopt, playing);
        island(playing, notchArt());
    } else {
        tellBar(info ? std::optional(info->title) : std::nullopt, ytPlaying);
        const QString id = track ? track->videoId : QString();
        if (id == liveArtId_) {
            island(ytPlaying, liveArt_);
        } else {
            island(ytPlaying, {});
            loadThumb(id, ytPlaying);
        }
    }
    emit updated();
}

QCoro::Task<void> NowPlayingService::loadThumb(QString videoId, bool playing) {
    if (!deps_.thumbnail || videoId.isEmpty()) co_return;
    QPointer<NowPlayingService> self(this);
    const QImage image = co_await deps_.thumbnail(videoId);
    if (!self) co_return;
    liveArtId_ = videoId;
    liveArt_ = image;
    const std::optional<Track> track = deps_.app ? deps_.app->current() : std::nullopt;
    if (live_ == MusicLive::Source::youtube && track && track->videoId == videoId) emit islandMusic(playing, image);
}

std::optional<MusicCard> NowPlayingService::islandCard() const {
    if (!live_) return std::nullopt;
    MusicCard card;
    if (*live_ == MusicLive::Source::external) {
        if (!notch_) return std::nullopt;
        card.title = notch_->title;
        card.artist = notch_->artist;
        card.art = notchArt();
        card.playing = notch_->playing();
        card.clock = notch_->clock;
        card.canSeek = notch_->canSeek();
        card.canToggle = notch_->controls.canToggle();
        card.canNext = notch_->controls.next().has_value();
        return card;
    }
    const std::optional<Track> track = deps_.app ? deps_.app->current() : std::nullopt;
    if (!track) return std::nullopt;
    card.title = track->title;
    card.artist = track->channel;
    card.art = liveArtId_ == track->videoId ? liveArt_ : QImage();
    card.playing = deps_.app->playing();
    card.clock = deps_.app->clock();
    if (card.clock.dur <= 0) card.clock.dur = deps_.app->lengthOf(track->videoId).value_or(0);
    card.canSeek = false;
    card.canToggle = true;
    card.canNext = true;
    return card;
}

void NowPlayingService::send(const MediaCommand& command, const std::optional<NowPlaying>& to) {
    const std::optional<NowPlaying>& target = to ? to : current_;
    if (!target || !deps_.players) return;
    const double now = deps_.now ? deps_.now() : 0;
    if (const auto call = MprisCommands::call(command, *target, now)) deps_.players->call(target->player, *call);
    // Nothing changes here: the player's next report brings its new state.
}

void NowPlayingService::toggleLive() {
    if (live_ == MusicLive::Source::external) return send(MediaCommand::toggle(), notch_);
    if (!deps_.app) return;
    if (deps_.app->playing()) deps_.app->pause();
    else deps_.app->play();
}

void NowPlayingService::nextLive() {
    if (live_ == MusicLive::Source::external) return send(MediaCommand::next(), notch_);
    if (deps_.app) deps_.app->playNext();
}

void NowPlayingService::seek(double seconds) {
    if (!current_ || !current_->canSeek()) return;
    NowPlaying moved = *current_;
    moved.clock.pos = std::clamp(seconds, 0.0, moved.clock.dur);
    moved.clock.at = deps_.now ? deps_.now() : moved.clock.at;
    players_.insert(moved.player, moved);
    if (notch_ && notch_->trackId == moved.trackId && notch_->player == moved.player) notch_ = moved;
    current_ = moved;
    send(MediaCommand::seek(seconds), moved);
    publish();
}

bool LiveMusicHost::isPlaying() { return music_.playing() || (service_.current() && service_.current()->playing()); }

void LiveMusicHost::resume() {
    if (service_.live() != MusicLive::Source::external) return music_.play();
    if (service_.current() && !service_.current()->playing()) service_.send(MediaCommand::toggle());
}

void LiveMusicHost::pause() {
    if (service_.current() && service_.current()->playing()) service_.send(MediaCommand::toggle());
    if (music_.playing()) music_.pause();
}

QCoro::Task<std::optional<QString>> LiveMusicHost::resolve(QString query) {
    const std::optional<QString> id = co_await music_.youtube().resolve(std::move(query));
    co_return id;
}

QString LiveMusicHost::playVideo(QString id, QString query) {
    if (service_.current() && service_.current()->playing()) service_.send(MediaCommand::toggle());
    return music_.playVideo(id, query);
}

} // namespace vetra
