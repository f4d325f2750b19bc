// Where the parts go: the island view keeps the geometry, the capped widths' fit and the wide
// width's slots, and lays every part out with them; the wings as the bubble sees them.
#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPointer>

namespace vetra {

namespace {

// The faces' "+N" label and the pill clock, as the capped fit measures them.
QFont fitMoreFont() { return Theme::font(Theme::Face::text, 13, 500); }
QFont fitClockFont() { return Theme::font(Theme::Face::mono, 13, 500); }

} // namespace

IslandPlace IslandView::place() const {
    return IslandPlace{geometry_, widthCap_, placement_, fit_, wideSlots(), snapScale()};
}

PillSlots IslandView::wideSlots() const {
    return NotchLayout::wideSlots(metrics_, geometry_.width, wingW_, placement_, musicOn_, shelfHeld_ > 0,
                                  live_.line().has_value(), live_.textWidth() + 24);
}

bool IslandView::restBare() const {
    return (!mascotShown_ || style_ == NotchStyle::minimal) && faces_.order().isEmpty() && !musicOn_ &&
           !live_.line() && shelfHeld_ <= 0;
}

bool IslandView::pillClockLaidOut() const {
    if (!clock_.text()) return false;
    if (widthCap_ != PillWidth::wide) return fit_.clock;
    return faces_.order().isEmpty() && !faces_.moreShown() && (!live_.line() || live_.line()->clockBeside);
}

void IslandView::relayoutGeometry() {
    geometry_ = NotchLayout::geometry(metrics_, geometry_.width, geometry_.height, chip_.width(), chip_.peekHeight(),
                                      chip_.peekInk(), wingW_, restBare() ? NotchStyle::minimal : NotchStyle::alwaysOn,
                                      rest_.tucked(), widthCap_ != PillWidth::wide);
}

void IslandView::updateWing() {
    // The wide wing grows with what it holds; capped widths keep their fixed wing.
    if (widthCap_ == PillWidth::wide) {
        std::optional<double> liveWing;
        if (live_.line()) liveWing = live_.wingW();
        wingW_ = NotchLayout::wingNeed(placement_, musicOn_ || chip_.musicPeek(), shelfHeld_ > 0, liveWing);
    } else {
        refit();
    }
}

void IslandView::refreshRest() {
    const Shape before = geometry_.rest;
    updateWing();
    relayoutGeometry();
    const IslandPlace at = place();
    mascot_.layout(at, false);
    bars_.layout(at);
    faces_.layout(at);
    layoutClock();
    watchBare();
    updateMoments();
    if (mode() != IslandMode::collapsed || geometry_.rest == before) return;
    plan(IslandMode::collapsed, IslandMode::collapsed);
}

std::optional<PillFit> IslandView::makeFit(const std::optional<PillPins>& given) {
    if (widthCap_ == PillWidth::wide) return std::nullopt;
    const double wing = widthCap_ == PillWidth::compact ? 44 : 52;
    const double P = NotchLayout::pillHeight();
    const QStringList& rank = faces_.rank();
    const QString more = QStringLiteral("+") + QString::number(std::max(int(rank.size()), 2) - 1);
    const double moreW = std::ceil(QFontMetricsF(fitMoreFont()).horizontalAdvance(more));
    const std::optional<LiveLine>& line = live_.line();
    std::optional<double> timer, clock;
    if (line) timer = live_.textWidth();
    const bool ringOnly = line && line->ringOnly();
    if (clock_.text() && !(ringOnly && !line->clockBeside))
        clock = QFontMetricsF(fitClockFont()).horizontalAdvance(*clock_.text());
    const PillLive live = PillLive::make(int(rank.size()), !faces_.waiting().isEmpty() && !rank.isEmpty(),
                                         musicOn_ || chip_.musicPeek(), timer, ringOnly, shelfHeld_ > 0, clock);
    // Pins of kinds that are no longer live are dropped (and forgotten, for the bubble's own).
    QSet<PillFit::Bubble> kinds;
    if (!rank.isEmpty()) kinds << PillFit::Bubble::agents;
    if (live.music) kinds << PillFit::Bubble::music;
    if (line) kinds << PillFit::Bubble::timer;
    PillPins pins = given.value_or(bubble_.pins());
    pins.keep(kinds);
    if (!given) bubble_.setPins(pins);
    const double e = NotchLayout::endInset(P) + (metrics_.hasNotch ? 2 : 0);
    return PillFit::fit(live, wing, placement_, moreW, e, PillFit::order(live.asking, pins.pinned), pins.front,
                        IslandFaces::petSize(), pins.slot);
}

void IslandView::refit() {
    const std::optional<PillFit> proposal = makeFit(std::nullopt);
    if (!proposal) return;
    if (bubble_.scattered() && *proposal != fit_) bubble_.gather();
    fit_ = *proposal;
    if (const double wing = widthCap_ == PillWidth::compact ? 44 : 52; wing != wingW_) {
        wingW_ = wing;
        relayoutGeometry();
    }
    layoutSlots();
    updateBubble();
    // A drag decides the mascot's look itself while it runs.
    if (!bubble_.pressed()) showVetra(vetraWanted());
    updateMoments();
}

void IslandView::layoutSlots() {
    const IslandPlace at = place();
    mascot_.layout(at, true);
    bars_.layout(at);
    badge_.layout(at);
    faces_.layout(at);
    layoutClock();
    if (live_.line() && widthCap_ != PillWidth::wide) live_.placeCapped(place());
}

void IslandView::layoutClock() { clock_.layout(place(), pillClockLaidOut()); }

void IslandView::layoutLive(const std::optional<LiveLine>& old) {
    if (!live_.line()) {
        live_.clear();
        updateWing();
        mascot_.layout(place(), true);
        return;
    }
    live_.measure();
    updateWing();
    relayoutGeometry();
    mascot_.layout(place(), true);
    live_.layout(old, place());
}

void IslandView::updateBubble() {
    std::optional<BubbleOn> wanted;
    if (widthCap_ != PillWidth::wide && mode() == IslandMode::collapsed && !stage_.moving() && !restBare() &&
        !rest_.tucked() && fit_.bubble)
        wanted = BubbleOn{*fit_.bubble, fit_.bubbleSide};
    bubble_.update(wanted);
}

void IslandView::updateReach() {
    reach_ = bubble_.reach(labelRect());
    if (onTrackingAreas) onTrackingAreas();
}

void IslandView::applyMascot() {
    // The professional look shows no face; a skin may show the crown symbol in its place.
    const bool face = ThemeController::shared().mascot() == MascotMode::vetra;
    const bool crowned = face && Theme::skinSpec().symbolMascot;
    mascot_.applyLook(face, crowned);
    if (face == mascotShown_) {
        updateMoments();
        return;
    }
    mascotShown_ = face;
    // The other look draws its faces as the other kind of layer.
    faces_.clear();
    const QList<LiveSession> shown = faces_.sessions();
    showPets(shown);
    refreshRest();
}

bool IslandView::vetraWanted() const {
    return (widthCap_ == PillWidth::wide || fit_.vetra) && mode() != IslandMode::peek;
}

void IslandView::showVetra(bool on) { mascot_.show(on); }

bool IslandView::barsOff() const {
    const bool visible = musicOn_ && (widthCap_ == PillWidth::wide || fit_.music || fit_.bubble == PillFit::Bubble::music);
    const IslandMode mode = this->mode();
    const bool parked =
        mode == IslandMode::expanded || (mode == IslandMode::collapsed && (restBare() || rest_.tucked()));
    const EnergyState& e = Visibility::shared().state();
    return parked || !visible || !e.seen();
}

void IslandView::updateMoments() {
    // Without a rig nothing dances, and the screens' state is not asked for.
    if (!mascot_.rig() && !mascot_.moments()) return;
    // Only a face of its own may dance: the crown standing in for it stays still.
    const bool face = mascotShown_ && !Theme::skinSpec().symbolMascot;
    const bool inWing = widthCap_ == PillWidth::wide || fit_.vetra;
    const IslandMode mode = this->mode();
    IslandWingMascot::Stage stage;
    stage.wears = face && musicOn_;
    stage.dances = mascot_.rig() && face && !barsOff() && inWing && mode != IslandMode::peek && dances_;
    stage.shown = face && inWing && mode == IslandMode::collapsed && !restBare() && !rest_.tucked();
    stage.open = mode == IslandMode::expanded;
    stage.toward = placement_.faces == PillPlacement::Side::right ? 1 : -1;
    mascot_.update(stage);
}

IslandFaces::Room IslandView::faceRoom() const {
    IslandFaces::Room room;
    room.wide = widthCap_ == PillWidth::wide;
    room.faceSlots = NotchLayout::petSlots(metrics_);
    room.mascots = mascotShown_;
    room.atlas = petAtlas_;
    room.middle = geometry_.pill.mid();
    room.cutout = metrics_.cutoutWidth;
    return room;
}

void IslandView::homeAll() {
    updateBubble();
    Transaction::Scope scope;
    if (bars_.layer() && !bars_.inWing()) bars_.home(place());
    live_.home();
    faces_.homeAll();
    live_.showText();
    badge_.unhide();
    showVetra(vetraWanted());
}

// ---------------------------------------------------------------- the wings as the bubble sees them

LayerPtr IslandView::glyph(PillFit::Bubble kind, const std::optional<QString>& agent) const {
    switch (kind) {
    case PillFit::Bubble::music:
        return bars_.layer();
    case PillFit::Bubble::timer:
        return live_.ringBox();
    case PillFit::Bubble::agents:
        return agent ? faces_.face(*agent) : nullptr;
    }
    return nullptr;
}

QList<LayerPtr> IslandView::agentFaces() const {
    QList<LayerPtr> all;
    for (const LayerPtr& face : faces_.pets())
        all << face;
    return all;
}

void IslandView::home(const LayerPtr& glyph) {
    if (!glyph) return;
    if (glyph == bars_.layer()) {
        bars_.home(place());
    } else if (glyph == live_.ringBox()) {
        live_.home();
    } else {
        faces_.home(glyph);
    }
}

QList<LayerPtr> IslandView::wingGlyphs(PillFit::Bubble kind) const {
    switch (kind) {
    case PillFit::Bubble::music:
        if (bars_.inWing()) return {bars_.layer()};
        return {};
    case PillFit::Bubble::timer:
        return live_.wingGlyphs();
    case PillFit::Bubble::agents:
        return faces_.wingGlyphs();
    }
    return {};
}

QList<LayerPtr> IslandView::swapGlyphs() const {
    QList<LayerPtr> glyphs = live_.glyphs() + faces_.glyphs();
    if (const LayerPtr bars = bars_.layer()) glyphs << bars;
    return glyphs;
}

} // namespace vetra
