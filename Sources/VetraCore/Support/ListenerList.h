#pragma once

#include "VetraCore/Support/Subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace vetra {

// Callbacks in the order they were added, each removed by the Subscription its `add`
// gave. Calling goes over a copy, so a callback may add or cancel listeners (itself too):
// a listener cancelled during a call is not called afterwards, one added is called from
// the next call on. A Subscription that outlives the list does nothing. One thread only.
template <class... Args> class ListenerList {
public:
    using Listener = std::function<void(Args...)>;

    ListenerList() = default;
    ~ListenerList() { *alive_ = false; }
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    Subscription add(Listener listener) {
        const std::uint64_t id = next_++;
        items_.emplace(id, std::move(listener));
        return Subscription([this, id, alive = alive_] {
            if (*alive) items_.erase(id);
        });
    }

    void call(Args... args) const {
        const auto copy = items_;
        for (const auto& [id, fn] : copy)
            if (items_.count(id)) fn(args...);
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

private:
    std::map<std::uint64_t, Listener> items_;
    std::uint64_t next_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vetra
