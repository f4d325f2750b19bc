#pragma once

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/LayerProperties.h"

#include <array>
#include <optional>
#include <memory>
#include <QStringList>
#include <limits>
#include <vector>

class QPainter;

namespace vetra {

class Layer;
class LayerHost;
struct TransactionGroup;
struct LayerRenderCache;
using LayerPtr = std::shared_ptr<Layer>;

// What a layer needs to know while it draws itself.
struct RenderContext {
    double mediaTime = 0;
    bool yUp = true; // the host is unflipped: y grows upwards
};

// One node of the layer tree: a rectangle with a place, a transform, a look and
// sublayers, drawn by a LayerHost. Model values change at once (nothing animates by
// itself); visible motion is explicit animations added under keys. The presentation is
// the model with the running animations laid over it at a given media time.
//
// Geometry: `bounds` is the layer's own coordinate space; the point of the bounds at
// `anchorPoint` (unit coordinates) sits at `position` in the superlayer, and `transform`
// turns and scales about it. A layer's `sublayerTransform` acts on its sublayers about the
// same anchor point. `frame` is derived: the transformed bounds in the superlayer.
//
// Layers are shared objects: the superlayer holds its sublayers (and its mask) strongly.
// All layer work happens on the main thread.
class Layer {
public:
    static LayerPtr create() { return std::make_shared<Layer>(); }
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // ---- tree
    Layer* superlayer() const { return superlayer_; }
    const std::vector<LayerPtr>& sublayers() const { return sublayers_; }
    void addSublayer(const LayerPtr& layer);
    void insertSublayer(const LayerPtr& layer, qsizetype index);
    void insertSublayerBelow(const LayerPtr& layer, const Layer* sibling);
    void insertSublayerAbove(const LayerPtr& layer, const Layer* sibling);
    void removeFromSuperlayer();
    // True when `layer` lies in this layer's subtree (itself included).
    bool isAncestorOf(const Layer* layer) const;
    // The outermost layer of this tree.
    const Layer* root() const;
    // A layer whose alpha masks this one, in this layer's coordinates; it has no superlayer.
    // It runs on its owner's time and its changes repaint its owner's host.
    const LayerPtr& mask() const { return mask_; }
    // The layer this one masks, when it is a mask.
    Layer* maskOwner() const { return maskOwner_; }
    void setMask(const LayerPtr& mask);
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // ---- model values
    const LayerProperties& model() const { return model_; }
    // By key path ("position.x", "transform.scale", "bounds.size.width", ...).
    LayerValue value(const QString& keyPath) const;
    bool setValue(const QString& keyPath, const LayerValue& value);

// Setting a value equal to the current one changes nothing and draws no frame.
#define VETRA_LAYER_PROPERTY(Type, getter, Setter)                                                           \
    Type getter() const { return model_.getter; }                                                           \
    void Setter(const Type& v) {                                                                             \
        if (::vetra::Layer::sameValue(model_.getter, v)) return;                                            \
        model_.getter = v;                                                                                  \
        changed();                                                                                           \
    }
    VETRA_LAYER_PROPERTY(QRectF, bounds, setBounds)
    VETRA_LAYER_PROPERTY(QPointF, position, setPosition)
    VETRA_LAYER_PROPERTY(QPointF, anchorPoint, setAnchorPoint)
    VETRA_LAYER_PROPERTY(Transform, transform, setTransform)
    VETRA_LAYER_PROPERTY(Transform, sublayerTransform, setSublayerTransform)
    VETRA_LAYER_PROPERTY(double, opacity, setOpacity)
    VETRA_LAYER_PROPERTY(bool, hidden, setHidden)
    VETRA_LAYER_PROPERTY(bool, masksToBounds, setMasksToBounds)
    VETRA_LAYER_PROPERTY(QColor, backgroundColor, setBackgroundColor)
    VETRA_LAYER_PROPERTY(QColor, borderColor, setBorderColor)
    VETRA_LAYER_PROPERTY(double, borderWidth, setBorderWidth)
    VETRA_LAYER_PROPERTY(double, cornerRadius, setCornerRadius)
    VETRA_LAYER_PROPERTY(Corners, maskedCorners, setMaskedCorners)
    VETRA_LAYER_PROPERTY(bool, continuousCorners, setContinuousCorners)
    VETRA_LAYER_PROPERTY(QColor, shadowColor, setShadowColor)
    VETRA_LAYER_PROPERTY(double, shadowOpacity, setShadowOpacity)
    VETRA_LAYER_PROPERTY(double, shadowRadius, setShadowRadius)
    VETRA_LAYER_PROPERTY(QPointF, shadowOffset, setShadowOffset)
    VETRA_LAYER_PROPERTY(std::optional<QPainterPath>, shadowPath, setShadowPath)
    VETRA_LAYER_PROPERTY(QImage, contents, setContents)
    VETRA_LAYER_PROPERTY(QRectF, contentsRect, setContentsRect)
    VETRA_LAYER_PROPERTY(QRectF, contentsCenter, setContentsCenter)
    VETRA_LAYER_PROPERTY(ContentsGravity, contentsGravity, setContentsGravity)
    VETRA_LAYER_PROPERTY(double, contentsScale, setContentsScale)
    VETRA_LAYER_PROPERTY(bool, smoothMagnification, setSmoothMagnification)

