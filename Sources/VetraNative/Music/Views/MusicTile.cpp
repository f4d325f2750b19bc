#include "VetraNative/Music/Views/MusicTile.h"

#include "VetraCore/Music/SongTitle.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Music/ArtworkCache.h"
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/AlsoPlaying.h"
#include "VetraNative/Music/Views/MusicBake.h"
#include "VetraNative/Music/Views/VideoFrame.h"
#include "VetraNative/Music/Views/VolumeCard.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace vetra {

namespace {

QColor whiteAt(double a) { return QColor::fromRgbF(1, 1, 1, float(a)); }
// With the video: one row under it, the small transport and then the line.
constexpr double kVideoRow = 34, kVideoTransport = 28 + 2 + 34 + 2 + 28;
// The video's room: under the top bar, over its row.
QRect videoRoom(const QWidget* body) {
    return QRectF(0, 36, body->width(), std::max(0.0, body->height() - kVideoRow - 10 - 36)).toAlignedRect();
}
QFont musicFont(Theme::Face face, double size, double weight) { return Theme::font(face, size, weight); }
QColor inkOf(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

// A round picture drawn once per size, look and pixel scale: the buttons over the poster
// are painted with every frame the poster moves.
QImage roundStill(double side, double dpr, int look, const std::function<void(QPainter&, const QRectF&)>& draw) {
    static QHash<QString, QImage> stills;
    const QString key = QStringLiteral("%1 %2 %3").arg(side).arg(dpr).arg(look);
    if (const auto hit = stills.constFind(key); hit != stills.constEnd()) return *hit;
    QImage out(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    {
        QPainter q(&out);
        q.setRenderHint(QPainter::Antialiasing);
        draw(q, QRectF(0, 0, side, side));
    }
    if (stills.size() > 32) stills.clear();
    stills.insert(key, out);
    return out;
}

double dprOf(const QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1; }

void glassCircle(QPainter& p, const QRectF& r, bool on) {
    p.drawImage(r.topLeft(), roundStill(r.width(), dprOf(p), on ? 1 : 0, [on](QPainter& q, const QRectF& r) {
        QPainterPath circle;
        circle.addEllipse(r);
        q.fillPath(circle, whiteAt(on ? 0.34 : 0.14));
        QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
        sheen.setColorAt(0, whiteAt(0.22));
        sheen.setColorAt(1, whiteAt(0));
        q.fillPath(circle, sheen);
        q.setPen(QPen(whiteAt(0.3), 0.75));
        q.drawEllipse(r.adjusted(0.4, 0.4, -0.4, -0.4));
    }));
}

// The white disc of the play and pause button.
void whiteDisc(QPainter& p, const QRectF& r, double alpha) {
    p.drawImage(r.topLeft(), roundStill(r.width(), dprOf(p), 10 + int(alpha * 100), [alpha](QPainter& q, const QRectF& r) {
        q.setPen(Qt::NoPen);
        q.setBrush(whiteAt(alpha));
        q.drawEllipse(r);
    }));
}

} // namespace

void WordsStill::paint(QPainter& p, const QRectF& area, const QString& key, const std::function<void(QPainter&)>& draw) {
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
    if (key != key_ || image_.isNull() || image_.devicePixelRatio() != dpr || area != area_) {
        image_ = QImage((area.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::transparent);
        QPainter q(&image_);
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::TextAntialiasing);
        q.translate(-area.topLeft());
        draw(q);
        key_ = key;
        area_ = area;
    }
    p.drawImage(area.topLeft(), image_);
}

namespace {

// The symbol that names where an outside track plays.
QString sourceSymbol(const std::optional<NowPlaying>& np) {
    if (!np) return QStringLiteral("play.rectangle.fill");
    return np->source ? np->source->symbol() : QStringLiteral("hifispeaker.fill");
}

// One song of the sheet: thumbnail, cleaned title, sub line and length.
class SongRowView : public QWidget {
public:
    SongRowView(QString id, QString title, QString sub, bool current, std::optional<QString> length, bool large,
                bool highlighted, std::function<void()> pick, QWidget* parent)
        : QWidget(parent), id_(std::move(id)), title_(std::move(title)), sub_(std::move(sub)), current_(current),
          length_(std::move(length)), large_(large), highlighted_(highlighted), pick_(std::move(pick)) {
        setFixedHeight(40);
        setToolTip(title_);
        setCursor(Qt::PointingHandCursor);
        const SongTitle::Clean clean = SongTitle::clean(title_, sub_ == QLatin1String("YouTube") ? QString() : sub_);
        shownTitle_ = clean.title;
        shownSub_ = !current_ && !clean.artist.isEmpty() ? clean.artist : sub_;
        const QString key = (large_ ? QStringLiteral("l:") : QStringLiteral("s:")) + id_;
        thumb_ = ArtworkCache::shared().cached(key);
        if (thumb_.isNull()) load();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (highlighted_ || hover_) {
            QPainterPath wash;
            wash.addRoundedRect(QRectF(rect()), 12, 12);
            p.fillPath(wash, inkOf(QStringLiteral("wash-2"), this));
        }
        const QRectF thumb(6, 4, 56, 32);
        QPainterPath frame;
        frame.addRoundedRect(thumb, 7, 7);
        p.fillPath(frame, inkOf(QStringLiteral("wash-2"), this));
        if (!thumb_.isNull()) {
            p.save();
            p.setClipPath(frame);
            const QSizeF fill = QSizeF(thumb_.size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(thumb.center() - QPointF(fill.width() / 2, fill.height() / 2), fill), thumb_);
            p.restore();
        } else {
            SymbolIcons::paint(p, QRectF(thumb.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), QStringLiteral("music.note"),
                               inkOf(QStringLiteral("muted-deep"), this));
        }
        double right = width() - 6;
        if (length_) {
            p.setFont(musicFont(Theme::Face::mono, 12, 500));
            p.setPen(inkOf(QStringLiteral("muted-deep"), this));
            const double w = QFontMetricsF(p.font()).horizontalAdvance(*length_);
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, *length_);
            right -= w + 8;
        }
        if (current_) {
            SymbolIcons::paint(p, QRectF(right - 12, height() / 2.0 - 6, 12, 12), QStringLiteral("waveform"),
                               inkOf(QStringLiteral("ink-pink"), this));
            right -= 20;
        }
        const double x = 72;
        p.setFont(musicFont(Theme::Face::text, 13, 600));
        p.setPen(inkOf(QStringLiteral("ink"), this));
        p.drawText(QRectF(x, 4, right - x, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(shownTitle_, Qt::ElideRight, int(right - x)));
        p.setFont(musicFont(Theme::Face::text, 12, 500));
        p.setPen(inkOf(current_ ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"), this));
        p.drawText(QRectF(x, 21, right - x, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(shownSub_, Qt::ElideRight, int(right - x)));
    }
    void enterEvent(QEnterEvent*) override { hover_ = true, update(); }
    void leaveEvent(QEvent*) override { hover_ = false, update(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && pick_) pick_();
    }

private:
    QCoro::Task<void> load() {
        QPointer<QWidget> self(this);
        const QImage image = co_await ArtworkCache::shared().image(id_, large_);
        if (!self || image.isNull()) co_return;
        thumb_ = image;
        update();
    }

    QString id_, title_, sub_, shownTitle_, shownSub_;
    bool current_;
    std::optional<QString> length_;
    bool large_, highlighted_;
    std::function<void()> pick_;
    QImage thumb_;
    bool hover_ = false;
};

// A word or sentence of the sheet in a token's colour.
class SheetText : public QWidget {
public:
    SheetText(QString text, bool caption, QWidget* parent) : QWidget(parent), text_(std::move(text)), caption_(caption) {
        setFixedHeight(caption ? 22 : 36);
        setAccessibleName(text_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont font = musicFont(Theme::Face::text, caption_ ? 12 : 13, caption_ ? 600 : 400);
        if (caption_) font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        p.setFont(font);
        p.setPen(inkOf(QStringLiteral("muted-deep"), this));
        p.drawText(rect().adjusted(6, 0, -6, 0), (caption_ ? Qt::AlignBottom : Qt::AlignVCenter) | Qt::AlignLeft | Qt::TextWordWrap,
                   caption_ ? text_.toUpper() : text_);
    }

private:
    QString text_;
    bool caption_;
};

// The sheet: search field, volume and back, then the list its case calls for.
class MusicSheet : public QWidget {
public:
    MusicSheet(MusicTile& tile, TileContext& ctx, QWidget* parent) : QWidget(parent), tile_(tile), ctx_(ctx) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 10);
        column->setSpacing(10);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        MusicService* submitTo = tile_.music();
        auto* field = new PindleField(QStringLiteral("Search a song"), QStringLiteral("magnifyingglass"),
                                      [submitTo] { submitTo->submitSearch(); }, this);
        field_ = field->input();
        field_->installEventFilter(this);
        header->addWidget(field, 1);
        volume_ = new VolumeButton(*tile_.music(), this);
        header->addWidget(volume_);
        // The kit's round button: its hover keeps the symbol readable in either scheme.
        auto* back = new IconButton(QStringLiteral("chevron.down"), QStringLiteral("Back to the song"), false, 30,
                                    std::nullopt, [this] {
                                        tile_.music()->endSearch(false);
                                        tile_.setSheet(false);
                                    },
                                    this);
        back->setObjectName(QStringLiteral("backToSong"));
        header->addWidget(back);
        column->addLayout(header);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The rows lie on the sheet's own ground.
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        list_ = new QWidget;
        list_->setAutoFillBackground(false);
        rows_ = new QVBoxLayout(list_);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(2);
        scroll->setWidget(list_);
        column->addWidget(scroll, 1);
        MusicService* music = tile_.music();
        connect(field_, &QLineEdit::textEdited, this, [music](const QString& text) { music->setQuery(text); });
        connect(music, &MusicService::changed, this, &MusicSheet::rebuild);
        connect(&ctx_, &TileContext::soundServerChanged, this, &MusicSheet::rebuild);
        // An outside player that comes or goes changes what the open sheet lists (its card,
        // the current song's row, the volume): the sheet follows at once, not when next opened.
        if (NowPlayingService* outside = tile_.nowPlaying())
            connect(outside, &NowPlayingService::updated, this, [this] {
                if (outsideKey() != outside_) rebuild();
            });
        rebuild();
    }

    // For a search: the keyboard goes to the field. `userTime` is the X time of the click that
    // asked, so the window manager sees the user's own request.
    void focusSearch(unsigned long userTime = 0) {
        // A search that cannot run takes no keys: they stay where the user typed last, and
        // the field says why it is off.
        if (!field_->isEnabled()) return;
        KitKeyboard::take(field_, userTime);
        field_->setFocus(Qt::OtherFocusReason);
    }

    // The sheet reached by the keys: its search has them when it can run, else its first
    // control (the way back to the song).
    void takeKeys() {
        if (field_->isEnabled()) return focusSearch();
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                if (KitKeyboard::holds(QApplication::focusWidget())) KitKeyboard::take(w);
                w->setFocus(Qt::TabFocusReason);
                return;
            }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        MusicService* music = tile_.music();
        if (watched == field_ && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Down) return music->moveHighlight(1), true;
            if (key->key() == Qt::Key_Up) return music->moveHighlight(-1), true;
        }
        // The player is asked for once the focus has come in: a player that cannot load turns the
        // field off, which must not happen halfway through the field taking the focus.
        if (watched == field_ && event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(music, [music = QPointer<MusicService>(music)] {
                if (music) music->life().need();
            }, Qt::QueuedConnection);
        if (watched == field_ && event->type() == QEvent::FocusOut && !music->playing()) music->life().rest();
        return QWidget::eventFilter(watched, event);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 22, 22);
        p.fillPath(card, inkOf(QStringLiteral("surface"), this));
        p.fillPath(card, inkOf(tile_.spec().tone, this));
    }

private:
    // What the sheet shows of the outside players: the one the tile shows, and the one that plays.
    QString outsideKey() const {
        QString key;
        if (const auto np = tile_.external()) key += np->player + u'\n' + np->trackId;
        key += u'|';
        if (const auto np = tile_.nowPlaying() ? tile_.nowPlaying()->current() : std::nullopt)
            key += np->player + u'\n' + np->trackId + u'\n' + np->title;
        return key;
    }

    void rebuild() {
        MusicService& m = *tile_.music();
        outside_ = outsideKey();
        if (field_->text() != m.query()) field_->setText(m.query());
        const bool offline = m.yt() == MusicService::Yt::offline;
        // A field turned off under the keys hands them to the next control of its card as it
        // turns off: what the user types next stays in the panel, never in the window below.
        field_->setEnabled(!offline);
        // Off, the field says why in its own place (the list says so too without an outside song).
        field_->setPlaceholderText(offline ? QStringLiteral("Search needs the YouTube player") : QStringLiteral("Search a song"));
        field_->setToolTip(offline ? QStringLiteral("Pindle couldn't load the YouTube player.") : QString());
        volume_->setVisible(!tile_.external() && m.current() && !offline);
        while (QLayoutItem* item = rows_->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        const auto text = [this](const QString& t, bool caption) { rows_->addWidget(new SheetText(t, caption, list_)); };
        MusicTile& tile = tile_;
        if (offline && !tile.external()) {
            text(QStringLiteral("Pindle couldn't load the YouTube player."), false);
            auto* again = new PindleButton(QStringLiteral("Try again"), QString(), PindleButton::Kind::soft, true,
                                           [&m] { m.retry(); }, list_);
            again->setObjectName(QStringLiteral("tryAgain"));
            rows_->addWidget(again, 0, Qt::AlignLeft);
        } else if (m.search() != MusicService::Search::idle) {
            text(QStringLiteral("Results"), true);
            if (m.search() == MusicService::Search::loading) {
                for (int i = 0; i < 4; ++i) rows_->addWidget(new SongRowView({}, {}, {}, false, {}, true, false, {}, list_));
            } else if (m.results().isEmpty()) {
                text(QStringLiteral("No songs found"), false);
            } else {
                for (int i = 0; i < m.results().size(); ++i) {
                    const Suggestion s = m.results()[i];
                    const std::optional<QString> length = s.seconds ? std::optional(Suggest::clock(*s.seconds)) : std::nullopt;
                    rows_->addWidget(new SongRowView(s.videoId, s.title, s.channel.isEmpty() ? QStringLiteral("YouTube") : s.channel,
                                                     false, length, true, i == m.highlight(),
                                                     [&m, s] { m.endSearch(false), m.playSuggestion(s); }, list_));
                }
            }
        } else {
            if (const auto np = tile.nowPlaying() ? tile.nowPlaying()->current() : std::nullopt; np && !tile.external())
                rows_->addWidget(new AlsoPlaying(*tile.nowPlaying(), *np, list_));
            if (m.tracks().isEmpty()) {
                text(MusicWords::firstSong(ctx_.soundServer()), false);
            } else if (!m.suggestions().isEmpty()) {
                text(QStringLiteral("Up next"), true);
                for (const Suggestion& s : m.suggestions())
                    rows_->addWidget(new SongRowView(s.videoId, s.title, s.channel.isEmpty() ? QStringLiteral("YouTube") : s.channel,
                                                     false, {}, false, false, [&m, s] { m.playSuggestion(s); }, list_));
            } else if (m.related() == MusicService::Related::loading) {
                text(QStringLiteral("Up next"), true);
                text(QStringLiteral("Finding songs like this one"), false);
            } else if (m.related() == MusicService::Related::failed) {
                text(QStringLiteral("Up next"), true);
                text(QStringLiteral("Couldn't reach YouTube for suggestions."), false);
            }
            if (!m.tracks().isEmpty()) {
                text(QStringLiteral("Recent"), true);
                for (int i = 0; i < std::min<qsizetype>(20, m.tracks().size()); ++i) {
                    const Track t = m.tracks()[i];
                    const bool current = i == m.index() && !tile.external();
                    const QString sub = current ? (m.playing() ? QStringLiteral("Playing") : QStringLiteral("Paused"))
                                                : (t.channel.isEmpty() ? QStringLiteral("YouTube") : t.channel);
                    rows_->addWidget(new SongRowView(t.videoId, t.title, sub, current, {}, false, false,
                                                     [&m, i] { m.playIndex(i, 0); }, list_));
                }
            }
        }
        rows_->addStretch(1);
    }

    MusicTile& tile_;
    TileContext& ctx_;
    QLineEdit* field_;
    QString outside_;
    VolumeButton* volume_;
    QWidget* list_;
    QVBoxLayout* rows_;
};

} // namespace

MusicTile::MusicTile(MusicService* music, NowPlayingService* nowPlaying, MusicPulse& pulse, QObject* parent)
    : QObject(parent), spec_(*TileCatalog::builtInSpec(QStringLiteral("music"))), music_(music), nowPlaying_(nowPlaying),
      pulse_(pulse) {
    if (music_) connect(music_, &MusicService::changed, this, [this] {
            loadArt();
            // A search that starts while the sheet is closed opens it.
            if (music_->search() != MusicService::Search::idle && !sheet_) setSheet(true);
            emit changed();
        });
    if (nowPlaying_) connect(nowPlaying_, &NowPlayingService::updated, this, &MusicTile::changed);
    loadArt();
}

std::shared_ptr<Tile> MusicTile::make(MusicService& music, NowPlayingService& nowPlaying, MusicPulse& pulse) {
    return std::make_shared<MusicTile>(&music, &nowPlaying, pulse);
}

QWidget* MusicTile::body(TileContext& ctx) { return new MusicBody(*this, ctx); }
QWidget* MusicTile::backdrop(TileContext& ctx) { return new PosterBackdrop(*this, ctx); }

TileGlyph MusicTile::glyph() const { return TileGlyph::standard(spec_.id); }

void MusicTile::panelOpened(TileContext&) {
    if (music_) music_->ensureSuggestions();
}

void MusicTile::panelClosed(TileContext&) {
    // The page's video goes back to the player program's own window; it plays on there.
    if (music_ && music_->page()) music_->page()->showVideo(false);
}

bool MusicTile::showsVideo() const {
    return music_ && music_->video() && !external() && music_->current() && music_->yt() != MusicService::Yt::offline;
}

bool MusicTile::escape(TileContext&) {
    if (!music_) return false;
    if (music_->search() == MusicService::Search::idle && music_->query().isEmpty()) {
        if (!sheet_) return false;
        setSheet(false);
        return true;
    }
    music_->endSearch(false);
    return true;
}

void MusicTile::setSheet(bool open) {
    if (open == sheet_) return;
    sheet_ = open;
    emit changed();
}

std::optional<NowPlaying> MusicTile::external() const {
    if (!nowPlaying_ || !nowPlaying_->current()) return std::nullopt;
    const auto live = nowPlaying_->live();
    if (!live || *live == MusicLive::Source::external) return nowPlaying_->current();
    return music_ && music_->current() ? std::nullopt : nowPlaying_->current();
}

bool MusicTile::hasSong() const {
    return external() || (music_ && music_->yt() != MusicService::Yt::offline && music_->current());
}

std::optional<PosterSong> MusicTile::song() const {
    if (const auto np = external()) {
        PosterSong s;
        s.title = np->title;
        const MediaShow show = nowPlaying_->show();
        s.artist = show.shows(*np) ? (np->byline().isEmpty() ? np->sourceName() : np->byline())
                                   : QStringLiteral("Playing in ") + np->sourceName();
        s.source = np;
        s.clock = np->clock;
        s.dur = np->clock.dur;
        s.playing = np->playing();
        NowPlayingService* service = nowPlaying_;
        if (np->canSeek()) s.seek = [service](double to) { service->seek(to); };
        s.prevOff = !np->controls.previous();
        s.nextOff = !np->controls.next();
        s.off = !np->controls.canToggle();
        s.prev = [service] { service->send(MediaCommand::previous()); };
        s.toggle = [service] { service->send(MediaCommand::toggle()); };
        s.next = [service] { service->send(MediaCommand::next()); };
        return s;
    }
    if (!music_ || music_->yt() == MusicService::Yt::offline) return std::nullopt;
    const auto track = music_->current();
    if (!track) return std::nullopt;
    PosterSong s;
    const SongTitle::Clean clean = SongTitle::clean(track->title, track->channel);
    s.title = clean.title;
    s.artist = !clean.artist.isEmpty() ? clean.artist : !track->channel.isEmpty() ? track->channel : QStringLiteral("YouTube");
    s.clock = music_->clock();
    s.dur = music_->lengthOf(track->videoId).value_or(s.clock.dur);
    s.playing = music_->playing();
    MusicService* m = music_;
    s.seek = [m](double to) { m->seek(to); };
    const qsizetype n = m->tracks().size();
    s.prevOff = n < 2;
    s.nextOff = n < 2 && m->suggestions().isEmpty();
    s.prev = [m] { m->playPrev(); };
    s.toggle = [m] { m->playing() ? m->pause() : m->play(); };
    s.next = [m] { m->playNext(); };
    return s;
}

std::pair<QString, QImage> MusicTile::art() const {
    if (const auto np = external()) return {np->player + u'-' + np->trackId, nowPlaying_->artwork()};
    if (music_ && music_->yt() != MusicService::Yt::offline && music_->current())
        return {QStringLiteral("yt-") + ytArtId_, ytArt_};
    return {QStringLiteral("none"), {}};
}

void MusicTile::loadArt() {
    if (!music_) return;
    const auto track = music_->current();
    if (!track || track->videoId == ytArtId_) return;
    const QString id = track->videoId;
    if (const QImage hit = ArtworkCache::shared().cached(QStringLiteral("p:") + id); !hit.isNull()) {
        ytArtId_ = id;
        ytArt_ = hit;
        return;
    }
    QPointer<MusicTile> self(this);
    [](QPointer<MusicTile> self, QString id) -> QCoro::Task<void> {
        const QImage image = co_await ArtworkCache::shared().poster(id);
        if (!self || !self->music_->current() || self->music_->current()->videoId != id) co_return;
        self->ytArtId_ = id;
        self->ytArt_ = image;
        emit self->changed();
    }(self, id);
}

PosterBackdrop::PosterBackdrop(MusicTile& tile, TileContext& ctx, QWidget* parent)
    : QWidget(parent), tile_(tile), ctx_(ctx) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    stage_ = new PosterStage(tile_.pulse(), this);
    connect(&tile_, &MusicTile::changed, this, &PosterBackdrop::refresh);
    connect(&ctx_, &TileContext::panelOpenChanged, this, &PosterBackdrop::refresh);
    refresh();
}

PosterStage::Config PosterBackdrop::config() const {
    PosterStage::Config c;
    const MusicService* music = tile_.music();
    c.look = tile_.showsVideo()                              ? PosterStage::Look::ground
             : music && music->look() == MusicLook::vinyl    ? PosterStage::Look::vinyl
                                                             : PosterStage::Look::cover;
    const auto [key, art] = tile_.art();
    c.art = art;
    c.key = key;
    c.dark = tileScheme(this) == ThemeName::dark;
    const auto outside = tile_.external();
    const bool playing = outside ? outside->playing() : music && music->playing();
    c.playing = playing && ctx_.panelOpen();
    return c;
}

void PosterBackdrop::refresh() { stage_->configure(config()); }

void PosterBackdrop::resizeEvent(QResizeEvent*) {
    stage_->setGeometry(rect());
    refresh();
}

bool PosterBackdrop::event(QEvent* e) {
    // The appearance reaches the poster as a palette change.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::Show) refresh();
    return QWidget::event(e);
}

MusicBody::MusicBody(MusicTile& tile, TileContext& ctx, QWidget* parent) : QWidget(parent), tile_(tile), ctx_(ctx) {
    setMinimumHeight(260);
    setMouseTracking(true);
    connect(&tile_, &MusicTile::changed, this, &MusicBody::refresh);
    connect(&ctx_, &TileContext::panelOpenChanged, this, &MusicBody::refresh);
    connect(&ctx_, &TileContext::screenChanged, this, &MusicBody::refresh);
    connect(&ctx_, &TileContext::soundServerChanged, this, qOverload<>(&QWidget::update));
    QPointer<MusicBody> self(this);
    seen_ = Visibility::shared().addListener([self] {
        if (self) self->refresh();
    });
    // The times move once a second, only while a song plays and the panel shows it.
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    refresh();
}

void MusicBody::refresh() {
    const auto song = tile_.song();
    const bool running = song && song->playing && ctx_.panelOpen();
    if (running && !tick_.isActive()) tick_.start(int(PlayClock::tickMs(song->dur, width(), devicePixelRatioF())));
    if (!running) tick_.stop();
    // The sheet covers the card to its edges, so it sits over the body in the card itself
    // (once the body is in its card).
    QWidget* card = this;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TileFrame*>(w)) card = w;
    if (sheet_ && sheet_->parentWidget() != card) delete sheet_;
    if (tile_.sheet() && !sheet_ && tile_.music()) {
        sheet_ = new MusicSheet(tile_, ctx_, card);
        if (card != this) card->installEventFilter(this);
        sheet_->setGeometry(card->rect());
        sheet_->show();
        sheet_->raise();
    } else if (!tile_.sheet() && sheet_) {
        // Hidden first, so keys its field held stay on the card (the card hands them on as a
        // widget that hides gives them up) rather than going with the field.
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    // The video in place of the playing block.
    if (tile_.showsVideo() && tile_.music()) {
        if (!video_) {
            video_ = new VideoFrame(*tile_.music(), this);
            video_->show();
        }
        video_->setGeometry(videoRoom(this));
        const auto track = tile_.music()->current();
        video_->setVideo(track ? std::optional(track->videoId) : std::nullopt);
        video_->setLive(ctx_.panelOpen());
    } else if (video_) {
        // Its going tells the service, which comes back here: it is out of reach first.
        VideoFrame* going = video_;
        video_ = nullptr;
        delete going;
    }
    // The poster pulses only while the song plays where it can be seen.
    if (const bool now = isVisible() && live(); pulsing_ != now) {
        pulsing_ = now;
        tile_.pulse().run(now);
    }
    update();
}

bool MusicBody::live() const {
    if (!ctx_.panelOpen() || tile_.sheet() || tile_.showsVideo()) return false;
    if (!Visibility::shared().state().seen() || ctx_.screen().screen != PanelScreen::workspace) return false;
    const auto song = tile_.song();
    return song && song->playing;
}

void MusicBody::hideEvent(QHideEvent*) {
    if (pulsing_ && *pulsing_) tile_.pulse().run(false);
    pulsing_ = false;
}

void MusicBody::resizeEvent(QResizeEvent*) {
    if (sheet_ && sheet_->parentWidget() == this) sheet_->setGeometry(rect());
    if (video_) video_->setGeometry(videoRoom(this));
}

void MusicBody::showEvent(QShowEvent*) { refresh(); }

bool MusicBody::eventFilter(QObject* watched, QEvent* event) {
    if (sheet_ && watched == sheet_->parentWidget() && event->type() == QEvent::Resize) sheet_->setGeometry(sheet_->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

double MusicBody::titleSize(const QString& text, double width) {
    const double room = width - 4;
    const auto lines = [&text, room](double size) {
        const QFontMetricsF m(musicFont(Theme::Face::display, size, 680));
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
            if (m.horizontalAdvance(word) > room) return 99.0;
        return std::round(m.boundingRect(QRectF(0, 0, room, 10000), Qt::TextWordWrap, text).height() / m.lineSpacing());
    };
    for (double size : {38.0, 34.0, 30.0, 26.0, 22.0, 19.0})
        if (lines(size) < 3) return size;
    return 17;
}

QRectF MusicBody::lineRect() const {
    if (tile_.showsVideo()) {
        const double left = kVideoTransport + 8 + 40;
        return QRectF(left, height() - kVideoRow / 2 - 8, width() - left - 46, 16);
    }
    return QRectF(44, height() - 16, width() - 44 - 46, 16);
}

// Previous, play or pause, next: 36, 50 and 36 points, 2 apart, at the trailing edge, over
// the progress line; under the video 28, 34 and 28 at the leading edge.
QRectF MusicBody::transportRect(int which) const {
    if (tile_.showsVideo()) {
        const double centres[3] = {14, 28 + 2 + 17, 28 + 2 + 34 + 2 + 14};
        const double size = which == 1 ? 34 : 28;
        return QRectF(centres[which] - size / 2, height() - kVideoRow / 2 - size / 2, size, size);
    }
    const double cy = height() - 16 - 8 - 25;
    const double w = width();
    const double centres[3] = {w - 18 - 36 - 4 - 50, w - 18 - 20 - 25, w - 18};
    const double size = which == 1 ? 50 : 36;
    return QRectF(centres[which] - size / 2, cy - size / 2, size, size);
}

QRectF MusicBody::barRect(int fromRight) const { return QRectF(width() - 30 - fromRight * 36, 0, 30, 30); }

bool MusicBody::showsVideoButton() const {
    MusicService* m = tile_.music();
    return m && !tile_.external() && m->current() && m->yt() != MusicService::Yt::offline;
}

bool MusicBody::showsLookButton() const { return tile_.hasSong() && !tile_.showsVideo(); }

MusicBody::Hit MusicBody::hitAt(QPointF p) const {
    if (barRect(0).contains(p)) return Hit::list;
    const bool look = showsLookButton();
    if (look && barRect(1).contains(p)) return Hit::look;
    if (showsVideoButton() && barRect(look ? 2 : 1).contains(p)) return Hit::video;
    const auto song = tile_.song();
    if (!song) {
        if (QRectF(0, height() - 30, 150, 30).contains(p)) return tile_.music() && tile_.music()->yt() == MusicService::Yt::offline ? Hit::retry : Hit::search;
        return Hit::none;
    }
    for (int i = 0; i < 3; ++i)
        if (transportRect(i).contains(p)) return i == 0 ? Hit::prev : i == 1 ? Hit::toggle : Hit::next;
    if (lineRect().contains(p)) return Hit::line;
    return Hit::none;
}

void MusicBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage art = tile_.art().second;
    // Top bar: the video, the look and the sheet's buttons.
    const auto barButton = [&p](const QRectF& r, const char* symbol, bool on) {
        glassCircle(p, r, on);
        SymbolIcons::paint(p, QRectF(r.center() - QPointF(6, 6), QSizeF(12, 12)), QLatin1String(symbol), Qt::white);
    };
    barButton(barRect(0), "list.bullet", false);
    const bool lookShown = showsLookButton();
    if (lookShown) barButton(barRect(1), "opticaldisc.fill", tile_.music() && tile_.music()->look() == MusicLook::vinyl);
    if (showsVideoButton()) barButton(barRect(lookShown ? 2 : 1), "play.rectangle.fill", tile_.showsVideo());
    const auto song = tile_.song();
    if (!song) {
        const bool offline = tile_.music() && tile_.music()->yt() == MusicService::Yt::offline;
        const QString title = offline ? QStringLiteral("YouTube can't be reached") : QStringLiteral("Nothing playing");
        const QString sub = offline ? QStringLiteral("Music plays through YouTube.") : MusicWords::emptyLine(ctx_.soundServer());
        const double size = titleSize(title, width());
        const QRectF pill(0, height() - 30, 0, 30);
        const QRectF subRect(0, pill.top() - 14 - 40, width(), 40);
        const QRectF titleRect(0, subRect.top() - size * 2.4, width(), size * 2.4);
        words_.paint(p, titleRect, title + QStringLiteral("\n%1 %2").arg(width()).arg(int(Theme::skin())), [&](QPainter& q) {
            q.setFont(musicFont(Theme::Face::display, size, 680));
            q.setPen(Qt::white);
            q.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, title);
        });
        p.setFont(musicFont(Theme::Face::text, 15, 500));
        p.setPen(whiteAt(0.78));
        p.drawText(subRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sub);
        const QString label = offline ? QStringLiteral("Try again") : QStringLiteral("Search a song");
        p.setFont(musicFont(Theme::Face::text, 13, 600));
        const double w = QFontMetricsF(p.font()).horizontalAdvance(label) + 12 + 11 + 6 + 12;
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(0, pill.top(), w, 30), 15, 15);
        p.fillPath(capsule, whiteAt(0.14));
        p.setPen(QPen(whiteAt(0.3), 0.75));
        p.drawPath(capsule);
        SymbolIcons::paint(p, QRectF(12, pill.top() + 9.5, 11, 11), offline ? QStringLiteral("arrow.clockwise") : QStringLiteral("magnifyingglass"), Qt::white);
        p.setPen(Qt::white);
        p.drawText(QRectF(29, pill.top(), w - 29, 30), Qt::AlignLeft | Qt::AlignVCenter, label);
        return;
    }
    const QColor accent = MusicBake::accent(art);
    const QColor ink = MusicBake::deep(art, tileScheme(this) == ThemeName::dark);
    // The progress line and its times.
    const double now = MusicPeek::uptimeNow();
    const double L = song->dur > 0 ? song->dur : 0;
    double e = song->clock.position(now);
    if (L > 0) e = std::min(e, L);
    e = std::max(e, 0.0);
    double f = L > 0 ? e / L : 0;
    if (scrub_) f = *scrub_, e = L * *scrub_;
    const QRectF line = lineRect();
    p.setFont(musicFont(Theme::Face::mono, 11, 500));
    p.setPen(whiteAt(0.72));
    p.drawText(QRectF(line.left() - 44, line.top(), 40, 16), Qt::AlignLeft | Qt::AlignVCenter, Suggest::clock(e));
    p.drawText(QRectF(width() - 42, line.top(), 42, 16), Qt::AlignRight | Qt::AlignVCenter,
               L > 0 ? QStringLiteral("-") + Suggest::clock(std::max(0.0, L - e)) : QStringLiteral("\u2014"));
    const bool lit = L > 0 && song->seek && (scrub_ || underMouse());
    const double h = lit ? 4 : 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(line.left(), line.center().y() - h / 2, line.width(), h), h / 2, h / 2);
    p.fillPath(track, whiteAt(0.24));
    QPainterPath fill;
    fill.addRoundedRect(QRectF(line.left(), line.center().y() - h / 2, std::max(h, line.width() * f), h), h / 2, h / 2);
    p.fillPath(fill, accent);
    if (L > 0) {
        const double d = lit ? 11 : 5;
        const double x = std::clamp(line.left() + line.width() * f - d / 2, line.left(), line.right() - d);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(x, line.center().y() - d / 2, d, d));
    }
    if (tile_.showsVideo()) {
        // The small transport under the video, and the title in the top bar.
        for (int i = 0; i < 3; ++i) {
            const QRectF r = transportRect(i);
            if (i == 1) {
                whiteDisc(p, r, 0.94);
                const QString symbol = song->playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
                SymbolIcons::paint(p, QRectF(r.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), symbol, Qt::black);
            } else {
                const bool off = i == 0 ? song->prevOff : song->nextOff;
                SymbolIcons::paint(p, QRectF(r.center() - QPointF(6, 6), QSizeF(12, 12)),
                                   i == 0 ? QStringLiteral("backward.fill") : QStringLiteral("forward.fill"), whiteAt(off ? 0.4 : 1));
            }
        }
        const double room = barRect(showsVideoButton() ? 1 : 0).left() - 6;
        QFont title = musicFont(Theme::Face::display, 15, 600);
        title.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * spec(Theme::skin()).fonts.tracking);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, room, 17), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(title).elidedText(song->title, Qt::ElideRight, room));
        const QFont by = musicFont(Theme::Face::text, 12, 500);
        p.setFont(by);
        p.setPen(whiteAt(0.78));
        p.drawText(QRectF(0, 17, room, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(by).elidedText(song->artist, Qt::ElideRight, room));
        return;
    }
    // Transport: previous, play or pause, next.
    for (int i = 0; i < 3; ++i) {
        const QRectF r = transportRect(i);
        if (i == 1) {
            whiteDisc(p, r, song->off ? 0.5 : 0.92);
            const QString symbol = song->playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
            SymbolIcons::paint(p, QRectF(r.center() - QPointF(song->playing ? 9.5 : 8, 9.5), QSizeF(19, 19)), symbol, ink);
        } else {
            const bool off = i == 0 ? song->prevOff : song->nextOff;
            SymbolIcons::paint(p, QRectF(r.center() - QPointF(7, 7), QSizeF(14, 14)),
                               i == 0 ? QStringLiteral("backward.fill") : QStringLiteral("forward.fill"), whiteAt(off ? 0.35 : 1));
        }
    }
    // The artist line with where it plays, and the title above it: drawn once per song into
    // a picture, since text this large is filled as outlines on every paint.
    const double byY = transportRect(1).center().y();
    const double size = titleSize(song->title, width());
    QFont titleFont = musicFont(Theme::Face::display, size, 680);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, size * (size >= 24 ? -0.03 : -0.02));
    const double titleH = QFontMetricsF(titleFont).lineSpacing() * 2.2;
    const QRectF area(0, byY - 27 - titleH, width(), titleH + 27 + 12);
    const std::optional<QString> iconOf = song->source ? SourceTag::of(*song->source).desktopId : std::nullopt;
    const QString key = song->title + u'\n' + song->artist + u'\n' + iconOf.value_or(QString()) + u'\n' +
                        sourceSymbol(song->source) + QStringLiteral("\n%1 %2 %3").arg(width()).arg(int(Theme::skin())).arg(monochromeLook());
    words_.paint(p, area, key, [&](QPainter& q) {
        // Where it plays: the player's own icon when the desktop has one, else its kind's symbol.
        const std::optional<QImage> appIcon = iconOf ? AppIcons::icon(iconOf, int(std::ceil(16 * devicePixelRatioF()))) : std::nullopt;
        if (appIcon) {
            q.drawImage(QRectF(0, byY - 8, 16, 16), monochromeLook() ? appIcon->convertToFormat(QImage::Format_Grayscale8) : *appIcon);
        } else {
            const double side = song->source ? 11 : 12;
            SymbolIcons::paint(q, QRectF(0, byY - side / 2, side, side), sourceSymbol(song->source), whiteAt(0.78));
        }
        const double byLeft = (appIcon ? 16 : 12) + 7;
        q.setFont(musicFont(Theme::Face::text, 15, 500));
        q.setPen(whiteAt(0.78));
        const double byRight = transportRect(0).left() - 4;
        q.drawText(QRectF(byLeft, byY - 10, byRight - byLeft, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(q.font()).elidedText(song->artist, Qt::ElideRight, int(byRight - byLeft)));
        q.setFont(titleFont);
        q.setPen(Qt::white);
        q.drawText(QRectF(0, byY - 27 - titleH, width(), titleH), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, song->title);
    });
}

