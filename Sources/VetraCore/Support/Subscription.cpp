#include "VetraCore/Support/Subscription.h"

#include <mutex>

namespace vetra {

struct Subscription::State {
    std::mutex mutex;
    std::function<void()> cancel;
    ~State() {
        if (cancel) cancel();
    }
};

Subscription::Subscription(std::function<void()> cancel) : state_(std::make_shared<State>()) {
    state_->cancel = std::move(cancel);
}

void Subscription::cancel() {
    if (!state_) return;
    std::function<void()> run;
    {
        std::lock_guard lock(state_->mutex);
        run.swap(state_->cancel);
    }
    if (run) run();
}

bool Subscription::isActive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return static_cast<bool>(state_->cancel);
}

void Subscription::detach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->cancel = nullptr;
}

} // namespace vetra
