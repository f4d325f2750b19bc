#include "VetraNative/Layers/WidgetLayer.h"

#include "VetraNative/Layers/LayerRenderer.h"

#include <cmath>
#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace vetra {

void WidgetLayer::setWidget(QWidget* widget) {
    if (widget_ == widget) return;
    if (widget_) widget_->hide();
    widget_ = widget;
    picture_ = QImage();
    showsPicture_ = false;
    clipKey_.clear();
    changed();
}

void WidgetLayer::refreshPicture() {
    if (!widget_) return;
    // At the screen's own resolution: the picture only shows while it moves and fades.
    const double scale = widget_->devicePixelRatioF();
    QPixmap shot(widget_->size() * scale);
    shot.setDevicePixelRatio(scale);
    shot.fill(Qt::transparent);
    widget_->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    picture_ = shot.toImage();
    changed();
}

namespace {

// The layer and every layer above it (masks go on to the layer they mask).
template <typename F> void upwards(const Layer* layer, F&& f) {
    for (const Layer* l = layer; l; l = l->superlayer() ? l->superlayer() : l->maskOwner())
        f(*l);
}

QTransform toHostLayerSpace(const Layer* layer, double time) {
    QTransform m;
    for (const Layer* l = layer; l; l = l->superlayer()) {
        const LayerProperties self = l->presentation(time);
        if (l->superlayer()) {
            const LayerProperties up = l->superlayer()->presentation(time);
            m *= Layer::toSuperlayer(self, &up);
        } else {
            m *= Layer::toSuperlayer(self, nullptr);
        }
    }
    return m;
}

// Layer space of the host to widget coordinates.
QTransform hostFlip(const QWidget* host, bool flipped) {
    return flipped ? QTransform() : QTransform(1, 0, 0, -1, 0, host->height());
}

} // namespace

std::optional<QRegion> WidgetLayer::clipRegion(QWidget* host, bool flipped, double time) {
    // What clips the widget: masks and clipping bounds of the layers above (and its own mask).
    QString key;
    std::vector<const Layer*> clippers;
    for (const Layer* l = this; l; l = l->superlayer()) {
        if (l->mask() || l->model().masksToBounds) clippers.push_back(l);
    }
    if (clippers.empty()) return std::nullopt;
    for (const Layer* l : clippers) {
        const QTransform m = toHostLayerSpace(l, time);
        key += QString::asprintf("%g,%g,%g,%g,%g,%g|", m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy());
        const LayerProperties P = l->presentation(time);
        key += QString::asprintf("%g,%g,%g,%g,%g|", P.bounds.x(), P.bounds.y(), P.bounds.width(),
                                 P.bounds.height(), P.cornerRadius);
        if (const Layer* mask = l->mask().get()) {
            const LayerProperties M = mask->presentation(time);
            const QTransform mm = Layer::toSuperlayer(M, nullptr);
            const QRectF r = M.path.isEmpty() ? QRectF() : M.path.boundingRect();
            key += QString::asprintf("m%g,%g,%g,%g,%g,%g,%g,%g,%g,%d|", mm.dx(), mm.dy(), M.bounds.width(),
                                     M.bounds.height(), M.cornerRadius, r.x(), r.y(), r.width(), r.height(),
                                     int(M.path.elementCount()));
        }
    }
    if (key == clipKey_) return clip_;
    // Clips that are outlines (clipping bounds, a plain mask layer with rounded corners, a
    // shape layer's path) meet as paths: cheap enough for every landing of a morph.
    {
        QPainterPath visible;
        visible.addRect(QRectF(QPointF(0, 0), QSizeF(host->size())));
        bool outlines = true;
        for (const Layer* l : clippers) {
            const LayerProperties P = l->presentation(time);
            const QTransform toHost = toHostLayerSpace(l, time) * hostFlip(host, flipped);
            if (P.masksToBounds)
                visible = visible.intersected(toHost.map(
                    LayerRenderer::roundedRect(P.bounds, P.cornerRadius, P.maskedCorners, P.continuousCorners)));
            const Layer* mask = l->mask().get();
            if (!mask) continue;
            const LayerProperties M = mask->presentation(time);
            if (!mask->sublayers().empty() || !M.contents.isNull() || M.opacity < 1 || M.hidden) {
                outlines = false;
                break;
            }
            const QTransform maskToHost = Layer::toSuperlayer(M, nullptr) * toHost;
            if (mask->drawsOnlyItsPath()) {
                visible = visible.intersected(maskToHost.map(M.path));
            } else if (M.backgroundColor.isValid() && M.backgroundColor.alpha() == 255) {
                visible = visible.intersected(maskToHost.map(
                    LayerRenderer::roundedRect(M.bounds, M.cornerRadius, M.maskedCorners, M.continuousCorners)));
            } else {
                outlines = false;
                break;
            }
        }
        if (outlines) {
            clipKey_ = key;
            return QRegion(visible.toFillPolygon().toPolygon());
        }
    }
    // Any other clip is drawn into a picture of the host at one pixel per point; the
    // region is where the clips together leave the widget visible.
    QImage all(host->size(), QImage::Format_ARGB32_Premultiplied);
    all.fill(Qt::white);
    for (const Layer* l : clippers) {
        QImage one(host->size(), QImage::Format_ARGB32_Premultiplied);
        one.fill(Qt::transparent);
        QPainter q(&one);
        q.setTransform(toHostLayerSpace(l, time) * hostFlip(host, flipped));
        const LayerProperties P = l->presentation(time);
        if (P.masksToBounds)
            q.fillPath(LayerRenderer::roundedRect(P.bounds, P.cornerRadius, P.maskedCorners, P.continuousCorners),
                       Qt::black);
        if (const Layer* mask = l->mask().get()) {
            QImage masked(host->size(), QImage::Format_ARGB32_Premultiplied);
            masked.fill(Qt::transparent);
            QPainter mq(&masked);
            RenderContext context;
            context.mediaTime = time;
            context.yUp = !flipped;
            mq.setTransform(q.transform());
            LayerRenderer::paint(mq, *mask, context, QRectF(QPointF(0, 0), QSizeF(host->size())));
            mq.end();
            if (P.masksToBounds) {
                q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                q.resetTransform();
                q.drawImage(0, 0, masked);
            } else {
                q.resetTransform();
                q.drawImage(0, 0, masked);
            }
        }
        q.end();
        QPainter a(&all);
        a.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        a.drawImage(0, 0, one);
    }
    clipKey_ = key;
    return QRegion(QBitmap::fromImage(all.createAlphaMask()));
}

