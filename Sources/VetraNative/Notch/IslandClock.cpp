#include "VetraNative/Notch/IslandClock.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPointer>

namespace vetra {

namespace {

QFont pillClockFont() { return Theme::font(Theme::Face::mono, 13, 500); }
// The bar's own time text: text face, 13 points, semibold; its digits are drawn tabular.
QFont barTimeFont() { return Theme::font(Theme::Face::text, 13, 600); }

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

QColor pillInk() {
    return Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light) : QColor(Qt::white);
}

QPointF toPoint(const LayerValue& v) {
    if (const auto* p = std::get_if<QPointF>(&v)) return *p;
    return {};
}

// Runs `work` `seconds` from now on the frame clock, carried by an animation on `layer`
// that changes nothing on screen. Removing the layer's animations (or the key) drops it.
void after(const LayerPtr& layer, const QString& key, double seconds, std::function<void()> work) {
    BasicAnimation carrier("opacity", 1.0, 1.0, std::max(seconds, 0.001));
    carrier.completion = [work = std::move(work)](bool finished) {
        if (finished) work();
    };
    layer->addAnimation(carrier, key);
}

} // namespace

IslandClock::IslandClock(const IslandMorphState& morph, const LayerPtr& pets, const LayerPtr& clip, const QSizeF& size)
    : morph_(morph) {
    layer_ = TextLayer::create();
    layer_->setName("clock");
    layer_->setOpacity(0);
    layer_->setAlignment(TextLayer::Alignment::Center);
    layer_->setTabularDigits(true);
    pets->addSublayer(layer_);

    // Above the panel and under the pill's mask, so the clock never leaves the outline.
    travelRoot_ = Layer::create();
    travelRoot_->setName("travel");
    travelRoot_->setFrame({0, 0, size.width(), size.height()});
    clip->addSublayer(travelRoot_);
    traveller_ = Layer::create();
    traveller_->setName("traveller");
    traveller_->setAnchorPoint({0, 0.5});
    traveller_->setBounds({0, 0, 80, 18});
    traveller_->setHidden(true);
    travelRoot_->addSublayer(traveller_);
    for (auto* text : {&travelPill_, &travelBar_}) {
        *text = TextLayer::create();
        (*text)->setAnchorPoint({0, 0});
        (*text)->setContentsScale(2);
        traveller_->addSublayer(*text);
    }
    travelPill_->setName("travelPill");
    travelBar_->setName("travelBar");
    travelBar_->setTabularDigits(true);
    travelDay_ = TextLayer::create();
    travelDay_->setName("travelDay");
    travelDay_->setAnchorPoint({0, 0.5});
    travelDay_->setContentsScale(2);
    travelDay_->setHidden(true);
    travelRoot_->addSublayer(travelDay_);
}

bool IslandClock::setText(const std::optional<QString>& text) {
    if (text == text_) return false;
    text_ = text;
    if (travelling_ && text) paintTraveller(*text);
    return true;
}

void IslandClock::layout(const IslandPlace& place, bool shown) {
    const QFont font = pillClockFont();
    double w = 0;
    if (text_) {
        layer_->setFont(font);
        layer_->setForegroundColor(pillInk());
        layer_->setString(*text_);
        w = std::ceil(QFontMetricsF(font).horizontalAdvance(*text_));
    }
    double from, to;
    if (place.wide()) {
        from = place.wideSlots.faces.lower;
        to = place.wideSlots.faces.upper;
    } else {
        const Shape& pill = place.geometry.pill;
        const double e = NotchLayout::endInset(pill.height);
        from = place.facesRight() ? pill.right - e - w : pill.left + e;
        to = from + w;
    }
    const QFontMetricsF fm(font);
    const double P = NotchLayout::pillHeight();
    const double y = place.top() - NotchLayout::snap(P / 2 - (fm.ascent() - fm.capHeight() / 2), place.scale) - 18;
    layer_->setFrame({from, y, std::max(to - from, 0.0), 18});
    const double target = shown ? 1 : 0;
    if (layer_->opacity() == target) return;
    const double shownNow = layer_->animation("fade") ? IslandMoves::presented(layer_, "opacity") : layer_->opacity();
    BasicAnimation fade("opacity", shownNow, target, 0.2);
    layer_->addAnimation(fade, "fade");
    layer_->setOpacity(target);
}

