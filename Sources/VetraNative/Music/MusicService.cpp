#include "VetraNative/Music/MusicService.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"

#include <QPointer>
#include <QSet>
#include <cmath>

namespace vetra {

namespace {
QString trimmedSpaces(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
    return s.mid(a, b - a);
}
} // namespace

MusicService::MusicService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    page_ = std::move(deps_.page);
    youtube_ = std::make_unique<YouTube>(*deps_.http, deps_.hosts);
    if (VetraStore* store = deps_.store) {
        tracks_ = store->decode<QList<Track>>(QStringLiteral("musicQueue")).value_or(QList<Track>{});
        seconds_ = store->decode<QMap<QString, double>>(QStringLiteral("musicSeconds")).value_or(QMap<QString, double>{});
        if (const auto v = store->value(QStringLiteral("musicVolume")); v && v->number()) {
            const double n = *v->number();
            volume_ = std::isnan(n) ? 0 : int(std::clamp(n, 0.0, 100.0));
        }
        if (const auto v = store->value(QStringLiteral("musicVideo")); v && v->boolValue()) video_ = *v->boolValue();
        if (const auto v = store->value(QStringLiteral("musicLook")); v && v->string())
            look_ = *v->string() == QLatin1String("vinyl")
                        ? MusicLook::vinyl
                        : MusicLook::cover;
    }
    QPointer<MusicService> self(this);
    life_ = std::make_unique<PlayerLife>(
        PlayerLife::graceMs, [self] { if (self) self->mountPlayer(); }, [self] { if (self) self->unmountPlayer(); },
        deps_.setTimer, deps_.clearTimer);
    ytTimer_.setSingleShot(true);
    connect(&ytTimer_, &QTimer::timeout, this, [this] {
        if (!playerReady_) setYt(Yt::offline);
    });
    debounce_.setSingleShot(true);
    connect(&debounce_, &QTimer::timeout, this, [this] { runSearch(trimmedSpaces(query_), ++searchTicket_); });
    if (page_) {
        page_->callbacks.ready = [self] { if (self) self->onReady(); };
        page_->callbacks.state = [self](const PlayerPage::Report& r) { if (self) self->onState(r); };
        page_->callbacks.error = [self](int code) { if (self) self->onError(code); };
        page_->callbacks.duration = [self](double d) { if (self) self->learnLength(d, std::nullopt); };
        page_->callbacks.offline = [self] { if (self) self->setYt(Yt::offline); };
        page_->callbacks.gone = [self] { if (self) self->onGone(); };
        page_->callbacks.frame = [self](quint32 window) {
            VLOG(QStringLiteral("music: the player lends the video's window %1").arg(window));
            if (!self || !self->videoHolder_ || window == self->videoWindow_) return;
            self->videoWindow_ = window;
            emit self->changed();
        };
    }
}

MusicService::~MusicService() {
    life_.reset();
    if (page_) page_->callbacks = {};
}

std::optional<Track> MusicService::current() const {
    if (index_ >= 0 && index_ < tracks_.size()) return tracks_[index_];
    return std::nullopt;
}

std::optional<double> MusicService::lengthOf(const QString& id) const {
    const auto it = seconds_.constFind(id);
    if (it == seconds_.constEnd()) return std::nullopt;
    return *it;
}

double MusicService::projected() const {
    const double now = deps_.now ? deps_.now() : 0;
    if (!(clock_.dur > 0)) return 0;
    return std::clamp(clock_.position(now) / clock_.dur, 0.0, 1.0) * clock_.dur;
}

void MusicService::mountPlayer() {
    if (yt_ == Yt::idle || yt_ == Yt::offline) setYt(Yt::loading);
    if (!page_) return setYt(Yt::offline);
    page_->mount();
    ytTimer_.start(int(deps_.readyTimeoutMs));
}

void MusicService::lendVideo(const QObject* holder) {
    if (!holder) return;
    const bool asked = videoHolder_ != nullptr;
    videoHolder_ = holder;
    if (videoWindow_) return emit changed();
    VLOG(QStringLiteral("music: the video is asked for"));
    if (!asked && page_ && playerReady_) page_->showVideo(true);
}

void MusicService::returnVideo(const QObject* holder) {
    if (!holder || videoHolder_ != holder) return;
    videoHolder_ = nullptr;
    videoWindow_ = 0;
    if (page_) page_->showVideo(false);
    emit changed();
}

