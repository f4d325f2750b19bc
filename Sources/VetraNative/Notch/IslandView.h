#pragma once

#include "VetraCore/Calls/CallShow.h"
#include "VetraCore/Notch/IslandHover.h"
#include "VetraCore/Notch/IslandLive.h"
#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Notch/PillFit.h"
#include "VetraCore/Notch/PillPlacement.h"
#include "VetraCore/Notch/PillPreview.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Notch/IslandAskRow.h"
#include "VetraNative/Notch/IslandBadge.h"
#include "VetraNative/Notch/IslandBars.h"
#include "VetraNative/Notch/IslandBubble.h"
#include "VetraNative/Notch/IslandChip.h"
#include "VetraNative/Notch/IslandClock.h"
#include "VetraNative/Notch/IslandFaces.h"
#include "VetraNative/Notch/IslandFades.h"
#include "VetraNative/Notch/IslandLabel.h"
#include "VetraNative/Notch/IslandLiveLine.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Notch/IslandParts.h"
#include "VetraNative/Notch/IslandRestWatch.h"
#include "VetraNative/Notch/IslandStage.h"
#include "VetraNative/Notch/IslandWingMascot.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QRegion>

class QDrag;
class QMimeData;

namespace vetra {

class Atlas;
class BarHooks;

// The content of the notch window: the black pill at the top centre of the screen, the
// things in its wings, and the panel it opens into, drawn with the layer engine. The view is
// unflipped (y grows upwards; the top edge, where the screen edge is, has y = height).
//
// The view composes the island's parts (the stage and its morphs, the live line, the
// mascot, the faces, the bars, the badge and the clock in the wings, the chip and its answer
// row, the bubble and its label, the fades and the rest watch), each owning its layers and
// state. It keeps what they share (the geometry, the width and placement, the capped fit)
// and hands it down with every layout; it routes the pointer to the part under it. No part
// reads another's state.
//
// The notch controller drives it through the setters and to(); the view decides only how
// to show what it is given, and reports through the hooks. Main thread only.
class IslandView : public LayerHost, private IslandWing {
    Q_OBJECT
public:
    // One live-line item: a call, meeting, focus session, break, timer or stopwatch.
    using LiveLine = vetra::LiveLine;
    // One peek shown in the chip below the pill.
    using PeekLine = IslandPeekLine;
    using BubbleOn = IslandBubble::On;
    using LabelOn = IslandLabel::On;
    // The real pill contents, kept while a settings preview shows something else.
    struct Real {
        QList<LiveSession> sessions;
        bool playing = false;
        QImage art;
        std::optional<LiveLine> live;
        int shelf = 0;
    };

    explicit IslandView(const NotchMetrics& metrics, QWidget* parent = nullptr);
    ~IslandView() override;

    // ---- hooks (each optional; called on the main thread)
    std::function<void(std::optional<IslandHover>)> onHover;
    std::function<void()> onPillClick;
    std::function<void(IslandMode)> onSettle;
    std::function<void(IslandMode)> onMode;
    // The outline the island draws changed (a morph's frame, a new rest, an instant change):
    // told as the frame that shows it is about to be painted, so the window's outline can
    // follow frame by frame. The frame and every repaint until the next show that very time.
    std::function<void(const Shape& shape, double radius)> onOutline;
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
    // A click on the bubble that did not become a drag.
    std::function<void()> onBubble;
    // What the bubble, its goo, rims, badge, fan and label cover beside the shape changed;
    // the window lets the view draw and take the pointer there (`reach`).
    std::function<void()> onTrackingAreas;
    // The mascot's answer to a bubble dropped into a wing (its moments player plays it).
    std::function<void()> onDropped;
    // The clock has been handed over to the control bar.
    std::function<void()> onLand;
    // Starts dragging a shelf file out of the pill (blocking while the drag runs, as Qt
    // drags do); replaceable in tests.
    std::function<void(QDrag*)> runDrag;
    // The sample call a settings preview shows; the owner points it at the call setting.
    std::function<std::optional<LiveLine>()> demoCall = [] {
        return IslandLiveService::demoCall(CallPill::time, Clock::now());
    };
    // What plays now, for the music icon's words; the owner points it at the player.
    std::function<std::optional<MusicCard>()> nowPlaying;
    // The user's morph blur choice (standard when unset); the owner points it at the setting.
    std::function<MotionSettings::Blur()> blurSetting;
    // Where the pointer is on the screen, and whether the process draws off screen (no
    // pointer to follow); replaceable in tests.
    std::function<QPoint()> pointerPos;
    std::function<bool()> offscreen;

