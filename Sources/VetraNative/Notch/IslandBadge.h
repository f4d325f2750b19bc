#pragma once

#include "VetraNative/Notch/IslandPlace.h"

#include <optional>
#include <QImage>

namespace vetra {

// The shelf's held-count badge in the faces' wing: its picture comes from the shelf's card;
// it fades in with the first held file, bumps with every further one and fades out with the
// last.
class IslandBadge {
public:
    explicit IslandBadge(const LayerPtr& pets);

    void layout(const IslandPlace& place);
    // The count went from `old` to `count` files; `image` is its picture when the shelf
    // draws one.
    void show(int old, int count, const std::optional<QImage>& image);
    void setImage(const QImage& image) { badge_->setContents(image); }
    void unhide() { badge_->setHidden(false); }
    const LayerPtr& layer() const { return badge_; }

private:
    void fade(double opacity);

    LayerPtr badge_;
};

} // namespace vetra
