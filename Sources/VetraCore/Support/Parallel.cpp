#include "VetraCore/Support/Parallel.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vetra {

int Parallel::workers(qsizetype count, int limit) {
    const qsizetype cores = std::max(1, QThread::idealThreadCount());
    return int(std::max<qsizetype>(1, std::min({count, qsizetype(std::max(limit, 1)), cores})));
}

namespace {

// Starts `n` runs of `run(worker)` on a private pool and waits for all of them.
void onPool(int n, const std::function<void(int)>& run) {
    QThreadPool pool;
    pool.setMaxThreadCount(n);
    for (int w = 0; w < n; ++w)
        pool.start([&run, w] { run(w); });
    pool.waitForDone();
}

} // namespace

void Parallel::forEach(qsizetype count, int workers, const std::function<void(qsizetype, int)>& body) {
    if (count <= 0) return;
    const int n = int(std::clamp<qsizetype>(workers, 1, count));
    if (n == 1) {
        for (qsizetype i = 0; i < count; ++i)
            body(i, 0);
        return;
    }
    std::atomic<qsizetype> next{0};
    onPool(n, [&](int w) {
        for (qsizetype i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            body(i, w);
    });
}

void Parallel::ordered(qsizetype count, int workers, qsizetype ahead,
                       const std::function<void(qsizetype, int)>& produce,
                       const std::function<void(qsizetype)>& consume) {
    if (count <= 0) return;
    const int n = int(std::clamp<qsizetype>(workers, 1, count));
    if (n == 1) {
        for (qsizetype i = 0; i < count; ++i) {
            produce(i, 0);
            consume(i);
        }
        return;
    }
    ahead = std::max<qsizetype>(ahead, n);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> done(size_t(count), 0);
    qsizetype next = 0;     // the next piece a worker takes
    qsizetype consumed = 0; // pieces consumed so far
    QThreadPool pool;
    pool.setMaxThreadCount(n);
    for (int w = 0; w < n; ++w)
        pool.start([&, w] {
            while (true) {
                qsizetype i;
                {
                    std::unique_lock guard(lock);
                    changed.wait(guard, [&] { return next >= count || next < consumed + ahead; });
                    if (next >= count) return;
                    i = next++;
                }
                produce(i, w);
                {
                    std::lock_guard guard(lock);
                    done[size_t(i)] = 1;
                }
                changed.notify_all();
            }
        });
    for (qsizetype i = 0; i < count; ++i) {
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return done[size_t(i)] != 0; });
        }
        consume(i);
        {
            std::lock_guard guard(lock);
            consumed = i + 1;
        }
        changed.notify_all();
    }
    pool.waitForDone();
}

} // namespace vetra
