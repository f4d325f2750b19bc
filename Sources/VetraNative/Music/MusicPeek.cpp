#include "VetraNative/Music/MusicPeek.h"

#include "VetraCore/Notch/NotchMusic.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Support/CoverPixels.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <chrono>
#include <cmath>

namespace vetra {

namespace {

double monotonicMs() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

QColor whiteA(double a) { return QColor::fromRgbF(1, 1, 1, float(a)); }

QFont timesFont() { return Theme::font(Theme::Face::mono, 12, 500); }

} // namespace

double MusicPeek::uptimeNow() { return monotonicMs(); }

MusicPeek::MusicPeek(std::function<double()> uptimeMs) : uptime_(uptimeMs ? std::move(uptimeMs) : monotonicMs) {
    layer_ = Layer::create();
    layer_->setName(QStringLiteral("music-peek"));
    layer_->setHidden(true);
    for (LayerPtr* l : {&cover_, &badge_, &title_, &artist_, &play_, &next_, &track_, &elapsed_, &remaining_}) {
        *l = Layer::create();
        layer_->addSublayer(*l);
    }
    fill_ = Layer::create();
    track_->addSublayer(fill_);

    cover_->setCornerRadius(10);
    cover_->setContinuousCorners(true);
    cover_->setMasksToBounds(true);
    cover_->setContentsGravity(ContentsGravity::ResizeAspectFill);
    cover_->setBackgroundColor(whiteA(0.1));
    cover_->setBorderWidth(0.5);
    cover_->setBorderColor(whiteA(0.1));
    badge_->setContentsGravity(ContentsGravity::ResizeAspect);
    badge_->setShadowColor(Qt::black);
    badge_->setShadowOpacity(0.35);
    badge_->setShadowRadius(2);
    badge_->setShadowOffset(QPointF(0, -1));
    for (const LayerPtr& l : {title_, artist_, elapsed_}) {
        l->setContentsScale(2);
        l->setContentsGravity(ContentsGravity::Left);
    }
    remaining_->setContentsScale(2);
    remaining_->setContentsGravity(ContentsGravity::Right);
    for (const LayerPtr& l : {play_, next_}) {
        l->setContentsGravity(ContentsGravity::Center);
        l->setContentsScale(2);
    }
    track_->setBackgroundColor(whiteA(0.16));
    track_->setCornerRadius(1.5);
    fill_->setBackgroundColor(whiteA(0.92));
    fill_->setCornerRadius(1.5);
    fill_->setAnchorPoint(QPointF(0, 0.5));

    clockTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&clockTimer_, &QTimer::timeout, [this] {
        // The first shot lands on a whole second of the track; a stopped single shot is
        // started again, or the times would freeze after one tick.
        if (clockTimer_.isSingleShot()) {
            clockTimer_.setSingleShot(false);
            clockTimer_.start(1000);
        }
        paintTimes();
    });
}

MusicPeek::~MusicPeek() = default;

double MusicPeek::progress() const { return card_ ? card_->clock.progress(uptime_()) : 0; }

MusicPeek::Line MusicPeek::line(const QString& textIn, const QFont& fontIn, const QColor& colour, double kern,
                                double width) {
    QString text = textIn;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QFont font = fontIn;
    font.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    const QFontMetricsF fm(font);
    double lineWidth = fm.horizontalAdvance(text);
    if (lineWidth > width) {
        text = fm.elidedText(text, Qt::ElideRight, width);
        lineWidth = fm.horizontalAdvance(text);
    }
    const double ascent = fm.ascent(), descent = fm.descent();
    const int pxWidth = int((std::min(lineWidth, width) + 2) * 2);
    const double height = std::ceil(ascent + descent + 2);
    const int pxHeight = int(height * 2);
    if (pxWidth < 1 || pxHeight < 1) return {QImage(), height};
    QImage img(pxWidth, pxHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(0, height - (descent + 1)), text);
    p.end();
    return {img, height};
}

double MusicPeek::timeWidth(double dur) {
    QString s = Suggest::clock(std::max(dur, 60.0));
    for (QChar& c : s)
        if (c != QLatin1Char(':')) c = QLatin1Char('0');
    s.prepend(QLatin1Char('-'));
    return std::ceil(QFontMetricsF(timesFont()).horizontalAdvance(s) + 1);
}

