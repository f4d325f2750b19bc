#pragma once

#include "VetraCore/Calls/CallShow.h"
#include "VetraCore/Notch/Goo.h"
#include "VetraCore/Notch/IslandHover.h"
#include "VetraCore/Notch/IslandLive.h"
#include "VetraCore/Notch/IslandMotion.h"
#include "VetraCore/Notch/MotionTuning.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Notch/PillFit.h"
#include "VetraCore/Notch/PillPlacement.h"
#include "VetraCore/Notch/PillPreview.h"
#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Panel/TileGlyph.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Layers/WidgetLayer.h"
#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Notch/BlurSnapshots.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Notch/IslandParts.h"
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Notch/NoticeGlow.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QTimer>

class QDrag;
class QMimeData;

namespace vetra {

class BarHooks;
class DanceRig;
class MascotLayer;
class VetraMoments;

// The content of the notch window: the black pill at the top centre of the screen, the
// things in its wings, and the panel it opens into, drawn with the layer engine. The view is
// unflipped (y grows upwards; the top edge, where the screen edge is, has y = height).
//
// The notch controller drives it through the setters and to(); the view decides only how
// to show what it is given, and reports through the hooks. Main thread only; a morph runs on
// the layer engine's frame clock and lands when its outline animation completes.
class IslandView : public LayerHost {
    Q_OBJECT
public:
    // One live-line item: a call, meeting, focus session, break, timer or stopwatch.
    using LiveLine = vetra::LiveLine;
    // The real pill contents, kept while a settings preview shows something else.
    struct Real {
        QList<LiveSession> sessions;
        bool playing = false;
        QImage art;
        std::optional<LiveLine> live;
        int shelf = 0;
    };

    // One peek shown in the chip below the pill: a notice, or an ask card with answers.
    struct PeekLine {
        QString title;
        QString sub;
        int lines = 2;
        QString color;
        bool ask = false;
        QString yes;
        QString no;
        NoticeGlow::Tone tone;
        bool hold = false;
        std::optional<QString> symbol;
        QImage image;
        std::optional<QString> more;
        // A calendar-like app's mark as the lead, and the wing item an icon peek describes.
        std::optional<AppRef> app;
        std::optional<WingIcon> icon;
    };

    explicit IslandView(const NotchMetrics& metrics, QWidget* parent = nullptr);
    ~IslandView() override;

    // ---- hooks (each optional; called on the main thread)
    std::function<void(std::optional<IslandHover>)> onHover;
    std::function<void()> onPillClick;
    std::function<void(IslandMode)> onSettle;
    std::function<void(IslandMode)> onMode;
    // The collapsed island's rest changes shape: told as the morph to the new rest starts
    // (false) and once it has landed (true), so the window's outline can follow.
    std::function<void(bool landed)> onRest;
    std::function<void()> onFileDrag;
    std::function<bool(const QList<QUrl>&)> onFileDrop;
    std::function<void(bool)> onAnswer;
    std::function<void()> onMore;
    // A click in the music peek card and in the shelf card.
    std::function<void(MusicPeek::Hit)> onMusic;
    std::function<void(IslandShelfCard::Hit)> onShelf;
    // A click on a wing item (or an icon peek's chip), on the "+N" label of faces that found
    // no place, and the right clicks: on a file of the shelf card (its index) and anywhere
    // else on the pill (screen point of the click).
    std::function<void(IslandHover)> onWingClick;
    std::function<void()> onMoreFaces;
    std::function<void(int, QPoint)> onShelfMenu;
    std::function<void(QPoint)> onPillMenu;
    // The hide button of an agent's icon peek or label, and a click on a bubble label or a
    // fanned bubble item (its kind, and the session id for an agent).
    std::function<void(const QString&)> onHideAgent;
    std::function<void(PillFit::Bubble, std::optional<QString>)> onBubbleItem;
    // The clock has been handed over to the control bar.
    std::function<void()> onLand;
    // Starts dragging a shelf file out of the pill (blocking while the drag runs, as Qt
    // drags do); replaceable in tests.
    std::function<void(QDrag*)> runDrag;

    // The sample call a settings preview shows; the owner points it at the call setting.
    std::function<std::optional<LiveLine>()> demoCall = [] {
        return IslandLiveService::demoCall(CallPill::time, Clock::now());
    };

    // ---- peek chip and ask card
    // Lays the chip out for a line and resizes the peek shape (morphing when it shows).
    void setPeek(const PeekLine& line);
    // Shows a now-playing card in the chip (its contents drawn by the card).
    void setMusicPeek(const MusicCard& card);
    // Shows the shelf card in the chip: a drop target, or the held files.
    void setShelfPeek(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files,
                      std::optional<int> selected, bool summoned);
    bool musicPeek() const { return musicPeek_; }
    bool shelfPeek() const { return shelfPeek_; }
    MusicPeek& musicPeekCard() { return musicPeekCard_; }
    // Withdraws an ask card's answer row.
    void endAsk();
    // Over approve (true), deny (false) or neither, for a point of the view (widget
    // coordinates), while an answer row is up in peek mode.
    std::optional<bool> answer(const QPointF& widgetPoint) const;
    void beginHold();
    void cancelHold();
    bool isAsking() const { return asking_; }
    bool isHolding() const { return holdTimer_.isActive(); }
    // The width of an answer button for a word.
    static double askWidth(const QString& word);
    // A white symbol from the bundled icon table, drawn in a square of side `box` at 2x.
    static QImage symbolImage(const QString& name, double box);

    // ---- hosting
    // The panel: shown on the panel rectangle, live while the island rests open and as a
    // picture inside the morph. The view takes it as a child widget (and so deletes it with
    // itself); a panel replaced by another, or by none, is handed back without a parent.
    void setContent(QWidget* view);
    QWidget* content() const { return contentLayer_->widget(); }
    // The wing's mascot and music bars, supplied by their component.
    void setMascot(std::shared_ptr<IslandMascot> mascot);
    // The dance rig carrying a sprite mascot and the moments player that brings it to life;
    // both absent without a sprite mascot (no atlas sets, or a mascot drawn otherwise).
    const std::shared_ptr<DanceRig>& rig() const { return rig_; }
    VetraMoments* moments() const { return moments_.get(); }
    void setMusicBars(std::shared_ptr<IslandMusicBars> bars);
    // The shelf's card and badge, supplied by the shelf.
    void setShelfCard(std::shared_ptr<IslandShelfCard> card);

    // ---- mode
    // Moves the island to `mode`, morphing unless `instant`. `done`, when given, runs exactly
    // once: with true when this change has landed, with false when a later change replaced
    // it first.
    void to(IslandMode mode, bool instant, std::function<void(bool landed)> done = {});

    // ---- contents and settings
    void setSessions(const QList<LiveSession>& sessions);
    void setMusic(bool playing, const QImage& art);
    void setLive(const std::optional<LiveLine>& line);
    void setShelfHeld(int count);
    void setClock(const std::optional<QString>& text);
    void setMood(Mood mood);
    void setStyle(NotchStyle style);
    // Whether the mascot may dance to the music (the user's setting).
    void setDances(bool on);
    bool dances() const { return dances_; }
    void setPlacement(const PillPlacement& placement);
    void setWidth(PillWidth width);
    // The pill is tucked out of the way; `armed` when the pointer may bring it back.
    void setTucked(bool tucked, bool armed);
    // A settings preview shown instead of the real contents until it ends (nil).
    void setDemo(const std::optional<PillPreview::Demo>& demo);
    // The bare rest's pointer watch follows the window (the controller calls it after
    // showing or hiding the notch window).
    void watchBare();
    bool bareWatching() const { return bareTimer_.isActive(); }
    // Where the pointer is on the screen, and whether the process draws off screen (no
    // pointer to follow); replaceable in tests.
    std::function<QPoint()> pointerPos;
    std::function<bool()> offscreen;
    void themeChanged();
    // Where the travelling clock reads and writes the control bar's clock state (the app's
    // shared hooks unless set).
    void setBarHooks(BarHooks* hooks) { barHooks_ = hooks; }

