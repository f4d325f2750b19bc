#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Notch/Goo.h"
#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Theme/RefreshMorph.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Mascot/VetraMoments.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Notch/IslandGel.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace vetra {

namespace {

// Panel popovers belong to the control kit; leaving the open panel closes them there.
void dismissPanelPopovers() {}

// The two corners at the bottom of the screen in y-up geometry.
Corners bottomCorners() { return Corners(Corner::MinXMinY) | Corner::MaxXMinY; }

} // namespace

IslandView::IslandView(const NotchMetrics& metrics, QWidget* parent) : LayerHost(parent), metrics_(metrics) {
    const auto [panelWidth, panelHeight] = NotchLayout::panelSize(metrics);
    resize(int(std::floor(panelWidth + 36)), int(std::floor(panelHeight + 30)));
    geometry_ = NotchLayout::geometry(metrics, width(), height(), chipWidth_, peekHeight_, peekInk_, wingW_,
                                      NotchStyle::alwaysOn, false, false);
    spring_ = ShapeSpring::resting(geometry_.pill, nowMs());
    setMouseTracking(true);
    setAcceptDrops(true);
    holdTimer_.setSingleShot(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    holdTimer_.setInterval(900);
    connect(&holdTimer_, &QTimer::timeout, this, &IslandView::finishHold);
    // No global pointer events reach a window the pointer is not over: while the pill rests
    // bare the watch asks where the pointer is, 30 times a second.
    bareTimer_.setInterval(33);
    connect(&bareTimer_, &QTimer::timeout, this, &IslandView::pointerMoved);
    pointerPos = [] { return QCursor::pos(); };
    offscreen = [] { return Env::offscreen(); };
    buildLayers();
    apply(geometry_.pill, IslandLook::look(geometry_.pill, geometry_, false, 0));
    applyMascot();
}

IslandView::~IslandView() {
    if (QWidget* panel = contentLayer_->widget()) panel->hide();
}

double IslandView::nowMs() { return currentMediaTime() * 1000; }

// ---------------------------------------------------------------- layers

void IslandView::buildLayers() {
    const QRectF bounds(0, 0, width(), height());
    root_ = Layer::create();
    setRootLayer(root_);
    auto framed = [&](const QString& name) {
        auto layer = Layer::create();
        layer->setName(name);
        layer->setFrame(bounds);
        return layer;
    };
    glow_.layout(bounds);
    glow_.systemReducesMotion = [] { return ThemeController::shared().reduceMotion(); };
    root_->addSublayer(glow_.below());
    clip_ = framed("clip");
    root_->addSublayer(clip_);
    root_->addSublayer(glow_.above());
    stageRoot_ = framed("stage");
    clip_->addSublayer(stageRoot_);
    blackGround_ = framed("blackGround");
    panelGround_ = framed("panelGround");
    panelGround_->setOpacity(0);
    faceLayer_ = framed("face");
    petsLayer_ = framed("pets");
    chipLayer_ = framed("chip");
    chipLayer_->setOpacity(0);
    for (const auto& layer : {blackGround_, panelGround_, faceLayer_, petsLayer_, chipLayer_})
        stageRoot_->addSublayer(layer);

    buildLive();
    crown_ = Layer::create();
    crown_->setName("crown");
    crown_->setContentsGravity(ContentsGravity::ResizeAspect);
    crown_->setContentsScale(2);
    crown_->setHidden(true);
    faceLayer_->addSublayer(crown_);

    moreLabel_ = TextLayer::create();
    moreLabel_->setName("more");
    moreLabel_->setOpacity(0);
    petsLayer_->addSublayer(moreLabel_);
    clockLayer_ = TextLayer::create();
    clockLayer_->setName("clock");
    clockLayer_->setOpacity(0);
    clockLayer_->setAlignment(TextLayer::Alignment::Center);
    clockLayer_->setTabularDigits(true);
    petsLayer_->addSublayer(clockLayer_);
    shelfBadge_ = Layer::create();
    shelfBadge_->setName("shelfBadge");
    shelfBadge_->setOpacity(0);
    shelfBadge_->setContentsGravity(ContentsGravity::ResizeAspect);
    petsLayer_->addSublayer(shelfBadge_);

    chipTitle_ = TextLayer::create();
    chipSub_ = TextLayer::create();
    chipSub_->setWrapped(true);
    chipLayer_->addSublayer(chipTitle_);
    chipLayer_->addSublayer(chipSub_);
    chipLayer_->addSublayer(musicPeekCard_.layer());

    rim_ = Layer::create();
    rim_->setName("rim");
    rim_->setAnchorPoint({0, 1});
    rim_->setMaskedCorners(bottomCorners());
    rim_->setOpacity(0);
    stageRoot_->addSublayer(rim_);
    flashLayer_ = framed("flash");
    flashLayer_->setOpacity(0);
    stageRoot_->addSublayer(flashLayer_);

    // The panel sits above the stage, under the same mask.
    contentLayer_ = WidgetLayer::create();
    contentLayer_->setName("content");
    contentLayer_->setHidden(true);
    const Shape& panel = geometry_.panel;
    contentLayer_->setFrame({panel.left, geometry_.height - panel.height, panel.width(), panel.height});
    clip_->addSublayer(contentLayer_);
    buildTraveller();

    paintSkin();

    maskLayer_ = Layer::create();
    maskLayer_->setName("mask");
    maskLayer_->setBackgroundColor(Qt::black);
    maskLayer_->setAnchorPoint({0, 1});
    maskLayer_->setMaskedCorners(bottomCorners());
    genieMask_ = ShapeLayer::create();
    genieMask_->setName("genieMask");
    genieMask_->setFillColor(Qt::black);
    genieMask_->setFrame(bounds);
    chooseMask();
    buildBubble();
}

void IslandView::paintSkin() {
    const SkinSpec& spec = Theme::skinSpec();
    blackGround_->setBackgroundColor(Theme::pillBlack());
    panelGround_->setBackgroundColor(panelGroundColor());
    rim_->setBorderWidth(spec.outline);
    rim_->setBorderColor(Theme::ns("ink"));
    rim_->setHidden(spec.outline <= 0);
    flashLayer_->setBackgroundColor(Theme::ns("ink"));
    if (spec.symbolMascot && crown_->contents().isNull()) crown_->setContents(symbolImage("crown", 22));
}

void IslandView::applyMascot() {
    // The professional look shows no face; a skin may show the crown symbol in its place.
    const bool face = ThemeController::shared().mascot() == MascotMode::vetra;
    const bool crowned = face && Theme::skinSpec().symbolMascot;
    if (const LayerPtr host = vetraHost()) host->setHidden(!face || crowned);
    crown_->setHidden(!crowned);
    if (face == mascotShown_) {
        updateMoments();
        return;
    }
    mascotShown_ = face;
    // The other look draws its pets as the other kind of layer.
    for (const LayerPtr& pet : std::as_const(pets_))
        pet->removeFromSuperlayer();
    pets_.clear();
    showPets(lastSessions_);
    refreshRest();
}

std::optional<QColor> IslandView::restingGround() const {
    if (moving_) return std::nullopt;
    const QColor ground = mode_ == IslandMode::expanded ? panelGroundColor() : Theme::pillBlack();
    if (ground.alpha() < 255) return std::nullopt;
    return ground;
}

QColor IslandView::panelGroundColor() {
    switch (Theme::material()) {
    case SkinSpec::Material::vibrancy:
        return Theme::ns("panel-tint");
    case SkinSpec::Material::glass: {
        QColor c = Theme::ns(Theme::skin() == Skin::apple ? "panel-tint" : "ground");
        c.setAlphaF(Theme::skin() == Skin::apple ? 0.3f : 0.28f);
        return c;
    }
    default:
        return Theme::ns("ground");
    }
}

void IslandView::themeChanged() {
    paintSkin();
    chooseMask();
    applyMascot();
    if (live_) paintLiveColours();
    apply(spring_.at(nowMs()).shape, currentLook());
}

double IslandView::radius(const Shape& shape) const {
    const double pillHeight = geometry_.pill.height;
    const double span = geometry_.panel.height - pillHeight;
    const double p = span >= 1 ? std::clamp((shape.height - pillHeight) / span, 0.0, 1.0) : 0.0;
    const double r0 = NotchLayout::pillRadius(pillHeight);
    const auto& radii = Theme::skinSpec().radii;
    return std::min(r0 + radii.travelled(p) * (radii.panel - r0), shape.height / 2);
}

void IslandView::apply(const Shape& shape, const Look& look) {
    const double H = geometry_.height;
    const double w = std::max(shape.width(), 0.0), h = std::max(shape.height, 0.0);
    maskLayer_->setPosition({shape.left, H});
    maskLayer_->setBounds({0, 0, w, h});
    maskLayer_->setCornerRadius(radius(shape));
    const double outline = Theme::skinSpec().outline;
    if (outline > 0) {
        rim_->setPosition({shape.left, H + outline});
        rim_->setBounds({0, 0, w, std::max(outline + shape.height, 0.0)});
        rim_->setCornerRadius(radius(shape));
        rim_->setOpacity(look.ground);
    }
    flashLayer_->setOpacity(look.flash);
    glow_.setOutline(NoticeGlow::outline({shape.left, H - h, w, h}, radius(shape)));
    genieMask_->setPath(NoticeGlow::outline({shape.left, H - h, w, h}, radius(shape)));
    faceLayer_->setOpacity(look.face);
    petsLayer_->setOpacity(std::min(look.face, look.pets));
    chipLayer_->setOpacity(look.chip);
    panelGround_->setOpacity(look.ground);
    if (contentLayer_->widget()) {
        contentLayer_->setOpacity(look.content);
        contentLayer_->setTransform(look.content < 1 ? Transform{0, -look.contentShift, look.contentScale,
                                                                 look.contentScale, 0, 0, 0}
                                                     : Transform::identity());
    }
}

// ---------------------------------------------------------------- hosting

void IslandView::setContent(QWidget* view) {
    // The island keeps the panel as its child; a replaced one is handed back, unparented.
    if (QWidget* old = contentLayer_->widget(); old && old != view) {
        old->hide();
        old->setParent(nullptr);
    }
    const Shape& panel = geometry_.panel;
    contentLayer_->setFrame({panel.left, geometry_.height - panel.height, panel.width(), panel.height});
    contentLayer_->setWidget(view);
    const bool open = mode_ == IslandMode::expanded;
    contentLayer_->setOpacity(open ? 1 : 0);
    contentLayer_->setHidden(!open);
    hostWidget(contentLayer_);
}

void IslandView::setMascot(std::shared_ptr<IslandMascot> mascot) {
    if (const LayerPtr host = vetraHost()) host->removeFromSuperlayer();
    moments_.reset();
    rig_.reset();
    mascot_ = std::move(mascot);
    if (!mascot_) return;
    // A sprite mascot rides in the dance rig, which is also the stage its moments move.
    if (const std::shared_ptr<MascotLayer> sprite = mascot_->sprite()) {
        rig_ = std::make_shared<DanceRig>(sprite);
        moments_ = std::make_shared<VetraMoments>(sprite, rig_->layer(), rig_, [] {
            const EnergyState& e = Visibility::shared().state();
            return MascotEnergy{e.screensOn, e.windowVisible, e.lowPower};
        });
    }
    if (bars_) bars_->setDancer(rig_);
    faceLayer_->addSublayer(vetraHost());
    layoutVetra();
    applyMascot();
    mascot_->show(mood_, false);
    if (moments_) moments_->mood(mood_);
    updateMoments();
}

LayerPtr IslandView::vetraHost() const {
    if (rig_) return rig_->layer();
    return mascot_ ? mascot_->layer() : nullptr;
}

bool IslandView::barsOff() const {
    const bool visible = musicOn_ && (widthCap_ == PillWidth::wide || fit_.music || fit_.bubble == PillFit::Bubble::music);
    const bool parked = mode_ == IslandMode::expanded || (mode_ == IslandMode::collapsed && (restBare() || tucked_));
    const EnergyState& e = Visibility::shared().state();
    return parked || !visible || !e.seen();
}

void IslandView::updateMoments() {
    // Only a face of its own may dance: the crown standing in for it stays still.
    const bool face = mascotShown_ && !Theme::skinSpec().symbolMascot;
    const bool inWing = widthCap_ == PillWidth::wide || fit_.vetra;
    if (rig_) {
        rig_->wear(face && musicOn_, true);
        rig_->dance(face && !barsOff() && inWing && mode_ != IslandMode::peek && dances_);
    }
    if (!moments_) return;
    const bool shown = face && inWing && mode_ == IslandMode::collapsed && !restBare() && !tucked_;
    moments_->update(shown, mode_ == IslandMode::expanded, placement_.faces == PillPlacement::Side::right ? 1 : -1);
}

void IslandView::setShelfCard(std::shared_ptr<IslandShelfCard> card) {
    if (shelfCard_) shelfCard_->layer()->removeFromSuperlayer();
    shelfCard_ = std::move(card);
    if (!shelfCard_) return;
    chipLayer_->addSublayer(shelfCard_->layer());
    if (shelfHeld_ > 0) shelfBadge_->setContents(shelfCard_->badge(shelfHeld_));
}

void IslandView::setMusicBars(std::shared_ptr<IslandMusicBars> bars) {
    if (bars_) bars_->layer()->removeFromSuperlayer();
    bars_ = std::move(bars);
    if (!bars_) return;
    bars_->layer()->setOpacity(musicOn_ ? 1 : 0);
    bars_->setDancer(rig_);
    faceLayer_->addSublayer(bars_->layer());
    layoutMusic();
    bars_->setRunning(musicOn_ && mode_ != IslandMode::expanded);
}

PillSlots IslandView::wideSlots() const {
    return NotchLayout::wideSlots(metrics_, geometry_.width, wingW_, placement_, musicOn_, shelfHeld_ > 0,
                                  live_.has_value(), liveTextW_ + 24);
}

void IslandView::layoutVetra(bool animated) {
    const double pillHeight = NotchLayout::pillHeight();
    const double cell = NotchLayout::vetraCell(pillHeight);
    const Shape& pill = geometry_.pill;
    double x;
    if (widthCap_ == PillWidth::wide) {
        x = wideSlots().vetraX + (NotchLayout::vetraSize - cell) / 2;
    } else if (placement_.faces == PillPlacement::Side::right) {
        x = pill.left + NotchLayout::endInset(pillHeight) - cell * 4 / 17;
    } else {
        x = pill.right - NotchLayout::endInset(pillHeight) - cell * 9 / 17 - cell * 4 / 17;
    }
    const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 2;
    x = NotchLayout::snap(x, scale);
    const double y = geometry_.height - NotchLayout::snap(pillHeight / 2 - cell * 9 / 17, scale) - cell;
    if (rig_) {
        // The rig scales its 34-point stage to the cell and stands on the cell's foot.
        const Transform scaled = Transform::scale(cell / NotchLayout::vetraSize);
        if (rig_->layer()->sublayerTransform() != scaled) rig_->layer()->setSublayerTransform(scaled);
        const LayerPtr& rig = rig_->layer();
        const QPointF to(x + cell / 2, y + 0.16 * cell);
        if (rig->position() != to) {
            // From where it shows now, so a slide that is still under way turns smoothly.
            const LayerValue from = rig->presentationValue(QStringLiteral("position"));
            rig->setPosition(to);
            if (animated && !reduceMotion())
                rig->addAnimation(SpringAnimation(QStringLiteral("position"), from, to, 0.8, 210, 19), QStringLiteral("slide"));
        }
    } else if (mascot_) {
        mascot_->layer()->setFrame({x, y, cell, cell});
    }
    const double side = std::min(pillHeight - 8, 20.0) * 0.86;
    crown_->setFrame({x + (cell - side) / 2, y + (cell - side) / 2, side, side});
}

void IslandView::layoutMusic() {
    // Bars out in the bubble are framed by the bubble.
    if (!bars_ || bars_->layer()->superlayer() != faceLayer_.get()) return;
    const double pillHeight = NotchLayout::pillHeight();
    const Shape& pill = geometry_.pill;
    double x;
    if (widthCap_ == PillWidth::wide) {
        x = wideSlots().vizX;
    } else if (placement_.bars == PillPlacement::Side::left) {
        x = pill.left + NotchLayout::endInset(pillHeight);
    } else {
        x = pill.right - NotchLayout::endInset(pillHeight) - 25;
    }
    bars_->layer()->setFrame({x, geometry_.height - (pillHeight - 16) / 2 - 16, 25, 16});
}

// ---------------------------------------------------------------- contents and settings

bool IslandView::restBare() const {
    return (!mascotShown_ || style_ == NotchStyle::minimal) && petOrder_.isEmpty() && !musicOn_ && !live_ && shelfHeld_ <= 0;
}

void IslandView::relayoutGeometry() {
    geometry_ = NotchLayout::geometry(metrics_, geometry_.width, geometry_.height, chipWidth_, peekHeight_,
                                      peekInk_, wingW_, restBare() ? NotchStyle::minimal : NotchStyle::alwaysOn,
                                      tucked_, widthCap_ != PillWidth::wide);
}

void IslandView::updateWing() {
    // The wide wing grows with what it holds; capped widths keep their fixed wing.
    if (widthCap_ == PillWidth::wide) {
        std::optional<double> liveWing;
        if (live_) liveWing = liveWingW_;
        wingW_ = NotchLayout::wingNeed(placement_, musicOn_ || musicPeek_, shelfHeld_ > 0, liveWing);
    } else {
        refit();
    }
}

void IslandView::refreshRest() {
    const Shape before = geometry_.rest;
    updateWing();
    relayoutGeometry();
    layoutVetra();
    layoutMusic();
    layoutPets();
    layoutClock();
    watchBare();
    updateMoments();
    if (mode_ != IslandMode::collapsed || geometry_.rest == before) return;
    if (onRest) onRest(false);
    QPointer<IslandView> self(this);
    plan(IslandMode::collapsed, IslandMode::collapsed, [self](bool landed) {
        if (landed && self && self->onRest) self->onRest(true);
    });
}

void IslandView::showMusic(bool playing, const QImage& art) {
    musicArt_ = art;
    if (playing == musicOn_) return;
    musicOn_ = playing;
    if (bars_) {
        bars_->layer()->setOpacity(playing ? 1 : 0);
        bars_->setRunning(playing && mode_ != IslandMode::expanded);
    }
    refreshRest();
}

void IslandView::showLive(const std::optional<LiveLine>& line) {
    const std::optional<LiveLine> old = live_;
    if (old == line) return;
    live_ = line;
    layoutLive(old);
    if (old.has_value() != line.has_value() || (old && line && old->clockBeside != line->clockBeside)) refreshRest();
}

void IslandView::showShelf(int count) {
    if (count == shelfHeld_) return;
    const int old = shelfHeld_;
    const bool some = count > 0, had = old > 0;
    shelfHeld_ = count;
    if (some != had) refreshRest();
    layoutBadge();
    if (count <= 0) {
        fadeBadge(0);
        return;
    }
    if (shelfCard_) shelfBadge_->setContents(shelfCard_->badge(count));
    if (old <= 0) {
        fadeBadge(1);
    } else {
        bumpBadge();
    }
}

void IslandView::layoutBadge() {
    const double P = NotchLayout::pillHeight();
    double from, to;
    if (widthCap_ == PillWidth::wide) {
        const Span zone = wideSlots().shelfZone;
        from = zone.lower;
        to = zone.upper;
    } else {
        const double e = NotchLayout::endInset(P);
        const Shape& pill = geometry_.pill;
        from = placement_.faces == PillPlacement::Side::right ? pill.right - e - 32 : pill.left + e;
        to = from + 32;
    }
    shelfBadge_->setFrame({from, geometry_.height - (P - 20) / 2 - 20, std::max(to - from, 0.0), 20});
}

void IslandView::fadeBadge(double opacity) {
    const double shown = shelfBadge_->animation("fade") ? presented(shelfBadge_, "opacity") : shelfBadge_->opacity();
    BasicAnimation fade("opacity", shown, opacity, 0.22);
    shelfBadge_->addAnimation(fade, "fade");
    shelfBadge_->setOpacity(opacity);
    if (opacity > 0) bumpBadge();
}

void IslandView::bumpBadge() { bump(shelfBadge_, 0.6); }

double IslandView::presented(const LayerPtr& layer, const QString& keyPath) {
    return layervalue::toDouble(layer->presentationValue(keyPath));
}

void IslandView::setSessions(const QList<LiveSession>& sessions) {
    real_.sessions = sessions;
    if (!demo_) showPets(sessions);
}

void IslandView::setMusic(bool playing, const QImage& art) {
    real_.playing = playing;
    real_.art = art;
    if (!demo_) showMusic(playing, art);
}

void IslandView::setLive(const std::optional<LiveLine>& line) {
    real_.live = line;
    if (!demo_) showLive(line);
}

void IslandView::setShelfHeld(int count) {
    real_.shelf = count;
    if (!demo_) showShelf(count);
}

void IslandView::setDemo(const std::optional<PillPreview::Demo>& demo) {
    if (demo == demo_) return;
    demo_ = demo;
    if (!demo) {
        showPets(real_.sessions);
        showMusic(real_.playing, real_.art);
        showLive(real_.live);
        showShelf(real_.shelf);
        return;
    }
    // The asking sample leads; the first two samples follow up to the agent count.
    const QList<LiveSession> samples = SessionStore::fakes(3, Clock::now());
    QList<LiveSession> list;
    if (demo->asking && samples.size() > 2) list << samples[2];
    for (int i = 0; i < 2 && i < samples.size() && list.size() < demo->agents; ++i)
        list << samples[i];
    showMusic(demo->music, {});
    showPets(list);
    std::optional<LiveLine> line;
    if (demo->call) {
        line = demoCall ? demoCall() : std::nullopt;
    } else if (demo->timer) {
        line = LiveLine{IslandLive::Kind::timer, QStringLiteral("4:12"), 0.84, 0, {}, false, false, std::nullopt,
                        std::nullopt};
    }
    showLive(line);
    showShelf(0);
}

void IslandView::setClock(const std::optional<QString>& text) {
    if (text == clockText_) return;
    clockText_ = text;
    // A minute that turns during the trip shows on the traveller at once.
    if (travelling_ && text) paintTraveller(*text);
    if (widthCap_ == PillWidth::wide) {
        layoutClock();
    } else {
        refit();
    }
}

void IslandView::setMood(Mood mood) {
    mood_ = mood;
    if (mascot_) mascot_->show(mood, true);
    if (moments_) moments_->mood(mood);
    updateMoments();
}

void IslandView::setDances(bool on) {
    if (on == dances_) return;
    dances_ = on;
    updateMoments();
}

void IslandView::setStyle(NotchStyle style) {
    if (style == style_) return;
    style_ = style;
    refreshRest();
}

void IslandView::setPlacement(const PillPlacement& placement) {
    if (placement == placement_) return;
    placement_ = placement;
    refreshRest();
    layoutBadge();
    if (live_) layoutLive(live_);
}

void IslandView::setWidth(PillWidth width) {
    if (width == widthCap_) return;
    widthCap_ = width;
    refreshRest();
    if (width == PillWidth::wide) {
        fit_ = PillFit();
        homeAll();
    }
    showPets(lastSessions_);
    if (live_) layoutLive(live_);
    layoutSlots();
}

void IslandView::setTucked(bool tucked, bool armed) {
    awayArmed_ = armed;
    if (tucked == tucked_) {
        watchBare();
        return;
    }
    tucked_ = tucked;
    refreshRest();
}

// ---------------------------------------------------------------- mode and morph

Shape IslandView::target(IslandMode mode) const {
    switch (mode) {
    case IslandMode::collapsed:
        return geometry_.rest;
    case IslandMode::peek:
        return geometry_.peek;
    case IslandMode::expanded:
        return geometry_.panel;
    }
    return geometry_.rest;
}

bool IslandView::reduceMotion() const { return ThemeController::shared().reduceMotion(); }

void IslandView::to(IslandMode mode, bool instant, std::function<void(bool)> done) {
    if (mode == mode_ && !moving_ && !instant) {
        if (done) done(true);
        return;
    }
    const IslandMode old = mode_;
    mode_ = mode;
    if (old != mode && onMode) onMode(mode);
    if (old == IslandMode::expanded && mode != IslandMode::expanded) dismissPanelPopovers();
    if (mode == IslandMode::peek) {
        chipOn_ = true;
        // Coming from another peek, a glow already showing keeps its flare. The music card
        // and the file row carry no glow.
        const bool quiet = musicPeek_ || iconPeek_ || (shelfPeek_ && shelfCard_ && shelfLook_.kind == IslandShelfCard::Look::Kind::files);
        if (!quiet && (old != IslandMode::peek || !glow_.tone())) glow_.show(peekTone_);
    } else {
        closeMusicPeek();
        endShelfPeek();
        iconPeek_.reset();
        glow_.hide();
    }
    if (mode == IslandMode::expanded) contentLayer_->setHidden(false);
    showVetra(vetraWanted());
    updateMoments();
    if (mode != IslandMode::collapsed) updateBubble();
    if (bars_) bars_->setRunning(musicOn_ && mode != IslandMode::expanded);
    watchBare();
    if (!instant) {
        plan(old, mode, std::move(done));
        return;
    }
    const ShapeSpring kept = spring_;
    spring_ = ShapeSpring::resting(target(mode), nowMs());
    spring_.params = kept.params;
    spring_.tall = kept.tall;
    ++planToken_;
    settle();
    if (done) done(true);
}

std::optional<double> IslandView::morphTime(double at) const {
    const auto bounds = maskLayer_->animation("bounds");
    if (!bounds || bounds->beginTime <= 0) return std::nullopt;
    return maskLayer_->mediaTime(bounds->beginTime + at);
}

void IslandView::resyncSpring() {
    if (springSynced_) return;
    if (const auto t = morphTime(0)) {
        spring_.startedAt = *t * 1000;
        springSynced_ = true;
    }
}

Look IslandView::currentLook() {
    resyncSpring();
    return IslandLook::look(spring_.at(nowMs()).shape, geometry_, chipOn_, closing_);
}

void IslandView::plan(IslandMode from, IslandMode to, std::function<void(bool)> done) {
    resyncSpring();
    const double now = nowMs();
    const Shape goal = target(to);
    const Shape current = spring_.at(now).shape;
    if (goal.height != current.height) closingGoal_ = goal.height < current.height ? 1 : 0;
    if (!moving_) closing_ = closingGoal_;
    spring_.retarget(goal, IslandMotion::params(from, to), IslandMotion::tall(from, to), now);
    ++planToken_;
    std::optional<double> faceFrom;
    if ((restBare() || tucked_) && to != IslandMode::peek)
        faceFrom = layervalue::toDouble(faceLayer_->presentationValue("opacity"));
    MorphPlan morph;
    if (reduceMotion()) {
        // The outline jumps; only the opacities cross-fade.
        Look first = currentLook();
        if (faceFrom) first.face = *faceFrom;
        spring_.snap(goal, now);
        Look last = IslandLook::look(goal, geometry_, to == IslandMode::peek, 0);
        if (faceFrom) last.face = 0;
        morph.duration = 160;
        morph.times = {0, 160};
        morph.shapes = {goal, goal};
        morph.looks = {first, last};
    } else {
        morph = IslandMotion::plan(spring_, now, geometry_, chipOn_, closing_, closingGoal_, to, faceFrom,
                                   1000.0 / 60);
        // The e-paper skin jumps through a few shapes with a flash instead of gliding.
        const MotionProfile& motion = Theme::skinSpec().motion;
        if (motion.kind == MotionProfile::Kind::refresh && from != to)
            morph = RefreshMorph::resample(morph, motion.frames, motion.refreshMs, 1000.0 / 60);
    }
    moving_ = true;
    play(morph, std::move(done));
    if (from != to && moving_) travelClock(morph, from, to);
    fadeMorph(morph, from, to);
    closing_ = closingGoal_;
}

void IslandView::play(const MorphPlan& plan, std::function<void(bool)> done) {
    springSynced_ = false;
    const int token = planToken_;
    if (plan.times.isEmpty() || plan.duration <= 0) {
        // Nothing to animate: land at once.
        if (!plan.shapes.isEmpty()) apply(plan.shapes.last(), plan.looks.last());
        settle();
        if (done) done(true);
        return;
    }
    QList<double> keyTimes;
    for (double t : plan.times)
        keyTimes << t / plan.duration;
    const double seconds = plan.duration / 1000;
    const double H = geometry_.height;
    auto keyframes = [&](const LayerPtr& layer, const QString& keyPath, auto&& value,
                         std::function<void(bool)> completion = {}) {
        KeyframeAnimation a(keyPath);
        for (qsizetype i = 0; i < plan.times.size(); ++i)
            a.values << value(plan.shapes[i], plan.looks[i]);
        a.keyTimes = keyTimes;
        a.duration = seconds;
        a.fillMode = FillMode::Both;
        a.completion = std::move(completion);
        layer->addAnimation(a, keyPath);
    };
    // The morph lands when the outline does. Replaced by a newer morph, the animation ends
    // unfinished: its `done` still runs, once, and the newer morph's settle wins.
    QPointer<IslandView> self(this);
    keyframes(maskLayer_, "position", [&](const Shape& s, const Look&) { return LayerValue(QPointF(s.left, H)); });
    keyframes(
        maskLayer_, "bounds",
        [&](const Shape& s, const Look&) {
            return LayerValue(QRectF(0, 0, std::max(s.width(), 0.0), std::max(s.height, 0.0)));
        },
        [self, token, done = std::move(done)](bool finished) {
            const bool landed = finished && self && self->planToken_ == token;
            if (landed) self->settle();
            if (done) done(landed);
        });
    keyframes(maskLayer_, "cornerRadius", [&](const Shape& s, const Look&) { return LayerValue(radius(s)); });
    const double outline = Theme::skinSpec().outline;
    if (outline > 0) {
        keyframes(rim_, "position", [&](const Shape& s, const Look&) { return LayerValue(QPointF(s.left, H + outline)); });
        keyframes(rim_, "bounds", [&](const Shape& s, const Look&) {
            return LayerValue(QRectF(0, 0, std::max(s.width(), 0.0), std::max(outline + s.height, 0.0)));
        });
        keyframes(rim_, "cornerRadius", [&](const Shape& s, const Look&) { return LayerValue(radius(s)); });
        keyframes(rim_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.ground); });
    }
    if (glow_.tone()) {
        QList<QPainterPath> outlines;
        for (const Shape& s : plan.shapes)
            outlines << NoticeGlow::outline({s.left, H - std::max(s.height, 0.0), std::max(s.width(), 0.0),
                                             std::max(s.height, 0.0)},
                                            radius(s));
        glow_.follow(outlines, keyTimes, seconds);
    }
    if (Theme::skinSpec().motion.kind == MotionProfile::Kind::genie) {
        const QList<double> progress = MorphFade::progress(plan);
        qsizetype i = 0;
        keyframes(genieMask_, "path", [&](const Shape& s, const Look&) {
            return LayerValue(genieOutline(s, i < progress.size() ? progress[i++] : 1.0));
        });
    }
    if (Theme::skinSpec().motion.kind == MotionProfile::Kind::refresh)
        keyframes(flashLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.flash); });
    keyframes(faceLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.face); });
    keyframes(petsLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(std::min(l.face, l.pets)); });
    keyframes(chipLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.chip); });
    keyframes(panelGround_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.ground); });
    if (contentLayer_->widget()) {
        keyframes(contentLayer_, "opacity", [&](const Shape&, const Look& l) { return LayerValue(l.content); });
        keyframes(contentLayer_, "transform", [&](const Shape&, const Look& l) {
            return LayerValue(l.content < 1 ? Transform{0, -l.contentShift, l.contentScale, l.contentScale, 0, 0, 0}
                                            : Transform::identity());
        });
    }
    apply(plan.shapes.last(), plan.looks.last());
}

