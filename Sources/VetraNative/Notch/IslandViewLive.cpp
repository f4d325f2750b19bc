// The live line of the island view: a ring and a short text in a wing of the pill.
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NoticeGlow.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QFontMetricsF>

namespace vetra {

namespace {

constexpr double rollBy = 13.5;

bool countsDown(IslandLive::Kind k) {
    return k == IslandLive::Kind::focus || k == IslandLive::Kind::break_ || k == IslandLive::Kind::timer;
}

bool digitCells(IslandLive::Kind k) { return countsDown(k) || k == IslandLive::Kind::stopwatch; }

QColor kindColour(IslandLive::Kind kind) {
    return Theme::ns(NoticeGlow::clockToken(IslandLive::rawValue(kind)), ThemeName::dark);
}

QColor faded(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

void IslandView::buildLive() {
    liveLayer_ = Layer::create();
    liveLayer_->setName("live");
    liveLayer_->setOpacity(0);
    liveRingBox_ = Layer::create();
    liveRingBox_->setBounds({0, 0, 16, 16});
    QPainterPath track;
    track.addEllipse(QRectF(1.125, 1.125, 13.75, 13.75));
    // From the top clockwise round to the top again (y up: the top is y = 8 + r).
    QPainterPath arc;
    const double r = 6.875;
    arc.moveTo(8, 8 + r);
    for (int i = 1; i <= 64; ++i) {
        const double a = M_PI / 2 - 2 * M_PI * i / 64;
        arc.lineTo(8 + r * std::cos(a), 8 + r * std::sin(a));
    }
    liveTrack_ = ShapeLayer::create();
    liveArc_ = ShapeLayer::create();
    for (const auto& [shape, path] : {std::pair{liveTrack_, track}, std::pair{liveArc_, arc}}) {
        shape->setFrame({0, 0, 16, 16});
        shape->setPath(path);
        shape->setFillColor(QColor());
        shape->setLineWidth(2.25);
        shape->setLineCap(LineCap::Round);
    }
    liveFlash_ = ShapeLayer::create();
    liveFlash_->setFrame({0, 0, 16, 16});
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, 16, 16));
    liveFlash_->setPath(disc);
    liveFlash_->setOpacity(0);
    liveIcon_ = Layer::create();
    liveIcon_->setFrame({0, 0, 16, 16});
    liveIcon_->setContentsGravity(ContentsGravity::ResizeAspect);
    liveIcon_->setHidden(true);
    liveDot_ = Layer::create();
    liveDot_->setFrame({12, 0, 5, 5});
    liveDot_->setCornerRadius(2.5);
    liveDot_->setHidden(true);
    for (const LayerPtr& l : {LayerPtr(liveFlash_), LayerPtr(liveTrack_), LayerPtr(liveArc_), liveIcon_, liveDot_})
        liveRingBox_->addSublayer(l);
    liveText_ = Layer::create();
    liveText_->setName("liveText");
    liveLayer_->addSublayer(liveRingBox_);
    liveLayer_->addSublayer(liveText_);
    faceLayer_->addSublayer(liveLayer_);
}

void IslandView::paintLiveColours() {
    const QColor c = kindColour(live_->kind);
    liveArc_->setStrokeColor(c);
    liveTrack_->setStrokeColor(faded(c, 0.2));
    liveFlash_->setFillColor(c);
    liveDot_->setBackgroundColor(c);
}

void IslandView::layoutLive(const std::optional<LiveLine>& old) {
    if (!live_) {
        liveArc_->removeAnimation("pulse");
        exitLive();
        liveWingW_ = 60;
        updateWing();
        layoutVetra(true);
        return;
    }
    const LiveLine& line = *live_;
    const bool digits = digitCells(line.kind);
    const QFont font = Theme::font(digits ? Theme::Face::mono : Theme::Face::text, 13, 500);
    const double t = std::ceil(QFontMetricsF(font).horizontalAdvance(line.text));
    liveTextW_ = t;
    liveWingW_ = NotchLayout::liveWing(t);
    updateWing();
    relayoutGeometry();
    layoutVetra(true);

    const double P = NotchLayout::pillHeight();
    const PillSlots wing = wideSlots();
    liveLayer_->setFrame({wing.liveX, geometry_.height - P, t + 24, P});
    if (wing.liveMirrored) {
        liveRingBox_->setPosition({t + 16, P / 2});
        liveText_->setFrame({0, (P - 18) / 2, t + 2, 18});
    } else {
        liveRingBox_->setPosition({8, P / 2});
        liveText_->setFrame({22, (P - 18) / 2, t + 2, 18});
    }
    paintLiveColours();
    liveArc_->setStrokeEnd(line.progress);
    const bool call = line.kind == IslandLive::Kind::call;
    const bool icon = call && line.icon && !line.icon->isNull();
    liveIcon_->setContents(icon ? *line.icon : QImage());
    liveIcon_->setHidden(!icon);
    liveTrack_->setHidden(icon);
    liveArc_->setHidden(icon);
    liveDot_->setHidden(!(call && line.mic));
    liveRingBox_->setHidden(false);
    if (widthCap_ != PillWidth::wide) placeCappedLive();

    paintLiveText(line, old, digits, font);
    runRing(line);
    if (!old) enterLive();
    const bool ringing = line.kind == IslandLive::Kind::ringing;
    const bool began = line.kind == IslandLive::Kind::meeting && line.text == QStringLiteral("now") && old &&
                       old->kind == IslandLive::Kind::meeting && old->text != line.text;
    if ((ringing && old && countsDown(old->kind)) || began) completeLive();
    if (ringing) {
        if (!old || old->kind != IslandLive::Kind::ringing) {
            BasicAnimation pulse("opacity", 1.0, 0.35, 0.6);
            pulse.autoreverses = true;
            pulse.repeatCount = 250;
            pulse.timingFunction = MediaTimingFunction::easeInEaseOut();
            liveArc_->addAnimation(pulse, "pulse");
        }
    } else {
        liveArc_->removeAnimation("pulse");
    }
}

void IslandView::placeCappedLive() {
    // The capped fit decides: the line spans the pill (the ring at the end away from the
    // faces, the text at the faces' end), the ring stands alone at its side, or the ring
    // rides in the bubble.
    const double P = NotchLayout::pillHeight();
    const Shape& pill = geometry_.pill;
    const double s = std::min(P - 8, 20.0), e = NotchLayout::endInset(P), w = pill.width();
    liveLayer_->setFrame({pill.left, geometry_.height - P, w, P});
    const bool facesRight = placement_.faces == PillPlacement::Side::right;
    const auto home = [&] {
        if (liveRingBox_->superlayer() != liveLayer_.get()) liveLayer_->addSublayer(liveRingBox_);
    };
    liveRingBox_->setHidden(!fit_.timer);
    if (fit_.timer == PillFit::Timer::span) {
        home();
        liveRingBox_->setPosition({facesRight ? e + s / 2 : w - e - s / 2, P / 2});
        const double x = facesRight ? w - e - liveTextW_ : e;
        liveText_->setFrame({x, (P - 18) / 2, liveTextW_ + 2, 18});
        liveText_->setHidden(false);
        return;
    }
    liveText_->setHidden(true);
    if (fit_.timer == PillFit::Timer::ring) {
        home();
        const bool right = fit_.ringSide == PillPlacement::Side::right;
        liveRingBox_->setPosition({right ? w - e - s / 2 : e + s / 2, P / 2});
    } else if (liveRingBox_->superlayer() == bubbleDisc_.get()) {
        liveRingBox_->setPosition({P / 2, P / 2});
    }
}

void IslandView::runRing(const LiveLine& line) {
    if (line.rate == 0) {
        liveArc_->removeAnimation("run");
        ringRun_.reset();
        return;
    }
    const double now = liveArc_->currentTime();
    if (ringRun_ && ringRun_->rate == line.rate && liveArc_->animation("run")) {
        double p = ringRun_->from + line.rate * (now - ringRun_->at);
        if (line.rate > 0) p = std::fmod(p, 1.0);
        if (std::abs(p - line.progress) < 0.004) return;
    }
    ringRun_ = RingRun{now, line.progress, line.rate};
    BasicAnimation run("strokeEnd");
    if (line.rate < 0) {
        run.fromValue = line.progress;
        run.toValue = 0.0;
        run.duration = std::max(line.progress / -line.rate, 0.05);
    } else {
        run.fromValue = 0.0;
        run.toValue = 1.0;
        run.duration = 1 / line.rate;
        run.repeatCount = Animation::repeatForever;
        run.timeOffset = line.progress / line.rate;
    }
    run.beginTime = now;
    run.fillMode = FillMode::Forwards;
    run.removedOnCompletion = false;
    liveArc_->addAnimation(run, "run");
}

LayerPtr IslandView::glyphLayer(const QString& text, const QFont& font, ContentsGravity gravity) {
    const QString key = QString::number(font.pointSizeF(), 'f', 1) + font.family() + QLatin1Char('|') + text;
    QImage image = glyphs_.value(key);
    if (image.isNull()) {
        const QColor ink = Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light) : QColor(Qt::white);
        image = MusicPeek::line(text, font, ink, 0, 400).image;
        if (image.isNull()) {
            glyphs_.remove(key);
        } else if (glyphs_.size() <= 63) {
            glyphs_.insert(key, image);
        }
    }
    auto cell = Layer::create();
    cell->setContents(image);
    cell->setContentsScale(2);
    cell->setContentsGravity(gravity);
    return cell;
}

void IslandView::paintLiveText(const LiveLine& line, const std::optional<LiveLine>& old, bool digits,
                               const QFont& font) {
    const bool animated = old.has_value() && !reduceMotion();
    const bool down = DigitRoll::downward(line.kind);
    const double w0 = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0"));
    const qsizetype n = line.text.size();
    auto place = [&](const LayerPtr& cell, qsizetype i) { cell->setFrame({double(i) * w0, 0, w0, 18}); };
    const bool rebuild = !digits || !old || old->kind == IslandLive::Kind::ringing ||
                         old->kind == IslandLive::Kind::meeting || liveCells_.empty();
    if (rebuild) {
        for (const LayerPtr& cell : liveCells_)
            leave(cell, down, animated);
        liveCells_.clear();
        if (digits) {
            for (qsizetype i = 0; i < n; ++i) {
                LayerPtr cell = glyphLayer(line.text.mid(i, 1), font, ContentsGravity::Center);
                place(cell, i);
                liveCells_.push_back(cell);
            }
        } else {
            LayerPtr cell = glyphLayer(line.text, font, ContentsGravity::Left);
            cell->setFrame({0, 0, liveText_->bounds().width(), 18});
            liveCells_.push_back(cell);
        }
        for (const LayerPtr& cell : liveCells_) {
            liveText_->addSublayer(cell);
            arrive(cell, down, animated);
        }
        return;
    }
    const QList<int> changed = DigitRoll::changed(old->text, line.text);
    // Align the cells with the new text at the right end.
    while (qsizetype(liveCells_.size()) < n)
        liveCells_.insert(liveCells_.begin(), Layer::create());
    while (qsizetype(liveCells_.size()) > n) {
        leave(liveCells_.front(), down, animated);
        liveCells_.erase(liveCells_.begin());
    }
    for (qsizetype i = 0; i < n; ++i) {
        LayerPtr& cell = liveCells_[size_t(i)];
        const bool onScreen = cell->superlayer() != nullptr;
        if (onScreen && !changed.contains(int(i))) {
            place(cell, i);
            continue;
        }
        if (onScreen) leave(cell, down, animated);
        cell = glyphLayer(line.text.mid(i, 1), font, ContentsGravity::Center);
        place(cell, i);
        liveText_->addSublayer(cell);
        arrive(cell, down, animated);
    }
}

