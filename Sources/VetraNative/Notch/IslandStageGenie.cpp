// The genie motion of skins that pinch the island's top edge while it grows or shrinks.
#include "VetraNative/Notch/IslandStage.h"

#include "VetraCore/Theme/Genie.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/PathBuilder.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>

namespace vetra {

void IslandStage::chooseMask() {
    const bool genie = spec(Theme::skin()).motion.kind == MotionProfile::Kind::genie;
    clip_->setMask(genie ? LayerPtr(genieMask_) : maskLayer_);
}

QPainterPath IslandStage::genieOutline(const Shape& shape, double progress, const IslandGeometry& geometry) const {
    const Shape& pill = geometry.pill;
    const Genie::Outline o = Genie::outline(shape, progress, pill.right - pill.left);
    const double H = geometry.height;
    const double y0 = H - shape.height, ym = H - shape.height / 2;
    const double left = shape.left, right = shape.right;
    const double k = std::max(std::min({(right - left) / 2, radius(shape, geometry), shape.height / 2}), 0.0);
    // Quadratic corners as cubics (control points two thirds of the way to the corner), all
    // built through PathBuilder so that every frame has the same elements and frames blend.
    auto quad = [](PathBuilder& b, QPointF from, QPointF control, QPointF to) {
        b.cubicTo(from + (control - from) * 2.0 / 3, to + (control - to) * 2.0 / 3, to);
    };
    PathBuilder b;
    b.moveTo({o.topLeft, H + 1});
    b.lineTo({o.topRight, H + 1});
    b.cubicTo({o.topRight, ym}, {right, ym}, {right, y0 + k});
    quad(b, {right, y0 + k}, {right, y0}, {right - k, y0});
    b.lineTo({left + k, y0});
    quad(b, {left + k, y0}, {left, y0}, {left, y0 + k});
    b.cubicTo({left, ym}, {o.topLeft, ym}, {o.topLeft, H + 1});
    b.closeSubpath();
    return b.path();
}

} // namespace vetra