void IslandView::settle() {
    moving_ = false;
    closing_ = closingGoal_ = 0;
    if (mode_ != IslandMode::peek) chipOn_ = false;
    const Shape goal = target(mode_);
    spring_.snap(goal, nowMs());
    for (const auto& layer : {maskLayer_, faceLayer_, petsLayer_, chipLayer_, panelGround_, rim_, flashLayer_,
                              blackGround_, LayerPtr(genieMask_), LayerPtr(contentLayer_)})
        layer->removeAllAnimations();
    Look look = IslandLook::look(goal, geometry_, chipOn_, 0);
    if ((restBare() || tucked_) && mode_ != IslandMode::peek) look.face = 0;
    apply(goal, look);
    if (mode_ != IslandMode::expanded) contentLayer_->setHidden(true);
    endFades();
    landClock();
    if (mode_ == IslandMode::expanded) schedulePanelShot();
    updateBubble();
    // The window's ground under a resting island takes the island's colour (no compositor).
    if (QWidget* window = parentWidget()) window->update();
    if (onSettle) onSettle(mode_);
}

// ---------------------------------------------------------------- pointer

std::optional<IslandHover> IslandView::hoverTarget(const QPointF& widgetPoint) const {
    const QPointF p = toLayerSpace(widgetPoint);
    if (const auto bubble = bubbleHoverRect(); bubble && bubble->adjusted(-2, -2, 2, 2).contains(p))
        return IslandHover::of(IslandHover::Kind::bubble);
    const bool parked = restBare() || tucked_;
    const bool wingsLive = parked ? mode_ == IslandMode::peek : mode_ != IslandMode::expanded;
    const bool wide = widthCap_ == PillWidth::wide;
    std::optional<Span> musicZone, shelfZone;
    if (wingsLive && (musicOn_ || musicPeek_)) {
        if (wide) {
            musicZone = wideSlots().musicZone;
        } else if (fit_.music) {
            musicZone = wingSpan(*fit_.music);
        }
    }
    if (wingsLive && shelfHeld_ > 0) {
        if (wide) {
            shelfZone = wideSlots().shelfZone;
        } else if (fit_.shelf) {
            shelfZone = wingSpan(placement_.faces);
        }
    }
    const bool peeking = mode_ == IslandMode::peek;
    const Shape rest = mode_ == IslandMode::collapsed ? geometry_.restHover
                       : mode_ == IslandMode::peek    ? geometry_.peek
                                                      : geometry_.panel;
    return IslandHover::at(p.x(), geometry_.height - p.y(), rest, Shape{0, 0, geometry_.pill.height}, musicZone,
                           musicPeek_ && peeking, shelfZone, shelfPeek_ && peeking,
                           wingsLive ? iconSpans() : QList<WingIconSpan>(), peeking ? iconPeek_ : std::nullopt);
}