void IslandView::arrive(const LayerPtr& cell, bool down, bool animated) {
    cell->setOpacity(1);
    if (!animated) return;
    const double y = cell->position().y();
    SpringAnimation roll("position.y", y + (down ? rollBy : -rollBy), y, 0.6, 300, 19);
    cell->addAnimation(roll, "roll");
    BasicAnimation fade("opacity", 0.0, 1.0, 0.2);
    cell->addAnimation(fade, "fade");
}

void IslandView::leave(const LayerPtr& cell, bool down, bool animated) {
    if (!cell->superlayer()) return;
    if (!animated) {
        cell->removeFromSuperlayer();
        return;
    }
    const double y = cell->position().y();
    const double to = y + (down ? -rollBy : rollBy);
    BasicAnimation roll("position.y", y, to, 0.26);
    roll.timingFunction = MediaTimingFunction(0.4, 0, 0.8, 0.6);
    BasicAnimation fade("opacity", 1.0, 0.0, 0.2);
    std::weak_ptr<Layer> weak = cell;
    // The longer of the two ends the cell.
    roll.completion = [weak](bool) {
        if (auto c = weak.lock()) c->removeFromSuperlayer();
    };
    cell->addAnimation(roll, "roll");
    cell->addAnimation(fade, "fade");
    cell->setOpacity(0);
    cell->setPosition({cell->position().x(), to});
}

