#include "VetraNative/Layers/Layer.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Layers/Transaction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QLineF>

namespace vetra {

namespace {

// Moves on whenever a layer's time is set or a layer changes place: the steps every layer
// below worked out may then fall elsewhere.
quint64 timingGeneration = 1;
// Moves on whenever a layer's time or its place in a tree (or as a mask) changes: a kept
// presentation of any layer may then show another moment.
quint64 presentationEpoch = 1;
quint64 drawnRects = 0;
bool keepsStepLooks = true;

} // namespace

Layer::Layer() = default;

Layer::~Layer() {
    for (auto& r : animations_)
        complete(r, false);
    animations_.clear();
    FrameClock::shared().unwatch(this);
    for (auto& s : sublayers_)
        s->superlayer_ = nullptr;
    if (mask_) mask_->maskOwner_ = nullptr;
}

namespace {

// Whether a layer above `layer` (or the layer it masks) is hidden, or clear with nothing
// moving its opacity: nothing of `layer` shows then, whatever it does.
bool unseenFromAbove(const Layer& layer) {
    const auto up = [](const Layer* l) { return l->superlayer() ? l->superlayer() : l->maskOwner(); };
    for (const Layer* l = up(&layer); l; l = up(l))
        if (l->model().hidden || (l->model().opacity <= 0 && !l->hasAnimations())) return true;
    return false;
}

// Whether nothing beneath `layer` shows: it or a layer above is hidden or clear, with
// nothing moving its opacity. Sublayers that come or go there change no picture.
bool showsNothingBeneath(const Layer& layer) {
    return layer.model().hidden || (layer.model().opacity <= 0 && !layer.hasAnimations()) || unseenFromAbove(layer);
}

} // namespace

// ---------------------------------------------------------------- tree

void Layer::adopt(Layer* parent, const LayerPtr& layer) {
    if (!layer || layer.get() == parent) return;

    if (layer->superlayer_) layer->superlayer_->detach(layer.get());
    // A mask that becomes a sublayer stops masking.
    if (layer->maskOwner_) layer->maskOwner_->setMask(nullptr);
    layer->superlayer_ = parent;
    ++timingGeneration;
    ++presentationEpoch;
}

void Layer::detach(Layer* sublayer) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [&](const LayerPtr& l) { return l.get() == sublayer; });
    if (it != sublayers_.end()) {
        LayerPtr keep = *it; // the caller may be about to re-add it
        sublayers_.erase(it);
        keep->superlayer_ = nullptr;
        ++presentationEpoch;
    }
    if (!showsNothingBeneath(*this)) changed();
}

void Layer::addSublayer(const LayerPtr& layer) { insertSublayer(layer, qsizetype(sublayers_.size())); }

bool Layer::isAncestorOf(const Layer* layer) const {
    for (const Layer* l = layer; l; l = l->superlayer_) {
        if (l == this) return true;
    }
    return false;
}

void Layer::insertSublayer(const LayerPtr& layer, qsizetype index) {
    // A layer cannot become its own descendant: the tree would turn into a loop.
    if (!layer || layer->isAncestorOf(this)) return;
    LayerPtr keep = layer;
    adopt(this, keep);
    index = std::clamp<qsizetype>(index, 0, qsizetype(sublayers_.size()));
    sublayers_.insert(sublayers_.begin() + index, keep);
    if (!showsNothingBeneath(*this)) changed();
}

void Layer::insertSublayerBelow(const LayerPtr& layer, const Layer* sibling) {
    insertSublayerBeside(layer, sibling, false);
}

void Layer::insertSublayerAbove(const LayerPtr& layer, const Layer* sibling) {
    insertSublayerBeside(layer, sibling, true);
}

void Layer::insertSublayerBeside(const LayerPtr& layer, const Layer* sibling, bool above) {
    if (!layer || layer->isAncestorOf(this)) return;
    LayerPtr keep = layer;
    adopt(this, keep);
    keep->superlayer_ = nullptr;
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [&](const LayerPtr& l) { return l.get() == sibling; });
    if (it == sublayers_.end())
        insertSublayer(keep, above ? qsizetype(sublayers_.size()) : 0);
    else
        insertSublayer(keep, (it - sublayers_.begin()) + (above ? 1 : 0));
}

void Layer::removeFromSuperlayer() {
    if (superlayer_) superlayer_->detach(this);
}