void IslandView::watchBare() {
    const bool parked = (restBare() || tucked_) && mode_ == IslandMode::collapsed;
    const bool wanted = (parked || awayArmed_) && isVisible() && !(offscreen && offscreen());
    if (wanted == bareTimer_.isActive()) return;
    if (!wanted) {
        bareTimer_.stop();
        return;
    }
    bareTimer_.start();
    pointerMoved();
}

void IslandView::pointerMoved() {
    const bool parked = (restBare() || tucked_) && mode_ == IslandMode::collapsed;
    if (!(parked || awayArmed_) || !isVisible() || !pointerPos) return;
    // From the window's placed frame: Qt's own mapping can still hold the window's first
    // position (0, 0) when the window manager's answer to the placing move raced the map.
    const QPoint origin = window()->geometry().topLeft() + mapTo(window(), QPoint(0, 0));
    const auto hover = hoverTarget(QPointF(pointerPos() - origin));
    if (hover != lastHover_) {
        lastHover_ = hover;
        if (onHover) onHover(hover);
    }
}

void IslandView::showEvent(QShowEvent* event) {
    LayerHost::showEvent(event);
    watchBare();
}

void IslandView::hideEvent(QHideEvent* event) {
    LayerHost::hideEvent(event);
    watchBare();
}

