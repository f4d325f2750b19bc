#pragma once

#include "VetraCore/Support/SerialQueue.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace vetra {

namespace offmaindetail {
class Landed : public QObject {
    Q_OBJECT
signals:
    void landed();
};
} // namespace offmaindetail

// Runs blocking work on the queue and resumes the awaiting coroutine on the main thread with
// its result. A coroutine that is dropped before the result lands is never resumed: the
// result is let go on the main thread.
template <class T> QCoro::Task<T> offMain(SerialQueue& queue, std::function<T()> work) {
    const auto landed = std::make_shared<offmaindetail::Landed>();
    const auto value = std::make_shared<std::optional<T>>();
    QPointer<QObject> receiver(landed.get());
    offmaindetail::Landed* raw = landed.get();
    queue.async([work = std::move(work), value, receiver, raw] {
        T result = work();
        SerialQueue::onMain(receiver, [value, raw, result]() {
            *value = result;
            emit raw->landed();
        });
    });
    co_await qCoro(landed.get(), &offmaindetail::Landed::landed);
    co_return std::move(**value);
}

} // namespace vetra