const Layer* Layer::root() const {
    const Layer* l = this;
    while (l->superlayer_)
        l = l->superlayer_;
    return l;
}

void Layer::setMask(const LayerPtr& mask) {
    // `mask` may refer into the sublayer list that taking it out of its superlayer
    // changes (and that list may hold the only reference).
    LayerPtr keep = mask;
    // A layer above this one cannot mask it: time and repaints would go round in a loop.
    if (keep == mask_ || (keep && keep->isAncestorOf(this))) return;
    if (keep) {
        keep->removeFromSuperlayer();
        if (keep->maskOwner_) keep->maskOwner_->setMask(nullptr);
    }
    if (mask_) mask_->maskOwner_ = nullptr;
    ++presentationEpoch;
    mask_ = std::move(keep);
    if (mask_) {
        mask_->superlayer_ = nullptr;
        mask_->maskOwner_ = this;
    }
    changed();
}

LayerHost* Layer::host() const {
    // A mask has no superlayer: its host is its owner's.
    const Layer* l = this;
    while (const Layer* up = l->superlayer_ ? l->superlayer_ : l->maskOwner_)
        l = up;
    return l->host_;
}


void Layer::changed() {
    forgetPresentations();
    // Under a layer that shows nothing a change shows nothing either: the host keeps its
    // picture (a still one too). The change that shows that layer again repaints it all.
    if (unseenFromAbove(*this)) return;
    if (LayerHost* h = host()) h->markDirty();
}

// ---------------------------------------------------------------- model values

LayerValue Layer::value(const QString& keyPath) const { return KeyPath::parse(keyPath).get(model_); }

bool Layer::setValue(const QString& keyPath, const LayerValue& value) {
    if (!KeyPath::parse(keyPath).set(model_, value)) return false;
    changed();
    return true;
}

QRectF Layer::frame() const { return toSuperlayer(model_, nullptr).mapRect(model_.bounds); }

void Layer::setFrame(const QRectF& frame) {
    const QPointF position(frame.x() + model_.anchorPoint.x() * frame.width(),
                           frame.y() + model_.anchorPoint.y() * frame.height());
    if (model_.bounds.size() == frame.size() && model_.position == position) return;
    model_.bounds.setSize(frame.size());
    model_.position = position;
    changed();
}

// ---------------------------------------------------------------- time

void Layer::setSpeed(double speed) {
    if (speed_ == speed) return;
    speed_ = speed;
    ++timingGeneration;
    ++presentationEpoch;
    changed();
    FrameClock::shared().requestFrame(); // animations below may run again
}

void Layer::setTimeOffset(double offset) {
    if (timeOffset_ == offset) return;
    timeOffset_ = offset;
    ++timingGeneration;
    ++presentationEpoch;
    changed();
    FrameClock::shared().requestFrame(); // animations below may run again
}

void Layer::setLayerBeginTime(double t) {
    if (beginTime_ == t) return;
    beginTime_ = t;
    ++timingGeneration;
    ++presentationEpoch;
    changed();
    FrameClock::shared().requestFrame(); // animations below may run again
}

double Layer::localTime(double mediaTime) const {
    const Layer* up = superlayer_ ? superlayer_ : maskOwner_;
    const double parent = up ? up->localTime(mediaTime) : mediaTime;
    return (parent - beginTime_) * speed_ + timeOffset_;
}

double Layer::mediaTime(double localTime) const {
    const double parent = speed_ != 0 ? (localTime - timeOffset_) / speed_ + beginTime_ : beginTime_;
    const Layer* up = superlayer_ ? superlayer_ : maskOwner_;
    return up ? up->mediaTime(parent) : parent;
}

double Layer::convertTime(double t, const Layer* from) const {
    return localTime(from ? from->mediaTime(t) : t);
}

double Layer::currentTime() const { return localTime(currentMediaTime()); }

// ---------------------------------------------------------------- animations

void Layer::complete(Running& r, bool finished) {
    if (auto done = std::move(r.animation->completion)) {
        r.animation->completion = nullptr;
        FrameClock::shared().post([done = std::move(done), finished] { done(finished); });
    }
    for (auto& g : r.transactions)
        g->release();
    r.transactions.clear();
}

