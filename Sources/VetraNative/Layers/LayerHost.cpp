#include "VetraNative/Layers/LayerHost.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"

#include <cmath>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

namespace vetra {

LayerHost::LayerHost(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    FrameClock::shared().addHost(this);
}

LayerHost::~LayerHost() {
    FrameClock::shared().removeHost(this);
    if (m_root) m_root->setHost(nullptr);
}

void LayerHost::setRootLayer(const LayerPtr& root) {
    if (m_root) m_root->setHost(nullptr);
    m_root = root;
    if (m_root) {
        m_root->removeFromSuperlayer();
        m_root->setHost(this);
    }
    fitRoot();
    markDirty();
}

void LayerHost::setRootFollowsSize(bool follows) {
    m_rootFollowsSize = follows;
    fitRoot();
}

void LayerHost::fitRoot() const {
    if (!m_root || !m_rootFollowsSize) return;
    const QRectF frame(0, 0, width(), height());
    if (m_root->frame() != frame) m_root->setFrame(frame);
}

void LayerHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitRoot();
}

void LayerHost::setFlipped(bool flipped) {
    m_flipped = flipped;
    markDirty();
}

QPointF LayerHost::toLayerSpace(const QPointF& widgetPoint) const {
    return m_flipped ? widgetPoint : QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

QPointF LayerHost::toWidgetSpace(const QPointF& layerPoint) const { return toLayerSpace(layerPoint); }

Layer* LayerHost::hitTest(const QPointF& widgetPoint) const {
    fitRoot();
    return m_root ? m_root->hitTest(toLayerSpace(widgetPoint)) : nullptr;
}

void LayerHost::markDirty(bool requestFrame) {
    m_dirty = true;
    if (requestFrame) FrameClock::shared().requestFrame();
}

void LayerHost::presentFrame() {
    if (!m_dirty) return;
    m_dirty = false;
    update();
}

void LayerHost::paintTree(QPainter& painter, const QRectF& area) const {
    if (!m_root) return;
    fitRoot();
    if (!m_flipped) {
        painter.translate(0, height());
        painter.scale(1, -1);
    }
    RenderContext context;
    context.mediaTime = currentMediaTime();
    context.yUp = !m_flipped;
    LayerRenderer::paint(painter, *m_root, context, area);
}

void LayerHost::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(event->rect());
    paintTree(painter, QRectF(rect()));
}

QImage LayerHost::renderToImage(double scale) const {
    QImage image(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    paintTree(painter, QRectF(rect()));
    return image;
}

} // namespace vetra
