#include "VetraNative/Panel/Tiles/TileGlowView.h"

#include "VetraNative/Panel/Kit/Decorative.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraCore/Panel/TileGlow.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vetra {

namespace {

MediaTimingFunction curveOf(TileGlow::Ease ease) {
    switch (ease) {
    case TileGlow::Ease::out: return MediaTimingFunction::easeOut();
    case TileGlow::Ease::linear: return MediaTimingFunction::linear();
    case TileGlow::Ease::inOut: return MediaTimingFunction::easeInEaseOut();
    }
    return {};
}

} // namespace

TileGlowView::TileGlowView(QWidget* parent) : LayerHost(parent), ring_(Layer::create()) {
    markDecorative(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFlipped(true);
    ring_->setCornerRadius(spec(Theme::skin()).radii.tile);
    ring_->setContinuousCorners(true);
    ring_->setBorderWidth(2);
    ring_->setShadowOffset(QPointF(0, 0));
    ring_->setShadowRadius(14);
    ring_->setOpacity(0);
    ring_->setHidden(true);
    setRootLayer(Layer::create());
    setRootFollowsSize(true);
    rootLayer()->addSublayer(ring_);
}

void TileGlowView::resizeEvent(QResizeEvent* event) {
    LayerHost::resizeEvent(event);
    const QRectF card = QRectF(rect()).adjusted(outset, outset, -outset, -outset);
    ring_->setBounds(QRectF(QPointF(0, 0), card.size()));
    ring_->setPosition(card.center());
}

void TileGlowView::paintEvent(QPaintEvent*) {
    // Drawn over the card it lies on: blend, never clear what is beneath.
    if (ring_->hidden()) return;
    QPainter p(this);
    p.drawImage(QRectF(rect()), renderToImage(devicePixelRatioF()));
}

void TileGlowView::setToken(int token) {
    if (token == played_) return;
    played_ = token;
    if (token > 0) play();
}

void TileGlowView::play() {
    const bool reduce = ThemeController::shared().reduceMotion();
    const QColor colour = warm(ThemeController::shared().current());
    ring_->setBorderColor(colour);
    ring_->setShadowColor(colour);
    ring_->setShadowOpacity(reduce ? 0 : 0.9);
    ring_->setHidden(false);
    show();
    ring_->removeAnimation(QStringLiteral("glow"));
    KeyframeAnimation pulse(QStringLiteral("opacity"));
    pulse.keyTimes = TileGlow::keyTimes();
    for (double v : TileGlow::values(reduce))
        pulse.values.append(LayerValue(v));
    for (TileGlow::Ease e : TileGlow::eases())
        pulse.timingFunctions.append(curveOf(e));
    pulse.duration = TileGlow::duration;
    QPointer<TileGlowView> self(this);
    pulse.completion = [self](bool) {
        if (self && !self->ring_->animation(QStringLiteral("glow"))) {
            self->ring_->setHidden(true);
            self->hide(); // at rest the view costs no painting
        }
    };
    ring_->addAnimation(pulse, QStringLiteral("glow"));
}

QColor TileGlowView::warm(ThemeName theme) {
    QColor c;
    if (Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome)
        c = TokenStyle::resolved(QStringLiteral("ink-amber"), theme);
    else
        c = Theme::vivid(TokenStyle::resolved(QStringLiteral("ink-amber"), ThemeName::dark), 1.3, 1.05);
    c.setAlphaF(1);
    return c;
}

RowSpot& RowSpot::shared() {
    static RowSpot* spot = new RowSpot;
    return *spot;
}

RowSpot::RowSpot() {
    work_.setSingleShot(true);
    work_.setInterval(clearMs);
    connect(&work_, &QTimer::timeout, this, [this] { setId(std::nullopt); });
}

void RowSpot::setId(const std::optional<QString>& id) {
    if (id_ == id) return;
    id_ = id;
    emit idChanged();
}

void RowSpot::light(const QString& id) {
    work_.stop();
    setId(id);
    work_.start();
}

void paintRowSpotGlow(QPainter& painter, const QRectF& rect, double radius, double outset, double opacity) {
    if (opacity <= 0) return;
    const QColor colour = TileGlowView::warm(ThemeController::shared().current());
    const QRectF ring = rect.adjusted(-outset, -outset, outset, outset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    if (!ThemeController::shared().reduceMotion()) {
        // The soft light around the ring: wider, fainter strokes.
        for (int i = 4; i >= 1; --i) {
            QColor soft = colour;
            soft.setAlphaF(0.7 * 0.12);
            painter.setPen(QPen(soft, 2 + i * 2.5));
            painter.drawPath(ShadowShape::rounded(radius).path(ring));
        }
    }
    const QPainterPath inside = ShadowShape::rounded(radius).path(ring);
    painter.setClipPath(inside);
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(inside);
    painter.restore();
}

} // namespace vetra