void IslandClock::paintTraveller(const QString& text) {
    travelPill_->setFont(pillClockFont());
    travelPill_->setForegroundColor(pillInk());
    travelBar_->setFont(barTimeFont());
    travelBar_->setForegroundColor(Theme::ns("ink"));
    for (const auto& layer : {travelPill_, travelBar_}) {
        layer->setString(text);
        const QFontMetricsF fm(layer->font());
        const double h = std::ceil(fm.height());
        // As wide as the layer draws it: the bar's digits sit in cells as wide as the widest
        // digit, so a time of narrow ones ("18:11") is wider than the font's own advance.
        layer->setBounds({0, 0, std::ceil(layer->preferredSize().width()) + 2, h});
        layer->setPosition({0, 9 - h / 2});
    }
    traveller_->setBounds({0, 0, 80, 18});
}

QPointF IslandClock::pillAnchor() const {
    const QRectF f = layer_->frame();
    QPointF mid = f.center();
    if (text_) mid.rx() -= textWidth(pillClockFont(), *text_) / 2;
    return mid;
}

QPointF IslandClock::barAnchor(const IslandGeometry& geometry, const NotchMetrics& metrics) const {
    const Shape& panel = geometry.panel;
    // The bar reports its time text's frame in the panel, whose top is the island's.
    if (const auto frame = barHooks_ ? barHooks_->clockTimeFrame : std::nullopt; frame && frame->width() > 0)
        return {panel.left + frame->left(), geometry.height - frame->center().y()};
    // Not laid out yet: where the bar will put it, after the weekday word.
    const QString now = WallClock::dayShort(Clock::now(), HourCycle::use24(), LocalCal::current());
    const QString day = ClockMorph::split(now).day;
    const double dayW = day.isEmpty() ? 0 : textWidth(Theme::font(Theme::Face::text, 13, 600), day) + 4;
    const double c = metrics.hasNotch ? metrics.cutoutWidth : 0;
    const double L = panel.left + 16;
    const double slack = std::max((panel.width() - 2 * L - c) / 2, 0.0);
    return {c + L + slack + 4 + dayW, geometry.height - std::max(metrics.menuBarHeight, 36.0) / 2};
}

void IslandClock::travel(const MorphPlan& plan, IslandMode from, IslandMode to, ClockMorph::Rest rest, bool laidOut,
                         const IslandGeometry& geometry, const NotchMetrics& metrics) {
    const bool opening = to == IslandMode::expanded, closing = from == IslandMode::expanded;
    if (!opening && !closing) return;
    const bool travels = text_ && ClockMorph::clockTravels(from, to, laidOut, rest) &&
                         !IslandMoves::reduced() && plan.times.size() > 1 && plan.duration > 0;
    if (!travels) {
        endTravel();
        if (opening) barDayIn(true);
        return;
    }
    const QPointF P = pillAnchor(), B = barAnchor(geometry, metrics);
    QPointF start = opening ? P : B;
    const QPointF end = opening ? B : P;
    if (travelling_) {
        // Reversing mid-way starts from where the clock is on screen.
        start = traveller_->animation("position") ? toPoint(traveller_->presentationValue("position"))
                                                  : traveller_->position();
    }
    QList<double> heights;
    for (const Shape& s : plan.shapes)
        heights << s.height;
    const QList<double> path = ClockMorph::travel(heights, plan.times, geometry.pill.height, geometry.panel.height,
                                                  opening, ClockMorph::holdMs);
    paintTraveller(*text_);
    travelling_ = true;
    barClockHeld(true);
    barDayIn(false);
    travelDay_->setHidden(true);
    travelDay_->removeAllAnimations();

    layer_->setHidden(true);
    traveller_->setHidden(false);
    for (const auto& layer : {traveller_, LayerPtr(travelPill_), LayerPtr(travelBar_)})
        layer->removeAllAnimations();
    traveller_->setPosition(end);
    travelPill_->setOpacity(opening ? 0 : 1);
    travelBar_->setOpacity(opening ? 1 : 0);

    QList<double> keyTimes;
    for (double t : plan.times)
        keyTimes << t / plan.duration;
    auto keyframes = [&](const QString& keyPath) {
        KeyframeAnimation a(keyPath);
        a.keyTimes = keyTimes;
        a.duration = plan.duration / 1000;
        a.fillMode = FillMode::Both;
        a.removedOnCompletion = false;
        return a;
    };
    KeyframeAnimation position = keyframes("position"), bar = keyframes("opacity"), pill = keyframes("opacity");
    for (double p : path) {
        const double f = opening ? p : 1 - p;
        position.values << LayerValue(start + (end - start) * f);
        bar.values << LayerValue(ClockMorph::barLook(p));
        pill.values << LayerValue(1 - ClockMorph::barLook(p));
    }
    traveller_->addAnimation(position, "position");
    travelBar_->addAnimation(bar, "opacity");
    travelPill_->addAnimation(pill, "opacity");
    if (!opening) return;
    // The bar takes the clock over once the traveller has stopped moving towards it; while the
    // bar is only a picture, the weekday slides in then and the bar takes the clock over once
    // the live panel is back (`barShownLive`) or at the settle (`land`), whichever comes first.
    const double landMs = ClockMorph::landedAt(path, plan.times, 1, 0.015);
    QPointer<IslandClock> self(this);
    const int token = morph_.token();
    const double panelLeft = geometry.panel.left, top = geometry.height;
    after(traveller_, "land", landMs / 1000, [self, token, panelLeft, top] {
        if (!self || self->morph_.token() != token || self->morph_.mode() != IslandMode::expanded) return;
        if (self->barIsPicture && self->barIsPicture()) self->dayAtBar(panelLeft, top);
        else self->handOverToBar();
    });
}

