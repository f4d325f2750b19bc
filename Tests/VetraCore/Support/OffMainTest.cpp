#include "VetraCore/Support/OffMain.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraCore/Support/SerialQueue.h"

#include "Support/EventLoop.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

constexpr int answer = 7;
constexpr int unrun = -1;

// What the awaiting side saw. `held` lives in the awaiting coroutine's frame, so it is let go
// only when that frame is.
struct Seen {
    std::optional<int> outcome;
    QThread* resumedOn = nullptr;
    std::atomic<bool> workRan{false};
};

// Awaits the task the way a feature awaits a read it asked for, and notes what came back.
QCoro::Task<> await(QCoro::Task<int> task, Seen* seen, std::shared_ptr<int> held) {
    static_cast<void>(held);
    seen->outcome = co_await std::move(task);
    seen->resumedOn = QThread::currentThread();
}

std::function<int()> workFor(Seen* seen) {
    return [seen] {
        seen->workRan = true;
        return answer;
    };
}

// Holds its queue with one long job until the test has queued what waits behind it, then a
// little longer, so the queue's end comes while that job still runs and what waits behind
// it has not started.
struct Blocker {
    std::atomic<bool> started{false};
    std::atomic<bool> queuedBehind{false};

    void hold(SerialQueue& queue) {
        queue.async([this] {
            started = true;
            while (!queuedBehind) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        });
        while (!started) std::this_thread::yield();
    }
};

// A feature that owns its queue and asks it for work from a coroutine of its own.
class Owner : public QObject {
public:
    std::unique_ptr<SerialQueue> queue = std::make_unique<SerialQueue>(QStringLiteral("test.offmain.owner"));
    int kept = 0;

    QCoro::Task<int> ask(Seen* seen) {
        QPointer<Owner> self(this);
        const int got = co_await offMain<int>(*queue, workFor(seen), unrun);
        if (self) ++kept;
        co_return got;
    }
};

enum class Drop {
    none,           // the work runs and its result lands
    queueGone,      // the queue is destroyed while the work waits in it
    refused,        // the road the work is posted on lets it go at once
    ownerGone,      // the queue's owner, whose coroutine awaits, goes with its queue
};

struct DropCase {
    const char* name;
    Drop drop;
    int outcome;
    bool workRuns;
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class OffMainDrop : public ::testing::TestWithParam<DropCase> {};

} // namespace

TEST_P(OffMainDrop, TheAwaitingCoroutineEndsOnTheMainThreadAndLetsItsFrameGo) {
    const DropCase& c = GetParam();
    Seen seen;
    auto held = std::make_shared<int>(1);
    const std::weak_ptr<int> frame = held;

    switch (c.drop) {
    case Drop::none: {
        SerialQueue queue(QStringLiteral("test.offmain.lands"));
        await(offMain<int>(queue, workFor(&seen), unrun), &seen, std::move(held));
        ASSERT_TRUE(waitFor([&] { return seen.outcome.has_value(); }));
        break;
    }
    case Drop::queueGone: {
        auto queue = std::make_unique<SerialQueue>(QStringLiteral("test.offmain.gone"));
        Blocker blocker;
        blocker.hold(*queue);
        await(offMain<int>(*queue, workFor(&seen), unrun), &seen, std::move(held));
        blocker.queuedBehind = true;
        queue.reset();
        break;
    }
    case Drop::refused: {
        const std::function<void(std::function<void()>)> refuse = [](std::function<void()>) {};
        await(
            [](std::function<void(std::function<void()>)> post, Seen* s) -> QCoro::Task<int> {
                const std::optional<int> got = co_await awaitPosted<int>(post, workFor(s));
                co_return got.value_or(unrun);
            }(refuse, &seen),
            &seen, std::move(held));
        break;
    }
    case Drop::ownerGone: {
        auto* owner = new Owner;
        Blocker blocker;
        blocker.hold(*owner->queue);
        await(owner->ask(&seen), &seen, std::move(held));
        blocker.queuedBehind = true;
        delete owner;
        break;
    }
    }

    ASSERT_TRUE(waitFor([&] { return seen.outcome.has_value(); }, 5000)) << "the awaiting coroutine never ended";
    EXPECT_EQ(*seen.outcome, c.outcome);
    EXPECT_EQ(seen.workRan, c.workRuns);
    EXPECT_EQ(seen.resumedOn, QThread::currentThread());
    // The frame is let go once it has ended, and with it what it held.
    ASSERT_TRUE(waitFor([&] { return frame.expired(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Cases, OffMainDrop,
                         ::testing::Values(DropCase{"TheWorkLands", Drop::none, answer, true},
                                           DropCase{"TheQueueGoesBeforeTheWorkStarts", Drop::queueGone, unrun, false},
                                           DropCase{"TheRoadRefusesTheWork", Drop::refused, unrun, false},
                                           DropCase{"TheOwnerGoesWithItsQueue", Drop::ownerGone, unrun, false}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });
