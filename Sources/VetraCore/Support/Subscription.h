#pragma once

#include <functional>
#include <memory>

namespace vetra {

// A cancel-once token returned by listener registrations. Cancelling runs the
// canceller at most once; dropping the last copy cancels too.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel);

    void cancel();
    bool isActive() const;
    // Lets the registration live as long as the listener owner wants, without a token.
    void detach();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace vetra
