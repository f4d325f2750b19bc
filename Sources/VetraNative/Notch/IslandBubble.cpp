// The bubble beside a compact or standard pill: what it holds, its stack rims and count, the
// fan of stacked items, and what it covers beside the pill.
#include "VetraNative/Notch/IslandBubble.h"

#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Notch/NoticeGlow.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPointer>

namespace vetra {

namespace {

QFont countFont() { return Theme::font(Theme::Face::text, 10, 600); }

QColor faintEdge() {
    QColor edge(Qt::white);
    edge.setAlphaF(0.16f);
    return edge;
}

} // namespace

IslandBubble::IslandBubble(const LayerPtr& root, const LayerPtr& clip, const QRectF& bounds,
                           const IslandMorphState& morph, IslandWing& wing)
    : morph_(morph), wing_(wing) {
    auto framed = [&](const QString& name) {
        auto layer = Layer::create();
        layer->setName(name);
        layer->setFrame(bounds);
        return layer;
    };
    // The goo lies under the pill, so the end circle and the neck's root are covered by it;
    // the disc and its fan ride above.
    gooRoot_ = framed("gooRoot");
    root->insertSublayerBelow(gooRoot_, clip.get());
    root_ = framed("bubbleRoot");
    root->insertSublayerAbove(root_, clip.get());
    for (auto& rim : rims_) {
        rim = ShapeLayer::create();
        rim->setFrame(bounds);
        rim->setFillColor(Theme::pillBlack());
        rim->setStrokeColor(faintEdge());
        rim->setLineWidth(1);
        rim->setHidden(true);
        gooRoot_->addSublayer(rim);
    }
    const double P = NotchLayout::pillHeight();
    disc_ = Layer::create();
    disc_->setName("bubbleDisc");
    disc_->setBounds({0, 0, P, P});
    disc_->setHidden(true);
    goo_ = std::make_unique<IslandGoo>(gooRoot_, bounds, disc_);
    goo_->onSweep = [this] {
        if (onReach) onReach();
    };

    slotGlow_ = Layer::create();
    slotGlow_->setName("slotGlow");
    slotGlow_->setOpacity(0);
    root_->addSublayer(slotGlow_);
    root_->addSublayer(disc_);
    dot_ = Layer::create();
    dot_->setName("bubbleDot");
    dot_->setBounds({0, 0, 6, 6});
    dot_->setCornerRadius(3);
    dot_->setBorderWidth(1);
    dot_->setBorderColor(Theme::pillBlack());
    dot_->setHidden(true);
    disc_->addSublayer(dot_);
    count_ = TextLayer::create();
    count_->setName("stackCount");
    count_->setAlignment(TextLayer::Alignment::Center);
    count_->setBackgroundColor(Theme::pillBlack());
    count_->setBorderColor(faintEdge());
    count_->setBorderWidth(1);
    count_->setContentsScale(2);
    count_->setHidden(true);
    // At the bottom of the bubble's layers: the fanned coins spring out over the count, which
    // speaks for the folded stack only.
    root_->insertSublayer(count_, 0);
}

double IslandBubble::edgeOf(PillPlacement::Side side) const {
    const Shape& pill = wing_.geometry().pill;
    return side == PillPlacement::Side::right ? pill.right : pill.left;
}

Goo::Frame IslandBubble::restFrame(PillPlacement::Side side) const { return IslandGoo::rest(edgeOf(side), dirOf(side)); }

QRectF IslandBubble::square(PillPlacement::Side side) const {
    const double P = NotchLayout::pillHeight();
    const Shape& pill = wing_.geometry().pill;
    const double x = side == PillPlacement::Side::right ? pill.right + Goo::bubbleGap : pill.left - Goo::bubbleGap - P;
    return {x, top() - P, P, P};
}

// ---------------------------------------------------------------- who is in the bubble

std::optional<QString> IslandBubble::session() const {
    if (wing_.fit().bubble != PillFit::Bubble::agents) return std::nullopt;
    return agent(PillFit::Coin{PillFit::Bubble::agents, 0});
}

std::optional<QString> IslandBubble::agent(const PillFit::Coin& coin) const {
    const PillFit& fit = wing_.fit();
    if (coin.kind != PillFit::Bubble::agents || !fit.stack.contains(PillFit::Bubble::agents)) return std::nullopt;
    const QStringList& rank = wing_.agents();
    const QStringList inBubble = fit.restInBubble ? rank.mid(fit.faces) : rank;
    if (coin.agent < 0 || coin.agent >= inBubble.size()) return std::nullopt;
    return inBubble[coin.agent];
}

// ---------------------------------------------------------------- the bubble pass

void IslandBubble::update(const std::optional<On>& wanted) {
    if (absorbing_) return;
    const std::optional<On> old = on_;
    if (wanted) fill(wanted->kind);
    // The rims follow the wanted bubble (they fade in after a split brings it out).
    on_ = wanted;
    layoutRims(!wanted || scattered_ ? 0 : int(PillPins::coins(wing_.fit()).size()), !old);
    if (!old && !wanted) return;
    if ((!old || !wanted || old->side != wanted->side || old->kind != wanted->kind) && onReach) onReach();
    if (old && !wanted) {
        // The pill has room for every item again: what the disc carried lands in its wing
        // as the disc merges, not left in the disc that goes.
        giveBack();
        merge(old->side);
    } else if (!old) {
        goo_->split(edgeOf(wanted->side), dirOf(wanted->side), top());
    } else if (old->side != wanted->side) {
        goo_->show(restFrame(wanted->side), top());
    } else if (old->kind != wanted->kind) {
        if (flipStep_ != 0) {
            flip(flipStep_);
        } else {
            IslandMoves::bump(disc_, 0.8);
        }
    }
}

void IslandBubble::refill() {
    if (on_) fill(on_->kind);
}

void IslandBubble::fill(PillFit::Bubble kind) {
    Transaction::Scope scope;
    const double b = NotchLayout::pillHeight() / 2;
    const LayerPtr bars = wing_.glyph(PillFit::Bubble::music, std::nullopt);
    const LayerPtr ring = wing_.glyph(PillFit::Bubble::timer, std::nullopt);
    if (kind != PillFit::Bubble::timer && ring && ring->superlayer() == disc_.get()) wing_.home(ring);
    if (kind != PillFit::Bubble::music && bars && bars->superlayer() == disc_.get()) wing_.home(bars);
    const std::optional<QString> session = kind == PillFit::Bubble::agents ? this->session() : std::nullopt;
    const LayerPtr face = session ? wing_.glyph(PillFit::Bubble::agents, session) : nullptr;
    for (const LayerPtr& other : wing_.agentFaces())
        if (other->superlayer() == disc_.get() && other != face) wing_.home(other);
    dot_->setHidden(!(kind == PillFit::Bubble::agents && wing_.mascots()));
    switch (kind) {
    case PillFit::Bubble::music:
        if (bars) {
            if (bars->superlayer() != disc_.get()) disc_->addSublayer(bars);
            bars->setFrame({b - 12.5, b - 8, 25, 16});
        }
        break;
    case PillFit::Bubble::timer:
        if (ring->superlayer() != disc_.get()) disc_->addSublayer(ring);
        ring->setPosition({b, b});
        break;
    case PillFit::Bubble::agents:
        if (face) {
            if (face->superlayer() != disc_.get()) disc_->insertSublayerBelow(face, dot_.get());
            face->setHidden(false);
            const double D = IslandPlace::faceSize(), grow = 0.075 * D;
            face->setFrame({b - D / 2 - grow, b - D / 2 - grow, D + 2 * grow, D + 2 * grow});
            dot_->setBackgroundColor(NoticeGlow::color(wing_.waits(*session) ? NoticeGlow::Tone::needsYou()
                                                                             : NoticeGlow::Tone::info()));
            dot_->setPosition({b + D / 2 - 2, b - D / 2 + 2});
        }
        break;
    }
}

void IslandBubble::giveBack() {
    bool gave = false;
    {
        Transaction::Scope scope;
        for (const PillFit::Bubble kind : {PillFit::Bubble::music, PillFit::Bubble::timer})
            if (const LayerPtr glyph = wing_.glyph(kind, std::nullopt); glyph && glyph->superlayer() == disc_.get()) {
                wing_.home(glyph);
                gave = true;
            }
        for (const LayerPtr& face : wing_.agentFaces())
            if (face->superlayer() == disc_.get()) {
                wing_.home(face);
                gave = true;
            }
    }
    // Framed in the disc until now: the wings lay them out in their places.
    if (gave && onHome) onHome();
}

void IslandBubble::layoutRims(int count, bool fadeIn) {
    if (!on_ || count < 2) {
        for (const auto& rim : rims_)
            rim->setHidden(true);
        count_->setHidden(true);
        return;
    }
    const double P = NotchLayout::pillHeight();
    const QRectF sq = square(on_->side);
    const double dir = dirOf(on_->side), cx = sq.center().x(), cy = sq.center().y();
    const QList<BubbleStack::Rim> rims = BubbleStack::rimsFor(count, cx, P / 2, dir);
    Transaction::Scope scope;
    const QString text = QStringLiteral("+") + QString::number(count - 1);
    const double w = std::ceil(QFontMetricsF(countFont()).horizontalAdvance(text) + 9);
    count_->setFont(countFont());
    count_->setForegroundColor(Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light)
                                                           : QColor(Qt::white));
    count_->setString(text);
    count_->setCornerRadius(7);
    count_->setFrame({cx + dir * 0.42 * P - w / 2, sq.top() - 2, w, 14});
    count_->setHidden(false);
    for (int i = 0; i < int(rims_.size()); ++i) {
        const auto& rim = rims_[i];
        if (i >= rims.size()) {
            rim->setHidden(true);
            continue;
        }
        const bool appearing = fadeIn || rim->hidden();
        QPainterPath path;
        path.addEllipse(QPointF(rims[i].x, cy), rims[i].r, rims[i].r);
        rim->setPath(path);
        rim->setHidden(false);
        if (appearing && !IslandMoves::reduced()) {
            BasicAnimation fade("opacity", 0.0, 1.0, 0.18);
            fade.beginTime = rim->currentTime() + (fadeIn ? 0.42 : 0) + 0.05 * i;
            fade.fillMode = FillMode::Backwards;
            rim->addAnimation(fade, "fade");
        }
    }
}