    // ---- peek chip and ask card
    // Lays the chip out for a line and resizes the peek shape (morphing when it shows).
    void setPeek(const PeekLine& line);
    // Shows a now-playing card in the chip (its contents drawn by the card).
    void setMusicPeek(const MusicCard& card);
    // Shows the shelf card in the chip: a drop target, or the held files.
    void setShelfPeek(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files,
                      std::optional<int> selected, bool summoned);
    bool musicPeek() const { return chip_.musicPeek(); }
    bool shelfPeek() const { return chip_.shelfPeek(); }
    // Withdraws an ask card's answer row.
    void endAsk() { ask_.end(); }
    // Over approve (true), deny (false) or neither, for a point of the view (widget
    // coordinates), while an answer row is up in peek mode and its buttons take answers.
    std::optional<bool> answer(const QPointF& widgetPoint) const;
    void beginHold() { ask_.beginHold(); }
    void cancelHold() { ask_.cancelHold(); }
    bool isAsking() const { return ask_.asking(); }
    // How long a new card's buttons take no answer (`IslandAskRow::guardSeconds`, never less);
    // longer only where a test must click while they still wait.
    void setAnswerGuard(double seconds) { ask_.setGuard(seconds); }
    bool isHolding() const { return ask_.isHolding(); }

    // ---- hosting
    // The panel: shown on the panel rectangle, live while the island rests open and as a
    // picture inside the morph. The view takes it as a child widget (and so deletes it with
    // itself); a panel replaced by another, or by none, is handed back without a parent.
    void setContent(QWidget* view);
    QWidget* content() const { return stage_.content(); }
    // The wing's mascot and music bars, supplied by their components.
    void setMascot(std::shared_ptr<IslandMascot> mascot);
    // The dance rig carrying a sprite mascot and the moments player that brings it to life;
    // both absent without a sprite mascot (no atlas sets, or a mascot drawn otherwise).
    const std::shared_ptr<DanceRig>& rig() const { return mascot_.rig(); }
    VetraMoments* moments() const { return mascot_.moments(); }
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
    bool bareWatching() const { return rest_.watching(); }
    void themeChanged();
    // Where the travelling clock reads and writes the control bar's clock state (none
    // unless set).
    void setBarHooks(BarHooks* hooks) { clock_.setBarHooks(hooks); }
    // The sessions hidden from the pill, whose faces fly into the housing (none unless set).
    void setHides(NotchHideStore* hides) { faces_.setHides(hides); }
    // The atlas the mascot-look faces draw from (the app's when none); for tests.
    void setPetAtlas(Atlas* atlas) { petAtlas_ = atlas; }

