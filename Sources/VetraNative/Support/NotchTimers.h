#pragma once

#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace vetra {

// Where the notch controller's delayed actions wait. Each action has an id; cancelling an id
// that already ran or was cancelled does nothing. Main thread only.
class NotchTimers {
public:
    virtual ~NotchTimers() = default;
    // Runs `action` once after `seconds`; gives its id (never 0).
    virtual int after(double seconds, std::function<void()> action) = 0;
    virtual void cancel(int id) = 0;
};

// Single-shot Qt timers owned here: destroying this stops every pending action.
class QtNotchTimers : public NotchTimers {
public:
    QtNotchTimers();
    ~QtNotchTimers() override;
    int after(double seconds, std::function<void()> action) override;
    void cancel(int id) override;

private:
    int next_ = 1;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};

} // namespace vetra
