#include "VetraNative/Notch/IslandStage.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <QWidget>

namespace vetra {

namespace {

// The two corners at the bottom of the screen in y-up geometry.
Corners bottomCorners() { return Corners(Corner::MinXMinY) | Corner::MaxXMinY; }

} // namespace

IslandStage::IslandStage(const QSizeF& size, const IslandGeometry& geometry) {
    spring_ = ShapeSpring::resting(geometry.pill, nowMs());
    build(size, geometry);
}

IslandStage::~IslandStage() = default;

void IslandStage::build(const QSizeF& size, const IslandGeometry& geometry) {
    const QRectF bounds(QPointF(0, 0), size);
    root_ = Layer::create();
    auto framed = [&](const QString& name) {
        auto layer = Layer::create();
        layer->setName(name);
        layer->setFrame(bounds);
        return layer;
    };
    glow_.layout(bounds);
    glow_.systemReducesMotion = [] { return ThemeController::shared().reduceMotion(); };
    root_->addSublayer(glow_.below());
    clip_ = framed("clip");
    root_->addSublayer(clip_);
    root_->addSublayer(glow_.above());
    stageRoot_ = framed("stage");
    clip_->addSublayer(stageRoot_);
    blackGround_ = framed("blackGround");
    panelGround_ = framed("panelGround");
    panelGround_->setOpacity(0);
    faceLayer_ = framed("face");
    petsLayer_ = framed("pets");
    chipLayer_ = framed("chip");
    chipLayer_->setOpacity(0);
    for (const auto& layer : {blackGround_, panelGround_, faceLayer_, petsLayer_, chipLayer_})
        stageRoot_->addSublayer(layer);

    rim_ = Layer::create();
    rim_->setName("rim");
    rim_->setAnchorPoint({0, 1});
    rim_->setMaskedCorners(bottomCorners());
    rim_->setOpacity(0);
    stageRoot_->addSublayer(rim_);
    flashLayer_ = framed("flash");
    flashLayer_->setOpacity(0);
    stageRoot_->addSublayer(flashLayer_);

    // The panel sits above the stage, under the same mask.
    contentLayer_ = WidgetLayer::create();
    contentLayer_->setName("content");
    contentLayer_->setHidden(true);
    const Shape& panel = geometry.panel;
    contentLayer_->setFrame({panel.left, geometry.height - panel.height, panel.width(), panel.height});
    clip_->addSublayer(contentLayer_);

    paintSkin();

    maskLayer_ = Layer::create();
    maskLayer_->setName("mask");
    maskLayer_->setBackgroundColor(Qt::black);
    maskLayer_->setAnchorPoint({0, 1});
    maskLayer_->setMaskedCorners(bottomCorners());
    genieMask_ = ShapeLayer::create();
    genieMask_->setName("genieMask");
    genieMask_->setFillColor(Qt::black);
    genieMask_->setFrame(bounds);
    chooseMask();
}

void IslandStage::paintSkin() {
    const SkinSpec& spec = Theme::skinSpec();
    blackGround_->setBackgroundColor(Theme::pillBlack());
    panelGround_->setBackgroundColor(panelGroundColor());
    rim_->setBorderWidth(spec.outline);
    rim_->setBorderColor(Theme::ns("ink"));
    rim_->setHidden(spec.outline <= 0);
    flashLayer_->setBackgroundColor(Theme::ns("ink"));
}

std::optional<QColor> IslandStage::restingGround() const {
    if (moving_) return std::nullopt;
    const QColor ground = mode_ == IslandMode::expanded ? panelGroundColor() : Theme::pillBlack();
    if (ground.alpha() < 255) return std::nullopt;
    return ground;
}

IslandStage::Outline IslandStage::outlineAt(double mediaTime) const {
    const auto mask = maskLayer_->presented(mediaTime);
    const double w = std::max(mask->bounds.width(), 0.0), h = std::max(mask->bounds.height(), 0.0);
    return {{mask->position.x(), mask->position.x() + w, h}, std::clamp(mask->cornerRadius, 0.0, std::min(w, h) / 2)};
}

std::optional<QColor> IslandStage::groundAt(double mediaTime) const {
    const QColor black = Theme::pillBlack(), panel = panelGroundColor();
    if (black.alpha() < 255 || panel.alpha() < 255) return std::nullopt;
    if (blackGround_->presented(mediaTime)->opacity < 1) return std::nullopt;
    const double over = std::clamp(panelGround_->presented(mediaTime)->opacity, 0.0, 1.0);
    const auto mix = [over](int below, int above) { return int(std::lround(below + (above - below) * over)); };
    return QColor(mix(black.red(), panel.red()), mix(black.green(), panel.green()), mix(black.blue(), panel.blue()));
}

QColor IslandStage::panelGroundColor() { return Theme::panelGround(); }

double IslandStage::radius(const Shape& shape, const IslandGeometry& geometry) const {
    const double pillHeight = geometry.pill.height;
    const double span = geometry.panel.height - pillHeight;
    const double p = span >= 1 ? std::clamp((shape.height - pillHeight) / span, 0.0, 1.0) : 0.0;
    const double r0 = NotchLayout::pillRadius(pillHeight);
    const auto& radii = Theme::skinSpec().radii;
    return std::min(r0 + radii.travelled(p) * (radii.panel - r0), shape.height / 2);
}

void IslandStage::apply(const Shape& shape, const Look& look, const IslandGeometry& geometry) {
    const double H = geometry.height;
    const double w = std::max(shape.width(), 0.0), h = std::max(shape.height, 0.0);
    const double r = radius(shape, geometry);
    maskLayer_->setPosition({shape.left, H});
    maskLayer_->setBounds({0, 0, w, h});
    maskLayer_->setCornerRadius(r);
    const double outline = Theme::skinSpec().outline;
    if (outline > 0) {
        rim_->setPosition({shape.left, H + outline});
        rim_->setBounds({0, 0, w, std::max(outline + shape.height, 0.0)});
        rim_->setCornerRadius(r);
        rim_->setOpacity(look.ground);
    }
    flashLayer_->setOpacity(look.flash);
    glow_.setOutline(NoticeGlow::outline({shape.left, H - h, w, h}, r));
    genieMask_->setPath(NoticeGlow::outline({shape.left, H - h, w, h}, r));
    faceLayer_->setOpacity(look.face);
    petsLayer_->setOpacity(std::min(look.face, look.pets));
    chipLayer_->setOpacity(look.chip);
    panelGround_->setOpacity(look.ground);
    if (contentLayer_->widget()) {
        contentLayer_->setOpacity(look.content);
        contentLayer_->setTransform(look.content < 1 ? Transform{0, -look.contentShift, look.contentScale,
                                                                 look.contentScale, 0, 0, 0}
                                                     : Transform::identity());
    }
}

void IslandStage::reapply(const IslandGeometry& geometry) {
    apply(spring_.at(nowMs()).shape, currentLook(geometry), geometry);
}

void IslandStage::setContent(QWidget* view, const IslandGeometry& geometry) {
    // The island keeps the panel as its child; a replaced one is handed back, unparented.
    if (QWidget* old = contentLayer_->widget(); old && old != view) {
        old->hide();
        old->setParent(nullptr);
    }
    const Shape& panel = geometry.panel;
    contentLayer_->setFrame({panel.left, geometry.height - panel.height, panel.width(), panel.height});
    contentLayer_->setWidget(view);
    const bool open = mode_ == IslandMode::expanded;
    contentLayer_->setOpacity(open ? 1 : 0);
    contentLayer_->setHidden(!open);
}

QWidget* IslandStage::content() const { return contentLayer_->widget(); }

} // namespace vetra
