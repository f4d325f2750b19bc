#pragma once

#include "VetraCore/Support/PostedWork.h"
#include "VetraCore/Support/SerialQueue.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace vetra {

// Runs blocking work on the queue and resumes the awaiting coroutine on the main thread with
// its result, or with `unrun` when the work is let go without running (its queue was
// destroyed while the work still waited in it). Either way the coroutine ends, so neither it
// nor whoever awaits it waits for ever; `unrun` is the outcome the caller takes for work that
// never ran, such as a failure. Nothing of the queue is touched once the work is handed to it.
template <class T>
QCoro::Task<T> offMain(SerialQueue& queue, std::function<T()> work, std::type_identity_t<T> unrun) {
    const std::function<void(std::function<void()>)> post = [&queue](std::function<void()> block) {
        queue.async(std::move(block));
    };
    std::optional<T> result = co_await awaitPosted<T>(post, std::move(work));
    if (!result) co_return unrun;
    co_return std::move(*result);
}

} // namespace vetra
