#include "VetraNative/Notch/IslandLiveLine.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Music/MusicPeek.h"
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

IslandLiveLine::IslandLiveLine(const LayerPtr& face) {
    layer_ = Layer::create();
    layer_->setName("live");
    layer_->setOpacity(0);
    ringBox_ = Layer::create();
    ringBox_->setBounds({0, 0, 16, 16});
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
    track_ = ShapeLayer::create();
    arc_ = ShapeLayer::create();
    for (const auto& [shape, path] : {std::pair{track_, track}, std::pair{arc_, arc}}) {
        shape->setFrame({0, 0, 16, 16});
        shape->setPath(path);
        shape->setFillColor(QColor());
        shape->setLineWidth(2.25);
        shape->setLineCap(LineCap::Round);
    }
    flash_ = ShapeLayer::create();
    flash_->setFrame({0, 0, 16, 16});
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, 16, 16));
    flash_->setPath(disc);
    flash_->setOpacity(0);
    icon_ = Layer::create();
    icon_->setFrame({0, 0, 16, 16});
    icon_->setContentsGravity(ContentsGravity::ResizeAspect);
    icon_->setHidden(true);
    dot_ = Layer::create();
    dot_->setFrame({12, 0, 5, 5});
    dot_->setCornerRadius(2.5);
    dot_->setHidden(true);
    for (const LayerPtr& l : {LayerPtr(flash_), LayerPtr(track_), LayerPtr(arc_), icon_, dot_})
        ringBox_->addSublayer(l);
    text_ = Layer::create();
    text_->setName("liveText");
    layer_->addSublayer(ringBox_);
    layer_->addSublayer(text_);
    face->addSublayer(layer_);
}

void IslandLiveLine::paintColours() {
    const QColor c = kindColour(line_->kind);
    arc_->setStrokeColor(c);
    track_->setStrokeColor(faded(c, 0.2));
    flash_->setFillColor(c);
    dot_->setBackgroundColor(c);
}

void IslandLiveLine::clear() {
    arc_->removeAnimation("pulse");
    exit();
    wingW_ = 60;
}

void IslandLiveLine::measure() {
    const LiveLine& line = *line_;
    const QFont font = Theme::font(digitCells(line.kind) ? Theme::Face::mono : Theme::Face::text, 13, 500);
    textW_ = std::ceil(QFontMetricsF(font).horizontalAdvance(line.text));
    wingW_ = NotchLayout::liveWing(textW_);
}

void IslandLiveLine::layout(const std::optional<LiveLine>& old, const IslandPlace& place) {
    const LiveLine& line = *line_;
    const bool digits = digitCells(line.kind);
    const QFont font = Theme::font(digits ? Theme::Face::mono : Theme::Face::text, 13, 500);
    const double t = textW_;
    const double P = NotchLayout::pillHeight();
    const PillSlots& wing = place.wideSlots;
    layer_->setFrame({wing.liveX, place.top() - P, t + 24, P});
    if (wing.liveMirrored) {
        ringBox_->setPosition({t + 16, P / 2});
        text_->setFrame({0, (P - 18) / 2, t + 2, 18});
    } else {
        ringBox_->setPosition({8, P / 2});
        text_->setFrame({22, (P - 18) / 2, t + 2, 18});
    }
    paintColours();
    arc_->setStrokeEnd(line.progress);
    const bool call = line.kind == IslandLive::Kind::call;
    const bool icon = call && line.icon && !line.icon->isNull();
    icon_->setContents(icon ? *line.icon : QImage());
    icon_->setHidden(!icon);
    track_->setHidden(icon);
    arc_->setHidden(icon);
    dot_->setHidden(!(call && line.mic));
    ringBox_->setHidden(false);
    if (!place.wide()) placeCapped(place);

    paintText(line, old, digits, font);
    runRing(line);
    if (!old) enter();
    const bool ringing = line.kind == IslandLive::Kind::ringing;
    const bool began = line.kind == IslandLive::Kind::meeting && line.text == QStringLiteral("now") && old &&
                       old->kind == IslandLive::Kind::meeting && old->text != line.text;
    if ((ringing && old && countsDown(old->kind)) || began) complete();
    if (ringing) {
        if (!old || old->kind != IslandLive::Kind::ringing) {
            BasicAnimation pulse("opacity", 1.0, 0.35, 0.6);
            pulse.autoreverses = true;
            pulse.repeatCount = 250;
            pulse.timingFunction = MediaTimingFunction::easeInEaseOut();
            arc_->addAnimation(pulse, "pulse");
        }
    } else {
        arc_->removeAnimation("pulse");
    }
}

