#include "VetraNative/Mascot/MainWork.h"

#include <algorithm>
#include <cmath>

namespace vetra {

MainWork::MainWork() : timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        auto work = std::move(work_);
        work_ = nullptr;
        if (work) work();
    });
}

void MainWork::arm(double seconds, std::function<void()> work) {
    cancel();
    work_ = std::move(work);
    delay_ = seconds;
    timer_->start(int(std::ceil(std::max(0.0, seconds) * 1000)));
}

void MainWork::cancel() {
    timer_->stop();
    work_ = nullptr;
}

void MainWork::fireNow() {
    if (!timer_->isActive()) return;
    timer_->stop();
    auto work = std::move(work_);
    work_ = nullptr;
    if (work) work();
}

} // namespace vetra
