#include "VetraNative/Notch/ShelfPreview.h"

#include <algorithm>

namespace vetra {

ShelfPreview::ShelfPreview(FilePreviewer* previewer, std::function<void(const QUrl&)> open, bool offscreen)
    : previewer_(previewer), open_(std::move(open)), offscreen_(offscreen) {}

void ShelfPreview::show(const QList<QUrl>& urls, int index) {
    if (urls.isEmpty() || offscreen_) return;
    urls_ = urls;
    current_ = std::clamp(index, 0, int(urls.size()) - 1);
    if (previewer_ && previewer_->show(urls_[current_])) {
        visible_ = true;
        return;
    }
    visible_ = false;
    if (open_) open_(urls_[current_]);
}

bool ShelfPreview::covers(const QPoint& point) const {
    return visible_ && previewer_ && previewer_->windowAt(point);
}

void ShelfPreview::close() {
    if (!visible_) return;
    visible_ = false;
    if (previewer_) previewer_->close();
}

} // namespace vetra
