#include "VetraNative/Notch/DragWatch.h"

namespace vetra {

DragWatch::DragWatch(std::unique_ptr<DragFeed> feed) : feed_(std::move(feed)) {}

DragWatch::~DragWatch() = default;

void DragWatch::start() {
    if (started_ || !feed_) return;
    started_ = true;
    DragFeed::Hooks hooks;
    hooks.began = [this] { began(); };
    hooks.moved = [this](QPoint at) { moved(at); };
    hooks.released = [this] { released(); };
    feed_->start(std::move(hooks));
}

void DragWatch::began() {
    live_ = true;
    files_ = notFiles_ = false;
    last_.reset();
    const int drag = ++drag_;
    feed_->askFiles([this, drag](bool files) {
        // A late answer about a drag that has ended or been replaced is for nobody.
        if (drag != drag_ || !live_ || files_ || notFiles_) return;
        if (!files) {
            notFiles_ = true;
            return;
        }
        files_ = true;
        if (last_ && onMove) onMove(QPointF(*last_));
    });
}

void DragWatch::moved(QPoint at) {
    if (!live_) return;
    last_ = at;
    if (files_ && onMove) onMove(QPointF(at));
}

void DragWatch::released() {
    if (!live_) return;
    const bool wasFiles = files_;
    live_ = false;
    files_ = notFiles_ = false;
    last_.reset();
    if (wasFiles && onEnd) onEnd();
}

} // namespace vetra
