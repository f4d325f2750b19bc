#pragma once

#include "VetraCore/Presence/Notice.h"

#include <functional>
#include <memory>
#include <QList>

namespace vetra {

// Paces notices: one at a time to the show function, the time it stays on screen plus a
// gap before the next, and retries while the notch is busy. One thread; the timer
// function must call its action back on that thread.
class NoticeQueue {
public:
    struct ShowResult {
        enum class Kind { shown, busy, skip };
        Kind kind = Kind::skip;
        double ms = 0; // for shown: how long the notice stays

        static ShowResult shown(double ms) { return {Kind::shown, ms}; }
        static ShowResult busy() { return {Kind::busy, 0}; }
        static ShowResult skip() { return {Kind::skip, 0}; }
        bool operator==(const ShowResult& o) const {
            return kind == o.kind && (kind != Kind::shown || ms == o.ms);
        }
    };

    using Show = std::function<ShowResult(const Notice&)>;
    using SetTimer = std::function<void(double ms, std::function<void()> action)>;

    NoticeQueue(Show show, SetTimer setTimer, double gapMs, double retryMs, int maxRetries);

    // Queues the notice (replacing the session's queued one) and offers it when idle.
    void push(const Notice& notice);
    int pending() const { return static_cast<int>(queue_.size()); }

private:
    struct Entry {
        Notice notice;
        int tries = 0;
    };

    void next();
    void wait(double ms);

    Show show_;
    SetTimer setTimer_;
    double gap_;
    double retry_;
    int maxRetries_;
    QList<Entry> queue_;
    bool busy_ = false;
    std::shared_ptr<NoticeQueue*> self_; // timers hold it weakly
};

} // namespace vetra
