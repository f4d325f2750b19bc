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

#include <QAccessible>
#include <QAccessibleWidget>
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

void glassCircle(QPainter& p, const QRectF& r, bool on, bool hover = false) {
    p.drawImage(r.topLeft(), roundStill(r.width(), dprOf(p), on ? 1 : hover ? 2 : 0, [on, hover](QPainter& q, const QRectF& r) {
        QPainterPath circle;
        circle.addEllipse(r);
        q.fillPath(circle, whiteAt(on ? 0.34 : hover ? 0.24 : 0.14));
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

} // namespace

SongRow::SongRow(QString id, QString title, QString sub, bool current, std::optional<QString> length, bool large,
                 bool highlighted, std::function<void()> pick, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), title_(std::move(title)), sub_(std::move(sub)), current_(current),
      length_(std::move(length)), large_(large), highlighted_(highlighted), pick_(std::move(pick)) {
    setFixedHeight(40);
    setToolTip(title_);
    setCursor(Qt::PointingHandCursor);
    const SongTitle::Clean clean = SongTitle::clean(title_, sub_ == QLatin1String("YouTube") ? QString() : sub_);
    shownTitle_ = clean.title;
    shownSub_ = !current_ && !clean.artist.isEmpty() ? clean.artist : sub_;
    setAccessibleName(shownTitle_);
    setAccessibleDescription(shownSub_);
    const QString key = (large_ ? QStringLiteral("l:") : QStringLiteral("s:")) + id_;
    thumb_ = ArtworkCache::shared().cached(key);
    if (thumb_.isNull()) {
        [](QPointer<SongRow> self, QString id, bool large) -> QCoro::Task<void> {
            const QImage image = co_await ArtworkCache::shared().image(id, large);
            if (!self || image.isNull()) co_return;
            self->thumb_ = image;
            self->update();
        }(this, id_, large_);
    }
}

QString SongRow::washToken() const { return highlighted_ || hover_ ? QStringLiteral("wash-2") : QString(); }

void SongRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QString wash = washToken(); !wash.isEmpty()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, inkOf(wash, this));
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

void SongRow::enterEvent(QEnterEvent*) { hover_ = true, update(); }
void SongRow::leaveEvent(QEvent*) { hover_ = false, update(); }
void SongRow::mouseReleaseEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint()) && pick_) pick_();
}

namespace {

// A word or sentence of the sheet in "muted-deep": a caption (in capitals, with `top` points
// over it and 2 under) or a notice, which wraps over as many lines as it needs and is as tall
// as they are.
class SheetText : public QWidget {
public:
    SheetText(QString text, bool caption, int top, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), caption_(caption), top_(top) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(text_);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QRect words = QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, width - 12), 100000),
                                                              Qt::AlignLeft | Qt::TextWordWrap, shown());
        return top_ + words.height() + bottom();
    }
    QSize sizeHint() const override { return QSize(200, heightForWidth(width() > 0 ? width() : 200)); }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width() > 0 ? width() : 200)); }
    const QString& text() const { return text_; }
    // Where the words are drawn.
    QRect wordsRect() const { return rect().adjusted(6, top_, -6, -bottom()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(inkOf(QStringLiteral("muted-deep"), this));
        p.drawText(wordsRect(), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, shown());
    }

private:
    QFont font() const {
        QFont f = musicFont(Theme::Face::text, caption_ ? 12 : 13, caption_ ? 600 : 400);
        if (caption_) f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return f;
    }
    QString shown() const { return caption_ ? text_.toUpper() : text_; }
    int bottom() const { return caption_ ? 2 : 4; }

    QString text_;
    bool caption_;
    int top_;
};

