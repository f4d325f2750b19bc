#pragma once

#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vetra {

// `co_await nextSignal(sender, &Sender::signal)` waits for the signal's next emission and gives
// its one argument (nothing for a signal without). The waiter is woken from the sender's event
// loop, never inside the emit, so it may end whatever emitted.
//
// This is the one way the app awaits a signal. QCoro's own signal awaiter (0.8) wakes the
// coroutine once for every emission that was queued before its first wake was delivered: a
// signal emitted twice before the loop turned resumes a coroutine that has already ended,
// through a frame that is gone. Here the emissions after the first, and any that are still
// queued once the waiter has gone, find nothing to wake.
//
// A sender that is already gone wakes the waiter at once with a default value. A sender
// destroyed while it is awaited leaves the waiter waiting, as whatever follows the await would
// reach the sender.
namespace signalwait {

template <class Signal> struct Carried;
template <class Sender> struct Carried<void (Sender::*)()> { using type = void; };
template <class Sender, class Arg> struct Carried<void (Sender::*)(Arg)> {
    using type = std::remove_cvref_t<Arg>;
};

template <class Value> struct Wake {
    std::coroutine_handle<> waiter;
    QMetaObject::Connection connection;
    std::optional<std::conditional_t<std::is_void_v<Value>, bool, Value>> value;
};

template <class Sender, class Signal> class Awaiter {
public:
    using Value = typename Carried<Signal>::type;

    Awaiter(Sender* sender, Signal signal)
        : sender_(sender), signal_(signal), wake_(std::make_shared<Wake<Value>>()) {}
    // The coroutine's await may take the awaiter over before it suspends.
    Awaiter(Awaiter&&) noexcept = default;
    Awaiter& operator=(Awaiter&&) = delete;
    ~Awaiter() {
        if (wake_) QObject::disconnect(wake_->connection);
    }

    bool await_ready() const noexcept { return sender_ == nullptr; }

    void await_suspend(std::coroutine_handle<> waiter) {
        wake_->waiter = waiter;
        const std::weak_ptr<Wake<Value>> weak = wake_;
        wake_->connection = QObject::connect(
            sender_, signal_, sender_,
            [weak](const auto&... args) {
                const auto wake = weak.lock();
                if (!wake || !wake->waiter) return;
                QObject::disconnect(wake->connection);
                if constexpr (sizeof...(args) > 0) wake->value.emplace(args...);
                std::exchange(wake->waiter, {}).resume();
            },
            Qt::QueuedConnection);
    }

    Value await_resume() {
        if constexpr (!std::is_void_v<Value>) return wake_->value ? std::move(*wake_->value) : Value{};
    }

private:
    Sender* sender_;
    Signal signal_;
    std::shared_ptr<Wake<Value>> wake_;
};

} // namespace signalwait

template <class Sender, class Signal>
signalwait::Awaiter<Sender, Signal> nextSignal(Sender* sender, Signal signal) {
    return {sender, signal};
}

} // namespace vetra
