#include "VetraCore/Music/MusicRules.h"

#include "VetraCore/Support/JSRegex.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vetra {

JSONValue JSONCodec<Track>::encode(const Track& t) {
    return JSONObjectBuilder()
        .set(QStringLiteral("title"), t.title)
        .set(QStringLiteral("channel"), t.channel)
        .set(QStringLiteral("query"), t.query)
        .set(QStringLiteral("videoId"), t.videoId)
        .build();
}

std::optional<Track> JSONCodec<Track>::decode(const JSONValue& v) {
    JSONFields in(v);
    Track t;
    in.required(QStringLiteral("title"), t.title);
    in.required(QStringLiteral("channel"), t.channel);
    in.required(QStringLiteral("query"), t.query);
    in.required(QStringLiteral("videoId"), t.videoId);
    return in.finish(t);
}

JSONValue JSONCodec<Suggestion>::encode(const Suggestion& s) {
    return JSONObjectBuilder()
        .set(QStringLiteral("videoId"), s.videoId)
        .set(QStringLiteral("title"), s.title)
        .set(QStringLiteral("channel"), s.channel)
        .setIfPresent(QStringLiteral("seconds"), s.seconds)
        .build();
}

std::optional<Suggestion> JSONCodec<Suggestion>::decode(const JSONValue& v) {
    JSONFields in(v);
    Suggestion s;
    in.required(QStringLiteral("videoId"), s.videoId);
    in.required(QStringLiteral("title"), s.title);
    in.required(QStringLiteral("channel"), s.channel);
    in.optional(QStringLiteral("seconds"), s.seconds);
    return in.finish(s);
}

QString rawText(MusicLook look) { return look == MusicLook::vinyl ? QStringLiteral("vinyl") : QStringLiteral("cover"); }

std::optional<MusicLook> parseMusicLook(const QString& text) {
    if (text == QLatin1String("vinyl")) return MusicLook::vinyl;
    if (text == QLatin1String("cover")) return MusicLook::cover;
    return std::nullopt;
}

namespace MusicWords {

QString emptyLine(std::optional<bool> soundServer) {
    if (soundServer == false) return QStringLiteral("No sound server answered, so a song plays here without sound.");
    return QStringLiteral("Search a song and it plays right here.");
}

QString firstSong(std::optional<bool> soundServer) {
    if (soundServer == false) return silent() + QStringLiteral(" What you play is kept below.");
    return QStringLiteral("Search a song and it plays right here. What you play is kept below.");
}

QString silent() {
    return QStringLiteral("No sound server answered, so songs cannot play aloud here. Start PipeWire or PulseAudio.");
}

} // namespace MusicWords

namespace Recents {

Upserted upsert(const QList<Track>& tracks, const Track& track, int cap) {
    for (int i = 0; i < tracks.size(); ++i)
        if (tracks[i].videoId == track.videoId) return {tracks, i};
    QList<Track> out;
    out.reserve(tracks.size() + 1);
    out << track << tracks;
    const int keep = std::max(cap, 1);
    if (out.size() > keep) out.resize(keep);
    return {out, 0};
}

QList<Track> updatePlaying(const QList<Track>& tracks, int index, const QString& title,
                           const std::optional<QString>& channel) {
    if (index < 0 || index >= tracks.size() || title.isEmpty()) return tracks;
    QList<Track> out = tracks;
    out[index].title = title;
    if (channel && !channel->isEmpty()) out[index].channel = *channel;
    return out;
}

} // namespace Recents

namespace Suggest {

QString songKey(const QString& title) {
    static const JSRe brackets(QStringLiteral("[(\\[{][^)\\]}]*[)\\]}]"));
    static const JSRe noise(QStringLiteral("\\b(official|video|music|audio|lyrics?|lyrical|visuali[sz]er|hd|hq|4k|"
                                           "remaster(ed)?|full|song|version|mv)\\b"),
                            QString());
    QString s = title.toLower();
    s = brackets.replaceAll(s, QStringLiteral(" "));
    s = noise.replaceAll(s, QStringLiteral(" "));
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Letters and numbers of any script; a surrogate pair counts by its code point.
        char32_t cp = c.unicode();
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, s[i + 1]);
            len = 2;
        }
        if (QChar::isLetterOrNumber(cp)) {
            word += s.mid(i, len);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
        i += len - 1;
    }
    if (!word.isEmpty()) words << word;
    std::sort(words.begin(), words.end());
    return words.join(u' ');
}

