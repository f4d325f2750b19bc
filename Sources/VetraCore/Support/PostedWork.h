#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace vetra {

// Runs `work` wherever `post` sends it (a SerialQueue, a worker thread's own loop) and hands
// its result to the awaiting coroutine on the awaiting thread. Nothing when the work was
// dropped without running (its thread went away first, or `post` let it go): the promise
// lives only in the posted block, so letting the block go ends the wait.
template <class T>
QCoro::Task<std::optional<T>> awaitPosted(const std::function<void(std::function<void()>)>& post,
                                          std::function<T()> work) {
    auto result = std::make_shared<std::optional<T>>();
    QFuture<void> future;
    {
        auto promise = std::make_shared<QPromise<void>>();
        future = promise->future();
        promise->start();
        post([promise = std::move(promise), result, work = std::move(work)] {
            *result = work();
            promise->finish();
        });
    }
    co_await qCoro(future).waitForFinished();
    co_return std::move(*result);
}

} // namespace vetra
