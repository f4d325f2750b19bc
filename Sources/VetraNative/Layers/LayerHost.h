#pragma once

#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Layers/WidgetLayer.h"

#include <chrono>
#include <memory>
#include <optional>
#include <QImage>
#include <QRegion>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace vetra {

// A widget that shows a layer tree on a transparent background. The root layer is placed
// in the widget's coordinates, unflipped by default (y grows upwards from the bottom
// edge) or flipped (y grows downwards from the top edge, like Qt), and by default its
// frame follows the widget's size (as a view's own layer does). It repaints when the
// frame clock says the tree changed or moves.
class LayerHost : public QWidget {
    Q_OBJECT
public:
    explicit LayerHost(QWidget* parent = nullptr);
    ~LayerHost() override;

    void setRootLayer(const LayerPtr& root);
    const LayerPtr& rootLayer() const { return root_; }

    bool isFlipped() const { return flipped_; }
    void setFlipped(bool flipped);
    bool rootFollowsSize() const { return rootFollowsSize_; }
    void setRootFollowsSize(bool follows);

    // A widget point in the root layer's superlayer coordinates, and back.
    QPointF toLayerSpace(const QPointF& widgetPoint) const;
    QPointF toWidgetSpace(const QPointF& layerPoint) const;
    // The deepest visible layer under a widget point (model geometry).
    Layer* hitTest(const QPointF& widgetPoint) const;
    // The whole host as a picture at `scale` pixels per point, at the current media time.
    QImage renderToImage(double scale) const;

    // Shows `layer`'s widget as a child of this host, live at rest and as a picture while
    // the tree around it moves (see WidgetLayer). The layer must be in this host's tree.
    void hostWidget(const std::shared_ptr<WidgetLayer>& layer);
    // Places hosted widgets for the current media time (also done on every frame drawn).
    void syncWidgets();

