#include "VetraCore/Support/Failures.h"

#include "VetraCore/Support/Env.h"

#include <memory>
#include <mutex>

namespace vetra::Failures {

namespace {

struct Sink {
    std::mutex lock;
    std::shared_ptr<std::function<void(const QString&)>> current;
};

Sink& sink() {
    static Sink s;
    return s;
}

} // namespace

void report(const QString& line) {
    VLOG(line);
    std::shared_ptr<std::function<void(const QString&)>> to;
    {
        std::lock_guard guard(sink().lock);
        to = sink().current;
    }
    // Called outside the lock: a sink that reports again does not wait on itself.
    if (to && *to) (*to)(line);
}

Subscription install(std::function<void(const QString&)> fn) {
    auto owned = std::make_shared<std::function<void(const QString&)>>(std::move(fn));
    {
        std::lock_guard guard(sink().lock);
        sink().current = owned;
    }
    std::weak_ptr<std::function<void(const QString&)>> mine = owned;
    return Subscription([mine] {
        std::lock_guard guard(sink().lock);
        if (sink().current == mine.lock()) sink().current.reset();
    });
}

} // namespace vetra::Failures
