#include "VetraNative/Layers/Layer.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/Transaction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vetra {

Layer::Layer() = default;

Layer::~Layer() {
    for (auto& r : m_animations)
        complete(r, false);
    m_animations.clear();
    FrameClock::shared().unwatch(this);
    for (auto& s : m_sublayers)
        s->m_superlayer = nullptr;
}

// ---------------------------------------------------------------- tree

void Layer::adopt(Layer* parent, const LayerPtr& layer) {
    if (!layer || layer.get() == parent) return;

    if (layer->m_superlayer) layer->m_superlayer->detach(layer.get());
    layer->m_superlayer = parent;
}

void Layer::detach(Layer* sublayer) {
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                           [&](const LayerPtr& l) { return l.get() == sublayer; });
    if (it != m_sublayers.end()) {
        LayerPtr keep = *it; // the caller may be about to re-add it
        m_sublayers.erase(it);
        keep->m_superlayer = nullptr;
    }
    changed();
}

void Layer::addSublayer(const LayerPtr& layer) { insertSublayer(layer, qsizetype(m_sublayers.size())); }

bool Layer::isAncestorOf(const Layer* layer) const {
    for (const Layer* l = layer; l; l = l->m_superlayer) {
        if (l == this) return true;
    }
    return false;
}

void Layer::insertSublayer(const LayerPtr& layer, qsizetype index) {
    // A layer cannot become its own descendant: the tree would turn into a loop.
    if (!layer || layer->isAncestorOf(this)) return;
    LayerPtr keep = layer;
    adopt(this, keep);
    index = std::clamp<qsizetype>(index, 0, qsizetype(m_sublayers.size()));
    m_sublayers.insert(m_sublayers.begin() + index, keep);
    changed();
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
    keep->m_superlayer = nullptr;
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                           [&](const LayerPtr& l) { return l.get() == sibling; });
    if (it == m_sublayers.end())
        insertSublayer(keep, above ? qsizetype(m_sublayers.size()) : 0);
    else
        insertSublayer(keep, (it - m_sublayers.begin()) + (above ? 1 : 0));
}

void Layer::removeFromSuperlayer() {
    if (m_superlayer) m_superlayer->detach(this);
}

const Layer* Layer::root() const {
    const Layer* l = this;
    while (l->m_superlayer)
        l = l->m_superlayer;
    return l;
}

void Layer::setMask(const LayerPtr& mask) {
    // `mask` may refer into the sublayer list that taking it out of its superlayer
    // changes (and that list may hold the only reference).
    LayerPtr keep = mask;
    if (keep) keep->removeFromSuperlayer();
    m_mask = std::move(keep);
    if (m_mask) m_mask->m_superlayer = nullptr;
    changed();
}

LayerHost* Layer::host() const { return root()->m_host; }

void Layer::changed() {
    if (LayerHost* h = host()) h->markDirty();
}

// ---------------------------------------------------------------- model values

LayerValue Layer::value(const QString& keyPath) const { return KeyPath::parse(keyPath).get(m_model); }

bool Layer::setValue(const QString& keyPath, const LayerValue& value) {
    if (!KeyPath::parse(keyPath).set(m_model, value)) return false;
    changed();
    return true;
}

QRectF Layer::frame() const { return toSuperlayer(m_model, nullptr).mapRect(m_model.bounds); }

void Layer::setFrame(const QRectF& frame) {
    const QPointF position(frame.x() + m_model.anchorPoint.x() * frame.width(),
                           frame.y() + m_model.anchorPoint.y() * frame.height());
    if (m_model.bounds.size() == frame.size() && m_model.position == position) return;
    m_model.bounds.setSize(frame.size());
    m_model.position = position;
    changed();
}

// ---------------------------------------------------------------- time

void Layer::setSpeed(double speed) {
    if (m_speed == speed) return;
    m_speed = speed;
    changed();
}

void Layer::setTimeOffset(double offset) {
    if (m_timeOffset == offset) return;
    m_timeOffset = offset;
    changed();
}

void Layer::setLayerBeginTime(double t) {
    if (m_beginTime == t) return;
    m_beginTime = t;
    changed();
}

double Layer::localTime(double mediaTime) const {
    const double parent = m_superlayer ? m_superlayer->localTime(mediaTime) : mediaTime;
    return (parent - m_beginTime) * m_speed + m_timeOffset;
}

double Layer::mediaTime(double localTime) const {
    const double parent = m_speed != 0 ? (localTime - m_timeOffset) / m_speed + m_beginTime : m_beginTime;
    return m_superlayer ? m_superlayer->mediaTime(parent) : parent;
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
    if (auto* fade = dynamic_cast<FadeTransition*>(copy.get())) fade->before = presentation();
    if (!key.isEmpty()) {
        auto it = std::find_if(m_animations.begin(), m_animations.end(),
                               [&](const Running& r) { return r.key == key; });
        if (it != m_animations.end()) {
            Running old = std::move(*it);
            m_animations.erase(it);
            if (!old.finished) complete(old, false);
        }
    }
    Running r{key, copy, false, Transaction::open()};
    for (auto& g : r.transactions)
        ++g->pending;
    m_animations.push_back(std::move(r));
    FrameClock::shared().watch(this);
    changed();
}

void Layer::removeAnimation(const QString& key) {
    auto it = std::find_if(m_animations.begin(), m_animations.end(),
                           [&](const Running& r) { return r.key == key; });
    if (it == m_animations.end()) return;
    Running old = std::move(*it);
    m_animations.erase(it);
    if (!old.finished) complete(old, false);
    changed();
}

void Layer::removeAllAnimations() {
    if (m_animations.empty()) return;
    auto old = std::move(m_animations);
    m_animations.clear();
    for (auto& r : old) {
        if (!r.finished) complete(r, false);
    }
    changed();
}

std::shared_ptr<const Animation> Layer::animation(const QString& key) const {
    for (const auto& r : m_animations) {
        if (r.key == key) return r.animation;
    }
    return nullptr;
}

QStringList Layer::animationKeys() const {
    QStringList keys;
    for (const auto& r : m_animations) {
        if (!r.key.isEmpty()) keys << r.key;
    }
    return keys;
}

bool Layer::hasRunningAnimations(double mediaTime) const {
    const double t = localTime(mediaTime);
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [&](const Running& r) { return !r.finished && !r.animation->isFinished(t); });
}

bool Layer::advanceAnimations(double mediaTime, double* nextChange) {
    const double t = localTime(mediaTime);
    double next = std::numeric_limits<double>::infinity();
    bool running = false;
    bool ended = false;
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        if (!it->finished && it->animation->isFinished(t)) {
            it->finished = true;
            ended = true;
            complete(*it, true);
            if (it->animation->removedOnCompletion) {
                it = m_animations.erase(it);
                continue;
            }
        }
        if (!it->finished) {
            running = true;
            const auto change = it->animation->nextChange(t);
            if (!change) {
                next = mediaTime;
            } else if (std::isfinite(*change)) {
                // Back to media time; anything that does not land in the future (a paused
                // ancestor, rounding) is simply drawn every frame.
                const double at = this->mediaTime(*change);
                next = std::min(next, at > mediaTime ? at : mediaTime);
            }
        }
        ++it;
    }
    if (nextChange) *nextChange = next;
    // The frame being drawn shows the change; it does not ask for more frames by itself.
    if (running || ended) {
        if (LayerHost* h = host()) h->markDirty(false);
    }
    return running;
}

std::optional<Layer::Fade> Layer::fadeAt(double mediaTime) const {
    const double t = localTime(mediaTime);
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        const auto* fade = dynamic_cast<const FadeTransition*>(it->animation.get());
        if (!fade || !fade->before) continue;
        if (auto progress = fade->progressAt(t)) {
            if (*progress < 1) return Fade{&*fade->before, *progress};
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- presentation

LayerProperties Layer::presentation(double mediaTime) const {
    LayerProperties p = m_model;
    if (m_animations.empty()) return p;
    const double t = localTime(mediaTime);
    for (const auto& r : m_animations)
        r.animation->apply(p, t);
    return p;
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
    return toSuperlayer(m_model, m_superlayer ? &m_superlayer->m_model : nullptr);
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

bool Layer::contains(const QPointF& point) const { return m_model.bounds.contains(point); }

Layer* Layer::hitTest(const QPointF& pointInSuperlayer) {
    if (m_model.hidden) return nullptr;
    bool invertible = false;
    const QPointF local = toSuperlayer().inverted(&invertible).map(pointInSuperlayer);
    if (!invertible) return nullptr;
    if (m_model.masksToBounds && !contains(local)) return nullptr;
    for (auto it = m_sublayers.rbegin(); it != m_sublayers.rend(); ++it) {
        if (Layer* hit = (*it)->hitTest(local)) return hit;
    }
    return contains(local) ? this : nullptr;
}

void Layer::drawContent(QPainter&, const LayerProperties&, const RenderContext&) const {}

} // namespace vetra