void IslandView::mouseMoveEvent(QMouseEvent* event) {
    if (bubblePress_) {
        dragBubble(toLayerSpace(event->position()));
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && dragShelfFile(event->position())) return;
    pointAt(event->position());
    const auto hover = hoverTarget(event->position());
    hoverBubble(hover, toLayerSpace(event->position()));
    // The gate sees every report: leaving the island reopens it even when nothing changed.
    const bool allowed = dragGate_.allows(hover);
    if (allowed && hover != lastHover_) {
        lastHover_ = hover;
        if (onHover) onHover(hover);
    }
    LayerHost::mouseMoveEvent(event);
}

// Qt drops a move to the point where the pointer last was, so a pointer that comes back to
// that very point reports only its entry: the entry is a hover of its own.
void IslandView::enterEvent(QEnterEvent* event) {
    LayerHost::enterEvent(event);
    const auto hover = hoverTarget(event->position());
    if (dragGate_.allows(hover) && hover != lastHover_) {
        lastHover_ = hover;
        if (onHover) onHover(hover);
    }
}

void IslandView::leaveEvent(QEvent* event) {
    // Off the window is off the bubble: its fan folds and its label goes.
    hoverBubble(std::nullopt, {});
    if (lastHover_) {
        lastHover_.reset();
        if (onHover) onHover(std::nullopt);
    }
    LayerHost::leaveEvent(event);
}

