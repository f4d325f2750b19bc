#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <cmath>
#include <QCursor>
#include <QPointer>

namespace vetra {

namespace {

QSizeF viewSize(const NotchMetrics& metrics) {
    const auto [panelWidth, panelHeight] = NotchLayout::panelSize(metrics);
    return {std::floor(panelWidth + 36), std::floor(panelHeight + 30)};
}

IslandGeometry startGeometry(const NotchMetrics& metrics) {
    const QSizeF size = viewSize(metrics);
    return NotchLayout::geometry(metrics, size.width(), size.height(), IslandChip::startWidth, IslandChip::startHeight,
                                 IslandChip::startInk, NotchLayout::wing, NotchStyle::alwaysOn, false, false);
}

} // namespace

IslandView::IslandView(const NotchMetrics& metrics, QWidget* parent)
    : LayerHost(parent), metrics_(metrics), geometry_(startGeometry(metrics)), stage_(viewSize(metrics), geometry_),
      live_(stage_.faceLayer()), mascot_(stage_.faceLayer()), faces_(stage_.petsLayer()),
      clock_(stage_, stage_.petsLayer(), stage_.clip(), viewSize(metrics)),
      badge_(stage_.petsLayer()), bars_(stage_.faceLayer()), chip_(stage_.chipLayer()), ask_(stage_.chipLayer()),
      bubble_(stage_.root(), stage_.clip(), QRectF(QPointF(0, 0), viewSize(metrics)), stage_, *this),
      label_(bubble_.root()),
      fades_(stage_, stage_.clip(), clock_.travelRoot(), stage_.chipLayer(), stage_.contentLayer(),
             [this] { return blurSetting ? blurSetting() : MotionSettings::Blur::standard; }) {
    resize(viewSize(metrics).toSize());
    setRootLayer(stage_.root());
    // The open panel's tiles lie over the island's masked ground, and every small repaint
    // among them (a session's live mark, a rolling count) repaints the ground beneath it:
    // drawn through its mask that cost a third of a millisecond each time.
    setKeepsStillPicture(true);
    setMouseTracking(true);
    setAcceptDrops(true);
    pointerPos = [] { return QCursor::pos(); };
    offscreen = [] { return Env::offscreen(); };

    stage_.onLand = [this] { settle(); };
    clock_.onLand = [this] {
        if (onLand) onLand();
    };
    clock_.barIsPicture = [this] { return stage_.contentLayer()->showsPicture(); };
    // Whatever the host repaints beneath the live panel as it comes back shows no stand-in.
    stage_.contentLayer()->onLive = [this] { clock_.barShownLive(); };
    ask_.onHeld = [this] {
        if (onAnswer) onAnswer(true);
        bubble_.refill();
    };
    bubble_.onRefit = [this] { refit(); };
    bubble_.onHome = [this] { layoutSlots(); };
    bubble_.onReach = [this] { updateReach(); };
    bubble_.onHideLabel = [this] { hideLabel(); };
    // The mascot makes room for an item dropped on its wing.
    bubble_.onAim = [this](std::optional<PillPlacement::Side> wing) {
        showVetra(vetraWanted() && !(wing && *wing == placement_.vetra()));
    };
    bubble_.onDropped = [this] {
        mascot_.dropped();
        if (onDropped) onDropped();
    };
    bubble_.onClick = [this] {
        if (onBubble) onBubble();
    };
    bubble_.onItem = [this](PillFit::Bubble kind, std::optional<QString> agent) {
        if (onBubbleItem) onBubbleItem(kind, agent);
    };
    bubble_.trialFit = [this](const PillPins& trial) { return makeFit(trial).value_or(fit_); };
    bubble_.pointerOnPill = [this] { return pointerOnPill(); };
    // No global pointer events reach a window the pointer is not over: while the pill rests
    // bare the watch asks where the pointer is.
    rest_.onRead = [this] { pointerMoved(); };

    setPaintsFramesAlone(true);
    mascot_.paintSkin();
    stage_.apply(geometry_.pill, IslandLook::look(geometry_.pill, geometry_, false, 0), geometry_);
    applyMascot();
}

IslandView::~IslandView() {
    if (QWidget* panel = stage_.content()) panel->hide();
}

// ---------------------------------------------------------------- hosting

void IslandView::setContent(QWidget* view) {
    stage_.setContent(view, geometry_);
    hostWidget(stage_.contentLayer());
}

void IslandView::setMascot(std::shared_ptr<IslandMascot> mascot) {
    if (!mascot_.set(std::move(mascot))) return;
    bars_.setDancer(mascot_.rig());
    mascot_.layout(place(), false);
    applyMascot();
    mascot_.setMood(mascot_.mood(), false);
    updateMoments();
}

void IslandView::setShelfCard(std::shared_ptr<IslandShelfCard> card) {
    chip_.setShelfCard(std::move(card));
    if (chip_.shelfCard() && shelfHeld_ > 0) badge_.setImage(chip_.shelfCard()->badge(shelfHeld_));
}

void IslandView::setMusicBars(std::shared_ptr<IslandMusicBars> bars) {
    bars_.set(std::move(bars), mascot_.rig(), musicOn_, musicOn_ && mode() != IslandMode::expanded, place());
}

void IslandView::themeChanged() {
    stage_.paintSkin();
    mascot_.paintSkin();
    stage_.chooseMask();
    applyMascot();
    if (live_.line()) live_.paintColours();
    stage_.reapply(geometry_);
}

// ---------------------------------------------------------------- contents and settings

void IslandView::showPets(const QList<LiveSession>& sessions) {
    const IslandFaces::Shown shown = faces_.show(sessions, faceRoom());
    const bool wide = widthCap_ == PillWidth::wide;
    if (!wide) refit();
    if (shown.hadFaces != !faces_.order().isEmpty()) refreshRest();
    if (wide) {
        faces_.paintMore(faces_.more());
        faces_.layout(place());
        layoutClock();
    }
    if (shown.raising && !wide && !demo_) bubble_.raise(PillFit::Bubble::agents);
}

void IslandView::showMusic(bool playing) {
    if (playing == musicOn_) return;
    musicOn_ = playing;
    bars_.show(playing, playing && mode() != IslandMode::expanded);
    refreshRest();
}

void IslandView::showLive(const std::optional<LiveLine>& line) {
    const std::optional<LiveLine> old = live_.line();
    if (old == line) return;
    live_.setLine(line);
    layoutLive(old);
    if (old.has_value() != line.has_value() || (old && line && old->clockBeside != line->clockBeside)) refreshRest();
}

void IslandView::showShelf(int count) {
    if (count == shelfHeld_) return;
    const int old = shelfHeld_;
    const bool some = count > 0, had = old > 0;
    shelfHeld_ = count;
    if (some != had) refreshRest();
    badge_.layout(place());
    const std::shared_ptr<IslandShelfCard>& card = chip_.shelfCard();
    badge_.show(old, count, card && count > 0 ? std::optional(card->badge(count)) : std::nullopt);
}

void IslandView::setSessions(const QList<LiveSession>& sessions) {
    real_.sessions = sessions;
    if (!demo_) showPets(sessions);
}

void IslandView::setMusic(bool playing, const QImage& art) {
    real_.playing = playing;
    real_.art = art;
    if (!demo_) showMusic(playing);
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
        showMusic(real_.playing);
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
    showMusic(demo->music);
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
    if (!clock_.setText(text)) return;
    if (widthCap_ == PillWidth::wide) {
        layoutClock();
    } else {
        refit();
    }
}

void IslandView::setMood(Mood mood) {
    mascot_.setMood(mood);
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
    badge_.layout(place());
    if (live_.line()) layoutLive(live_.line());
}

void IslandView::setWidth(PillWidth width) {
    if (width == widthCap_) return;
    widthCap_ = width;
    refreshRest();
    if (width == PillWidth::wide) {
        fit_ = PillFit();
        homeAll();
    }
    const QList<LiveSession> shown = faces_.sessions();
    showPets(shown);
    if (live_.line()) layoutLive(live_.line());
    layoutSlots();
}

void IslandView::setTucked(bool tucked, bool armed) {
    // The pointer that brought a tucked pill out is still over it, and that hover was used
    // up bringing it out: what the pointer does next over the pill is a hover of its own.
    // Forgetting the part instead would swallow the pointer's leaving, and the controller
    // would hold the pill out for good once a reason to tuck it comes again.
    if (rest_.tucked() && !tucked) hoverSpent_ = true;
    if (!rest_.setTucked(tucked, armed)) {
        watchBare();
        return;
    }
    refreshRest();
}

// ---------------------------------------------------------------- peek chip and ask card

void IslandView::closeMusicPeek() {
    if (chip_.closeMusic()) updateWing();
}

void IslandView::hideChipParts(bool keepMore) {
    chip_.hideParts();
    ask_.hide(keepMore);
}

void IslandView::setPeek(const PeekLine& line) {
    // The peek kinds exclude one another.
    closeMusicPeek();
    chip_.endShelf();
    if (mode() == IslandMode::peek) {
        // An icon peek only describes a wing item: no glow.
        if (line.icon) {
            stage_.glow().hide();
        } else {
            stage_.glow().show(line.tone);
        }
    }
    IslandChip::Around around{mode(), geometry_, metrics_, mascotShown_, petAtlas_,
                              live_.line() ? std::optional(live_.line()->kind) : std::nullopt};
    IslandChip::AskSpot spot;
    const bool changed = chip_.setPeek(line, around, spot);
    ask_.layout(line.ask, line.hold, spot.left, spot.top, spot.yesW, spot.noW, line.yes, line.no, line.more,
                geometry_.height);
    relayoutGeometry();
    if (changed && mode() == IslandMode::peek) plan(IslandMode::peek, IslandMode::peek);
}

void IslandView::setMusicPeek(const MusicCard& card) {
    bool replan = chip_.openMusic(mode());
    updateWing();
    stage_.glow().hide();
    hideChipParts(false);
    const bool resized = chip_.sizeMusic();
    replan = replan || resized;
    relayoutGeometry();
    chip_.placeMusic(card, geometry_);
    if (replan && mode() == IslandMode::peek) plan(IslandMode::peek, IslandMode::peek);
}

void IslandView::setShelfPeek(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files,
                              std::optional<int> selected, bool summoned) {
    bool replan = !(chip_.shelfPeek() && mode() == IslandMode::peek);
    closeMusicPeek();
    hideChipParts(true);
    const bool resized = chip_.sizeShelf(look, files, summoned, geometry_, metrics_);
    replan = replan || resized;
    relayoutGeometry();
    chip_.placeShelf(look, files, selected, summoned, geometry_);
    if (look.kind == IslandShelfCard::Look::Kind::target) {
        if (mode() == IslandMode::peek && !stage_.glow().tone()) stage_.glow().show(NoticeGlow::Tone::info());
    } else {
        stage_.glow().hide();
    }
    if (replan && mode() == IslandMode::peek) plan(IslandMode::peek, IslandMode::peek);
}

std::optional<bool> IslandView::answer(const QPointF& widgetPoint) const {
    if (mode() != IslandMode::peek) return std::nullopt;
    return ask_.answer(toLayerSpace(widgetPoint)); // the chip layer spans the view
}

// ---------------------------------------------------------------- mode and morph

void IslandView::to(IslandMode mode, bool instant, std::function<void(bool)> done) {
    if (mode == this->mode() && !stage_.moving() && !instant) {
        if (done) done(true);
        return;
    }
    const IslandMode old = this->mode();
    // Qt can tell of the pointer leaving the window late, after the panel has folded and a
    // key has opened it again: a hover kept from before is dropped when the pointer is not
    // over the window now, so that late leave cannot fold a panel the pointer never entered.
    if (old != mode && mode == IslandMode::expanded && lastHover_ && !pointerOverWindow()) lastHover_.reset();
    stage_.setMode(mode);
    if (old != mode && onMode) onMode(mode);
    if (mode == IslandMode::peek) {
        stage_.showChip();
        // Coming from another peek, a glow already showing keeps its flare. The music card
        // and the file row carry no glow.
        if (!chip_.quiet() && (old != IslandMode::peek || !stage_.glow().tone())) stage_.glow().show(chip_.tone());
    } else {
        closeMusicPeek();
        chip_.endShelf();
        chip_.clearIcon();
        stage_.glow().hide();
    }
    if (mode == IslandMode::expanded) stage_.contentLayer()->setHidden(false);
    showVetra(vetraWanted());
    updateMoments();
    if (mode != IslandMode::collapsed) updateBubble();
    bars_.setRunning(musicOn_ && mode != IslandMode::expanded);
    watchBare();
    if (!instant) {
        plan(old, mode, std::move(done));
        return;
    }
    stage_.jump(target(mode));
    settle();
    if (done) done(true);
}

void IslandView::plan(IslandMode from, IslandMode to, std::function<void(bool)> done) {
    const bool bare = restBare() || rest_.tucked();
    const MorphPlan morph = stage_.plan(from, target(to), geometry_, bare, std::move(done));
    if (from != to && stage_.moving()) {
        const ClockMorph::Rest rest = rest_.tucked() ? ClockMorph::Rest::tucked
                                      : restBare()   ? ClockMorph::Rest::bare
                                                     : ClockMorph::Rest::pill;
        clock_.travel(morph, from, to, rest, pillClockLaidOut(), geometry_, metrics_);
    }
    fades_.morph(morph, from, to, geometry_, snapScale());
    // Each frame of the morph is painted at the time its outline was told for.
    holdFrameTime(stage_.moving());
}

double IslandView::shownTime() const { return heldTime().value_or(currentMediaTime()); }

void IslandView::framePresenting(double mediaTime) {
    outlineTold_ = false;
    tellOutline(mediaTime, false);
}

// Not the open panel: its content covers the island, so no frame of it could paint alone,
// and a copy of the ground beneath would be as large as the window.
bool IslandView::framesMayPaintAlone() const {
    return !isMoving() && !outlineTold_ && mode() != IslandMode::expanded;
}

void IslandView::tellOutline(double mediaTime, bool again) {
    if (!onOutline) return;
    const IslandStage::Outline outline = stage_.outlineAt(mediaTime);
    if (!again && toldOutline_ == outline) return;
    toldOutline_ = outline;
    outlineTold_ = true;
    onOutline(outline.shape, outline.radius);
}

void IslandView::settle() {
    const IslandMode mode = this->mode();
    stage_.settle(target(mode), geometry_, restBare() || rest_.tucked());
    holdFrameTime(false);
    // The window takes the outline at rest again, and with it a shape of that outline alone.
    tellOutline(currentMediaTime(), true);
    fades_.end();
    clock_.land(mode);
    // A card is on screen once its opening has landed: its buttons wait from then.
    if (mode == IslandMode::peek) ask_.landed();
    if (mode == IslandMode::expanded) fades_.schedulePanelShot();
    updateBubble();
    // The window's ground under a resting island takes the island's colour (no compositor).
    if (QWidget* window = parentWidget()) window->update();
    if (onSettle) onSettle(mode);
}

} // namespace vetra
