#pragma once

#include "VetraCore/Support/NextSignal.h"
#include "VetraNative/Day/DayService.h"

#include <memory>
#include <optional>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace vetra::DayDetail {

template <class T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Settle> settle, std::shared_ptr<std::optional<T>> value) {
    T result = co_await std::move(task);
    if (settle->done) co_return; // too late: its deadline has passed
    *value = std::move(result);
    settle->finish();
}

// The task's result, or nothing when it is not there within `ms`. A task that runs late goes
// on by itself and its result is dropped, so one stuck source never holds the day.
template <class T> QCoro::Task<std::optional<T>> within(QCoro::Task<T> task, int ms) {
    auto settle = std::make_shared<Settle>();
    auto value = std::make_shared<std::optional<T>>();
    runInto<T>(std::move(task), settle, value);
    if (!settle->done) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, settle.get(), [s = settle.get()] { s->finish(); });
        deadline.start(ms);
        co_await nextSignal(settle.get(), &Settle::settled);
    }
    co_return std::move(*value);
}

} // namespace vetra::DayDetail