void Layer::addAnimation(const Animation& animation, const QString& key) {
    auto copy = animation.clone();
    if (copy->beginTime == 0) copy->beginTime = currentTime();
    if (auto* fade = dynamic_cast<FadeTransition*>(copy.get())) {
        fade->before = presentation();
        if (fade->wholeTree) {
            // At least the sharpness of a 2x screen, whatever the host shows now.
            const double scale = std::max(2.0, host() ? host()->devicePixelRatioF() : 1.0);
            RenderContext context;
            context.mediaTime = currentMediaTime();
            context.yUp = host() ? !host()->isFlipped() : true;
            auto picture = LayerRenderer::pictureOfTree(*this, scale, context);
            fade->beforeTree = std::move(picture.image);
            fade->beforeRect = picture.rect;
        }
    }
    // A property animation whose value at its start is what the layer already shows (a
    // gesture that begins at rest) changes nothing on screen until its next frame: no repaint
    // at once. It is judged at its begin when that falls within this frame (a begin worked out
    // a moment before this call has already passed on the steady clock), else as it is now.
    const auto* property = dynamic_cast<const PropertyAnimation*>(copy.get());
    const double now = currentMediaTime();
    const double begins = mediaTime(copy->beginTime);
    const double at = std::abs(begins - now) < 1.0 / FrameClock::shared().refreshRate() ? begins : now;
    LayerValue shownBefore;
    if (property) shownBefore = property->parsedKeyPath().get(presentation(at));
    if (!key.isEmpty()) {
        auto it = std::find_if(animations_.begin(), animations_.end(),
                               [&](const Running& r) { return r.key == key; });
        if (it != animations_.end()) {
            Running old = std::move(*it);
            animations_.erase(it);
            if (!old.finished) complete(old, false);
        }
    }
    Running r{key, copy, false, Transaction::open()};
    for (auto& g : r.transactions)
        ++g->pending;
    animations_.push_back(std::move(r));
    forgetPresentations();
    due_ = -std::numeric_limits<double>::infinity();
    // Layer time converted back and forth may land a hair past the begin: a number that
    // moved by less than a billionth is the same on screen.
    const LayerValue shownAfter = property ? property->parsedKeyPath().get(presentation(at)) : LayerValue();
    const auto* before = std::get_if<double>(&shownBefore);
    const auto* after = std::get_if<double>(&shownAfter);
    const bool showsNew = !property || (before && after ? std::abs(*before - *after) > 1e-9
                                                        : !layervalue::same(shownBefore, shownAfter));
    FrameClock::shared().watch(this, showsNew);
    if (showsNew) changed();
}

void Layer::removeAnimation(const QString& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [&](const Running& r) { return r.key == key; });
    if (it == animations_.end()) return;
    Running old = std::move(*it);
    animations_.erase(it);
    if (!old.finished) complete(old, false);
    due_ = -std::numeric_limits<double>::infinity();
    changed();
}

void Layer::removeAllAnimations() {
    if (animations_.empty()) return;
    auto old = std::move(animations_);
    animations_.clear();
    due_ = -std::numeric_limits<double>::infinity();
    for (auto& r : old) {
        if (!r.finished) complete(r, false);
    }
    changed();
}

std::shared_ptr<const Animation> Layer::animation(const QString& key) const {
    for (const auto& r : animations_) {
        if (r.key == key) return r.animation;
    }
    return nullptr;
}

QStringList Layer::animationKeys() const {
    QStringList keys;
    for (const auto& r : animations_) {
        if (!r.key.isEmpty()) keys << r.key;
    }
    return keys;
}

bool Layer::animatesInLoopsOnly() const {
    return std::all_of(animations_.begin(), animations_.end(),
                       [](const Running& r) { return std::isinf(r.animation->activeDuration()); });
}

bool Layer::hasRunningAnimations(double mediaTime) const {
    const double t = localTime(mediaTime);
    return std::any_of(animations_.begin(), animations_.end(),
                       [&](const Running& r) { return !r.finished && !r.animation->isFinished(t); });
}

