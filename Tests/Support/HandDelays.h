#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <QList>

namespace vetra::test {

// Delays on a clock the test moves by hand, for a part that takes its delays as a function
// (a `later` or `schedule` in its Deps): nothing runs until the test lets the time pass, and
// then each delay that comes due runs at its time, in the order it came due, however slowly
// the machine goes. A delay given while the time passes runs in the same pass when it falls
// due within it.
class HandDelays {
public:
    // Runs `work` once `ms` have passed.
    void later(double ms, std::function<void()> work) { add(ms, std::move(work)); }
    // The same; the function returned cancels it.
    std::function<void()> schedule(double ms, std::function<void()> work) {
        std::shared_ptr<bool> live = add(ms, std::move(work));
        return [live] { *live = false; };
    }
    // A `later` to hand to the part.
    std::function<void(int ms, std::function<void()> work)> hook() {
        return [this](int ms, std::function<void()> work) { later(ms, std::move(work)); };
    }

    // Moves the clock on by `ms`, running on the way every delay that comes due.
    void pass(double ms) {
        const double until = now_ + ms;
        for (;;) {
            int next = -1;
            for (int i = 0; i < delays_.size(); ++i) {
                const Delay& d = delays_[i];
                if (*d.live && d.at <= until && (next < 0 || d.at < delays_[next].at)) next = i;
            }
            if (next < 0) break;
            Delay due = delays_.takeAt(next);
            now_ = std::max(now_, due.at);
            *due.live = false;
            due.work();
        }
        now_ = until;
        delays_.removeIf([](const Delay& d) { return !*d.live; });
    }

    double now() const { return now_; }
    // How many delays wait to run (neither run nor cancelled).
    int waiting() const {
        int n = 0;
        for (const Delay& d : delays_) n += *d.live ? 1 : 0;
        return n;
    }

private:
    struct Delay {
        double at;
        std::shared_ptr<bool> live;
        std::function<void()> work;
    };
    std::shared_ptr<bool> add(double ms, std::function<void()> work) {
        auto live = std::make_shared<bool>(true);
        // Kept in the order given, so two delays due at once run in that order.
        delays_.append(Delay{now_ + std::max(ms, 0.0), live, std::move(work)});
        return live;
    }

    double now_ = 0;
    QList<Delay> delays_;
};

} // namespace vetra::test