    // ---- read by the controller
    IslandMode mode() const { return mode_; }
    const IslandGeometry& geometry() const { return geometry_; }
    const NotchMetrics& metrics() const { return metrics_; }
    NotchStyle style() const { return style_; }
    const PillPlacement& placement() const { return placement_; }
    PillWidth widthCap() const { return widthCap_; }
    const std::optional<LiveLine>& live() const { return live_; }
    const Real& real() const { return real_; }
    const std::optional<PillPreview::Demo>& demo() const { return demo_; }
    bool tucked() const { return tucked_; }
    bool awayArmed() const { return awayArmed_; }
    // The sessions the wings show (the real ones, or a preview's samples).
    const QList<LiveSession>& shownSessions() const { return lastSessions_; }
    int shelfHeld() const { return shelfHeld_; }
    bool musicOn() const { return musicOn_; }
    const std::optional<QString>& clockText() const { return clockText_; }
    bool isMoving() const { return moving_; }
    // The opaque colour the island's outline is filled with while it rests (the pill's black,
    // the open panel's ground); none while it moves or where the ground lets the desktop
    // through.
    std::optional<QColor> restingGround() const;
    // The collapsed pill rests bare: no mascot or the minimal style, and nothing in the wings.
    bool restBare() const;
    // What a point of the view (widget coordinates) is over.
    std::optional<IslandHover> hoverTarget(const QPointF& widgetPoint) const;

    // The corner radius of an outline, from the pill's to the skin's panel radius.
    double radius(const Shape& shape) const;
    // The outline of a shape part-way (0...1) through a genie morph: the top pinches toward
    // the pill's width at mid-morph.
    QPainterPath genieOutline(const Shape& shape, double progress) const;
    const std::shared_ptr<ShapeLayer>& genieMask() const { return genieMask_; }

    // ---- the clock's trip between the pill and the panel's control bar
    bool travelling() const { return travelling_; }
    const LayerPtr& traveller() const { return traveller_; }
    const std::shared_ptr<TextLayer>& travelPill() const { return travelPill_; }
    const std::shared_ptr<TextLayer>& travelBar() const { return travelBar_; }
    // The left edge, at the vertical middle, of the clock text in the pill and in the bar.
    QPointF pillClockAnchor() const;
    QPointF barClockAnchor() const;

    // ---- wing icons and their words
    // The peek line describing a wing item; none when the item is gone.
    std::optional<PeekLine> iconLine(const WingIcon& icon) const;
    // The wing icon an icon peek describes, while one shows.
    const std::optional<WingIcon>& iconPeek() const { return iconPeek_; }
    // The x ranges of the wing icons, and of one wing of the pill.
    QList<WingIconSpan> iconSpans() const;
    Span wingSpan(PillPlacement::Side side) const;
    // The point (widget coordinates) is on an icon peek's chip; a click there, or on its
    // hide button, was taken.
    bool onLabel(const QPointF& widgetPoint) const;
    bool labelClick(const QPointF& widgetPoint);
    const LayerPtr& chipHide() const { return chipHide_; }
    const LayerPtr& chipButton() const { return chipButton_; }
    // The small rounded buttons of the chip and the labels: width for a word, and styling.
    static double labelButtonWidth(const QString& word, bool chevron);
    static void dressButton(const LayerPtr& layer, const std::shared_ptr<TextLayer>& text, const QString& word,
                            bool chevron);
    // The bubble label: a small card hanging below a bubble item (`anchor`, view space) that
    // describes it, with its button and, for an agent, a hide button. The bubble shows it
    // while the pointer rests on an item; none hides it (also when the item gave no line).
    struct LabelOn {
        QRectF rect;
        PillFit::Bubble kind = PillFit::Bubble::agents;
        std::optional<QString> agent;
    };
    void showLabel(const QRectF& anchor, PillFit::Bubble kind, const std::optional<WingIcon>& icon);
    void hideLabel();
    const std::optional<LabelOn>& bubbleLabelOn() const { return bubbleLabelOn_; }
    const LayerPtr& bubbleLabelBack() const { return labelBack_; }
    const LayerPtr& bubbleHideButton() const { return labelHide_; }
    const LayerPtr& bubbleLabelButton() const { return labelButton_; }
    const std::shared_ptr<TextLayer>& bubbleLabelTitle() const { return labelTitle_; }
    const std::shared_ptr<TextLayer>& bubbleLabelSub() const { return labelSub_; }
    // The small mascots that lead a line with no picture: the chip's and the label's (none
    // until one was needed with atlas sets at hand).
    const std::shared_ptr<MascotLayer>& chipPet() const { return chipPet_; }
    const std::shared_ptr<MascotLayer>& bubbleLabelPet() const { return labelPet_; }
    // What plays now, for the music icon's words; the owner points it at the player.
    std::function<std::optional<MusicCard>()> nowPlaying;