void MusicService::unmountPlayer() {
    videoWindow_ = 0;
    if (const auto song = current()) resumeAt_ = std::pair(song->videoId, projected());
    if (page_) page_->unmount();
    playerReady_ = false;
    holds_.reset();
    pendingLoad_.reset();
    VLOG(QStringLiteral("music: player let go after the grace"));
    setYt(Yt::idle);
}

void MusicService::setYt(Yt s) {
    if (s == yt_) return;
    yt_ = s;
    ytTimer_.stop();
    if (s == Yt::offline) {
        if (playing_) playing_ = false;
        else if (!pendingLoad_) return emit changed();
        clock_.playing = false;
        pendingLoad_.reset();
        announce();
    }
    emit changed();
}

void MusicService::retry() {
    setYt(Yt::loading);
    if (life_->mounted()) {
        if (page_) page_->unmount();
        playerReady_ = false;
        mountPlayer();
    } else {
        life_->need();
    }
}

void MusicService::onReady() {
    playerReady_ = true;
    setYt(Yt::ready);
    page_->setVolume(volume_);
    // A fresh page lends the video again to the view still showing it.
    videoWindow_ = 0;
    if (videoHolder_) page_->showVideo(true);
    if (pendingLoad_) {
        const auto [id, start] = *pendingLoad_;
        pendingLoad_.reset();
        loadSong(id, start);
    } else if (const auto song = current(); song && !loaded_) {
        page_->cue(song->videoId);
        holds_ = song->videoId;
    }
    emit changed();
}

void MusicService::onGone() {
    VLOG(QStringLiteral("music: the player's page died; made again"));
    videoWindow_ = 0;
    if (const auto song = current()) resumeAt_ = std::pair(song->videoId, projected());
    playing_ = false;
    clock_.playing = false;
    playerReady_ = false;
    holds_.reset();
    pendingLoad_.reset();
    if (life_->mounted()) {
        page_->unmount();
        mountPlayer();
    }
    life_->rest();
    announce();
    emit changed();
}

void MusicService::loadSong(const QString& id, double start) {
    life_->need();
    if (!playerReady_) {
        pendingLoad_ = std::pair(id, start);
        return;
    }
    page_->load(id, start);
    holds_ = id;
    page_->setVolume(volume_);
}

void MusicService::playIndex(int i, double start) {
    if (i < 0 || i >= tracks_.size()) return;
    const double now = deps_.now ? deps_.now() : 0;
    index_ = i;
    loaded_ = true;
    playing_ = true;
    activeAt_ = now;
    clock_ = PlayClock{start, now, lengthOf(tracks_[i].videoId).value_or(0), false};
    loadSong(tracks_[i].videoId, start);
    refreshSuggestions();
    announce();
    emit changed();
}

void MusicService::play() {
    if (!loaded_) {
        if (!tracks_.isEmpty()) playIndex(index_, 0);
        else if (deps_.toast) deps_.toast(QStringLiteral("Search a song to get started"));
        return;
    }
    playing_ = true;
    activeAt_ = deps_.now ? deps_.now() : 0;
    const auto song = current();
    if (song && (!playerReady_ || holds_ != song->videoId)) {
        const double start = resumeAt_ && resumeAt_->first == song->videoId ? resumeAt_->second : 0;
        loadSong(song->videoId, start);
    } else {
        life_->need();
        if (page_) page_->play();
    }
    announce();
    emit changed();
}

void MusicService::pause() {
    const double now = deps_.now ? deps_.now() : 0;
    playing_ = false;
    activeAt_ = now;
    pendingLoad_.reset();
    life_->rest();
    if (page_) page_->pause();
    clock_.pos = projected();
    clock_.at = now;
    clock_.playing = false;
    announce();
    emit changed();
}

void MusicService::seek(double s) {
    const auto song = current();
    if (!song) return;
    clock_.pos = std::max(s, 0.0);
    clock_.at = deps_.now ? deps_.now() : 0;
    if (playerReady_ && holds_ == song->videoId) page_->seek(clock_.pos);
    else resumeAt_ = std::pair(song->videoId, clock_.pos);
    emit changed();
}

void MusicService::playNext() {
    if (!suggestions_.isEmpty()) return playSuggestion(suggestions_.first());
    if (!tracks_.isEmpty()) playIndex(int((index_ - 1 + tracks_.size()) % tracks_.size()), 0);
}

void MusicService::playPrev() {
    if (!tracks_.isEmpty()) playIndex(int((index_ + 1) % tracks_.size()), 0);
}