    // The bounding box of the transformed bounds in the superlayer. Setting it sets the
    // bounds size and the position (for an untransformed layer it is then exactly `frame`).
    QRectF frame() const;
    void setFrame(const QRectF& frame);

    // ---- time
    // A layer's time runs from its superlayer's (media time for a root):
    // local = (parent − beginTime) × speed + timeOffset. Animations on the layer run on
    // its local time; speed 0 pauses them.
    double speed() const { return speed_; }
    void setSpeed(double speed);
    double timeOffset() const { return timeOffset_; }
    void setTimeOffset(double offset);
    double layerBeginTime() const { return beginTime_; }
    void setLayerBeginTime(double t);
    // This layer's time at a media time, and back.
    double localTime(double mediaTime) const;
    double mediaTime(double localTime) const;
    // A time of `from` (media time when null) in this layer's time.
    double convertTime(double t, const Layer* from) const;
    // This layer's time at the current media time.
    double currentTime() const;

    // ---- animations
    // Adds a copy of `animation` under `key`, replacing (and completing with false) any
    // animation under the same non-empty key. A begin time of 0 becomes the layer's
    // current time.
    void addAnimation(const Animation& animation, const QString& key);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    // The layer's copy of the animation under `key` (with its begin time filled in).
    std::shared_ptr<const Animation> animation(const QString& key) const;
    QStringList animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }
    // True when every animation of the layer (none too) is a loop that never ends.
    bool animatesInLoopsOnly() const;
    // True while some animation has not yet reached its end (one not begun counts).
    bool hasRunningAnimations(double mediaTime) const;
    // Called by the frame clock: completes animations that reached their end (removing
    // those removed on completion) and answers whether any still runs. `nextChange` gets
    // the media time at which the layer next looks different (`mediaTime` itself while it
    // moves all the time, infinity when nothing will change). On entry it holds when the clock
    // is to wake anyway (infinity when not known): a paced loop that will not change before
    // then may answer that time or later without finding out when exactly. The host repaints only for a
    // frame that shows something new: between the steps of a discrete animation it is left
    // alone, even while other layers move every frame.
    bool advanceAnimations(double mediaTime, double* nextChange = nullptr);

    // The running fade transition at a media time: the look it fades from and its
    // progress; nothing when none runs.
    struct Fade {
        const LayerProperties* before = nullptr;
        double progress = 1;
        const FadeTransition* transition = nullptr;
    };
    std::optional<Fade> fadeAt(double mediaTime) const;

    // ---- presentation
    LayerProperties presentation(double mediaTime) const;
    // The same, shared: worked out once per media time asked (the frame's, the host's last
    // picture's, the next steps') and kept until the layer's model, its animations or any
    // layer's timing or place in a tree change. A layer without animations answers its
    // model itself, so the answer is for use at once, not to keep.
    std::shared_ptr<const LayerProperties> presented(double mediaTime) const;
    // Whether a paced loop keeps, between the clock's wakes, its looks at the grid's steps and
    // at its host's last picture, and stops looking ahead once the clock is sure to wake no
    // later than it would (on unless turned off). Off, each wake works them all out again;
    // when the clock wakes, and what is drawn then, is the same either way.
    static void setKeepsStepLooks(bool keep);
    // How many times a frame has worked out where a layer's tree is drawn (for its damage);
    // with the step looks kept, the place of the host's last picture is the one the frame
    // before worked out.
    static quint64 drawnRectsWorkedOut();
    LayerProperties presentation() const;
    LayerValue presentationValue(const QString& keyPath) const;
    LayerValue presentationValue(const QString& keyPath, double mediaTime) const;

    // ---- geometry and hit testing (model values)
    // Maps this layer's coordinates into its superlayer's (sublayer transform included).
    static QTransform toSuperlayer(const LayerProperties& self, const LayerProperties* superlayer);
    QTransform toSuperlayer() const;
    // Maps this layer's coordinates into those of `other` (the root's superlayer space
    // when null).
    QPointF convertPoint(const QPointF& point, const Layer* other) const;
    QRectF convertRect(const QRectF& rect, const Layer* other) const;
    // Whether a point in this layer's coordinates lies on it.
    virtual bool contains(const QPointF& point) const;
    // The deepest visible layer under a point given in the superlayer's coordinates.
    Layer* hitTest(const QPointF& pointInSuperlayer);