void IslandLiveLine::placeCapped(const IslandPlace& place) {
    // The capped fit decides: the line spans the pill (the ring at the end away from the
    // faces, the text at the faces' end), the ring stands alone at its side, or the ring
    // rides in the bubble.
    const double P = NotchLayout::pillHeight();
    const Shape& pill = place.geometry.pill;
    const double s = std::min(P - 8, 20.0), e = NotchLayout::endInset(P), w = pill.width();
    layer_->setFrame({pill.left, place.top() - P, w, P});
    const bool facesRight = place.facesRight();
    const PillFit& fit = place.fit;
    const bool away = ringBox_->superlayer() && ringBox_->superlayer() != layer_.get();
    ringBox_->setHidden(!fit.timer);
    if (fit.timer == PillFit::Timer::span) {
        home();
        ringBox_->setPosition({facesRight ? e + s / 2 : w - e - s / 2, P / 2});
        const double x = facesRight ? w - e - textW_ : e;
        text_->setFrame({x, (P - 18) / 2, textW_ + 2, 18});
        text_->setHidden(false);
        return;
    }
    text_->setHidden(true);
    if (fit.timer == PillFit::Timer::ring) {
        home();
        const bool right = fit.ringSide == PillPlacement::Side::right;
        ringBox_->setPosition({right ? w - e - s / 2 : e + s / 2, P / 2});
    } else if (away) {
        // Out in the bubble the ring sits in the middle of its disc.
        ringBox_->setPosition({P / 2, P / 2});
    }
}

void IslandLiveLine::home() {
    if (ringBox_->superlayer() != layer_.get()) layer_->addSublayer(ringBox_);
}

std::optional<Span> IslandLiveLine::span(const LayerPtr& root) const {
    if (!line_ || ringBox_->superlayer() != layer_.get() || ringBox_->hidden()) return std::nullopt;
    QRectF r = ringBox_->convertRect(ringBox_->bounds(), root.get());
    if (!text_->hidden() && !line_->text.isEmpty()) r = r.united(text_->convertRect(text_->bounds(), root.get()));
    return Span{r.left(), r.right()};
}

QList<LayerPtr> IslandLiveLine::wingGlyphs() const {
    QList<LayerPtr> glyphs;
    for (const LayerPtr& layer : {ringBox_, text_})
        if (layer->superlayer() == layer_.get() && !layer->hidden()) glyphs << layer;
    return glyphs;
}