void IslandBubble::merge(PillPlacement::Side side) {
    if (onHideLabel) onHideLabel();
    if (IslandMoves::reduced() || goo_->ball()->hidden()) {
        hideGoo();
        return;
    }
    QPointer<IslandBubble> self(this);
    goo_->merge(edgeOf(side), dirOf(side), top(), [self] {
        if (self) self->hideGoo();
    });
}

// The goo goes only while no bubble is on: a split begun meanwhile keeps it.
void IslandBubble::hideGoo() {
    if (on_) return;
    goo_->hide();
    if (onReach) onReach();
}

// ---------------------------------------------------------------- the fan

void IslandBubble::scatter() {
    const QList<PillFit::Coin> coins = PillPins::coins(wing_.fit());
    if (!on_ || coins.size() < 2) return;
    const double P = NotchLayout::pillHeight();
    const int wantedDiscs = coins.size() > 3 ? 3 : int(coins.size()) - 1;
    while (int(scatterDiscs_.size()) < wantedDiscs) {
        auto disc = Layer::create();
        disc->setName("scatter");
        disc->setBackgroundColor(Theme::pillBlack());
        root_->insertSublayerBelow(disc, disc_.get());
        scatterDiscs_.push_back(disc);
    }
    scattered_ = true;
    const QRectF sq = square(on_->side);
    const QList<double> centres = BubbleStack::scatter(std::min(int(scatterDiscs_.size()) + 1, int(coins.size())),
                                                       sq.center().x(), P, dirOf(on_->side));
    {
        Transaction::Scope scope;
        for (const auto& rim : rims_)
            rim->setHidden(true);
        for (int i = 0; i < int(scatterDiscs_.size()); ++i) {
            const LayerPtr& disc = scatterDiscs_[i];
            if (i + 1 >= centres.size()) {
                disc->setHidden(true);
                continue;
            }
            disc->removeAnimation("gather");
            disc->setBounds({0, 0, P, P});
            disc->setCornerRadius(P / 2);
            disc->setPosition({centres[i + 1], sq.center().y()});
            disc->setHidden(false);
            disc->setOpacity(1);
            carry(coins[i + 1], disc);
        }
    }
    if (onReach) onReach();
    if (IslandMoves::reduced()) return;
    for (int i = 0; i < int(scatterDiscs_.size()); ++i) {
        const LayerPtr& disc = scatterDiscs_[i];
        if (disc->hidden()) continue;
        const double begin = disc->currentTime() + 0.03 * i;
        SpringAnimation out("position.x", sq.center().x(), disc->position().x(), 0.7, 300, 17);
        out.duration = out.settlingDuration();
        out.beginTime = begin;
        out.fillMode = FillMode::Backwards;
        disc->addAnimation(out, "position.x");
        SpringAnimation grow("transform.scale", 0.7, 1.0, 0.7, 300, 17);
        grow.duration = grow.settlingDuration();
        grow.beginTime = begin;
        grow.fillMode = FillMode::Backwards;
        disc->addAnimation(grow, "transform.scale");
    }
}