    // ---- read by the controller
    IslandMode mode() const { return stage_.mode(); }
    const IslandGeometry& geometry() const override { return geometry_; }
    const NotchMetrics& metrics() const { return metrics_; }
    NotchStyle style() const { return style_; }
    const PillPlacement& placement() const { return placement_; }
    PillWidth widthCap() const { return widthCap_; }
    const std::optional<LiveLine>& live() const { return live_.line(); }
    const Real& real() const { return real_; }
    const std::optional<PillPreview::Demo>& demo() const { return demo_; }
    bool tucked() const { return rest_.tucked(); }
    bool awayArmed() const { return rest_.armed(); }
    // The sessions the wings show (the real ones, or a preview's samples).
    const QList<LiveSession>& shownSessions() const { return faces_.sessions(); }
    int shelfHeld() const { return shelfHeld_; }
    bool musicOn() const { return musicOn_; }
    const std::optional<QString>& clockText() const { return clock_.text(); }
    bool isMoving() const { return stage_.moving(); }
    const PillFit& fit() const override { return fit_; }
    // The opaque colour the island's outline is filled with while it rests (the pill's black,
    // the open panel's ground); none while it moves or where the ground lets the desktop
    // through.
    std::optional<QColor> restingGround() const { return stage_.restingGround(); }
    // The outline as the island draws it in the frame it shows now, and the opaque colour its
    // ground has there (none where the ground lets the desktop through).
    IslandStage::Outline drawnOutline() const { return stage_.outlineAt(shownTime()); }
    std::optional<QColor> drawnGround() const { return stage_.groundAt(shownTime()); }
    // The collapsed pill rests bare: no mascot or the minimal style, and nothing in the wings.
    bool restBare() const;
    // What a point of the view (widget coordinates) is over.
    std::optional<IslandHover> hoverTarget(const QPointF& widgetPoint) const;
    // The corner radius of an outline, from the pill's to the skin's panel radius.
    double radius(const Shape& shape) const { return stage_.radius(shape, geometry_); }
    // The outline of a shape part-way (0...1) through a genie morph.
    QPainterPath genieOutline(const Shape& shape, double progress) const {
        return stage_.genieOutline(shape, progress, geometry_);
    }
    // The pill clock has its place in the wing.
    bool pillClockLaidOut() const;
    // The left edge, at the vertical middle, of the clock text in the control bar.
    QPointF barClockAnchor() const { return clock_.barAnchor(geometry_, metrics_); }

    // ---- wing icons and their words
    // The peek line describing a wing item; none when the item is gone.
    std::optional<PeekLine> iconLine(const WingIcon& icon) const;
    // The x ranges of the wing icons, and of one wing of the pill.
    QList<WingIconSpan> iconSpans() const;
    Span wingSpan(PillPlacement::Side side) const;
    // The point (widget coordinates) is on a bubble label or an icon peek's chip; a click
    // there, or on a hide button, was taken.
    bool onLabel(const QPointF& widgetPoint) const;
    bool labelClick(const QPointF& widgetPoint);
    // The bubble label for an item (`anchor`, view space), while the pointer rests on it;
    // none hides it (also when the item gave no line).
    void showLabel(const QRectF& anchor, PillFit::Bubble kind, const std::optional<WingIcon>& icon);
    void hideLabel();

    // ---- the bubble beside a capped pill
    const QRegion& reach() const { return reach_; }
    // The session of the first agent in the bubble.
    std::optional<QString> bubbleSession() const { return bubble_.session(); }
    // The bubble's hover area with its label, in layer space.
    std::optional<QRectF> bubbleHoverRect() const;
    void turnStack(int step) { bubble_.turnStack(step); }
    void scatter() { bubble_.scatter(); }
    void gather() { bubble_.gather(); }
    // Brings every bubble item back to its wing (the wide width has no bubble).
    void homeAll();

    // ---- blurred fades of a mode change
    // Takes a picture of the open panel (and its blurred pair) for the next closing morph,
    // when the panel rests open; the controller also calls it as it arms the panel's close.
    void takePanelShot() { fades_.takePanelShot(); }

    // ---- the parts (read by tests and by the components placed in them)
    const IslandStage& stage() const { return stage_; }
    const IslandFades& fades() const { return fades_; }
    const IslandClock& clock() const { return clock_; }
    const IslandLiveLine& liveLine() const { return live_; }
    const IslandFaces& faces() const { return faces_; }
    const IslandWingMascot& wingMascot() const { return mascot_; }
    const IslandBadge& badge() const { return badge_; }
    const IslandChip& chip() const { return chip_; }
    MusicPeek& musicPeekCard() { return chip_.musicCard(); }
    const IslandAskRow& askRow() const { return ask_; }
    const IslandBubble& bubble() const { return bubble_; }
    const IslandLabel& label() const { return label_; }
    NoticeGlow::Glow& glow() { return stage_.glow(); }

    // The pointer left the island's window: off the bubble and off the island. Told by the
    // island's own leave and by its window's.
    void pointerLeftWindow();

protected:
    void framePresenting(double mediaTime) override;
    bool framesMayPaintAlone() const override;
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
    void wheelEvent(QWheelEvent* event) override;

private:
    // ---- IslandWing: the wings as the bubble sees them
    double wingWidth() const override { return wingW_; }
    const QStringList& agents() const override { return faces_.rank(); }
    bool waits(const QString& agent) const override { return faces_.waiting().contains(agent); }
    bool mascots() const override { return mascotShown_; }
    LayerPtr glyph(PillFit::Bubble kind, const std::optional<QString>& agent) const override;
    QList<LayerPtr> agentFaces() const override;
    void home(const LayerPtr& glyph) override;
    QList<LayerPtr> wingGlyphs(PillFit::Bubble kind) const override;
    QList<LayerPtr> swapGlyphs() const override;