void WidgetLayer::sync(QWidget* host, bool flipped, double time) {
    if (!widget_ || !host) return;
    if (widget_->parentWidget() != host) widget_->setParent(host);
    bool visible = true, moving = false, plain = true;
    double opacity = 1;
    upwards(this, [&](const Layer& l) {
        const LayerProperties P = l.presentation(time);
        visible = visible && !P.hidden;
        opacity *= std::clamp(P.opacity, 0.0, 1.0);
        moving = moving || l.hasRunningAnimations(time) || l.fadeAt(time).has_value();
        // Widgets move, but do not scale or turn.
        plain = plain && P.transform.isIdentity() &&
                (!l.superlayer() || l.superlayer()->model().sublayerTransform.isIdentity());
        if (l.mask()) moving = moving || l.mask()->hasRunningAnimations(time);
    });
    if (!visible || opacity <= 0) {
        widget_->hide();
        if (showsPicture_) {
            // A panel folds by fading its picture out: hidden, nothing draws the picture (the
            // size of the open panel) until the next move takes a new one.
            showsPicture_ = false;
            picture_ = QImage();
            changed();
        }
        return;
    }
    const LayerProperties own = presentation(time);
    const bool picture = moving || opacity < 1 || !plain;
    if (picture) {
        // The widget keeps its own size while its picture moves: resizing it on every frame
        // of a scaling morph would lay it out again each time.
        if (!showsPicture_) {
            const QSize natural = own.bounds.size().toSize();
            if (widget_->size() != natural) widget_->resize(natural);
            // Marked first: drawing the widget delivers its pending resize events, which
            // may sync the host again.
            showsPicture_ = true;
            refreshPicture();
        }
        widget_->hide();
        return;
    }
    const bool back = showsPicture_;
    if (showsPicture_) {
        showsPicture_ = false;
        picture_ = QImage();
        changed();
    }
    // The frame on the host, rounded to whole points as widgets are placed.
    const QRect geometry = (toHostLayerSpace(this, time) * hostFlip(host, flipped)).mapRect(own.bounds).toRect();
    if (widget_->geometry() != geometry) widget_->setGeometry(geometry);
    clip_ = clipRegion(host, flipped, time);
    if (clip_) {
        widget_->setMask(clip_->translated(-geometry.topLeft()));
    } else {
        widget_->clearMask();
    }
    widget_->show();
    widget_->raise();
    if (back && onLive) onLive();
}

std::optional<WidgetLayer::PictureSpot> WidgetLayer::pictureSpot(QWidget* host, bool flipped, double time) {
    if (!widget_ || !host || !showsPicture_) return std::nullopt;
    bool visible = true, plain = true;
    double opacity = 1;
    upwards(this, [&](const Layer& l) {
        const LayerProperties P = l.presentation(time);
        visible = visible && !P.hidden;
        opacity *= std::clamp(P.opacity, 0.0, 1.0);
        plain = plain && P.transform.isIdentity() && !l.fadeAt(time).has_value() &&
                (!l.superlayer() || l.superlayer()->model().sublayerTransform.isIdentity());
    });
    if (!visible || opacity < 1 || !plain) return std::nullopt;
    const LayerProperties own = presentation(time);
    PictureSpot spot;
    spot.frame = (toHostLayerSpace(this, time) * hostFlip(host, flipped)).mapRect(own.bounds).toRect();
    if (spot.frame.size() != widget_->size()) return std::nullopt;
    const std::optional<QRegion> clip = clipRegion(host, flipped, time);
    spot.visible = clip ? (*clip & spot.frame) : QRegion(spot.frame);
    return spot;
}

void WidgetLayer::drawContent(QPainter& p, const LayerProperties& P, const RenderContext& context) const {
    if (!showsPicture_ || picture_.isNull() || P.bounds.isEmpty()) return;
    p.save();
    if (context.yUp) {
        p.translate(0, P.bounds.top() + P.bounds.bottom());
        p.scale(1, -1);
    }
    p.drawImage(P.bounds, picture_);
    p.restore();
}

} // namespace vetra