void IslandView::enterLive() {
    liveLayer_->removeAnimation("leave");
    liveLayer_->setOpacity(1);
    if (reduceMotion()) return;
    const double t = liveLayer_->currentTime() + 0.06;
    SpringAnimation grow("transform.scale", 0.55, 1.0, 0.7, 240, 14);
    BasicAnimation fade("opacity", 0.0, 1.0, 0.2);
    for (PropertyAnimation* a : std::initializer_list<PropertyAnimation*>{&grow, &fade}) {
        a->beginTime = t;
        a->fillMode = FillMode::Backwards;
        liveLayer_->addAnimation(*a, a->keyPath());
    }
}

void IslandView::exitLive() {
    ringRun_.reset();
    liveArc_->removeAnimation("run");
    if (liveLayer_->opacity() <= 0) return;
    liveLayer_->setOpacity(0);
    if (reduceMotion()) return;
    AnimationGroup leaving;
    auto shrink = std::make_shared<BasicAnimation>("transform.scale", 1.0, 0.6, 0.22);
    auto fade = std::make_shared<BasicAnimation>("opacity", 1.0, 0.0, 0.22);
    leaving.animations = {shrink, fade};
    leaving.duration = 0.22;
    leaving.timingFunction = MediaTimingFunction(0.4, 0, 1, 1);
    liveLayer_->addAnimation(leaving, "leave");
}

void IslandView::completeLive() {
    if (reduceMotion()) return;
    BasicAnimation fill("strokeEnd", 0.0, 1.0, 0.5);
    fill.timingFunction = MediaTimingFunction(0.2, 0.9, 0.3, 1);
    liveArc_->addAnimation(fill, "fill");
    AnimationGroup flash;
    auto opacity = std::make_shared<KeyframeAnimation>("opacity");
    opacity->values = {0.0, 0.55, 0.0};
    opacity->keyTimes = {0, 0.25, 1};
    opacity->duration = 0.7;
    auto scale = std::make_shared<KeyframeAnimation>("transform.scale");
    scale->values = {0.3, 1.0, 1.5};
    scale->keyTimes = {0, 0.25, 1};
    scale->duration = 0.7;
    flash.animations = {opacity, scale};
    flash.duration = 0.7;
    liveFlash_->addAnimation(flash, "flash");
    SpringAnimation land("transform.scale", 0.6, 1.0, 0.6, 260, 9);
    liveRingBox_->addAnimation(land, "land");
}

} // namespace vetra