void IslandClock::dayAtBar(double panelLeft, double top) {
    // The bar's own weekday goes in now too: hidden, it lands at once, and shows in place
    // when the live panel is back.
    barDayIn(true);
    const auto clock = barHooks_ ? barHooks_->clock() : std::nullopt;
    const auto frame = barHooks_ ? barHooks_->clockDayFrame : std::nullopt;
    const QString day = clock ? ClockMorph::split(*clock).day : QString();
    if (day.isEmpty() || !frame) return;
    travelDay_->setFont(Theme::font(Theme::Face::text, 13, 600));
    travelDay_->setForegroundColor(Theme::ns("ink"));
    travelDay_->setString(day);
    travelDay_->setBounds({0, 0, std::ceil(travelDay_->preferredSize().width()) + 2,
                           std::ceil(QFontMetricsF(travelDay_->font()).height())});
    const QPointF at(panelLeft + frame->left(), top - frame->center().y());
    travelDay_->removeAllAnimations();
    travelDay_->setPosition(at);
    travelDay_->setOpacity(1);
    travelDay_->setHidden(false);
    // As the bar's: from 4 points to the left, after 0.15 s, an ease-out of 0.18 s.
    const double begin = travelDay_->currentTime() + 0.15;
    BasicAnimation fade("opacity", 0.0, 1.0, 0.18);
    BasicAnimation slide("position", at - QPointF(4, 0), at, 0.18);
    for (BasicAnimation* a : {&fade, &slide}) {
        a->beginTime = begin;
        a->fillMode = FillMode::Both;
        a->timingFunction = MediaTimingFunction::easeOut();
    }
    travelDay_->addAnimation(fade, "opacity");
    travelDay_->addAnimation(slide, "position");
}

void IslandClock::handOverToBar() {
    // Landing and the settle may both hand over: the owner hears of it once, and the
    // traveller goes on the latest plan's time.
    const bool again = bool(traveller_->animation("linger"));
    barClockHeld(false);
    barDayIn(true);
    if (!again && onLand) onLand();
    QPointer<IslandClock> self(this);
    const int token = morph_.token();
    // The traveller stays a moment so the bar's text shows before the stand-in goes.
    after(traveller_, "linger", 0.03, [self, token] {
        if (self && self->morph_.token() == token && self->morph_.mode() == IslandMode::expanded) self->endTravel();
    });
}

// Without the bar's hooks the clock travels as well, telling no bar.
void IslandClock::barClockHeld(bool held) {
    if (barHooks_) barHooks_->setClockHeld(held);
}

void IslandClock::barDayIn(bool in) {
    if (barHooks_) barHooks_->setDayIn(in);
}

void IslandClock::endTravel() {
    if (travelling_ || !traveller_->hidden()) {
        travelling_ = false;
        traveller_->setHidden(true);
        for (const auto& layer : {traveller_, LayerPtr(travelPill_), LayerPtr(travelBar_)})
            layer->removeAllAnimations();
        layer_->setHidden(false);
    }
    travelDay_->setHidden(true);
    travelDay_->removeAllAnimations();
    barClockHeld(false);
}

void IslandClock::barShownLive() {
    // The panel is live only once the morph has ended, maybe before its settle has run.
    if (!travelling_ || morph_.mode() != IslandMode::expanded) return;
    handOverToBar();
    endTravel();
}

void IslandClock::land(IslandMode mode) {
    if (mode != IslandMode::expanded) {
        endTravel();
    } else if (travelling_) {
        handOverToBar();
    } else {
        barClockHeld(false);
        barDayIn(true);
    }
}

} // namespace vetra