void IslandLiveLine::runRing(const LiveLine& line) {
    if (line.rate == 0) {
        arc_->removeAnimation("run");
        ringRun_.reset();
        return;
    }
    const double now = arc_->currentTime();
    if (ringRun_ && ringRun_->rate == line.rate && arc_->animation("run")) {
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
    arc_->addAnimation(run, "run");
}

LayerPtr IslandLiveLine::glyphLayer(const QString& text, const QFont& font, ContentsGravity gravity) {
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

void IslandLiveLine::paintText(const LiveLine& line, const std::optional<LiveLine>& old, bool digits,
                               const QFont& font) {
    const bool animated = old.has_value() && !IslandMoves::reduced();
    const bool down = DigitRoll::downward(line.kind);
    const double w0 = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0"));
    const qsizetype n = line.text.size();
    auto place = [&](const LayerPtr& cell, qsizetype i) { cell->setFrame({double(i) * w0, 0, w0, 18}); };
    const bool rebuild = !digits || !old || old->kind == IslandLive::Kind::ringing ||
                         old->kind == IslandLive::Kind::meeting || cells_.empty();
    if (rebuild) {
        for (const LayerPtr& cell : cells_)
            leave(cell, down, animated);
        cells_.clear();
        if (digits) {
            for (qsizetype i = 0; i < n; ++i) {
                LayerPtr cell = glyphLayer(line.text.mid(i, 1), font, ContentsGravity::Center);
                place(cell, i);
                cells_.push_back(cell);
            }
        } else {
            LayerPtr cell = glyphLayer(line.text, font, ContentsGravity::Left);
            cell->setFrame({0, 0, text_->bounds().width(), 18});
            cells_.push_back(cell);
        }
        for (const LayerPtr& cell : cells_) {
            text_->addSublayer(cell);
            arrive(cell, down, animated);
        }
        return;
    }
    const QList<int> changed = DigitRoll::changed(old->text, line.text);
    // Align the cells with the new text at the right end.
    while (qsizetype(cells_.size()) < n)
        cells_.insert(cells_.begin(), Layer::create());
    while (qsizetype(cells_.size()) > n) {
        leave(cells_.front(), down, animated);
        cells_.erase(cells_.begin());
    }
    for (qsizetype i = 0; i < n; ++i) {
        LayerPtr& cell = cells_[size_t(i)];
        const bool onScreen = cell->superlayer() != nullptr;
        if (onScreen && !changed.contains(int(i))) {
            place(cell, i);
            continue;
        }
        if (onScreen) leave(cell, down, animated);
        cell = glyphLayer(line.text.mid(i, 1), font, ContentsGravity::Center);
        place(cell, i);
        text_->addSublayer(cell);
        arrive(cell, down, animated);
    }
}

void IslandLiveLine::arrive(const LayerPtr& cell, bool down, bool animated) {
    cell->setOpacity(1);
    if (!animated) return;
    const double y = cell->position().y();
    SpringAnimation roll("position.y", y + (down ? rollBy : -rollBy), y, 0.6, 300, 19);
    cell->addAnimation(roll, "roll");
    BasicAnimation fade("opacity", 0.0, 1.0, 0.2);
    cell->addAnimation(fade, "fade");
}

void IslandLiveLine::leave(const LayerPtr& cell, bool down, bool animated) {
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

void IslandLiveLine::enter() {
    layer_->removeAnimation("leave");
    layer_->setOpacity(1);
    if (IslandMoves::reduced()) return;
    const double t = layer_->currentTime() + 0.06;
    SpringAnimation grow("transform.scale", 0.55, 1.0, 0.7, 240, 14);
    BasicAnimation fade("opacity", 0.0, 1.0, 0.2);
    for (PropertyAnimation* a : std::initializer_list<PropertyAnimation*>{&grow, &fade}) {
        a->beginTime = t;
        a->fillMode = FillMode::Backwards;
        layer_->addAnimation(*a, a->keyPath());
    }
}

void IslandLiveLine::exit() {
    ringRun_.reset();
    arc_->removeAnimation("run");
    if (layer_->opacity() <= 0) return;
    layer_->setOpacity(0);
    if (IslandMoves::reduced()) return;
    AnimationGroup leaving;
    auto shrink = std::make_shared<BasicAnimation>("transform.scale", 1.0, 0.6, 0.22);
    auto fade = std::make_shared<BasicAnimation>("opacity", 1.0, 0.0, 0.22);
    leaving.animations = {shrink, fade};
    leaving.duration = 0.22;
    leaving.timingFunction = MediaTimingFunction(0.4, 0, 1, 1);
    layer_->addAnimation(leaving, "leave");
}

void IslandLiveLine::complete() {
    if (IslandMoves::reduced()) return;
    BasicAnimation fill("strokeEnd", 0.0, 1.0, 0.5);
    fill.timingFunction = MediaTimingFunction(0.2, 0.9, 0.3, 1);
    arc_->addAnimation(fill, "fill");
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
    flash_->addAnimation(flash, "flash");
    SpringAnimation land("transform.scale", 0.6, 1.0, 0.6, 260, 9);
    ringBox_->addAnimation(land, "land");
}

} // namespace vetra