void IslandBubble::carry(const PillFit::Coin& coin, const LayerPtr& disc) {
    const double b = disc->bounds().width() / 2;
    switch (coin.kind) {
    case PillFit::Bubble::music:
        if (const LayerPtr bars = wing_.glyph(PillFit::Bubble::music, std::nullopt)) {
            disc->addSublayer(bars);
            bars->setOpacity(1);
            bars->setFrame({b - 12.5, b - 8, 25, 16});
        }
        break;
    case PillFit::Bubble::timer:
        if (const LayerPtr ring = wing_.glyph(PillFit::Bubble::timer, std::nullopt)) {
            disc->addSublayer(ring);
            ring->setHidden(false);
            ring->setPosition({b, b});
        }
        break;
    case PillFit::Bubble::agents:
        if (const auto id = agent(coin)) {
            if (const LayerPtr face = wing_.glyph(PillFit::Bubble::agents, id)) {
                disc->addSublayer(face);
                face->setHidden(false);
                const double D = IslandPlace::faceSize(), grow = 0.075 * D;
                face->setFrame({b - D / 2 - grow, b - D / 2 - grow, D + 2 * grow, D + 2 * grow});
            }
        }
        break;
    }
}

void IslandBubble::gather() {
    if (!scattered_) return;
    scattered_ = false;
    {
        Transaction::Scope scope;
        QPointer<IslandBubble> self(this);
        Transaction::setCompletion([self] {
            // A fan opened again meanwhile keeps its discs.
            if (!self || self->scattered_) return;
            for (const LayerPtr& disc : self->scatterDiscs_)
                disc->setHidden(true);
            self->homeScattered();
            if (self->onReach) self->onReach();
        });
        if (on_ && !IslandMoves::reduced()) {
            const double home = square(on_->side).center().x();
            for (const LayerPtr& disc : scatterDiscs_) {
                if (disc->hidden()) continue;
                AnimationGroup fold;
                fold.animations = {std::make_shared<BasicAnimation>("position.x", disc->position().x(), home),
                                   std::make_shared<BasicAnimation>("transform.scale", 1.0, 0.7),
                                   std::make_shared<BasicAnimation>("opacity", 1.0, 0.0)};
                fold.duration = 0.2;
                fold.timingFunction = MediaTimingFunction(0.4, 0, 0.6, 1);
                disc->addAnimation(fold, "gather");
                disc->setOpacity(0);
            }
        }
    }
    layoutRims(int(PillPins::coins(wing_.fit()).size()), false);
}

