// The bubble beside a compact or standard pill: what it holds, its stack rims and count,
// the fan of stacked items, and how items go home. Part of IslandView.
#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Notch/WingIcons.h"

#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPointer>

namespace vetra {

namespace {

QFont countFont() { return Theme::font(Theme::Face::text, 10, 600); }

} // namespace

void IslandView::buildBubble() {
    const QRectF bounds(0, 0, width(), height());
    auto framed = [&](const QString& name) {
        auto layer = Layer::create();
        layer->setName(name);
        layer->setFrame(bounds);
        return layer;
    };
    // The goo lies under the pill, so the end circle and the neck's root are covered by it;
    // the disc and its fan ride above.
    gooRoot_ = framed("gooRoot");
    root_->insertSublayerBelow(gooRoot_, clip_.get());
    bubbleRoot_ = framed("bubbleRoot");
    root_->insertSublayerAbove(bubbleRoot_, clip_.get());
    for (auto& rim : stackRims_) {
        rim = ShapeLayer::create();
        rim->setFrame(bounds);
        rim->setFillColor(Theme::pillBlack());
        QColor edge(Qt::white);
        edge.setAlphaF(0.16f);
        rim->setStrokeColor(edge);
        rim->setLineWidth(1);
        rim->setHidden(true);
        gooRoot_->addSublayer(rim);
    }
    auto goo = [&](const QString& name) {
        auto layer = ShapeLayer::create();
        layer->setName(name);
        layer->setFrame(bounds);
        layer->setFillColor(Theme::pillBlack());
        layer->setHidden(true);
        gooRoot_->addSublayer(layer);
        return layer;
    };
    gooEnd_ = goo("gooEnd");
    gooNeck_ = goo("gooNeck");
    gooBall_ = goo("gooBall");

    slotGlow_ = Layer::create();
    slotGlow_->setName("slotGlow");
    slotGlow_->setOpacity(0);
    bubbleRoot_->addSublayer(slotGlow_);
    const double P = NotchLayout::pillHeight();
    bubbleDisc_ = Layer::create();
    bubbleDisc_->setName("bubbleDisc");
    bubbleDisc_->setBounds({0, 0, P, P});
    bubbleDisc_->setHidden(true);
    bubbleRoot_->addSublayer(bubbleDisc_);
    bubbleDot_ = Layer::create();
    bubbleDot_->setName("bubbleDot");
    bubbleDot_->setBounds({0, 0, 6, 6});
    bubbleDot_->setCornerRadius(3);
    bubbleDot_->setBorderWidth(1);
    bubbleDot_->setBorderColor(Theme::pillBlack());
    bubbleDot_->setHidden(true);
    bubbleDisc_->addSublayer(bubbleDot_);
    stackCount_ = TextLayer::create();
    stackCount_->setName("stackCount");
    stackCount_->setAlignment(TextLayer::Alignment::Center);
    stackCount_->setBackgroundColor(Theme::pillBlack());
    QColor edge(Qt::white);
    edge.setAlphaF(0.16f);
    stackCount_->setBorderColor(edge);
    stackCount_->setBorderWidth(1);
    stackCount_->setContentsScale(2);
    stackCount_->setHidden(true);
    // At the bottom of the bubble's layers: the fanned coins spring out over the count, which
    // speaks for the folded stack only.
    bubbleRoot_->insertSublayer(stackCount_, 0);
    buildFades();
}

double IslandView::edgeOf(PillPlacement::Side side) const {
    return side == PillPlacement::Side::right ? geometry_.pill.right : geometry_.pill.left;
}

QRectF IslandView::bubbleSquare(PillPlacement::Side side) const {
    const double P = NotchLayout::pillHeight();
    const double x = side == PillPlacement::Side::right ? geometry_.pill.right + Goo::bubbleGap : geometry_.pill.left - Goo::bubbleGap - P;
    return {x, geometry_.height - P, P, P};
}

// ---------------------------------------------------------------- who is in the bubble

std::optional<QString> IslandView::bubbleSession() const {
    if (fit_.bubble != PillFit::Bubble::agents) return std::nullopt;
    return agent(PillFit::Coin{PillFit::Bubble::agents, 0});
}

std::optional<QString> IslandView::agent(const PillFit::Coin& coin) const {
    if (coin.kind != PillFit::Bubble::agents || !fit_.stack.contains(PillFit::Bubble::agents)) return std::nullopt;
    const QStringList inBubble = fit_.restInBubble ? petRank_.mid(fit_.faces) : petRank_;
    if (coin.agent < 0 || coin.agent >= inBubble.size()) return std::nullopt;
    return inBubble[coin.agent];
}

// ---------------------------------------------------------------- the bubble pass

void IslandView::updateBubble() {
    if (absorbing_) return;
    std::optional<BubbleOn> wanted;
    if (widthCap_ != PillWidth::wide && mode_ == IslandMode::collapsed && !moving_ && !restBare() && !tucked_ &&
        fit_.bubble)
        wanted = BubbleOn{*fit_.bubble, fit_.bubbleSide};
    const std::optional<BubbleOn> old = bubbleOn_;
    if (wanted) fillBubble(wanted->kind);
    // The rims follow the wanted bubble (they fade in after a split brings it out).
    bubbleOn_ = wanted;
    layoutRims(!wanted || scattered_ ? 0 : int(PillPins::coins(fit_).size()), !old);
    if (!old && !wanted) return;
    if (!old || !wanted || old->side != wanted->side || old->kind != wanted->kind) updateTrackingAreas();
    if (old && !wanted) {
        merge(old->side);
    } else if (!old) {
        split(wanted->side);
    } else if (old->side != wanted->side) {
        showGoo(restFrame(wanted->side));
    } else if (old->kind != wanted->kind) {
        if (flipStep_ != 0) {
            flip(flipStep_);
        } else {
            bump(bubbleDisc_, 0.8);
        }
    }
}

void IslandView::fillBubble(PillFit::Bubble kind) {
    Transaction::Scope scope;
    const double b = NotchLayout::pillHeight() / 2;
    const LayerPtr bars = bars_ ? bars_->layer() : nullptr;
    if (kind != PillFit::Bubble::timer && liveRingBox_->superlayer() == bubbleDisc_.get())
        liveLayer_->addSublayer(liveRingBox_);
    if (kind != PillFit::Bubble::music && bars && bars->superlayer() == bubbleDisc_.get()) {
        faceLayer_->addSublayer(bars);
        layoutMusic();
    }
    const std::optional<QString> session = kind == PillFit::Bubble::agents ? bubbleSession() : std::nullopt;
    for (auto it = pets_.constBegin(); it != pets_.constEnd(); ++it)
        if (it.value()->superlayer() == bubbleDisc_.get() && it.key() != session) petsLayer_->addSublayer(it.value());
    bubbleDot_->setHidden(!(kind == PillFit::Bubble::agents && mascotShown_));
    switch (kind) {
    case PillFit::Bubble::music:
        if (bars) {
            if (bars->superlayer() != bubbleDisc_.get()) bubbleDisc_->addSublayer(bars);
            bars->setFrame({b - 12.5, b - 8, 25, 16});
        }
        break;
    case PillFit::Bubble::timer:
        if (liveRingBox_->superlayer() != bubbleDisc_.get()) bubbleDisc_->addSublayer(liveRingBox_);
        liveRingBox_->setPosition({b, b});
        break;
    case PillFit::Bubble::agents:
        if (const LayerPtr face = session ? pets_.value(*session) : nullptr) {
            if (face->superlayer() != bubbleDisc_.get()) bubbleDisc_->insertSublayerBelow(face, bubbleDot_.get());
            face->setHidden(false);
            const double D = petSize(), grow = 0.075 * D;
            face->setFrame({b - D / 2 - grow, b - D / 2 - grow, D + 2 * grow, D + 2 * grow});
            bubbleDot_->setBackgroundColor(NoticeGlow::color(petWaiting_.contains(*session)
                                                                 ? NoticeGlow::Tone::needsYou()
                                                                 : NoticeGlow::Tone::info()));
            bubbleDot_->setPosition({b + D / 2 - 2, b - D / 2 + 2});
        }
        break;
    }
}

void IslandView::layoutRims(int count, bool fadeIn) {
    if (!bubbleOn_ || count < 2) {
        for (const auto& rim : stackRims_)
            rim->setHidden(true);
        stackCount_->setHidden(true);
        return;
    }
    const double P = NotchLayout::pillHeight();
    const QRectF square = bubbleSquare(bubbleOn_->side);
    const double dir = dirOf(bubbleOn_->side), cx = square.center().x(), cy = square.center().y();
    const QList<BubbleStack::Rim> rims = BubbleStack::rimsFor(count, cx, P / 2, dir);
    Transaction::Scope scope;
    const QString text = QStringLiteral("+") + QString::number(count - 1);
    const double w = std::ceil(QFontMetricsF(countFont()).horizontalAdvance(text) + 9);
    stackCount_->setFont(countFont());
    stackCount_->setForegroundColor(Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light)
                                                                : QColor(Qt::white));
    stackCount_->setString(text);
    stackCount_->setCornerRadius(7);
    stackCount_->setFrame({cx + dir * 0.42 * P - w / 2, square.top() - 2, w, 14});
    stackCount_->setHidden(false);
    for (int i = 0; i < int(stackRims_.size()); ++i) {
        const auto& rim = stackRims_[i];
        if (i >= rims.size()) {
            rim->setHidden(true);
            continue;
        }
        const bool appearing = fadeIn || rim->hidden();
        QPainterPath path;
        path.addEllipse(QPointF(rims[i].x, cy), rims[i].r, rims[i].r);
        rim->setPath(path);
        rim->setHidden(false);
        if (appearing && !reduceMotion()) {
            BasicAnimation fade("opacity", 0.0, 1.0, 0.18);
            fade.beginTime = rim->currentTime() + (fadeIn ? 0.42 : 0) + 0.05 * i;
            fade.fillMode = FillMode::Backwards;
            rim->addAnimation(fade, "fade");
        }
    }
}