void MusicService::addAndPlay(const Track& track, double start) {
    const Recents::Upserted up = Recents::upsert(tracks_, track, Recents::max);
    tracks_ = up.tracks;
    writeQueue();
    playIndex(up.index, start);
}

void MusicService::playSuggestion(const Suggestion& s) {
    if (s.seconds) seconds_.insert(s.videoId, *s.seconds);
    addAndPlay(Track{s.title, s.channel, s.title, s.videoId}, 0);
    keepLengths();
}

void MusicService::keepLengths() {
    // The songs the app can still play or shows: the queue (what the stored copy keeps) and
    // the lists on screen. Everything else is forgotten, so searching never grows the table.
    QSet<QString> wanted;
    for (const Track& t : tracks_) wanted.insert(t.videoId);
    for (const QList<Suggestion>* list : {&results_, &mix_, &suggestions_})
        for (const Suggestion& s : *list) wanted.insert(s.videoId);
    for (auto it = seconds_.begin(); it != seconds_.end();)
        it = wanted.contains(it.key()) ? std::next(it) : seconds_.erase(it);
}

void MusicService::playLink(const QString& id, const QString& title, double start) {
    addAndPlay(Track{title, QString(), title, id}, start);
}

QString MusicService::playVideo(const QString& id, const QString& query) {
    addAndPlay(Track{query.isEmpty() ? QStringLiteral("Resolving") : query, QString(), query, id}, 0);
    return query.isEmpty() ? (current() ? current()->title : QStringLiteral("Resolving")) : query;
}

void MusicService::writeQueue() {
    if (deps_.store) deps_.store->encode(QStringLiteral("musicQueue"), tracks_);
}

void MusicService::onState(const PlayerPage::Report& r) {
    const double now = deps_.now ? deps_.now() : 0;
    const auto song = current();
    const double length = r.dur > 0 ? r.dur : (song && lengthOf(song->videoId) ? *lengthOf(song->videoId) : clock_.dur);
    clock_ = PlayClock{r.pos, now, length, clock_.playing};
    if (r.dur > 0) learnLength(r.dur, std::nullopt);
    switch (r.state) {
    case 0:
        clock_.playing = false;
        life_->rest();
        playNext();
        return emit changed();
    case 1:
        playing_ = true;
        activeAt_ = now;
        errorsInARow_ = 0;
        life_->need();
        if (!r.title.isEmpty()) {
            tracks_ = Recents::updatePlaying(tracks_, index_, r.title, r.author);
            writeQueue();
        }
        clock_.playing = true;
        ensureSuggestions();
        break;
    case 2:
        playing_ = false;
        activeAt_ = now;
        clock_.playing = false;
        life_->rest();
        break;
    case 3:
    case 5:
    case -1:
        clock_.playing = false;
        break;
    default:
        break;
    }
    announce();
    emit changed();
}

void MusicService::learnLength(double d, const std::optional<QString>& id) {
    if (!(d > 0)) return;
    const auto song = current();
    const QString key = id ? *id : (song ? song->videoId : QString());
    if (key.isEmpty()) return;
    if (song && song->videoId == key) clock_.dur = d;
    if (seconds_.value(key, -1) == d) return;
    seconds_.insert(key, d);
    keepLengths();
    if (deps_.store) {
        QMap<QString, double> kept;
        for (const Track& t : tracks_)
            if (seconds_.contains(t.videoId)) kept.insert(t.videoId, seconds_.value(t.videoId));
        deps_.store->encode(QStringLiteral("musicSeconds"), kept);
    }
    emit changed();
}

void MusicService::onError(int code) {
    ++errorsInARow_;
    std::optional<QString> candidate;
    if (!suggestions_.isEmpty()) candidate = suggestions_.first().videoId;
    else if (!tracks_.isEmpty()) candidate = tracks_[int((index_ - 1 + tracks_.size()) % tracks_.size())].videoId;
    const auto song = current();
    if (errorsInARow_ >= 3 || !candidate || (song && song->videoId == *candidate)) {
        VLOG(QStringLiteral("music: error=%1, stopping").arg(code));
        errorsInARow_ = 0;
        pause();
        if (deps_.toast) deps_.toast(QStringLiteral("YouTube will not play that one here. Try another song."));
        return;
    }
    VLOG(QStringLiteral("music: error=%1, skipping").arg(code));
    playNext();
}

void MusicService::refreshSuggestions() {
    const auto song = current();
    suggestions_ = song ? Suggest::pick(mix_, tracks_, song->videoId, 5) : QList<Suggestion>{};
}