namespace {

// How far apart two presentations of one layer look, in units of the least change worth a
// frame: a third of a device pixel of any corner of the layer's bounds (or of a stroke's
// end along its path, a line's width, a corner's radius), or a 32nd of the way from clear to
// solid in its opacity or any colour. Anything else that differs counts as a whole change.
double visibleChange(const LayerProperties& a, const LayerProperties& b, double pixelsPerPoint) {
    constexpr double pixelStep = 1.0 / 3, opacityStep = 1.0 / 32;
    constexpr double whole = std::numeric_limits<double>::infinity();
    if (a.hidden != b.hidden || a.contents.cacheKey() != b.contents.cacheKey() || a.path != b.path ||
        a.contentsRect != b.contentsRect || !(a.sublayerTransform == b.sublayerTransform) || a.colors != b.colors ||
        a.locations != b.locations || a.startPoint != b.startPoint || a.endPoint != b.endPoint ||
        a.lineDashPhase != b.lineDashPhase || a.shadowOffset != b.shadowOffset || a.masksToBounds != b.masksToBounds)
        return whole;
    const QTransform ma = Layer::toSuperlayer(a, nullptr), mb = Layer::toSuperlayer(b, nullptr);
    double moved = 0;
    for (const QPointF& c : {a.bounds.topLeft(), a.bounds.topRight(), a.bounds.bottomLeft(), a.bounds.bottomRight()})
        moved = std::max(moved, QLineF(ma.map(c), mb.map(c)).length());
    moved = std::max({moved, QLineF(a.bounds.bottomRight(), b.bounds.bottomRight()).length(),
                      QLineF(a.bounds.topLeft(), b.bounds.topLeft()).length()});
    const QRectF along = a.path.controlPointRect();
    moved = std::max({moved, (std::abs(a.strokeEnd - b.strokeEnd) + std::abs(a.strokeStart - b.strokeStart)) *
                                 (along.width() + along.height()),
                      std::abs(a.lineWidth - b.lineWidth), std::abs(a.cornerRadius - b.cornerRadius),
                      std::abs(a.borderWidth - b.borderWidth), std::abs(a.shadowRadius - b.shadowRadius)});
    double faded = std::max(std::abs(a.opacity - b.opacity), std::abs(a.shadowOpacity - b.shadowOpacity));
    for (const auto& [x, y] : {std::pair{&a.backgroundColor, &b.backgroundColor}, std::pair{&a.fillColor, &b.fillColor},
                               std::pair{&a.strokeColor, &b.strokeColor}, std::pair{&a.borderColor, &b.borderColor},
                               std::pair{&a.shadowColor, &b.shadowColor}})
        if (*x != *y)
            faded = std::max({faded, double(std::abs(x->redF() - y->redF())), double(std::abs(x->greenF() - y->greenF())),
                              double(std::abs(x->blueF() - y->blueF())), double(std::abs(x->alphaF() - y->alphaF()))});
    return std::max(moved * pixelsPerPoint / pixelStep, faded / opacityStep);
}

} // namespace

