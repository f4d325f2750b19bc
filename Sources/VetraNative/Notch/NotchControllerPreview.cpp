#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPreviews.h"

namespace vetra {

void NotchController::preview(PillPreview::Setting setting) {
    if (!island_) return;
    if (!previews_) previews_ = std::make_unique<NotchPreviews>(*this, deps_.now);
    previews_->preview(setting);
}

PillPreviewPlayer* NotchController::previewPlayer() const { return previews_ ? &previews_->player() : nullptr; }

} // namespace vetra
