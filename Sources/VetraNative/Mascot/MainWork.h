#pragma once

#include <QTimer>
#include <functional>
#include <memory>

namespace vetra {

// One cancellable delayed call on the main thread.
class MainWork {
public:
    MainWork();
    void arm(double seconds, std::function<void()> work);
    void cancel();
    bool armed() const { return timer_->isActive(); }
    // Seconds it was armed for.
    double delay() const { return delay_; }
    // Runs the pending work now (as if its time had come).
    void fireNow();

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> work_;
    double delay_ = 0;
};

} // namespace vetra