bool Layer::advanceAnimations(double mediaTime, double* nextChange) {
    const double known = nextChange && keepsStepLooks ? *nextChange : std::numeric_limits<double>::infinity();
    const double t = localTime(mediaTime);
    double next = std::numeric_limits<double>::infinity();
    // While the layer's time stands still (it or a layer above has speed 0) nothing it
    // shows can change; while it is hidden nothing shows, and only the end of an animation
    // (for its completion) needs a frame. The clock then sleeps; un-pausing or showing the
    // layer asks for a frame again.
    bool frozen = false, unseen = false;
    for (const Layer* l = this; l; l = l->superlayer_ ? l->superlayer_ : l->maskOwner_) {
        frozen = frozen || l->speed_ == 0;
        unseen = unseen || l->model_.hidden;
    }
    // Nor does a layer under a clear one that nothing fades in (the pill's faces while the
    // panel is open); the change that shows it again asks for a frame.
    unseen = unseen || unseenFromAbove(*this);
    // A host that is hidden now shows none of it either: one that has shown its tree (a pulse
    // on a chip no longer live, a screen behind another), and one hidden on purpose before it
    // ever painted (a ring set going while the row was still being laid out, whose card then
    // lay beyond the row's view; the folded panel above it). Showing it again asks for a frame.
    // A host never shown at all (a picture rendered offscreen) keeps its loops going.
    if (!unseen)
        if (const LayerHost* shownOn = host();
            shownOn && !shownWhole(shownOn) && (shownOn->hasPainted() || hiddenOnPurpose(shownOn)))
            unseen = true;
    bool running = false;
    bool ended = false;
    // Moving all the time, and only in loops that never end (a breath, a pulse); and the next
    // change of the animations that step or have not begun.
    bool continuous = false, loopsOnly = true;
    double stepped = std::numeric_limits<double>::infinity();
    // Where the tree stood in the host's last picture, worked out before an animation that
    // ends leaves the list: the frame repaints that and where it stands now, not the host.
    LayerHost* const h = unseen ? nullptr : host();
    std::optional<std::optional<QRectF>> before;
    const auto shownBefore = [&] {
        if (!before) before = h->hasPainted() ? drawnAt(h->paintedAt()) : std::nullopt;
    };
    if (h && std::any_of(animations_.begin(), animations_.end(), [&](const Running& r) {
            return !r.finished && r.animation->isFinished(t) && r.animation->removedOnCompletion;
        }))
        shownBefore();
    for (auto it = animations_.begin(); it != animations_.end();) {
        if (!it->finished && it->animation->isFinished(t)) {
            it->finished = true;
            ended = true;
            complete(*it, true);
            if (it->animation->removedOnCompletion) {
                it = animations_.erase(it);
                forgetPresentations();
                continue;
            }
        }
        if (!it->finished && (frozen || unseen)) {
            running = true;
            const Animation& a = *it->animation;
            const double end = a.speed > 0 ? a.beginTime + a.activeDuration() / a.speed
                                           : std::numeric_limits<double>::infinity();
            if (!frozen && std::isfinite(end)) {
                const double at = this->mediaTime(end);
                next = std::min(next, at > mediaTime ? at : mediaTime);
            }
        } else if (!it->finished) {
            running = true;
            const auto change = it->animation->nextChange(t);
            if (!change) {
                next = mediaTime;
                continuous = true;
                loopsOnly = loopsOnly && std::isinf(it->animation->activeDuration());
            } else if (std::isfinite(*change)) {
                // Back to media time; anything that does not land in the future (a paused
                // ancestor, rounding) is simply drawn every frame.
                const double at = this->mediaTime(*change);
                next = std::min(next, at > mediaTime ? at : mediaTime);
                stepped = std::min(stepped, at > mediaTime ? at : mediaTime);
            }
        }
        ++it;
    }
    // A step was taken since the last frame when the next one is another than the last frame
    // expected (or the timing it was worked out under changed); an animation that moves all
    // the time is due at every frame.
    bool due = ended || next <= mediaTime || std::abs(next - due_) > 1e-6 || dueTiming_ != timingGeneration;
    if (continuous && loopsOnly && std::isinf(stepped) && !ended && h && h->hasPainted() && next <= mediaTime) {
        // Slow loops that run for as long as something shows (a mascot's breath, a pulse)
        // move a fraction of a pixel on most frames: a frame is drawn only once they have
        // moved by what shows, and the clock sleeps until then.
        const double frame = 1.0 / FrameClock::shared().refreshRate();
        next = pacedLoopChange(mediaTime, h->paintedAt(), frame, h->paintedPixelRatio(), h->loopRate(), known, &due);
    }
    if (nextChange) *nextChange = next;
    due_ = next;
    dueTiming_ = timingGeneration;
    // The frame being drawn shows the change; it does not ask for more frames by itself.
    if ((running || ended) && h && due) {
        shownBefore();
        const std::optional<QRectF> after = *before ? drawnAt(mediaTime) : std::nullopt;
        if (after)
            h->markDirty(before->value() | *after, false);
        else
            h->markDirty(false);
    }
    return running;
}

