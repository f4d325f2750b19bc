#include "VetraCore/Support/SerialQueue.h"

#include <QThread>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace vetra;

namespace {

// What ran, in order, and on which thread.
struct QueueLog {
    std::mutex mutex;
    QStringList steps;
    QList<QThread*> threads;

    void add(const QString& step) {
        std::lock_guard lock(mutex);
        steps.append(step);
        threads.append(QThread::currentThread());
    }
};

void dwell() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

} // namespace

TEST(SerialQueue, RunsBlocksInOrderOnItsOwnThread) {
    SerialQueue queue(QStringLiteral("test.order"));
    QueueLog log;
    queue.async([&] { dwell(), log.add("a"); });
    queue.async([&] { log.add("b"); });
    queue.sync([&] { log.add("c"); });
    EXPECT_EQ(log.steps, (QStringList{"a", "b", "c"}));
    for (QThread* t : log.threads) {
        EXPECT_NE(t, QThread::currentThread());
        EXPECT_EQ(t->objectName(), QStringLiteral("test.order"));
    }
}

TEST(SerialQueue, FinishRunsWhatIsQueuedThenLaterBlocksRunOnTheCaller) {
    SerialQueue queue(QStringLiteral("test.finish"));
    QueueLog log;
    for (const QString step : {"a", "b", "c"})
        queue.async([&log, step] { dwell(), log.add(step); });
    queue.finish();
    ASSERT_EQ(log.steps, (QStringList{"a", "b", "c"}));
    EXPECT_NE(log.threads.last(), QThread::currentThread());

    queue.async([&] { log.add("after async"); });
    queue.sync([&] { log.add("after sync"); });
    queue.finish(); // a second finish is harmless
    EXPECT_EQ(log.steps, (QStringList{"a", "b", "c", "after async", "after sync"}));
    EXPECT_EQ(log.threads[3], QThread::currentThread());
    EXPECT_EQ(log.threads[4], QThread::currentThread());
}

TEST(SerialQueue, ABlockGivenWhileFinishingStillRuns) {
    SerialQueue queue(QStringLiteral("test.draining"));
    QueueLog log;
    std::atomic<bool> finishing{false};
    queue.async([&] {
        while (!finishing) std::this_thread::yield();
        dwell();
        log.add("outer");
        // Given from the queue's own thread after finish() began: it can neither be queued
        // behind the end nor wait for the thread it runs on.
        queue.async([&] { log.add("inner"); });
    });
    std::thread other([&] {
        while (!finishing) std::this_thread::yield();
        // Another thread's block given during the drain waits for it, then runs.
        queue.sync([&] { log.add("other"); });
    });
    finishing = true;
    queue.finish();
    other.join();
    // The other thread may have come in just before the end was queued or during the drain;
    // either way its block runs once, and the inner one after the block that gave it.
    ASSERT_EQ(log.steps.size(), 3) << log.steps.join(',').toStdString();
    EXPECT_LT(log.steps.indexOf("outer"), log.steps.indexOf("inner"));
    EXPECT_EQ(log.steps.count("other"), 1);
}