    // ---- drawing
    // Draws what the layer kind adds over the background and contents (shapes, gradients,
    // text) in layer coordinates, with the presentation values.
    virtual void drawContent(QPainter& painter, const LayerProperties& p, const RenderContext& context) const;
    // True when what drawContent draws lies on the path alone, not across the bounds.
    virtual bool drawsOnlyItsPath() const { return false; }

    // Pictures the renderer keeps between frames (owned by the layer, used by the renderer).
    std::shared_ptr<LayerRenderCache>& renderCache() const { return renderCache_; }

    // The host showing this tree (set on the root by the host).
    LayerHost* host() const;
    void setHost(LayerHost* host) { host_ = host; }

protected:
    // Every model change comes through here, so the host can draw a frame.
    void changed();
    template <typename T> static bool sameValue(const T& a, const T& b) { return a == b; }
    static bool sameValue(const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); }
    // When a layer whose only motion is loops next shows a change worth a frame, and whether
    // the frame at `mediaTime` should draw it (`LayerHost` last drew the tree at `shownAt`);
    // `rate`: the host's most pictures a second for its loops (0: every frame if need be);
    // `known`: when the clock is to wake anyway, for another layer (infinity when none).
    double pacedLoopChange(double mediaTime, double shownAt, double frame, double pixelsPerPoint, double rate,
                           double known, bool* due) const;
    LayerProperties model_;

private:
    struct Running {
        QString key;
        std::shared_ptr<Animation> animation;
        bool finished = false;
        std::vector<std::shared_ptr<TransactionGroup>> transactions;
    };
    void complete(Running& r, bool finished);
    void detach(Layer* sublayer);
    static void adopt(Layer* parent, const LayerPtr& layer);
    // Inserts `layer` just above or below `sibling`; at the top or bottom (same side) when
    // `sibling` is not a sublayer here.
    void insertSublayerBeside(const LayerPtr& layer, const Layer* sibling, bool above);
    // Lets the kept presentations go: the model or the animations changed.
    void forgetPresentations() const;
    // A look kept from an earlier question at `mediaTime`, if any; and one worked out anew.
    std::shared_ptr<const LayerProperties> keptLook(double mediaTime) const;
    std::shared_ptr<const LayerProperties> workOutLook(double mediaTime) const;

    Layer* superlayer_ = nullptr;
    Layer* maskOwner_ = nullptr;
    std::vector<LayerPtr> sublayers_;
    LayerPtr mask_;
    QString name_;
    LayerHost* host_ = nullptr;
    double beginTime_ = 0;
    double speed_ = 1;
    double timeOffset_ = 0;
    std::vector<Running> animations_;
    // When the animations' look was next due to change, as the last frame worked it out,
    // and the timing generation it was worked out under: a change of any layer's timing may
    // move it.
    double due_ = -std::numeric_limits<double>::infinity();
    quint64 dueTiming_ = 0;
    mutable std::shared_ptr<LayerRenderCache> renderCache_;
    // A paced loop is asked for its look at the frame's time, at the host's last picture's
    // and at the grid's next steps, and the damage and the paint ask again for the same.
    struct Presented {
        double at = 0;
        quint64 epoch = 0;
        std::shared_ptr<const LayerProperties> props;
    };
    mutable std::array<Presented, 6> presented_{};
    mutable unsigned presentedNext_ = 0;
    // A paced loop's look at one of its grid's steps, by the step's number. Each wake looks
    // ahead at the next steps by doubling strides, so most of them were looked at by the wakes
    // before (the step two ahead now is one ahead at the next wake, the step four ahead was
    // eight ahead four wakes ago): they are kept by number, beside the last few looks, as
    // long as those are. Sixteen cover the furthest stride; a step behind the grid's current
    // one is not asked again and gives its place to one ahead.
    std::shared_ptr<const LayerProperties> presentedAtStep(double step, double period) const;
    mutable std::unique_ptr<std::array<Presented, 16>> stepLooks_;
    // The look of the host's last picture, which a paced loop measures from at every wake
    // until it is drawn again, and which the damage asks for: kept apart, so the looks of
    // the wakes between do not push it out.
    mutable Presented shownLook_;
    // Where the tree was drawn at two recent moments: a frame's place is the next frame's
    // place of the host's last picture.
    struct Drawn {
        double at = 0;
        quint64 epoch = 0;
        std::optional<QRectF> rect;
    };
    mutable std::array<Drawn, 2> drawn_{};
    mutable unsigned drawnNext_ = 0;
    std::optional<QRectF> drawnAt(double mediaTime) const;
};

} // namespace vetra