double Layer::pacedLoopChange(double mediaTime, double shownAt, double frame, double pixelsPerPoint, double rate,
                              double known, bool* due) const {
    // Where the host's last picture shows the layer. A frame that is being drawn anyway (the
    // clock woke for this layer or another) takes along what has moved half the least step.
    const auto shown = presented(shownAt);
    if (keepsStepLooks) shownLook_ = Presented{shownAt, presentationEpoch, shown};
    std::shared_ptr<const LayerProperties> now;
    const auto movedSinceShown = [&] {
        now = presented(mediaTime);
        return visibleChange(*shown, *now, pixelsPerPoint) >= 0.5;
    };
    if (rate > 0 && 1 / rate > frame) {
        // A host that draws its loops at fewer pictures a second than the screen shows (a
        // mascot's stage, a pulse) has them on the steps of one grid of media time of that
        // period, shared by every host of that rate: one picture a step at most, however
        // often other trees wake the clock, and none where the loop has not moved by what
        // shows; the clock sleeps between. Within a step already drawn the look now is not
        // asked: other trees wake the clock at every frame.
        const double period = 1 / rate;
        const double slot = std::floor(mediaTime / period + 1e-6);
        *due = slot > std::floor(shownAt / period + 1e-6) && movedSinceShown();
        const LayerProperties& from = *due ? *now : *shown;
        const auto step = [&](int k) { return (slot + k) * period; };
        int last = 1;
        for (int k = 1; k <= 16; k *= 2) {
            // The clock wakes by `known` anyway, for another layer: once this one is sure to
            // change no sooner, where exactly it does changes no wake and no picture.
            if (step(last) >= known) return step(last);
            if (visibleChange(from, *presentedAtStep(slot + k, period), pixelsPerPoint) >= 1) return step(last);
            last = k;
        }
        return step(16);
    }
    *due = movedSinceShown();
    const LayerProperties& from = *due ? *now : *shown;
    // A loop that shows something new by the next frame (a spinner) is drawn at every one.
    if (visibleChange(from, *presented(mediaTime + frame), pixelsPerPoint) >= 1) {
        *due = true;
        return mediaTime;
    }
    // Else the next frame that does is looked for two, four... frames ahead, and the clock
    // wakes at the last one found short of it, to look again from there. Slow loops wake on
    // the frames of one grid of media time, every other frame, whichever layer they move:
    // mascots breathing out of step share their frames instead of waking the clock apart.
    constexpr int furthest = 32;
    const double grid = 2 * frame;
    auto onGrid = [&](int frames) {
        return std::max(mediaTime + frame / 2, std::ceil((mediaTime + frames * frame) / grid - 1e-6) * grid);
    };
    int before = 1;
    for (int k = 2; k <= furthest; k *= 2) {
        if (visibleChange(from, *presented(mediaTime + k * frame), pixelsPerPoint) >= 1) return onGrid(before);
        before = k;
    }
    return onGrid(furthest);
}