    // ---- layout (IslandViewLayout.cpp)
    IslandPlace place() const;
    // Pixels per point to snap to.
    double snapScale() const { return devicePixelRatioF() > 0 ? devicePixelRatioF() : 2; }
    PillSlots wideSlots() const;
    void relayoutGeometry();
    void updateWing();
    void refreshRest();
    std::optional<PillFit> makeFit(const std::optional<PillPins>& given);
    void refit();
    void layoutSlots();
    void layoutClock();
    void layoutLive(const std::optional<LiveLine>& old);
    void updateBubble();
    void updateMoments();
    void applyMascot();
    void showVetra(bool on);
    bool vetraWanted() const;
    bool barsOff() const;
    void updateReach();
    IslandFaces::Room faceRoom() const;

    // ---- contents (IslandView.cpp)
    void showPets(const QList<LiveSession>& sessions);
    void showMusic(bool playing);
    void showLive(const std::optional<LiveLine>& line);
    void showShelf(int count);
    void closeMusicPeek();
    void hideChipParts(bool keepMore);
    Shape target(IslandMode mode) const { return geometry_.shape(mode); }
    void plan(IslandMode from, IslandMode to, std::function<void(bool)> done = {});
    void settle();
    // The media time of what the island shows: its held frame's while it moves, else now.
    double shownTime() const;
    // Tells `onOutline` the outline drawn at a media time when it changed (or `again`).
    void tellOutline(double mediaTime, bool again);
    std::optional<IslandStage::Outline> toldOutline_;
    // The last frame told the window a new outline: its shape changes with that frame.
    bool outlineTold_ = false;

    // ---- pointer (IslandViewEvents.cpp)
    void pointerMoved();
    // Tells the controller what the pointer is over, when that changed or was spent.
    void reportHover(const std::optional<IslandHover>& hover);
    void hoverBubble(const std::optional<IslandHover>& hover, const QPointF& point);
    bool pointerOnPill() const;
    // Whether the pointer is over the window now, asked of the X server.
    bool pointerOverWindow() const;
    bool rightClick(QMouseEvent* event);
    bool dragShelfFile(const QPointF& widgetPoint);
    bool clickWings(const QPointF& widgetPoint);
    void pointAt(const QPointF& widgetPoint);
    bool acceptsDrop(const QMimeData* data, const QObject* source) const;
    static QList<QUrl> fileURLs(const QMimeData* data);
    std::optional<QRectF> labelRect() const;

    NotchMetrics metrics_;
    IslandGeometry geometry_;
    double wingW_ = 60;
    NotchStyle style_ = NotchStyle::alwaysOn;
    PillPlacement placement_ = PillPlacement::standard();
    PillWidth widthCap_ = PillWidth::wide;
    bool dances_ = true;
    bool mascotShown_ = true;
    bool musicOn_ = false;
    int shelfHeld_ = 0;
    Real real_;
    std::optional<PillPreview::Demo> demo_;
    PillFit fit_;
    std::optional<IslandHover> lastHover_;
    // The hover that brought a tucked pill out was used up doing it: the next report, the
    // pointer leaving included, goes to the controller even if it names the same part.
    bool hoverSpent_ = false;
    Atlas* petAtlas_ = nullptr;
    QRegion reach_;

    // The parts, in the order their layers go into the tree.
    IslandStage stage_;
    IslandLiveLine live_;
    IslandWingMascot mascot_;
    IslandFaces faces_;
    IslandClock clock_;
    IslandBadge badge_;
    IslandBars bars_;
    IslandChip chip_;
    IslandAskRow ask_;
    IslandBubble bubble_;
    IslandLabel label_;
    IslandFades fades_;
    IslandRestWatch rest_;
};

} // namespace vetra