    // ---- pets in the wings (read by tests)
    // One face layer per shown session id, the shown ids in pill order, the candidate ids
    // with the waiting ones first, and the candidates that found no place.
    const QHash<QString, LayerPtr>& pets() const { return pets_; }
    const QStringList& petOrder() const { return petOrder_; }
    const QStringList& petRank() const { return petRank_; }
    const QSet<QString>& petWaiting() const { return petWaiting_; }
    int petMore() const { return petMore_; }
    const std::shared_ptr<TextLayer>& moreLabel() const { return moreLabel_; }
    const std::shared_ptr<TextLayer>& clockLayer() const { return clockLayer_; }
    const PillFit& fit() const { return fit_; }
    // The pill clock has its place in the wing.
    bool pillClockLaidOut() const;
    // A pet's side in points for the current pill depth.
    static double petSize();
    // The face mood that tells a session's activity.
    static Mood petMood(const LiveSession& session);
    // The atlas the mascot-look pets draw from (the app's when none); for tests.
    void setPetAtlas(Atlas* atlas) { petAtlas_ = atlas; }

    // ---- the bubble beside a capped pill, its goo and its drag
    // A click on the bubble that did not become a drag (a click on a fanned item or on the
    // bubble label goes to onBubbleItem above).
    std::function<void()> onBubble;
    // What the bubble, its goo, rims, badge, fan and label cover beside the shape changed;
    // the window lets the view draw and take the pointer there (`reach`, widget coordinates,
    // empty without a bubble).
    std::function<void()> onTrackingAreas;
    const QRegion& reach() const { return reach_; }
    struct BubbleOn {
        PillFit::Bubble kind = PillFit::Bubble::agents;
        PillPlacement::Side side = PillPlacement::Side::right;
        bool operator==(const BubbleOn&) const = default;
    };
    const std::optional<BubbleOn>& bubbleOn() const { return bubbleOn_; }
    bool scattered() const { return scattered_; }
    bool absorbing() const { return absorbing_; }
    const PillPins& pins() const { return pins_; }
    // No peek is raised while the gate holds (a press on the bubble is in progress).
    const BubbleDragGate& dragGate() const { return dragGate_; }
    // The session of the first agent in the bubble, and the session of an agents coin.
    std::optional<QString> bubbleSession() const;
    std::optional<QString> agent(const PillFit::Coin& coin) const;
    // Turns the bubble stack's front item by `step`.
    void turnStack(int step);
    // Fans the stacked items out beside the bubble; folds them back.
    void scatter();
    void gather();
    // The square of side pill height beside an end of the pill where the bubble rests, the
    // fanned squares (index 0 is the bubble's own) and the bubble's hover area, in layer
    // space; the fanned coin under a point of layer space.
    QRectF bubbleSquare(PillPlacement::Side side) const;
    QList<QRectF> scatterRects() const;
    std::optional<QRectF> bubbleHoverRect() const;
    std::optional<std::pair<int, PillFit::Coin>> scatterHit(const QPointF& point) const;
    // Brings every bubble item back to its wing (the wide width has no bubble).
    void homeAll();
    const LayerPtr& bubbleRoot() const { return bubbleRoot_; }
    const LayerPtr& bubbleDisc() const { return bubbleDisc_; }
    const LayerPtr& bubbleDot() const { return bubbleDot_; }
    const std::shared_ptr<ShapeLayer>& gooEnd() const { return gooEnd_; }
    const std::shared_ptr<ShapeLayer>& gooNeck() const { return gooNeck_; }
    const std::shared_ptr<ShapeLayer>& gooBall() const { return gooBall_; }
    const std::array<std::shared_ptr<ShapeLayer>, 2>& stackRims() const { return stackRims_; }
    const std::shared_ptr<TextLayer>& stackCount() const { return stackCount_; }
    const std::vector<LayerPtr>& scatterDiscs() const { return scatterDiscs_; }
    const LayerPtr& slotGlow() const { return slotGlow_; }
    const QList<LayerPtr>& displacedGlyphs() const { return displacedGlyphs_; }
    // Snapshots of the glyphs a bubble drag may move, keyed by layer (filled after the drag
    // starts; the blurred pair arrives later).
    const QHash<const Layer*, BlurSnapshots::Shots>& glyphShots() const { return glyphShots_; }
    // ---- blurred fades of a mode change
    // The user's morph blur choice (standard when unset); the owner points it at the setting.
    std::function<MotionSettings::Blur()> blurSetting;
    // Takes a picture of the open panel (and its blurred pair) for the next closing morph,
    // when the panel rests open; the controller also calls it as it arms the panel's close.
    void takePanelShot();
    const std::optional<BlurSnapshots::Shots>& panelShots() const { return panelShots_; }
    bool panelShotPending() const { return panelShotTimer_.isActive(); }
    // The blurred pictures over the panel and the chip while they fade (hidden at rest).
    std::array<LayerPtr, 4> fadePictures() const { return {fadeFar_, fadeNear_, chipFar_, chipNear_}; }
    // Press feedback of a clickable layer: a quick shrink to 97 % about a point and back.
    void pressBounce(const LayerPtr& layer, const QPointF& about);
    // The mascot's answer to a bubble dropped into a wing (its moments player plays it).
    std::function<void()> onDropped;