std::optional<Layer::Fade> Layer::fadeAt(double mediaTime) const {
    const double t = localTime(mediaTime);
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
        const auto* fade = dynamic_cast<const FadeTransition*>(it->animation.get());
        if (!fade || !fade->before) continue;
        if (auto progress = fade->progressAt(t)) {
            if (*progress < 1) return Fade{&*fade->before, *progress, fade};
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- presentation

LayerProperties Layer::presentation(double mediaTime) const { return *presented(mediaTime); }

std::shared_ptr<const LayerProperties> Layer::presented(double mediaTime) const {
    // Shares the model without owning it: it lives as long as the layer, and nothing asks a
    // layer without animations to keep a look.
    if (animations_.empty()) return std::shared_ptr<const LayerProperties>(std::shared_ptr<const LayerProperties>(), &model_);
    if (auto look = keptLook(mediaTime)) return look;
    auto p = workOutLook(mediaTime);
    presented_[presentedNext_++ % presented_.size()] = Presented{mediaTime, presentationEpoch, p};
    return p;
}

std::shared_ptr<const LayerProperties> Layer::keptLook(double mediaTime) const {
    const auto holds = [&](const Presented& kept) {
        return kept.props && kept.at == mediaTime && kept.epoch == presentationEpoch;
    };
    for (const Presented& kept : presented_)
        if (holds(kept)) return kept.props;
    if (holds(shownLook_)) return shownLook_.props;
    if (stepLooks_)
        for (const Presented& kept : *stepLooks_)
            if (holds(kept)) return kept.props;
    return nullptr;
}

std::shared_ptr<const LayerProperties> Layer::workOutLook(double mediaTime) const {
    auto p = std::make_shared<LayerProperties>(model_);
    const double t = localTime(mediaTime);
    for (const auto& r : animations_)
        r.animation->apply(*p, t);
    return p;
}

std::shared_ptr<const LayerProperties> Layer::presentedAtStep(double step, double period) const {
    // The very moment the loop has always asked for, so the look is the one it always had.
    const double at = step * period;
    if (!keepsStepLooks) return presented(at);
    if (!stepLooks_) stepLooks_ = std::make_unique<std::array<Presented, 16>>();
    Presented& place = (*stepLooks_)[std::size_t(qint64(step)) % stepLooks_->size()];
    if (place.props && place.at == at && place.epoch == presentationEpoch) return place.props;
    auto p = keptLook(at);
    if (!p) p = workOutLook(at);
    place = Presented{at, presentationEpoch, p};
    return p;
}

void Layer::setKeepsStepLooks(bool keep) { keepsStepLooks = keep; }

quint64 Layer::drawnRectsWorkedOut() { return drawnRects; }

std::optional<QRectF> Layer::drawnAt(double mediaTime) const {
    // A change to any layer of the tree since repaints its host whole (or shows nothing, under
    // a clear layer), so a place kept from the last picture's moment is still where that
    // picture drew; a layer's timing or place in a tree moves every moment.
    if (keepsStepLooks)
        for (const Drawn& kept : drawn_)
            if (kept.at == mediaTime && kept.epoch == presentationEpoch) return kept.rect;
    ++drawnRects;
    const std::optional<QRectF> rect = LayerRenderer::drawnRect(*this, mediaTime);
    drawn_[drawnNext_++ % drawn_.size()] = Drawn{mediaTime, presentationEpoch, rect};
    return rect;
}

void Layer::forgetPresentations() const {
    // Old looks hold their pictures and paths: they go at once, not when their slots come round.
    for (Presented& kept : presented_)
        kept.props.reset();
    shownLook_.props.reset();
    if (stepLooks_)
        for (Presented& kept : *stepLooks_)
            kept.props.reset();
}

LayerProperties Layer::presentation() const { return presentation(currentMediaTime()); }

LayerValue Layer::presentationValue(const QString& keyPath) const {
    return presentationValue(keyPath, currentMediaTime());
}

LayerValue Layer::presentationValue(const QString& keyPath, double mediaTime) const {
    return KeyPath::parse(keyPath).get(presentation(mediaTime));
}

// ---------------------------------------------------------------- geometry

namespace {

QPointF anchorIn(const LayerProperties& p) {
    return QPointF(p.bounds.x() + p.anchorPoint.x() * p.bounds.width(),
                   p.bounds.y() + p.anchorPoint.y() * p.bounds.height());
}

} // namespace

QTransform Layer::toSuperlayer(const LayerProperties& self, const LayerProperties* superlayer) {
    const QPointF a = anchorIn(self);
    QTransform m = QTransform::fromTranslate(-a.x(), -a.y());
    if (!self.transform.isIdentity()) m *= self.transform.matrix();
    m *= QTransform::fromTranslate(self.position.x(), self.position.y());
    if (superlayer && !superlayer->sublayerTransform.isIdentity()) {
        const QPointF sa = anchorIn(*superlayer);
        m *= QTransform::fromTranslate(-sa.x(), -sa.y()) * superlayer->sublayerTransform.matrix() *
             QTransform::fromTranslate(sa.x(), sa.y());
    }
    return m;
}

QTransform Layer::toSuperlayer() const {
    return toSuperlayer(model_, superlayer_ ? &superlayer_->model_ : nullptr);
}

namespace {

QTransform toRootSpace(const Layer* l) {
    QTransform m;
    for (; l; l = l->superlayer())
        m *= l->toSuperlayer();
    return m;
}

} // namespace

QPointF Layer::convertPoint(const QPointF& point, const Layer* other) const {
    const QPointF inRoot = toRootSpace(this).map(point);
    if (!other) return inRoot;
    return toRootSpace(other).inverted().map(inRoot);
}

QRectF Layer::convertRect(const QRectF& rect, const Layer* other) const {
    QTransform m = toRootSpace(this);
    if (other) m *= toRootSpace(other).inverted();
    return m.mapRect(rect);
}

bool Layer::contains(const QPointF& point) const { return model_.bounds.contains(point); }

Layer* Layer::hitTest(const QPointF& pointInSuperlayer) {
    if (model_.hidden) return nullptr;
    bool invertible = false;
    const QPointF local = toSuperlayer().inverted(&invertible).map(pointInSuperlayer);
    if (!invertible) return nullptr;
    if (model_.masksToBounds && !contains(local)) return nullptr;
    for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it) {
        if (Layer* hit = (*it)->hitTest(local)) return hit;
    }
    return contains(local) ? this : nullptr;
}

void Layer::drawContent(QPainter&, const LayerProperties&, const RenderContext&) const {}

} // namespace vetra