void MusicBody::mousePressEvent(QMouseEvent* e) {
    const auto song = tile_.song();
    switch (hitAt(e->position())) {
    case Hit::list:
        return tile_.setSheet(true);
    case Hit::look:
        if (MusicService* m = tile_.music()) m->setLook(m->look() == MusicLook::vinyl ? MusicLook::cover : MusicLook::vinyl);
        return;
    case Hit::video:
        if (MusicService* m = tile_.music()) m->setVideo(!m->video());
        return;
    case Hit::search:
        tile_.setSheet(true);
        if (sheet_) static_cast<MusicSheet*>(sheet_.data())->focusSearch(e->timestamp());
        return;
    case Hit::retry:
        if (tile_.music()) tile_.music()->retry();
        return;
    case Hit::prev:
        if (song && !song->prevOff) song->prev();
        return;
    case Hit::toggle:
        if (song && !song->off) song->toggle();
        return;
    case Hit::next:
        if (song && !song->nextOff) song->next();
        return;
    case Hit::line:
        if (song && song->seek && song->dur > 0) {
            scrub_ = std::clamp((e->position().x() - lineRect().left()) / lineRect().width(), 0.0, 1.0);
            update();
        }
        return;
    case Hit::none:
        return;
    }
}

void MusicBody::mouseMoveEvent(QMouseEvent* e) {
    if (scrub_) scrub_ = std::clamp((e->position().x() - lineRect().left()) / lineRect().width(), 0.0, 1.0);
    update();
}

void MusicBody::keyPressEvent(QKeyEvent* e) {
    // The card reached by the keys: Return opens the sheet of songs, as its list button does.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !(e->modifiers() & ~Qt::KeypadModifier) && tile_.music()) {
        tile_.setSheet(true);
        if (sheet_) static_cast<MusicSheet*>(sheet_.data())->takeKeys();
        return e->accept();
    }
    QWidget::keyPressEvent(e);
}

void MusicBody::mouseReleaseEvent(QMouseEvent*) {
    if (!scrub_) return;
    const auto song = tile_.song();
    if (song && song->seek) song->seek(*scrub_ * song->dur);
    scrub_.reset();
    update();
}

} // namespace vetra