    // ---- live line layers (read by tests)
    const LayerPtr& liveLayer() const { return liveLayer_; }
    const LayerPtr& crown() const { return crown_; }
    const LayerPtr& liveRingBox() const { return liveRingBox_; }
    const std::shared_ptr<ShapeLayer>& liveArc() const { return liveArc_; }
    const std::shared_ptr<ShapeLayer>& liveTrack() const { return liveTrack_; }
    const std::shared_ptr<ShapeLayer>& liveFlash() const { return liveFlash_; }
    const LayerPtr& liveIcon() const { return liveIcon_; }
    const LayerPtr& liveDot() const { return liveDot_; }
    const std::vector<LayerPtr>& liveCells() const { return liveCells_; }
    double liveWingW() const { return liveWingW_; }

    // ---- layers (read by tests and the components placed in them)
    const LayerPtr& maskLayer() const { return maskLayer_; }
    const LayerPtr& flashLayer() const { return flashLayer_; }
    const LayerPtr& faceLayer() const { return faceLayer_; }
    const LayerPtr& petsLayer() const { return petsLayer_; }
    const LayerPtr& chipLayer() const { return chipLayer_; }
    const LayerPtr& leadIcon() const { return leadIcon_; }
    const std::shared_ptr<TextLayer>& chipTitle() const { return chipTitle_; }
    const LayerPtr& panelGround() const { return panelGround_; }
    const std::shared_ptr<WidgetLayer>& contentLayer() const { return contentLayer_; }
    NoticeGlow::Glow& glow() { return glow_; }
    // The answer row's deny, third and approve buttons (null before the first ask) and the
    // approve button's label.
    std::array<LayerPtr, 3> answerButtons() const { return {noLayer_, moreLayer_, yesLayer_}; }
    std::shared_ptr<TextLayer> approveLabel() const { return yesText_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void buildLayers();
    void paintSkin();
    void relayoutGeometry();
    void refreshRest();
    // Places the mascot in its cell; `animated` slides the rig there on a spring.
    void layoutVetra(bool animated = false);
    void layoutMusic();
    void showMusic(bool playing, const QImage& art);
    void showPets(const QList<LiveSession>& sessions);
    void retire(const LayerPtr& pet);
    void enter(const LayerPtr& pet);
    void refit();
    void updateBubble();
    void raiseItem(PillFit::Bubble kind);
    void layoutPets();
    void layoutCappedPets();
    void layoutClock();
    void layoutSlots();
    void placePet(const LayerPtr& pet, double x);
    void paintMoreLabel(int count);
    double moreWidth(double empty) const;
    double snapScale() const;
    void buildLive();
    void applyMascot();
    void layoutLive(const std::optional<LiveLine>& old);
    void placeCappedLive();
    void paintLiveColours();
    void runRing(const LiveLine& line);
    void paintLiveText(const LiveLine& line, const std::optional<LiveLine>& old, bool digits, const QFont& font);
    LayerPtr glyphLayer(const QString& text, const QFont& font, ContentsGravity gravity);
    void arrive(const LayerPtr& cell, bool down, bool animated);
    void leave(const LayerPtr& cell, bool down, bool animated);
    void enterLive();
    void exitLive();
    void completeLive();
    void showLive(const std::optional<LiveLine>& line);
    void showShelf(int count);
    void updateWing();
    void closeMusicPeek();
    void layoutBadge();
    void fadeBadge(double opacity);
    void bumpBadge();
    static double presented(const LayerPtr& layer, const QString& keyPath);
    void pointerMoved();
    void endShelfPeek();
    void hideChipParts(bool keepMore);
    PillSlots wideSlots() const;
    Shape target(IslandMode mode) const;
    void apply(const Shape& shape, const Look& look);
    void plan(IslandMode from, IslandMode to, std::function<void(bool)> done = {});
    void play(const MorphPlan& plan, std::function<void(bool)> done);
    void settle();
    Look currentLook();
    void resyncSpring();
    std::optional<double> morphTime(double at) const;
    bool reduceMotion() const;
    static double nowMs();
    void layoutAsk(bool ask, bool hold, double left, double top, double yesW, double noW, const QString& yes,
                   const QString& no, const std::optional<QString>& more);
    void finishHold();
    void popLead();
    // A frame given by its distance from the view's top edge.
    QRectF fromTop(double x, double top, double width, double height) const;
    static QColor panelGroundColor();
    void buildTraveller();
    void chooseMask();
    void travelClock(const MorphPlan& plan, IslandMode from, IslandMode to);
    void paintTraveller(const QString& text);
    void handOverToBar();
    void endTravel();
    void landClock();
    bool acceptsDrop(const QMimeData* data, const QObject* source) const;
    static QList<QUrl> fileURLs(const QMimeData* data);
    bool rightClick(QMouseEvent* event);
    bool dragShelfFile(const QPointF& widgetPoint);
    bool clickWings(const QPointF& widgetPoint);
    double iconButtonsWidth(const std::optional<WingIcon>& icon) const;
    void layoutIconButtons(double x, double top);
    void showVetra(bool on);
    void pointAt(const QPointF& widgetPoint);

    NotchMetrics metrics_;
    IslandGeometry geometry_;
    double chipWidth_ = 188, peekHeight_ = 56, peekInk_ = 48;
    double wingW_ = 60;
    IslandMode mode_ = IslandMode::collapsed;
    ShapeSpring spring_;
    bool springSynced_ = true;
    bool chipOn_ = false;
    double closing_ = 0, closingGoal_ = 0;
    int planToken_ = 0;
    bool moving_ = false;
    NotchStyle style_ = NotchStyle::alwaysOn;
    PillPlacement placement_ = PillPlacement::standard();
    PillWidth widthCap_ = PillWidth::wide;
    bool tucked_ = false;
    bool dances_ = true;
    bool awayArmed_ = false;
    Real real_;
    std::optional<PillPreview::Demo> demo_;
    QList<LiveSession> lastSessions_;
    std::optional<LiveLine> live_;
    bool musicOn_ = false;
    QImage musicArt_;
    bool musicPeek_ = false, shelfPeek_ = false;
    IslandShelfCard::Look shelfLook_;
    Mood mood_ = Mood::idle;
    std::optional<QString> clockText_;
    int shelfHeld_ = 0;
    std::optional<IslandHover> lastHover_;
    NoticeGlow::Tone peekTone_ = NoticeGlow::Tone::info();
    NoticeGlow::Glow glow_;

    std::shared_ptr<IslandMascot> mascot_;
    std::shared_ptr<DanceRig> rig_;
    std::shared_ptr<VetraMoments> moments_;
    std::shared_ptr<IslandMusicBars> bars_;
    std::shared_ptr<IslandShelfCard> shelfCard_;
    MusicPeek musicPeekCard_;

    LayerPtr root_, clip_, stageRoot_, blackGround_, panelGround_, faceLayer_, petsLayer_, chipLayer_, rim_,
        flashLayer_, maskLayer_;
    std::shared_ptr<TextLayer> clockLayer_, moreLabel_;
    QHash<QString, LayerPtr> pets_;
    QStringList petOrder_, petRank_;
    QSet<QString> petWaiting_;
    int petMore_ = 0;
    QHash<QString, LiveActivity> lastActivity_;
    PillFit fit_;
    Atlas* petAtlas_ = nullptr;
    LayerPtr shelfBadge_;
    LayerPtr crown_;
    bool mascotShown_ = true;
    LayerPtr liveLayer_, liveRingBox_, liveIcon_, liveDot_, liveText_;
    std::shared_ptr<ShapeLayer> liveTrack_, liveArc_, liveFlash_;
    std::vector<LayerPtr> liveCells_;
    double liveTextW_ = 0, liveWingW_ = 60;
    struct RingRun {
        double at, from, rate;
    };
    std::optional<RingRun> ringRun_;
    QHash<QString, QImage> glyphs_;
    QTimer bareTimer_;
    std::shared_ptr<TextLayer> chipTitle_, chipSub_, yesText_, noText_, moreText_;
    LayerPtr leadIcon_, yesLayer_, noLayer_, moreLayer_, holdFill_;
    double widthFloor_ = 0, heightFloor_ = 0;
    bool asking_ = false, holding_ = false;
    QTimer holdTimer_;
    std::shared_ptr<WidgetLayer> contentLayer_;

    // ---- bubble, goo and drag
    void buildBubble();
    std::optional<PillFit> makeFit(const std::optional<PillPins>& given);
    void fillBubble(PillFit::Bubble kind);
    void layoutRims(int count, bool fadeIn);
    void carry(const PillFit::Coin& coin, const LayerPtr& disc);
    void homeScattered();
    void flip(int step);
    void bump(const LayerPtr& layer, double from);
    double dirOf(PillPlacement::Side side) const { return side == PillPlacement::Side::right ? 1 : -1; }
    double edgeOf(PillPlacement::Side side) const;
    QPainterPath ellipse(double x, double y, double a, double b) const;
    QPainterPath neckPath(const Goo::Frame& frame) const;
    void showGoo(const Goo::Frame& frame);
    void playGoo(const QList<Goo::Frame>& frames, bool glyph, std::function<void()> done);
    Goo::Frame restFrame(PillPlacement::Side side) const;
    void split(PillPlacement::Side side);
    void merge(PillPlacement::Side side);
    void hideGoo();
    void fadeDisc(double from, double to);
    void showNeck(PillPlacement::Side side, const QPointF& ball);
    bool pressBubble(const QPointF& point);
    bool releaseBubble(const QPointF& point);
    void hoverBubble(const std::optional<IslandHover>& hover, const QPointF& point);
    // The layer that places and fades the mascot: the rig's when there is one.
    LayerPtr vetraHost() const;
    // Tells the moments player how the wing lies now.
    void updateMoments();
    // The music bars stand still: parked, hidden, or nobody can see them.
    bool barsOff() const;
    bool vetraWanted() const { return (widthCap_ == PillWidth::wide || fit_.vetra) && mode_ != IslandMode::peek; }
    void dragBubble(const QPointF& point);
    void beginDrag(const BubbleOn& bubble);
    void endBubbleDrag();
    void settleDrag();
    void swapIn(PillFit::Bubble kind, PillPlacement::Side slot);
    void springHome(PillPlacement::Side side, const QPointF& from);
    void shakeNo();
    void yieldGlyphs(bool on);
    void glowSlot(std::optional<PillPlacement::Side> side);
    QList<LayerPtr> wingGlyphs(PillFit::Bubble kind) const;
    QList<LayerPtr> discGlyphs() const;
    std::function<PillFit(const PillPins&)> trialFit();
    void shoot(const LayerPtr& layer);
    void blurFade(const LayerPtr& layer, const QList<double>& curve, double duration, const LayerPtr& host);
    void endSwapFades();
    void buildFades();
    void fadeMorph(const MorphPlan& plan, IslandMode from, IslandMode to);
    void fadeBetween(const MorphPlan& plan, IslandMode from, IslandMode to);
    void fadeChip(const MorphPlan& plan, bool arriving, const QList<double>& keyTimes, double from);
    void endFades();
    void schedulePanelShot();
    struct DropPlan {
        QList<LayerPtr> glyphs;
        bool ok = false;
    };
    struct BubblePress {
        QPointF at;
        bool dragged = false;
    };

    LayerPtr gooRoot_, bubbleRoot_, bubbleDisc_, bubbleDot_, slotGlow_;
    std::shared_ptr<ShapeLayer> gooEnd_, gooNeck_, gooBall_;
    std::array<std::shared_ptr<ShapeLayer>, 2> stackRims_;
    std::shared_ptr<TextLayer> stackCount_;
    std::vector<LayerPtr> scatterDiscs_;
    std::optional<BubbleOn> bubbleOn_;
    PillPins pins_;
    bool scattered_ = false, absorbing_ = false;
    int flipStep_ = 0;
    BubbleDragGate dragGate_;
    std::optional<BubblePress> bubblePress_;
    BubbleDrop::Target dropTarget_;
    QList<LayerPtr> displacedGlyphs_;
    std::optional<DropPlan> dropPlans_[2];
    QHash<const Layer*, BlurSnapshots::Shots> glyphShots_;
    LayerPtr fadeFar_, fadeNear_, chipFar_, chipNear_;
    std::optional<BlurSnapshots::Shots> panelShots_;
    QTimer panelShotTimer_;
    bool chipArriving_ = false;

    std::shared_ptr<ShapeLayer> genieMask_;
    LayerPtr travelRoot_, traveller_;
    std::shared_ptr<TextLayer> travelPill_, travelBar_;
    bool travelling_ = false;
    BarHooks* barHooks_ = nullptr;
    QList<ShelfPeekFile> shelfFiles_;
    std::optional<std::pair<int, QPointF>> pressed_;
    std::optional<WingIcon> iconPeek_;
    LayerPtr chipHide_, chipButton_;
    std::shared_ptr<TextLayer> chipHideText_, chipButtonText_;
    std::optional<LabelOn> bubbleLabelOn_;
    LayerPtr labelBack_, labelMark_, labelHide_, labelButton_;
    std::shared_ptr<TextLayer> labelTitle_, labelSub_, labelHideText_, labelButtonText_;
    std::shared_ptr<MascotLayer> chipPet_, labelPet_;
    QRegion reach_, gooSweep_, dragSweep_;
    void updateTrackingAreas();
    // A path in layer space as a region of widget pixels.
    QRegion regionOf(const QPainterPath& path) const;
    void buildLabel();
    // Fades a layer's opacity to `to` under `key`, from what shows now; nothing when it is there.
    static void fadeTo(const LayerPtr& layer, double to, double seconds, const QString& key);
    QImage leadImage(const PeekLine& line) const;
    void placeLeadPet(std::shared_ptr<MascotLayer>& pet, const LayerPtr& host, const PeekLine& line,
                      const QRectF& frame, bool led);
};

} // namespace vetra