// ---------------------------------------------------------------- the fan

void IslandView::scatter() {
    const QList<PillFit::Coin> coins = PillPins::coins(fit_);
    if (!bubbleOn_ || coins.size() < 2) return;
    const double P = NotchLayout::pillHeight();
    const int wantedDiscs = coins.size() > 3 ? 3 : int(coins.size()) - 1;
    while (int(scatterDiscs_.size()) < wantedDiscs) {
        auto disc = Layer::create();
        disc->setName("scatter");
        disc->setBackgroundColor(Theme::pillBlack());
        bubbleRoot_->insertSublayerBelow(disc, bubbleDisc_.get());
        scatterDiscs_.push_back(disc);
    }
    scattered_ = true;
    const QRectF square = bubbleSquare(bubbleOn_->side);
    const QList<double> centres =
        BubbleStack::scatter(std::min(int(scatterDiscs_.size()) + 1, int(coins.size())), square.center().x(), P,
                             dirOf(bubbleOn_->side));
    {
        Transaction::Scope scope;
        for (const auto& rim : stackRims_)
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
            disc->setPosition({centres[i + 1], square.center().y()});
            disc->setHidden(false);
            disc->setOpacity(1);
            carry(coins[i + 1], disc);
        }
    }
    updateTrackingAreas();
    if (reduceMotion()) return;
    for (int i = 0; i < int(scatterDiscs_.size()); ++i) {
        const LayerPtr& disc = scatterDiscs_[i];
        if (disc->hidden()) continue;
        const double begin = disc->currentTime() + 0.03 * i;
        SpringAnimation out("position.x", square.center().x(), disc->position().x(), 0.7, 300, 17);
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

void IslandView::carry(const PillFit::Coin& coin, const LayerPtr& disc) {
    const double b = disc->bounds().width() / 2;
    switch (coin.kind) {
    case PillFit::Bubble::music:
        if (bars_) {
            disc->addSublayer(bars_->layer());
            bars_->layer()->setOpacity(1);
            bars_->layer()->setFrame({b - 12.5, b - 8, 25, 16});
        }
        break;
    case PillFit::Bubble::timer:
        disc->addSublayer(liveRingBox_);
        liveRingBox_->setHidden(false);
        liveRingBox_->setPosition({b, b});
        break;
    case PillFit::Bubble::agents:
        if (const auto id = agent(coin)) {
            if (const LayerPtr face = pets_.value(*id)) {
                disc->addSublayer(face);
                face->setHidden(false);
                const double D = petSize(), grow = 0.075 * D;
                face->setFrame({b - D / 2 - grow, b - D / 2 - grow, D + 2 * grow, D + 2 * grow});
            }
        }
        break;
    }
}

void IslandView::gather() {
    if (!scattered_) return;
    scattered_ = false;
    {
        Transaction::Scope scope;
        QPointer<IslandView> self(this);
        Transaction::setCompletion([self] {
            // A fan opened again meanwhile keeps its discs.
            if (!self || self->scattered_) return;
            for (const LayerPtr& disc : self->scatterDiscs_)
                disc->setHidden(true);
            self->homeScattered();
            self->updateTrackingAreas();
        });
        if (bubbleOn_ && !reduceMotion()) {
            const double home = bubbleSquare(bubbleOn_->side).center().x();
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
    layoutRims(int(PillPins::coins(fit_).size()), false);
}

void IslandView::homeScattered() {
    {
        Transaction::Scope scope;
        const Layer* bars = bars_ ? bars_->layer().get() : nullptr;
        for (const LayerPtr& disc : scatterDiscs_) {
            const std::vector<LayerPtr> inside = disc->sublayers();
            for (const LayerPtr& layer : inside) {
                if (layer.get() == bars) {
                    faceLayer_->addSublayer(layer);
                } else if (layer == liveRingBox_) {
                    liveLayer_->addSublayer(layer);
                } else {
                    petsLayer_->addSublayer(layer);
                }
            }
        }
    }
    layoutSlots();
    if (bubbleOn_) fillBubble(bubbleOn_->kind);
}

QList<QRectF> IslandView::scatterRects() const {
    if (!scattered_ || !bubbleOn_) return {};
    const double P = NotchLayout::pillHeight();
    const QRectF square = bubbleSquare(bubbleOn_->side);
    const int coins = int(PillPins::coins(fit_).size());
    QList<QRectF> rects;
    for (double x : BubbleStack::scatter(std::min(int(scatterDiscs_.size()) + 1, coins), square.center().x(), P,
                                         dirOf(bubbleOn_->side)))
        rects << QRectF(x - P / 2, square.top(), P, P);
    return rects;
}

std::optional<std::pair<int, PillFit::Coin>> IslandView::scatterHit(const QPointF& point) const {
    const QList<QRectF> rects = scatterRects();
    const QList<PillFit::Coin> coins = PillPins::coins(fit_);
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].adjusted(-3, -2, 3, 2).contains(point)) {
            if (i < coins.size()) return std::pair{i, coins[i]};
            return std::nullopt;
        }
    return std::nullopt;
}

QRegion IslandView::regionOf(const QPainterPath& path) const {
    return QRegion(QTransform(1, 0, 0, -1, 0, geometry_.height).map(path).toFillPolygon().toPolygon(), Qt::WindingFill);
}

void IslandView::updateTrackingAreas() {
    QRegion reach = gooSweep_ | dragSweep_;
    const auto cover = [&](const QPainterPath& path) { reach |= regionOf(path); };
    if (bubbleOn_ && mode_ != IslandMode::expanded) {
        const double P = NotchLayout::pillHeight();
        const QRectF square = bubbleSquare(bubbleOn_->side);
        const double dir = dirOf(bubbleOn_->side);
        const auto disc = [&](QPointF centre, double r) {
            QPainterPath path;
            path.addEllipse(centre, r + 2, r + 2);
            cover(path);
        };
        // The disc with its rims behind it, the goo at rest between it and the pill, the fan.
        disc(square.center(), P / 2);
        for (const BubbleStack::Rim& rim : BubbleStack::rimsFor(3, square.center().x(), P / 2, dir))
            disc({rim.x, square.center().y()}, rim.r);
        for (const QRectF& coin : scatterRects())
            disc(coin.center(), P / 2);
        const Goo::Frame rest = restFrame(bubbleOn_->side);
        cover(neckPath(rest));
        cover(ellipse(rest.end.x, rest.end.y, rest.endR, rest.endR));
        cover(ellipse(rest.ball.x, rest.ball.y, rest.rx + 2, rest.ry + 2));
        if (!stackCount_->hidden()) {
            QPainterPath badge;
            badge.addRoundedRect(stackCount_->frame().adjusted(-1, -1, 1, 1), 8, 8);
            cover(badge);
        }
        if (bubbleLabelOn_) {
            QPainterPath label;
            label.addRoundedRect(bubbleLabelOn_->rect, 18, 18);
            cover(label);
        }
    }
    reach_ = reach;
    if (onTrackingAreas) onTrackingAreas();
}

std::optional<QRectF> IslandView::bubbleHoverRect() const {
    if (!bubbleOn_ || mode_ == IslandMode::expanded) return std::nullopt;
    QRectF area = bubbleSquare(bubbleOn_->side);
    for (const QRectF& r : scatterRects())
        area |= r;
    // The label hanging below an item, and the gap above it, keep the hover.
    if (bubbleLabelOn_) area |= bubbleLabelOn_->rect;
    return area;
}

// ---------------------------------------------------------------- home, flip and bump

void IslandView::homeAll() {
    updateBubble();
    Transaction::Scope scope;
    if (bars_ && bars_->layer()->superlayer() != faceLayer_.get()) {
        faceLayer_->addSublayer(bars_->layer());
        layoutMusic();
    }
    if (liveRingBox_->superlayer() != liveLayer_.get()) liveLayer_->addSublayer(liveRingBox_);
    for (const LayerPtr& face : std::as_const(pets_)) {
        face->setHidden(false);
        if (face->superlayer() != petsLayer_.get()) petsLayer_->addSublayer(face);
    }
    liveText_->setHidden(false);
    shelfBadge_->setHidden(false);
    showVetra(vetraWanted());
}

void IslandView::turnStack(int step) {
    if (fit_.stack.size() < 2) return;
    pins_.scroll(fit_.stack, fit_.bubble, step);
    flipStep_ = step;
    refit();
    flipStep_ = 0;
}

void IslandView::flip(int step) {
    if (reduceMotion()) return;
    const double s = step >= 1 ? 1 : -1;
    SpringAnimation drop("transform.translation.y", -14 * s, 0.0, 0.7, 320, 20);
    drop.duration = drop.settlingDuration();
    bubbleDisc_->addAnimation(drop, "transform.translation.y");
    SpringAnimation tilt("transform.rotation.x", 1.1 * s, 0.0, 0.7, 320, 20);
    tilt.duration = tilt.settlingDuration();
    bubbleDisc_->addAnimation(tilt, "transform.rotation.x");
    BasicAnimation fade("opacity", 0.0, 1.0, 0.14);
    bubbleDisc_->addAnimation(fade, "flip-fade");
}

void IslandView::bump(const LayerPtr& layer, double from) {
    if (reduceMotion()) return;
    SpringAnimation bump("transform.scale", from, 1.0, 0.6, 300, 12);
    bump.duration = bump.settlingDuration();
    layer->addAnimation(bump, "bump");
}

void IslandView::hoverBubble(const std::optional<IslandHover>& hover, const QPointF& point) {
    const bool over = hover == IslandHover::of(IslandHover::Kind::bubble);
    if (over && !scattered_ && !bubblePress_ && PillPins::coins(fit_).size() >= 2) {
        scatter();
    } else if (!over && scattered_) {
        gather();
    }
    if (!over || !bubbleOn_) {
        if (bubbleLabelOn_) hideLabel();
        return;
    }
    // The item under the pointer gets its label; between items, or on the label itself, the
    // label stays as it is.
    std::optional<std::pair<QRectF, PillFit::Coin>> item;
    if (const auto hit = scatterHit(point)) {
        item = std::pair{scatterRects()[hit->first], hit->second};
    } else if (const QRectF square = bubbleSquare(bubbleOn_->side); square.contains(point)) {
        item = std::pair{square, PillFit::Coin{bubbleOn_->kind, 0}};
    }
    if (!item) return;
    const PillFit::Coin& coin = item->second;
    const std::optional<QString> who = agent(coin);
    if (bubbleLabelOn_ && bubbleLabelOn_->kind == coin.kind && bubbleLabelOn_->agent == who) return;
    showLabel(item->first, coin.kind, WingIcons::icon(coin.kind, who));
}

} // namespace vetra
