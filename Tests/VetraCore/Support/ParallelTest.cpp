#include "VetraCore/Support/Parallel.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

using namespace vetra;

TEST(Parallel, WorkersAreBoundedByPiecesLimitAndCores) {
    const int cores = std::max(1, QThread::idealThreadCount());
    EXPECT_EQ(Parallel::workers(0, 4), 1);
    EXPECT_EQ(Parallel::workers(1, 4), 1);
    EXPECT_EQ(Parallel::workers(100, 0), 1);
    EXPECT_EQ(Parallel::workers(100, 4), std::min(4, cores));
    EXPECT_EQ(Parallel::workers(2, 64), std::min(2, cores));
}

TEST(Parallel, ForEachRunsEveryPieceOnceOnTheNamedWorkers) {
    for (const int workers : {1, 3, 8}) {
        std::vector<std::atomic<int>> runs(1000);
        std::mutex lock;
        std::set<int> names;
        std::set<std::thread::id> threads;
        Parallel::forEach(1000, workers, [&](qsizetype i, int w) {
            runs[size_t(i)].fetch_add(1);
            std::lock_guard guard(lock);
            names.insert(w);
            threads.insert(std::this_thread::get_id());
        });
        for (const auto& r : runs)
            ASSERT_EQ(r.load(), 1);
        EXPECT_LE(int(names.size()), workers);
        EXPECT_LE(int(threads.size()), workers);
        for (const int w : names)
            EXPECT_TRUE(w >= 0 && w < workers) << w;
        if (workers == 1) {
            EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
        }
    }
    Parallel::forEach(0, 4, [](qsizetype, int) { FAIL(); });
}

TEST(Parallel, OrderedConsumesInOrderOnTheCallerAndStaysWithinTheWindow) {
    const qsizetype count = 400;
    const qsizetype ahead = 6;
    for (const int workers : {1, 2, 4}) {
        std::vector<qsizetype> consumed;
        std::atomic<qsizetype> done{0};
        std::atomic<qsizetype> taken{0};
        std::atomic<qsizetype> widest{0};
        const auto caller = std::this_thread::get_id();
        Parallel::orderedMap<QString>(
            count, workers, ahead,
            [&](qsizetype i, int) {
                // Later pieces finish sooner, so results arrive out of order.
                if (i % 7 == 0) QThread::usleep(200);
                const qsizetype gap = i - done.load();
                qsizetype w = widest.load();
                while (gap > w && !widest.compare_exchange_weak(w, gap)) {}
                taken.fetch_add(1);
                return QString::number(i);
            },
            [&](qsizetype i, QString&& text) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(text, QString::number(i));
                consumed.push_back(i);
                done.store(i + 1);
            });
        ASSERT_EQ(qsizetype(consumed.size()), count);
        for (qsizetype i = 0; i < count; ++i)
            ASSERT_EQ(consumed[size_t(i)], i);
        EXPECT_EQ(taken.load(), count);
        // A worker never starts a piece more than the window ahead of the next one consumed.
        EXPECT_LT(widest.load(), std::max<qsizetype>(ahead, workers)) << workers;
    }
}
