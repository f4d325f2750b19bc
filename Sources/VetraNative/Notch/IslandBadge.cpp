#include "VetraNative/Notch/IslandBadge.h"

#include "VetraNative/Notch/IslandMoves.h"

#include <algorithm>

namespace vetra {

IslandBadge::IslandBadge(const LayerPtr& pets) {
    badge_ = Layer::create();
    badge_->setName("shelfBadge");
    badge_->setOpacity(0);
    badge_->setContentsGravity(ContentsGravity::ResizeAspect);
    pets->addSublayer(badge_);
}

void IslandBadge::layout(const IslandPlace& place) {
    const double P = NotchLayout::pillHeight();
    double from, to;
    if (place.wide()) {
        from = place.wideSlots.shelfZone.lower;
        to = place.wideSlots.shelfZone.upper;
    } else {
        const double e = NotchLayout::endInset(P);
        const Shape& pill = place.geometry.pill;
        from = place.facesRight() ? pill.right - e - 32 : pill.left + e;
        to = from + 32;
    }
    badge_->setFrame({from, place.top() - (P - 20) / 2 - 20, std::max(to - from, 0.0), 20});
}

void IslandBadge::show(int old, int count, const std::optional<QImage>& image) {
    if (count <= 0) {
        fade(0);
        return;
    }
    if (image) badge_->setContents(*image);
    if (old <= 0) {
        fade(1);
    } else {
        IslandMoves::bump(badge_, 0.6);
    }
}

void IslandBadge::fade(double opacity) {
    const double shown = badge_->animation("fade") ? IslandMoves::presented(badge_, "opacity") : badge_->opacity();
    BasicAnimation fade("opacity", shown, opacity, 0.22);
    badge_->addAnimation(fade, "fade");
    badge_->setOpacity(opacity);
    if (opacity > 0) IslandMoves::bump(badge_, 0.6);
}

} // namespace vetra