void MusicService::ensureSuggestions() {
    const auto song = current();
    if (!song || !(deps_.panelOpen && deps_.panelOpen()) || yt_ == Yt::offline) return;
    if (!lengthOf(song->videoId) && lengthFor_ != song->videoId) {
        lengthFor_ = song->videoId;
        lookUpLength(*song);
    }
    if (relatedFor_ == song->videoId && related_ != Related::failed) return;
    relatedFor_ = song->videoId;
    related_ = Related::loading;
    askRelated(song->videoId);
    emit changed();
}

QCoro::Task<void> MusicService::askRelated(QString id) {
    QPointer<MusicService> self(this);
    const std::optional<QList<Suggestion>> list = co_await youtube_->related(id);
    if (!self || relatedFor_ != id) co_return;
    if (list) {
        mix_ = *list;
        related_ = Related::ready;
        for (const Suggestion& s : *list)
            if (s.seconds) seconds_.insert(s.videoId, *s.seconds);
    } else {
        mix_.clear();
        related_ = Related::failed;
    }
    refreshSuggestions();
    keepLengths();
    emit changed();
}

QCoro::Task<void> MusicService::lookUpLength(Track song) {
    QPointer<MusicService> self(this);
    for (const QString& query : {song.title, song.videoId}) {
        const QList<Suggestion> hits = co_await youtube_->search(query);
        if (!self || lengthOf(song.videoId)) co_return;
        for (const Suggestion& hit : hits) {
            if (hit.videoId != song.videoId) continue;
            if (hit.seconds) co_return learnLength(*hit.seconds, song.videoId);
            break;
        }
    }
}

void MusicService::setQuery(const QString& text) {
    query_ = text;
    const QString q = trimmedSpaces(query_);
    if (q == searched_ && search_ != Search::idle) return;
    debounce_.stop();
    ++searchTicket_;
    if (q.size() <= 1) return endSearch(true);
    debounce_.start(int(deps_.debounceMs));
    emit changed();
}

QCoro::Task<void> MusicService::runSearch(QString q, quint64 ticket) {
    QPointer<MusicService> self(this);
    searched_ = q;
    search_ = Search::loading;
    emit changed();
    const QList<Suggestion> hits = co_await youtube_->search(q);
    if (!self || searched_ != q || ticket != searchTicket_) co_return;
    for (const Suggestion& s : hits)
        if (s.seconds) seconds_.insert(s.videoId, *s.seconds);
    results_ = hits;
    keepLengths();
    highlight_ = 0;
    search_ = Search::ready;
    emit changed();
}

void MusicService::submitSearch() {
    const QString q = trimmedSpaces(query_);
    if (q.isEmpty()) return;
    if (q == searched_ && search_ == Search::ready && highlight_ >= 0 && highlight_ < results_.size()) {
        const Suggestion pick = results_[highlight_];
        endSearch(false);
        return playSuggestion(pick);
    }
    debounce_.stop();
    runSearch(q, ++searchTicket_);
}

void MusicService::moveHighlight(int step) {
    if (results_.isEmpty()) return;
    highlight_ = std::clamp(highlight_ + step, 0, int(results_.size()) - 1);
    emit changed();
}

void MusicService::endSearch(bool keepQuery) {
    debounce_.stop();
    ++searchTicket_;
    if (!keepQuery) query_.clear();
    searched_.clear();
    search_ = Search::idle;
    results_.clear();
    highlight_ = 0;
    emit changed();
}

void MusicService::setVolume(int v) {
    const int was = volume_;
    volume_ = std::clamp(v, 0, 100);
    if (deps_.store) deps_.store->write({{QStringLiteral("musicVolume"), volume_}});
    if (page_) page_->setVolume(volume_);
    if (volume_ != was) emit changed();
}

void MusicService::setVideo(bool on) {
    if (on == video_) return;
    video_ = on;
    if (deps_.store) deps_.store->write({{QStringLiteral("musicVideo"), on}});
    emit changed();
}

void MusicService::setLook(MusicLook look) {
    if (look == look_) return;
    look_ = look;
    if (deps_.store) deps_.store->write({{QStringLiteral("musicLook"), rawText(look)}});
    emit changed();
}

void MusicService::announce() {
    const auto song = current();
    if (playing_ && song && !song->title.isEmpty()) announced_.set(NowPlayingInfo{song->title, true});
    else announced_.set(std::nullopt);
}

} // namespace vetra