void MusicPeek::show(const MusicCard& card, const QRectF& body) {
    const bool sameArt = card_ && card_->art.cacheKey() == card.art.cacheKey() &&
                         card_->art.isNull() == card.art.isNull();
    card_ = card;
    body_ = body;
    const double w = body.width(), h = body.height();
    Transaction::Scope scope;
    layer_->setHidden(false);
    layer_->setFrame(body);
    if (!(sameArt && !cover_->contents().isNull())) setCover(card.art);
    cover_->setFrame(QRectF(0, h - 48, 48, 48));
    badge_->setContents(card.source);
    badge_->setHidden(card.source.isNull());
    badge_->setFrame(QRectF(34, h - 52, 18, 18));

    next_->setFrame(QRectF(w - 30, h - 39, 30, 30));
    next_->setContents(SymbolIcons::image(QStringLiteral("forward.fill"), 22, Qt::white, 2));
    play_->setFrame(QRectF(w - 64, h - 39, 30, 30));
    play_->setContents(SymbolIcons::image(card.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 22,
                                          Qt::white, 2));
    play_->setOpacity(card.canToggle ? 1 : 0.3);
    next_->setOpacity(card.canNext ? 1 : 0.3);

    const double u = std::max(play_->frame().left() - 10 - 60, 20.0);
    const bool eink = Theme::skin() == Skin::eink;
    const QColor ink = eink ? Theme::ns(QStringLiteral("pill-ink"), ThemeName::light) : QColor(Qt::white);
    const Line t = line(card.title, Theme::font(Theme::Face::display, 15, 600), ink,
                        -0.15 * spec(Theme::skin()).fonts.tracking, u);
    const Line a = line(card.artist.isEmpty() ? QStringLiteral(" ") : card.artist, Theme::font(Theme::Face::text, 13, 400),
                        Theme::pillMuted(), 0, u);
    title_->setContents(t.image);
    artist_->setContents(a.image);
    const double y = (h - 48) + 24 + (t.height + 1 + a.height) / 2 - t.height;
    title_->setFrame(QRectF(60, y, u, t.height));
    artist_->setFrame(QRectF(60, y - 1 - a.height, u, a.height));

    const double tw = timeWidth(card.clock.dur);
    elapsed_->setFrame(QRectF(0, 0, tw, 16));
    remaining_->setFrame(QRectF(w - tw, 0, tw, 16));
    track_->setFrame(QRectF(tw + 10, 6.5, std::max(w - 2 * (tw + 10), 0.0), 3));
    elapsed_->setContents(QImage());
    remaining_->setContents(QImage());
    shownTimes_ = {};
    paintTimes();
    runScrub();
    runClock();
}

void MusicPeek::setCover(const QImage& art) {
    cover_->setContents(art);
    if (art.isNull()) {
        cover_->setContentsRect(QRectF(0, 0, 1, 1));
        return;
    }
    // The picture inside dark letterbox or pillar bars.
    cover_->setContentsRect(CoverPixels::square(art));
}

void MusicPeek::paintTimes() {
    if (!card_) return;
    QString elapsed, remaining;
    const double dur = card_->clock.dur;
    if (dur > 0) {
        const double e = progress() * dur;
        elapsed = Suggest::clock(e);
        remaining = QStringLiteral("-") + Suggest::clock(dur - std::floor(e));
    }
    if (std::pair(elapsed, remaining) == shownTimes_) return;
    shownTimes_ = {elapsed, remaining};
    auto paint = [](const LayerPtr& l, const QString& text) {
        l->setContents(text.isEmpty() ? QImage() : line(text, timesFont(), Theme::pillMuted(), 0, 80).image);
    };
    paint(elapsed_, elapsed);
    paint(remaining_, remaining);
}

void MusicPeek::runScrub() {
    if (!card_) return;
    fill_->removeAnimation(QStringLiteral("run"));
    const double t = progress();
    const double trackWidth = track_->bounds().width();
    fill_->setBounds(QRectF(0, 0, trackWidth * t, 3));
    fill_->setPosition(QPointF(0, 1.5));
    if (t < 1 && card_->playing && card_->clock.dur > 0) {
        BasicAnimation run(QStringLiteral("bounds.size.width"), trackWidth * t, trackWidth, card_->clock.dur * (1 - t));
        run.fillMode = FillMode::Forwards;
        run.removedOnCompletion = false;
        fill_->addAnimation(run, QStringLiteral("run"));
    }
}

void MusicPeek::runClock() {
    clockTimer_.stop();
    if (!card_ || !card_->playing || card_->clock.dur <= 0) return;
    const double elapsed = progress() * card_->clock.dur;
    const double first = 1 - (elapsed - std::floor(elapsed)) + 0.01;
    clockTimer_.setSingleShot(true);
    clockTimer_.start(int(std::lround(first * 1000)));
}

void MusicPeek::hide() {
    layer_->setHidden(true);
    fill_->removeAnimation(QStringLiteral("run"));
    clockTimer_.stop();
}

std::optional<MusicPeek::Hit> MusicPeek::hit(QPointF point) const {
    if (layer_->hidden() || !body_.adjusted(-18, -14, 18, 14).contains(point)) return std::nullopt;
    const QPointF p = point - body_.topLeft();
    using K = Hit::Kind;
    if (play_->frame().adjusted(-3, -6, 3, 6).contains(p))
        return Hit{!card_ || card_->canToggle ? K::toggle : K::none, 0};
    if (next_->frame().adjusted(-3, -6, 3, 6).contains(p)) return Hit{!card_ || card_->canNext ? K::next : K::none, 0};
    if (!card_) return Hit{K::open, 0};
    const QRectF track = track_->frame();
    if (card_->canSeek && card_->clock.dur > 0 && track.adjusted(0, -7, 0, 7).contains(p)) {
        const double width = track.width() < 1 ? 1 : track.width();
        return Hit{K::seek, std::clamp((p.x() - track.left()) / width, 0.0, 1.0)};
    }
    return Hit{K::open, 0};
}

} // namespace vetra