void IslandView::mousePressEvent(QMouseEvent* event) {
    // Approving may need a hold: the press starts it, the release before it ends stops it.
    // A press on the pill calms the approve button's pulse.
    if (event->button() == Qt::RightButton && rightClick(event)) return;
    if (event->button() == Qt::LeftButton && mode_ == IslandMode::peek && shelfPeek_ && shelfCard_) {
        const QPointF p = toLayerSpace(event->position());
        if (const auto hit = shelfCard_->hit(p); hit && hit->kind == IslandShelfCard::Hit::Kind::file)
            pressed_ = std::pair{hit->index, p};
    }
    if (event->button() == Qt::LeftButton && pressBubble(toLayerSpace(event->position()))) return;
    if (event->button() == Qt::LeftButton && yesLayer_) IslandGel::stop(yesLayer_);
    if (event->button() == Qt::LeftButton && holding_ && answer(event->position()) == true) beginHold();
    LayerHost::mousePressEvent(event);
}

void IslandView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return LayerHost::mouseReleaseEvent(event);
    pressed_.reset();
    if (releaseBubble(toLayerSpace(event->position()))) return;
    if (isHolding()) {
        cancelHold();
        return;
    }
    if (mode_ != IslandMode::expanded && labelClick(event->position())) return;
    if (const auto yes = answer(event->position()); yes && !(*yes && holding_)) {
        endAsk();
        if (onAnswer) onAnswer(*yes);
        return;
    }
    if (mode_ == IslandMode::peek) {
        const QPointF p = toLayerSpace(event->position());
        if (musicPeek_) {
            if (const auto hit = musicPeekCard_.hit(p); hit && hit->kind != MusicPeek::Hit::Kind::none) {
                if (onMusic) onMusic(*hit);
                return;
            }
        }
        if (shelfPeek_ && shelfCard_) {
            // A file answers a double click; one click only picks it up.
            if (const auto hit = shelfCard_->hit(p)) {
                if (hit->kind != IslandShelfCard::Hit::Kind::file && onShelf) onShelf(*hit);
                return;
            }
        }
    }
    if (mode_ != IslandMode::expanded && hoverTarget(event->position())) {
        if (!clickWings(event->position()) && onPillClick) onPillClick();
        return;
    }
    LayerHost::mouseReleaseEvent(event);
}

void IslandView::dragEnterEvent(QDragEnterEvent* event) {
    // Files only: a drag of anything else is not for the shelf.
    if (!acceptsDrop(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onFileDrag) onFileDrag();
}

void IslandView::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    if (onFileDrop(fileURLs(event->mimeData()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace vetra