void IslandBubble::homeScattered() {
    {
        Transaction::Scope scope;
        for (const LayerPtr& disc : scatterDiscs_) {
            const std::vector<LayerPtr> inside = disc->sublayers();
            for (const LayerPtr& layer : inside)
                wing_.home(layer);
        }
    }
    if (onHome) onHome();
    if (on_) fill(on_->kind);
}

QList<QRectF> IslandBubble::scatterRects() const {
    if (!scattered_ || !on_) return {};
    const double P = NotchLayout::pillHeight();
    const QRectF sq = square(on_->side);
    const int coins = int(PillPins::coins(wing_.fit()).size());
    QList<QRectF> rects;
    for (double x : BubbleStack::scatter(std::min(int(scatterDiscs_.size()) + 1, coins), sq.center().x(), P,
                                         dirOf(on_->side)))
        rects << QRectF(x - P / 2, sq.top(), P, P);
    return rects;
}

std::optional<std::pair<int, PillFit::Coin>> IslandBubble::scatterHit(const QPointF& point) const {
    const QList<QRectF> rects = scatterRects();
    const QList<PillFit::Coin> coins = PillPins::coins(wing_.fit());
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].adjusted(-3, -2, 3, 2).contains(point)) {
            if (i < coins.size()) return std::pair{i, coins[i]};
            return std::nullopt;
        }
    return std::nullopt;
}

IslandBubble::Hover IslandBubble::hover(bool over, const QPointF& point) {
    if (over && !scattered_ && !press_ && PillPins::coins(wing_.fit()).size() >= 2) {
        scatter();
    } else if (!over && scattered_) {
        gather();
    }
    Hover out;
    if (!over || !on_) return out;
    out.off = false;
    // The item under the pointer gets its label; between items, or on the label itself, the
    // label stays as it is.
    if (const auto hit = scatterHit(point)) {
        out.item = std::pair{scatterRects()[hit->first], hit->second};
    } else if (const QRectF sq = square(on_->side); sq.contains(point)) {
        out.item = std::pair{sq, PillFit::Coin{on_->kind, 0}};
    }
    return out;
}