QList<Suggestion> pick(const QList<Suggestion>& candidates, const QList<Track>& recents, const QString& seed, int n) {
    QSet<QString> seen{seed};
    QSet<QString> keys;
    for (const Track& t : recents) {
        seen.insert(t.videoId);
        const QString k = songKey(t.title);
        if (!k.isEmpty()) keys.insert(k);
    }
    QList<Suggestion> out;
    for (const Suggestion& c : candidates) {
        if (out.size() >= n) break;
        if (seen.contains(c.videoId)) continue;
        if (c.seconds && *c.seconds > maxSongSeconds) continue;
        const QString k = songKey(c.title);
        if (!k.isEmpty() && keys.contains(k)) continue;
        seen.insert(c.videoId);
        if (!k.isEmpty()) keys.insert(k);
        out << c;
    }
    return out;
}

} // namespace Suggest

namespace {
// The default timers: one table of single-shot main-thread timers by id; 0 is never an id.
struct LifeTimers {
    QHash<int, QTimer*> work;
    int nextId = 1;
};
LifeTimers& lifeTimers() {
    static LifeTimers timers;
    return timers;
}
int defaultSetTimer(double ms, std::function<void()> action) {
    LifeTimers& t = lifeTimers();
    const int id = t.nextId++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [id, action = std::move(action)] {
        if (QTimer* done = lifeTimers().work.take(id)) done->deleteLater();
        action();
    });
    t.work.insert(id, timer);
    timer->start(int(std::clamp(ms, 0.0, 2e9)));
    return id;
}
void defaultClearTimer(int id) {
    if (QTimer* timer = lifeTimers().work.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}
} // namespace

PlayerLife::PlayerLife(double grace, std::function<void()> mount, std::function<void()> unmount, SetTimer setTimer,
                       ClearTimer clearTimer)
    : grace_(grace), mountFn_(std::move(mount)), unmountFn_(std::move(unmount)),
      setTimer_(setTimer ? std::move(setTimer) : SetTimer(defaultSetTimer)),
      clearTimer_(clearTimer ? std::move(clearTimer) : ClearTimer(defaultClearTimer)) {}

PlayerLife::~PlayerLife() {
    *alive_ = false;
    if (timer_ != 0) clearTimer_(timer_);
}

void PlayerLife::need() {
    if (timer_ != 0) {
        clearTimer_(timer_);
        timer_ = 0;
    }
    if (mounted_) return;
    mounted_ = true;
    if (mountFn_) mountFn_();
}

void PlayerLife::rest() {
    if (!mounted_ || timer_ != 0) return;
    std::weak_ptr<bool> alive = alive_;
    timer_ = setTimer_(grace_, [this, alive] {
        const auto still = alive.lock();
        if (!still || !*still) return;
        timer_ = 0;
        if (!mounted_) return;
        mounted_ = false;
        if (unmountFn_) unmountFn_();
    });
}

namespace NowPlayingFit {

double titleRoom(double bar, const QList<double>& others, double gap) {
    double sum = 0;
    for (double w : others) sum += w;
    const double room = std::floor(bar - (double(others.size()) * gap + sum)) - 1;
    return std::max(std::min(room, titleMax), titleMin);
}

QString fitTitle(const QString& title, double room, const PeekFit::Measure& measure) {
    const PeekFit::Fit fit = PeekFit::fitText(title, room, measure, 1, PeekFit::Keep::start);
    return fit.lines.isEmpty() ? QString() : fit.lines.first();
}

} // namespace NowPlayingFit

} // namespace vetra