// Stands in for a result while a search runs: the grey shapes of a thumbnail and two lines,
// in a song row's size. Still, and not read out.
class SkeletonRow : public QWidget {
public:
    explicit SkeletonRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("skeletonRow"));
        setFixedHeight(40);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(inkOf(QStringLiteral("wash-2"), this));
        p.drawRoundedRect(QRectF(6, 4, 56, 32), 7, 7);
        // The two lines, 6 apart, centred on the row as a song row's title and sub line are.
        const double top = (height() - (9 + 6 + 8)) / 2.0;
        p.drawRoundedRect(QRectF(72, top, 150, 9), 4.5, 4.5);
        p.setBrush(inkOf(QStringLiteral("wash-1"), this));
        p.drawRoundedRect(QRectF(72, top + 9 + 6, 90, 8), 4, 4);
    }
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
        const double radius = spec(Theme::skin()).radii.tile;
        card.addRoundedRect(QRectF(rect()), radius, radius);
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
        const auto text = [this](const QString& t, bool caption, int top = 2) {
            rows_->addWidget(new SheetText(t, caption, caption ? top : 0, list_));
        };
        MusicTile& tile = tile_;
        if (offline && !tile.external()) {
            text(QStringLiteral("Pindle couldn't load the YouTube player."), false);
            auto* again = new PindleButton(QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"),
                                           PindleButton::Kind::soft, true, [&m] { m.retry(); }, list_);
            again->setObjectName(QStringLiteral("tryAgain"));
            rows_->addSpacing(4);
            rows_->addWidget(again, 0, Qt::AlignLeft);
        } else if (m.search() != MusicService::Search::idle) {
            text(QStringLiteral("Results"), true);
            if (m.search() == MusicService::Search::loading) {
                for (int i = 0; i < 4; ++i) rows_->addWidget(new SkeletonRow(list_));
            } else if (m.results().isEmpty()) {
                text(QStringLiteral("No songs found"), false);
            } else {
                for (int i = 0; i < m.results().size(); ++i) {
                    const Suggestion s = m.results()[i];
                    const std::optional<QString> length = s.seconds ? std::optional(Suggest::clock(*s.seconds)) : std::nullopt;
                    rows_->addWidget(new SongRow(s.videoId, s.title, s.channel.isEmpty() ? QStringLiteral("YouTube") : s.channel,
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
                    rows_->addWidget(new SongRow(s.videoId, s.title, s.channel.isEmpty() ? QStringLiteral("YouTube") : s.channel,
                                                     false, {}, false, false, [&m, s] { m.playSuggestion(s); }, list_));
            } else if (m.related() == MusicService::Related::loading) {
                text(QStringLiteral("Up next"), true);
                text(QStringLiteral("Finding songs like this one"), false);
            } else if (m.related() == MusicService::Related::failed) {
                text(QStringLiteral("Up next"), true);
                text(QStringLiteral("Couldn't reach YouTube for suggestions."), false);
            }
            if (!m.tracks().isEmpty()) {
                text(QStringLiteral("Recent"), true, 10);
                for (int i = 0; i < std::min<qsizetype>(20, m.tracks().size()); ++i) {
                    const Track t = m.tracks()[i];
                    const bool current = i == m.index() && !tile.external();
                    const QString sub = current ? (m.playing() ? QStringLiteral("Playing") : QStringLiteral("Paused"))
                                                : (t.channel.isEmpty() ? QStringLiteral("YouTube") : t.channel);
                    rows_->addWidget(new SongRow(t.videoId, t.title, sub, current, {}, false, false,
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

namespace {

// One thing the body paints, to assistive technology: a button that presses as a click does,
// the progress line that steps ten seconds on or back, or words and pictures that are read.
// It asks the body each time, so it always says what is shown; once its thing is gone it is
// no longer valid.
class PaintedAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedAccessible(MusicBody* body, MusicBody::Hit hit) : body_(body), hit_(hit) {}

    bool isValid() const override { return bool(shown()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return body_ ? body_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return body_ ? QAccessible::queryAccessibleInterface(body_.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const auto p = shown();
        if (!p) return {};
        switch (t) {
        case QAccessible::Name: return p->name;
        case QAccessible::Help:
        case QAccessible::Description: return p->tip;
        case QAccessible::Value: return hit_ == MusicBody::Hit::line ? body_->positionText() : QString();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto p = shown();
        if (!p) return {};
        const QRect r = p->rect.toAlignedRect();
        return QRect(body_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        using H = MusicBody::Hit;
        switch (hit_) {
        case H::line: return QAccessible::Slider;
        case H::picture:
        case H::source: return QAccessible::Graphic;
        case H::title:
        case H::artist: return QAccessible::StaticText;
        default: return QAccessible::Button;
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto p = shown();
        if (!p) {
            s.invalid = true;
            return s;
        }
        s.disabled = !p->enabled;
        using H = MusicBody::Hit;
        if (hit_ == H::list || hit_ == H::look || hit_ == H::video) {
            s.checkable = true;
            s.checked = p->on;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        const auto p = shown();
        if (!p || !p->enabled) return {};
        if (hit_ == MusicBody::Hit::line) return {increaseAction(), decreaseAction()};
        if (role() == QAccessible::Button) return {pressAction()};
        return {};
    }
    void doAction(const QString& name) override {
        if (!body_ || !actionNames().contains(name)) return;
        if (name == pressAction()) body_->press(hit_);
        else if (name == increaseAction()) body_->stepPosition(1);
        else if (name == decreaseAction()) body_->stepPosition(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    MusicBody* body() const { return body_; }
    MusicBody::Hit hit() const { return hit_; }

private:
    std::optional<MusicBody::Painted> shown() const {
        if (!body_) return std::nullopt;
        for (const MusicBody::Painted& p : body_->painted())
            if (p.hit == hit_) return p;
        return std::nullopt;
    }

    QPointer<MusicBody> body_;
    MusicBody::Hit hit_;
};

// The body to assistive technology: what it paints, then its own child widgets (the video).
class MusicBodyAccessible : public QAccessibleWidget {
public:
    explicit MusicBodyAccessible(MusicBody* body) : QAccessibleWidget(body, QAccessible::Grouping) {}
    ~MusicBodyAccessible() override {
        for (const QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(shown().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        const QList<MusicBody::Painted> now = shown();
        if (index < 0) return nullptr;
        if (index >= now.size()) return QAccessibleWidget::child(index - int(now.size()));
        const int key = int(now[index].hit);
        if (const auto it = ids_.constFind(key); it != ids_.constEnd())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it)) return known;
        auto* made = new PaintedAccessible(body(), now[index].hit);
        ids_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QList<MusicBody::Painted> now = shown();
        if (const auto* painted = dynamic_cast<const PaintedAccessible*>(child)) {
            if (painted->body() != body()) return -1;
            for (int i = 0; i < now.size(); ++i)
                if (now[i].hit == painted->hit()) return i;
            return -1;
        }
        const int widget = QAccessibleWidget::indexOfChild(child);
        return widget < 0 ? -1 : widget + int(now.size());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = body()->mapFromGlobal(QPoint(x, y));
        const QList<MusicBody::Painted> now = shown();
        for (int i = 0; i < now.size(); ++i)
            if (now[i].rect.contains(at)) return child(i);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    MusicBody* body() const { return static_cast<MusicBody*>(widget()); }
    QList<MusicBody::Painted> shown() const { return body()->painted(); }
    mutable QHash<int, QAccessible::Id> ids_;
};

QAccessibleInterface* musicBodyAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("vetra::MusicBody") || !object || !object->isWidgetType()) return nullptr;
    return new MusicBodyAccessible(static_cast<MusicBody*>(object));
}

} // namespace

MusicBody::MusicBody(MusicTile& tile, TileContext& ctx, QWidget* parent) : QWidget(parent), tile_(tile), ctx_(ctx) {
    setMinimumHeight(260);
    setMouseTracking(true);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(musicBodyAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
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
    // What it paints may have come, gone or been renamed ("Play" for "Pause").
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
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
    // Asked again with each move of the pointer over the body (where its words lie): the last
    // few answers are kept, for the face they measured.
    static QHash<QString, double> known;
    const QString key = text + QStringLiteral("\n%1\n").arg(width) + musicFont(Theme::Face::display, 38, 680).key();
    if (const auto hit = known.constFind(key); hit != known.constEnd()) return *hit;
    if (known.size() > 32) known.clear();
    const double size = measuredTitleSize(text, width);
    known.insert(key, size);
    return size;
}

double MusicBody::measuredTitleSize(const QString& text, double width) {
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

QRectF MusicBody::positionRow() const {
    const QRectF line = lineRect();
    return QRectF(line.left() - 44, line.top(), width() - (line.left() - 44), line.height());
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

QRectF MusicBody::restingPill() const {
    const bool offline = tile_.music() && tile_.music()->yt() == MusicService::Yt::offline;
    const QString label = offline ? QStringLiteral("Try again") : QStringLiteral("Search a song");
    const double w = QFontMetricsF(musicFont(Theme::Face::text, 13, 600)).horizontalAdvance(label) + 12 + 11 + 6 + 12;
    return QRectF(0, height() - 30, std::ceil(w), 30);
}

MusicBody::Place MusicBody::place(const PosterSong& song) const {
    Place at;
    at.L = song.dur > 0 ? song.dur : 0;
    at.e = song.clock.position(MusicPeek::uptimeNow());
    if (at.L > 0) at.e = std::min(at.e, at.L);
    at.e = std::max(at.e, 0.0);
    at.f = at.L > 0 ? at.e / at.L : 0;
    if (scrub_) at.f = *scrub_, at.e = at.L * *scrub_;
    return at;
}

MusicBody::Words MusicBody::wordsOf(const PosterSong& song) const {
    Words w;
    w.byY = transportRect(1).center().y();
    w.size = titleSize(song.title, width());
    w.titleFont = musicFont(Theme::Face::display, w.size, 680);
    w.titleFont.setLetterSpacing(QFont::AbsoluteSpacing, w.size * (w.size >= 24 ? -0.03 : -0.02));
    const double titleH = QFontMetricsF(w.titleFont).lineSpacing() * 2.2;
    w.titleRect = QRectF(0, w.byY - 27 - titleH, width(), titleH);
    w.area = QRectF(0, w.byY - 27 - titleH, width(), titleH + 27 + 12);
    w.title = QFontMetricsF(w.titleFont)
                  .boundingRect(w.titleRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, song.title)
                  .intersected(w.titleRect);
    w.iconOf = song.source ? SourceTag::of(*song.source).desktopId : std::nullopt;
    w.appIcon = w.iconOf && AppIcons::icon(w.iconOf, int(std::ceil(16 * devicePixelRatioF())));
    const double side = w.appIcon ? 16 : song.source ? 11 : 12;
    w.source = QRectF(0, w.byY - side / 2, side, side);
    w.byLeft = (w.appIcon ? 16 : 12) + 7;
    w.byRight = transportRect(0).left() - 4;
    const double byWidth = QFontMetricsF(musicFont(Theme::Face::text, 15, 500)).horizontalAdvance(song.artist);
    w.artist = QRectF(w.byLeft, w.byY - 10, std::clamp(byWidth, 0.0, std::max(0.0, w.byRight - w.byLeft)), 20);
    return w;
}

QList<MusicBody::Painted> MusicBody::painted() const {
    QList<Painted> out;
    // Under the sheet the poster's column is faded out: nothing of it is read or pointed at.
    if (tile_.sheet()) return out;
    const auto song = tile_.song();
    MusicService* m = tile_.music();
    // The top bar, as it reads from the leading edge: the title block over the video, the
    // video's button, the look's, the sheet's.
    if (song && tile_.showsVideo())
        out << Painted{Hit::title, song->title, song->title, QRectF(0, 0, barRect(showsVideoButton() ? 1 : 0).left() - 6, 31)};
    const bool look = showsLookButton();
    if (showsVideoButton()) {
        const QString label = tile_.showsVideo() ? QStringLiteral("Show the cover") : QStringLiteral("Show the video");
        out << Painted{Hit::video, label, label, barRect(look ? 2 : 1), true, tile_.showsVideo()};
    }
    if (look) {
        const bool vinyl = m && m->look() == MusicLook::vinyl;
        const QString label = vinyl ? QStringLiteral("Show the cover") : QStringLiteral("Play it on vinyl");
        out << Painted{Hit::look, label, label, barRect(1), true, vinyl};
    }
    out << Painted{Hit::list, QStringLiteral("Up next and search"), QStringLiteral("Up next and search"), barRect(0)};
    if (!song) {
        // The pill is read by its title and says nothing more.
        const bool offline = m && m->yt() == MusicService::Yt::offline;
        out << Painted{offline ? Hit::retry : Hit::search, offline ? QStringLiteral("Try again") : QStringLiteral("Search a song"),
                       QString(), restingPill()};
        return out;
    }
    const Place at = place(*song);
    const Painted position{Hit::line, QStringLiteral("Position"), QString(), positionRow(), bool(song->seek) && at.L > 0};
    const QString toggle = song->playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    if (tile_.showsVideo()) {
        // Under the video the play button carries no help tip of its own.
        out << Painted{Hit::prev, QStringLiteral("Previous song"), QStringLiteral("Previous song"), transportRect(0), !song->prevOff}
            << Painted{Hit::toggle, toggle, QString(), transportRect(1), !song->off}
            << Painted{Hit::next, QStringLiteral("Next song"), QStringLiteral("Next song"), transportRect(2), !song->nextOff}
            << position;
        return out;
    }
    const Words w = wordsOf(*song);
    const QString picture = m && m->look() == MusicLook::vinyl ? QStringLiteral("Record") : QStringLiteral("Cover");
    const QString source = song->source ? song->source->sourceName() : QStringLiteral("YouTube");
    out << Painted{Hit::picture, picture, QString(), QRectF(0, 36, width(), std::max(0.0, w.titleRect.top() - 36))}
        << Painted{Hit::title, song->title, song->title, w.title}
        << Painted{Hit::source, source, source, w.source}
        << Painted{Hit::artist, song->artist, song->artist, w.artist}
        << Painted{Hit::prev, QStringLiteral("Previous song"), QStringLiteral("Previous song"), transportRect(0), !song->prevOff}
        << Painted{Hit::toggle, toggle, toggle, transportRect(1), !song->off}
        << Painted{Hit::next, QStringLiteral("Next song"), QStringLiteral("Next song"), transportRect(2), !song->nextOff}
        << position;
    return out;
}

QString MusicBody::positionText() const {
    const auto song = tile_.song();
    if (!song) return {};
    const Place at = place(*song);
    if (at.L > 0) return Suggest::clock(at.e) + QStringLiteral(" of ") + Suggest::clock(at.L);
    return Suggest::clock(at.e) + QStringLiteral(", length not known yet");
}

bool MusicBody::stepPosition(int direction) {
    const auto song = tile_.song();
    if (!song || !song->seek) return false;
    const Place at = place(*song);
    if (at.L <= 0) return false;
    song->seek(std::clamp(at.e + 10.0 * direction, 0.0, at.L));
    return true;
}

bool MusicBody::lit() const {
    const auto song = tile_.song();
    return song && song->seek && song->dur > 0 && (scrub_ || overRow_);
}

bool MusicBody::press(Hit hit, unsigned long userTime) {
    const auto song = tile_.song();
    const QList<Painted> shown = painted();
    const auto it = std::find_if(shown.begin(), shown.end(), [hit](const Painted& p) { return p.hit == hit; });
    if (it == shown.end() || !it->enabled) return false;
    MusicService* m = tile_.music();
    switch (hit) {
    case Hit::list:
        tile_.setSheet(true);
        return true;
    case Hit::look:
        if (m) m->setLook(m->look() == MusicLook::vinyl ? MusicLook::cover : MusicLook::vinyl);
        return bool(m);
    case Hit::video:
        if (m) m->setVideo(!m->video());
        return bool(m);
    case Hit::search:
        tile_.setSheet(true);
        if (sheet_) static_cast<MusicSheet*>(sheet_.data())->focusSearch(userTime);
        return true;
    case Hit::retry:
        if (m) m->retry();
        return bool(m);
    case Hit::prev:
        song->prev();
        return true;
    case Hit::toggle:
        song->toggle();
        return true;
    case Hit::next:
        song->next();
        return true;
    case Hit::line:
    case Hit::picture:
    case Hit::title:
    case Hit::artist:
    case Hit::source:
    case Hit::none:
        return false;
    }
    return false;
}

MusicBody::Hit MusicBody::hitAt(QPointF p) const {
    if (barRect(0).contains(p)) return Hit::list;
    const bool look = showsLookButton();
    if (look && barRect(1).contains(p)) return Hit::look;
    if (showsVideoButton() && barRect(look ? 2 : 1).contains(p)) return Hit::video;
    const auto song = tile_.song();
    if (!song) {
        if (restingPill().contains(p)) return tile_.music() && tile_.music()->yt() == MusicService::Yt::offline ? Hit::retry : Hit::search;
        return Hit::none;
    }
    for (int i = 0; i < 3; ++i)
        if (transportRect(i).contains(p)) return i == 0 ? Hit::prev : i == 1 ? Hit::toggle : Hit::next;
    if (lineRect().contains(p)) return Hit::line;
    return Hit::none;
}

namespace {

// A soft light around a rounded shape, as a shadow of no offset casts it: the shape grown in
// a few steps out to `radius`, each step adding a little of the colour.
void glowAround(QPainter& p, const QRectF& r, double corner, const QColor& colour, double radius) {
    constexpr int steps = 4;
    QColor step = colour;
    step.setAlphaF(colour.alphaF() / (steps + 1));
    p.setPen(Qt::NoPen);
    p.setBrush(step);
    for (int i = steps; i >= 1; --i) {
        const double grow = radius * i / steps;
        p.drawRoundedRect(r.adjusted(-grow, -grow, grow, grow), corner + grow, corner + grow);
    }
}

} // namespace

void MusicBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage art = tile_.art().second;
    // Top bar: the video, the look and the sheet's buttons.
    const auto barButton = [&p, this](const QRectF& r, Hit hit, const char* symbol, bool on) {
        glassCircle(p, r, on, hovered_ == hit);
        SymbolIcons::paint(p, QRectF(r.center() - QPointF(6, 6), QSizeF(12, 12)), QLatin1String(symbol), Qt::white);
    };
    barButton(barRect(0), Hit::list, "list.bullet", false);
    const bool lookShown = showsLookButton();
    if (lookShown) barButton(barRect(1), Hit::look, "opticaldisc.fill", tile_.music() && tile_.music()->look() == MusicLook::vinyl);
    if (showsVideoButton()) barButton(barRect(lookShown ? 2 : 1), Hit::video, "play.rectangle.fill", tile_.showsVideo());
    const auto song = tile_.song();
    if (!song) {
        const bool offline = tile_.music() && tile_.music()->yt() == MusicService::Yt::offline;
        const QString title = offline ? QStringLiteral("YouTube can't be reached") : QStringLiteral("Nothing playing");
        const QString sub = offline ? QStringLiteral("Music plays through YouTube.") : MusicWords::emptyLine(ctx_.soundServer());
        const double size = titleSize(title, width());
        const QRectF pill = restingPill();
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
        QPainterPath capsule;
        capsule.addRoundedRect(pill, 15, 15);
        p.fillPath(capsule, whiteAt(hovered_ == Hit::search || hovered_ == Hit::retry ? 0.24 : 0.14));
        p.setPen(QPen(whiteAt(0.3), 0.75));
        p.drawPath(capsule);
        SymbolIcons::paint(p, QRectF(12, pill.top() + 9.5, 11, 11), offline ? QStringLiteral("arrow.clockwise") : QStringLiteral("magnifyingglass"), Qt::white);
        p.setPen(Qt::white);
        p.drawText(QRectF(29, pill.top(), pill.width() - 29, 30), Qt::AlignLeft | Qt::AlignVCenter, label);
        return;
    }
    const QColor accent = MusicBake::accent(art);
    const QColor ink = MusicBake::deep(art, tileScheme(this) == ThemeName::dark);
    // The progress line and its times.
    const Place at = place(*song);
    const double L = at.L, e = at.e, f = at.f;
    const QRectF line = lineRect();
    p.setFont(musicFont(Theme::Face::mono, 11, 500));
    p.setPen(whiteAt(0.72));
    p.drawText(QRectF(line.left() - 44, line.top(), 40, 16), Qt::AlignLeft | Qt::AlignVCenter, Suggest::clock(e));
    p.drawText(QRectF(width() - 42, line.top(), 42, 16), Qt::AlignRight | Qt::AlignVCenter,
               L > 0 ? QStringLiteral("-") + Suggest::clock(std::max(0.0, L - e)) : QStringLiteral("\u2014"));
    const bool isLit = lit();
    const double h = isLit ? 4 : 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(line.left(), line.center().y() - h / 2, line.width(), h), h / 2, h / 2);
    p.fillPath(track, whiteAt(0.24));
    // The fill glows in its own colour, and so does the dot at the playhead; the knob that
    // stands in for the dot while the line is lit casts a small dark shadow.
    const QRectF filled(line.left(), line.center().y() - h / 2, std::max(h, line.width() * f), h);
    QColor glow = accent;
    glow.setAlphaF(0.9);
    glowAround(p, filled, h / 2, glow, 4);
    QPainterPath fill;
    fill.addRoundedRect(filled, h / 2, h / 2);
    p.fillPath(fill, accent);
    if (L > 0) {
        const double d = isLit ? 11 : 5;
        const double x = std::clamp(line.left() + line.width() * f - d / 2, line.left(), line.right() - d);
        const QRectF dot(x, line.center().y() - d / 2, d, d);
        if (isLit) glowAround(p, dot.translated(0, 1), d / 2, QColor::fromRgbF(0, 0, 0, 0.3f), 3);
        else glowAround(p, dot, d / 2, accent, 4);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(dot);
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
    // Transport: previous, play or pause, next; a skip button that can be used shows its glass
    // disc while the pointer is over it.
    for (int i = 0; i < 3; ++i) {
        const QRectF r = transportRect(i);
        if (i == 1) {
            whiteDisc(p, r, song->off ? 0.5 : hovered_ == Hit::toggle ? 1.0 : 0.92);
            const QString symbol = song->playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
            SymbolIcons::paint(p, QRectF(r.center() - QPointF(song->playing ? 9.5 : 8, 9.5), QSizeF(19, 19)), symbol, ink);
        } else {
            const bool off = i == 0 ? song->prevOff : song->nextOff;
            if (!off && hovered_ == (i == 0 ? Hit::prev : Hit::next)) glassCircle(p, r, false, true);
            SymbolIcons::paint(p, QRectF(r.center() - QPointF(7, 7), QSizeF(14, 14)),
                               i == 0 ? QStringLiteral("backward.fill") : QStringLiteral("forward.fill"), whiteAt(off ? 0.35 : 1));
        }
    }
    // The artist line with where it plays, and the title above it: drawn once per song into
    // a picture, since text this large is filled as outlines on every paint.
    const Words w = wordsOf(*song);
    const QString key = song->title + u'\n' + song->artist + u'\n' + w.iconOf.value_or(QString()) + u'\n' +
                        sourceSymbol(song->source) + QStringLiteral("\n%1 %2 %3").arg(width()).arg(int(Theme::skin())).arg(monochromeLook());
    words_.paint(p, w.area, key, [&](QPainter& q) {
        // Where it plays: the player's own icon when the desktop has one, else its kind's symbol.
        const std::optional<QImage> appIcon = w.iconOf ? AppIcons::icon(w.iconOf, int(std::ceil(16 * devicePixelRatioF()))) : std::nullopt;
        if (appIcon) {
            q.drawImage(QRectF(0, w.byY - 8, 16, 16), monochromeLook() ? appIcon->convertToFormat(QImage::Format_Grayscale8) : *appIcon);
        } else {
            SymbolIcons::paint(q, w.source, sourceSymbol(song->source), whiteAt(0.78));
        }
        q.setFont(musicFont(Theme::Face::text, 15, 500));
        q.setPen(whiteAt(0.78));
        q.drawText(QRectF(w.byLeft, w.byY - 10, w.byRight - w.byLeft, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(q.font()).elidedText(song->artist, Qt::ElideRight, int(w.byRight - w.byLeft)));
        q.setFont(w.titleFont);
        q.setPen(Qt::white);
        q.drawText(w.titleRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, song->title);
    });
}

void MusicBody::pointAt(std::optional<QPointF> at) {
    Hit over = Hit::none;
    QString tip;
    if (at)
        for (const Painted& p : painted())
            if (p.rect.contains(*at) && p.hit != Hit::picture && (p.hit != Hit::line || lineRect().contains(*at))) {
                over = p.hit;
                tip = p.tip;
                break;
            }
    const bool row = at && positionRow().contains(*at);
    if (toolTip() != tip) setToolTip(tip);
    if (over != hovered_ || row != overRow_) {
        hovered_ = over;
        overRow_ = row;
        update();
    }
}

void MusicBody::mousePressEvent(QMouseEvent* e) {
    const auto song = tile_.song();
    const Hit hit = hitAt(e->position());
    if (hit == Hit::line) {
        if (song && song->seek && song->dur > 0) {
            scrub_ = std::clamp((e->position().x() - lineRect().left()) / lineRect().width(), 0.0, 1.0);
            update();
        }
        return;
    }
    if (hit != Hit::none) press(hit, e->timestamp());
}

void MusicBody::mouseMoveEvent(QMouseEvent* e) {
    if (scrub_) scrub_ = std::clamp((e->position().x() - lineRect().left()) / lineRect().width(), 0.0, 1.0);
    pointAt(e->position());
    update();
}

void MusicBody::leaveEvent(QEvent*) { pointAt(std::nullopt); }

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