QRegion IslandBubble::reach(const std::optional<QRectF>& label) const {
    const double H = top();
    QRegion reach = goo_->sweep() | dragSweep_;
    const auto cover = [&](const QPainterPath& path) { reach |= IslandGoo::region(path, H); };
    if (on_ && morph_.mode() != IslandMode::expanded) {
        const double P = NotchLayout::pillHeight();
        const QRectF sq = square(on_->side);
        const double dir = dirOf(on_->side);
        const auto disc = [&](QPointF centre, double r) {
            QPainterPath path;
            path.addEllipse(centre, r + 2, r + 2);
            cover(path);
        };
        // The disc with its rims behind it, the goo at rest between it and the pill, the fan.
        disc(sq.center(), P / 2);
        for (const BubbleStack::Rim& rim : BubbleStack::rimsFor(3, sq.center().x(), P / 2, dir))
            disc({rim.x, sq.center().y()}, rim.r);
        for (const QRectF& coin : scatterRects())
            disc(coin.center(), P / 2);
        const Goo::Frame rest = restFrame(on_->side);
        cover(IslandGoo::neckPath(rest, H));
        cover(IslandGoo::ellipse(rest.end.x, rest.end.y, rest.endR, rest.endR, H));
        cover(IslandGoo::ellipse(rest.ball.x, rest.ball.y, rest.rx + 2, rest.ry + 2, H));
        if (!count_->hidden()) {
            QPainterPath badge;
            badge.addRoundedRect(count_->frame().adjusted(-1, -1, 1, 1), 8, 8);
            cover(badge);
        }
        if (label) {
            QPainterPath card;
            card.addRoundedRect(*label, 18, 18);
            cover(card);
        }
    }
    return reach;
}

std::optional<QRectF> IslandBubble::hoverRect(const std::optional<QRectF>& label) const {
    if (!on_ || morph_.mode() == IslandMode::expanded) return std::nullopt;
    QRectF area = square(on_->side);
    for (const QRectF& r : scatterRects())
        area |= r;
    // The label hanging below an item, and the gap above it, keep the hover.
    if (label) area |= *label;
    return area;
}

// ---------------------------------------------------------------- turn, raise and flip

bool IslandBubble::scroll(const QPointF& point, double delta, bool precise, Qt::ScrollPhase phase) {
    if (!on_ || wing_.fit().stack.size() < 2) return false;
    if (!square(on_->side).adjusted(-4, -4, 4, 4).contains(point)) return false;
    // The glide after a flick is not the user's: a stack turned by it would run on alone.
    if (phase == Qt::ScrollMomentum) return true;
    if (phase == Qt::ScrollBegin) scrolled_ = 0;
    scrolled_ += precise ? delta : 12 * delta;
    if (std::abs(scrolled_) < 14) return true;
    const int step = scrolled_ > 0 ? -1 : 1;
    scrolled_ = 0;
    turnStack(step);
    return true;
}

void IslandBubble::turnStack(int step) {
    const PillFit& fit = wing_.fit();
    if (fit.stack.size() < 2) return;
    pins_.scroll(fit.stack, fit.bubble, step);
    flipStep_ = step;
    if (onRefit) onRefit();
    flipStep_ = 0;
}

// A kind that asks for attention comes to the front of the bubble stack with a flip.
void IslandBubble::raise(PillFit::Bubble kind) {
    const PillFit& fit = wing_.fit();
    if (fit.stack.size() < 2 || !fit.stack.contains(kind) || fit.bubble == kind) return;
    gather();
    pins_.raise(kind);
    flipStep_ = 1;
    if (onRefit) onRefit();
    flipStep_ = 0;
}

void IslandBubble::flip(int step) {
    if (IslandMoves::reduced()) return;
    const double s = step >= 1 ? 1 : -1;
    SpringAnimation drop("transform.translation.y", -14 * s, 0.0, 0.7, 320, 20);
    drop.duration = drop.settlingDuration();
    disc_->addAnimation(drop, "transform.translation.y");
    SpringAnimation tilt("transform.rotation.x", 1.1 * s, 0.0, 0.7, 320, 20);
    tilt.duration = tilt.settlingDuration();
    disc_->addAnimation(tilt, "transform.rotation.x");
    BasicAnimation fade("opacity", 0.0, 1.0, 0.14);
    disc_->addAnimation(fade, "flip-fade");
}

} // namespace vetra