    // Engine side: the tree changed; the next frame repaints (and, when asked, the clock
    // makes sure there is a next frame).
    void markDirty(bool requestFrame = true);
    // Engine side: only this part of the host's layer space (`LayerRenderer::drawnRect`)
    // shows something new; the next frame repaints it, and the rest of the host only when
    // something else asks.
    void markDirty(const QRectF& layerRect, bool requestFrame);
    // The media time of the host's last picture, which is what its pixels show.
    bool hasPainted() const { return painted_; }
    double paintedAt() const { return paintedAt_; }
    // The device pixels per point of that picture: what a loop must move by to show.
    double paintedPixelRatio() const { return paintedRatio_; }
    // Engine side: called by the frame clock on every frame.
    void presentFrame();
    // While held, every repaint shows the media time of the host's last frame, a late repaint
    // and one that something else asked for too: the owner matches what lies outside the tree
    // (its window's shape) to that frame.
    void holdFrameTime(bool hold) { holdsFrameTime_ = hold; }
    // The media time its repaints show while the frame time is held and a frame has come.
    std::optional<double> heldTime() const {
        return holdsFrameTime_ && framesSeen_ ? std::optional<double>(frameAt_) : std::nullopt;
    }
    // How many frames have asked for a repaint of this host so far.
    int framesPresented() const { return presented_; }
    // Where the tree can draw, when its owner knows it is less than the whole host (an
    // outline round a row): frames repaint only there. Empty: the whole host.
    void setPaintedArea(const QRegion& area) { paintedArea_ = area; }
    const QRegion& paintedArea() const { return paintedArea_; }
    // Keeps a picture of the whole tree once it has stood still for a moment and been
    // repainted twice since, so further repaints that other widgets ask for over the host (a
    // small mark moving above it, a count rolling) copy its pixels instead of drawing the tree
    // again. For a host whose tree is dear to draw (masks, glass) and often painted over. The
    // picture costs the host's size in pixels and goes at the tree's next change, a resize or
    // when the host is hidden, or once no repaint has copied it for a while
    // (`setStillKeptUnused`).
    void setKeepsStillPicture(bool keep);
    // How long a still picture no repaint copies is kept: 10 s unless set. An open panel left
    // alone gives its picture back; the repaints that come later make it again.
    void setStillKeptUnused(std::chrono::milliseconds unused);
    // The bytes the still picture holds now; 0 without one.
    qsizetype stillPictureBytes() const { return still_.sizeInBytes(); }
    // How many times the tree itself was drawn (into the host or into its still picture).
    int treeDraws() const { return treeDraws_; }
    // The most pictures a second of the tree's loops that never end (a breath, a pulse), on
    // steps of media time every host of the same rate shares; 0 (the default): as many as
    // the screen shows, when they move that fast. Anything else still draws at every frame.
    void setLoopRate(double perSecond);
    double loopRate() const { return loopRate_; }
    // The tree's only motion repeats every `seconds` (a pulse's period), a whole number of the
    // loop rate's steps: the host keeps the picture of each step of one period, and the same
    // step of every later period copies it instead of drawing the tree again. Any change to the
    // tree, a resize or hiding the host lets them go. 0 (the default): none kept.
    void setLoopPeriod(double seconds);
    double loopPeriod() const { return loopPeriod_; }
    // The pictures of the loop's steps held now.
    int loopPicturesKept() const;
    // The host's frames paint straight into its window's picture, over a copy of what the
    // widgets beneath it painted there at its last repaint, and reach the screen with the
    // frame's other such hosts in one flush: a small tree stepping over a deep stack of
    // widgets (a mascot in a card in the panel) then does not have the window repaint every one
    // of them at each step. Whatever else repaints beneath it repaints it too, which renews
    // the copy. A frame paints as a repaint does when the host has moved in its window, a
    // widget stacked above it shows over it, a graphics effect stands over it, or part of what
    // it shows has no copy yet.
    void setPaintsFramesAlone(bool alone);
    bool paintsFramesAlone() const { return alone_; }
    // Frames painted that way so far.
    int framesPaintedAlone() const { return aloneFrames_; }
    // The bytes of the copy of what lies beneath the host; 0 without one.
    qsizetype groundBytes() const { return ground_.sizeInBytes(); }
    // Engine side: the frame clock's, once every host has presented its frame.
    static void flushPaintedAlone();

protected:
    // A frame is about to repaint the host (`mediaTime` is what it shows), before anything of
    // it is painted.
    virtual void framePresenting(double mediaTime) { Q_UNUSED(mediaTime); }
    // Whether this frame may paint alone (`setPaintsFramesAlone`), asked after
    // `framePresenting`: an owner whose window's shape follows the tree says no while it moves.
    // Asked at repaints too: while it says no, no copy of what lies beneath is kept.
    virtual bool framesMayPaintAlone() const { return true; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A press on the picture of a hosted widget that stands where the live widget would (the
    // end of the panel's open, the frame after it lands) goes to the live widget under it, and
    // so do the moves and the release that follow: a click on a control while the panel's
    // outline moves is the control's, as it is at rest. Anything it does not take comes back to
    // the host as usual.
    bool event(QEvent* event) override;

private:
    // The hosted widget (or its child) under a point of the host where a picture stands, and
    // the point in its own coordinates.
    QWidget* pictureTarget(const QPointF& at, QPointF* local);
    void forward(QMouseEvent* event, QWidget* to, const QPointF& local);
    void paintTree(QPainter& painter, const QRectF& area, double mediaTime) const;
    // The host's picture at the time a repaint shows, onto a painter clipped to what it repaints.
    void paintBody(QPainter& painter);
    // Copies what the widgets beneath painted in `region` (widget coordinates) from the
    // window's picture the painter paints into.
    void keepGround(QPainter& painter, const QRegion& region);
    void forgetGround();
    // A frame's `region` painted over the kept ground; false when it must be a repaint.
    bool paintAlone(const QRegion& region);
    // The whole tree at `mediaTime` in a picture of its own, `pixels` at `dpr`.
    QImage treePicture(const QSize& pixels, double dpr, double mediaTime);
    // Paints from the still picture (making it first when the tree has stood still long
    // enough); false when the tree is to be drawn instead.
    bool paintStill(QPainter& painter, double mediaTime);
    void forgetStill();
    // Paints the kept picture of the loop's step now (drawing it first when it has none);
    // false when the tree is to be drawn as usual.
    bool paintLoopPicture(QPainter& painter);
    // The loop's steps in a period, or 0 when the period is not a whole number of them.
    int loopSteps() const;
    // Also called before painting and hit testing: a hidden widget gets its resize later.
    void fitRoot() const;

    LayerPtr root_;
    bool flipped_ = false;
    bool rootFollowsSize_ = true;
    bool dirty_ = false;
    // What the next frame repaints, in widget coordinates: everything, or the damage.
    bool dirtyWhole_ = false;
    QRegion damage_;
    bool painted_ = false;
    double paintedAt_ = 0;
    double paintedRatio_ = 1;
    // A frame asked for a repaint at this media time, and it has not come yet.
    double frameAt_ = 0;
    bool framePending_ = false;
    bool holdsFrameTime_ = false;
    // A frame has asked for a repaint since the host was made (`frameAt_` holds its time).
    bool framesSeen_ = false;
    int presented_ = 0;
    QRegion paintedArea_;
    std::vector<std::weak_ptr<WidgetLayer>> hosted_;
    bool syncing_ = false;
    // The widget a press on a picture went to, till its release; and whether an event is being
    // handed on (what it passes back up is the host's own).
    QPointer<QWidget> pressedThrough_;
    QPointF pressedOffset_;
    bool forwarding_ = false;
    bool keepsStill_ = false;
    QImage still_;
    KeptCover stillCover_;
    // The media time of the tree's last change the still picture knows of.
    double changedAt_ = 0;
    // Repaints since the tree stood still, while it has no picture.
    int stillRepaints_ = 0;
    std::chrono::milliseconds stillKeptUnused_{10000};
    // Made with the first picture: most hosts never keep one.
    std::unique_ptr<QTimer> stillUnused_;
    std::unique_ptr<QTimer> trimSoon_;
    int treeDraws_ = 0;
    double loopRate_ = 0;
    double loopPeriod_ = 0;
    std::vector<QImage> loopPictures_;
    bool alone_ = false;
    int aloneFrames_ = 0;
    // What lies beneath the host in its window, in device pixels, its first one at
    // `groundOrigin_` of the window's picture; `groundKept_` (widget coordinates) holds a copy.
    QImage ground_;
    QPoint groundOrigin_;
    QRegion groundKept_;
};

// Whether `widget` or a widget above it, up to and including its window, was hidden on
// purpose (hide(), setVisible(false)) rather than not shown yet.
bool hiddenOnPurpose(const QWidget* widget);
// Whether the widget and every widget above it, its window included, are shown. A widget a
// picture was rendered of while it was hidden can keep Qt's own "visible" mark under a hidden
// parent; this asks each one.
bool shownWhole(const QWidget* widget);

} // namespace vetra
