#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace vetra {

// Work split over a few threads of a private pool that lives for one call; the call returns
// only when every piece has run, so no thread outlives it. Pieces are taken in index order
// by whichever worker is free; `worker` (0 ... workers-1) names the thread running a piece,
// for state a worker keeps of its own. A piece must not throw.
namespace Parallel {

// The number of workers to use for `count` pieces: at most `limit` and the machine's cores,
// at most `count`, at least 1.
int workers(qsizetype count, int limit);

// Runs body(index, worker) for every index below `count` on up to `workers` threads.
void forEach(qsizetype count, int workers, const std::function<void(qsizetype index, int worker)>& body);

// Runs produce(index, worker) on the workers and consume(index) on the calling thread in
// index order, each as soon as its piece and every piece before it are done. Workers stay at
// most `ahead` pieces in front of the one consumed next, so what waits to be consumed stays
// bounded. With one worker the calling thread does all the work.
void ordered(qsizetype count, int workers, qsizetype ahead, const std::function<void(qsizetype index, int worker)>& produce,
             const std::function<void(qsizetype index)>& consume);

// `ordered` over values: produce returns each piece's result, consume receives it.
template <typename T>
void orderedMap(qsizetype count, int workers, qsizetype ahead, const std::function<T(qsizetype, int)>& produce,
                const std::function<void(qsizetype, T&&)>& consume) {
    std::vector<std::optional<T>> results(size_t(std::max<qsizetype>(count, 0)));
    ordered(
        count, workers, ahead, [&](qsizetype i, int w) { results[size_t(i)].emplace(produce(i, w)); },
        [&](qsizetype i) {
            consume(i, std::move(*results[size_t(i)]));
            results[size_t(i)].reset();
        });
}

} // namespace Parallel
} // namespace vetra
