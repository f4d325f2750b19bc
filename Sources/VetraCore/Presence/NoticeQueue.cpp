#include "VetraCore/Presence/NoticeQueue.h"

#include <algorithm>

namespace vetra {

NoticeQueue::NoticeQueue(Show show, SetTimer setTimer, double gapMs, double retryMs, int maxRetries)
    : show_(std::move(show)), setTimer_(std::move(setTimer)), gap_(gapMs), retry_(retryMs),
      maxRetries_(maxRetries), self_(std::make_shared<NoticeQueue*>(this)) {}

void NoticeQueue::push(const Notice& notice) {
    auto it =
        std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.notice.id == notice.id; });
    if (it == queue_.end()) {
        queue_.append(Entry{notice, 0});
    } else {
        Notice merged = notice;
        const bool wasArrival = it->notice.kind == Notice::Kind::arrival || it->notice.arriving;
        if (notice.arriving || (notice.kind == Notice::Kind::waiting && wasArrival)) merged.arriving = true;
        *it = Entry{merged, 0};
    }
    next();
}

void NoticeQueue::wait(double ms) {
    busy_ = true;
    std::weak_ptr<NoticeQueue*> weak = self_;
    setTimer_(ms, [weak] {
        auto alive = weak.lock();
        if (!alive) return;
        NoticeQueue* q = *alive;
        q->busy_ = false;
        q->next();
    });
}

void NoticeQueue::next() {
    while (!busy_ && !queue_.isEmpty()) {
        const ShowResult r = show_(queue_.first().notice);
        switch (r.kind) {
        case ShowResult::Kind::skip:
            queue_.removeFirst();
            continue;
        case ShowResult::Kind::shown:
            queue_.removeFirst();
            wait(r.ms + gap_);
            return;
        case ShowResult::Kind::busy:
            if (++queue_.first().tries > maxRetries_) queue_.removeFirst();
            wait(retry_);
            return;
        }
    }
}

} // namespace vetra
