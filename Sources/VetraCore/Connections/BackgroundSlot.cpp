#include "VetraCore/Connections/BackgroundSlot.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QCoreApplication>

#include <exception>

namespace vetra {

namespace {
std::shared_ptr<SerialQueue>* keyringQueueSlot() {
    // Never destroyed: slots may still hold it while the process winds down.
    static auto* queue = new std::shared_ptr<SerialQueue>(
        std::make_shared<SerialQueue>(QStringLiteral("app.pindle.keychain")));
    return queue;
}
} // namespace

std::shared_ptr<SerialQueue> BackgroundSlot::keyringQueue() {
    static const bool finishesWithTheApp = [] {
        // Keyring work still queued when the application goes is done first, and the thread
        // ends while Qt can still serve it: left running, a thread that was slow to start
        // woke up inside the process's exit and crashed there.
        qAddPostRoutine(&BackgroundSlot::finishKeyringWork);
        return true;
    }();
    (void)finishesWithTheApp;
    return *keyringQueueSlot();
}

void BackgroundSlot::finishKeyringWork() { (*keyringQueueSlot())->finish(); }

BackgroundSlot::BackgroundSlot(std::shared_ptr<SecretSlot> inner)
    : BackgroundSlot(std::move(inner), keyringQueue()) {}

BackgroundSlot::BackgroundSlot(std::shared_ptr<SecretSlot> inner, std::shared_ptr<SerialQueue> queue)
    : inner_(std::move(inner)), queue_(std::move(queue)), box_(std::make_shared<Box>()) {}

void BackgroundSlot::fill(const std::shared_ptr<SecretSlot>& inner, const std::shared_ptr<Box>& box) {
    State next;
    try {
        next = Ready{inner->read()};
    } catch (const VaultError& e) {
        next = Failed{e};
    } catch (const std::exception& e) {
        next = Failed{VaultError::saveFailed(QString::fromUtf8(e.what()))};
    } catch (...) {
        next = Failed{VaultError::saveFailed(QStringLiteral("unknown error"))};
    }
    QList<std::function<void()>> waiting;
    {
        std::lock_guard lock(box->mutex);
        box->state = std::move(next);
        waiting.swap(box->then);
    }
    if (!waiting.isEmpty())
        SerialQueue::onMain([waiting] {
            for (const auto& callback : waiting)
                callback();
        });
}

void BackgroundSlot::load(std::function<void()> then) {
    bool start = false;
    {
        std::lock_guard lock(box_->mutex);
        if (std::holds_alternative<Loading>(box_->state)) {
            if (then) box_->then.append(std::move(then));
            return;
        }
        if (std::holds_alternative<Idle>(box_->state)) {
            box_->state = Loading{};
            box_->loadingSince = Clock::now();
            if (then) box_->then.append(std::move(then));
            start = true;
        }
    }
    if (start) {
        auto queueRead = [queue = queue_, inner = inner_, box = box_] {
            queue->async([inner, box] { fill(inner, box); });
        };
        if (firstReadStarts) firstReadStarts(std::move(queueRead));
        else queueRead();
        return;
    }
    if (then) SerialQueue::onMain(std::move(then));
}

SecretSlot::Outcome BackgroundSlot::peek() {
    {
        std::lock_guard lock(box_->mutex);
        if (const auto* ready = std::get_if<Ready>(&box_->state)) return ready->blob;
        if (const auto* failed = std::get_if<Failed>(&box_->state)) return failed->error;
        if (std::holds_alternative<Loading>(box_->state) &&
            Clock::now() - box_->loadingSince >= double(patience.count()))
            return VaultError::silent();
    }
    load();
    return VaultError::pending();
}

std::optional<QByteArray> BackgroundSlot::read() {
    Outcome outcome = peek();
    if (auto* error = std::get_if<VaultError>(&outcome)) throw std::move(*error);
    return std::get<std::optional<QByteArray>>(std::move(outcome));
}

bool BackgroundSlot::silent() const {
    std::lock_guard lock(box_->mutex);
    return std::holds_alternative<Loading>(box_->state) &&
           Clock::now() - box_->loadingSince >= double(patience.count());
}

void BackgroundSlot::write(const std::optional<QByteArray>& blob) {
    // Behind a read the keyring holds past its patience, a write would hold its caller (the
    // main thread, saving a row) until the keyring's own time-out: refuse it as not answering.
    if (silent()) throw VaultError::silent();
    std::exception_ptr failure;
    queue_->sync([&] {
        try {
            inner_->write(blob);
            std::lock_guard lock(box_->mutex);
            box_->state = Ready{blob};
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

void BackgroundSlot::settle() {
    // Nothing more can be known while the keyring holds the first read past its patience;
    // waiting behind it would freeze the caller.
    if (silent()) return;
    queue_->sync([&] {
        {
            std::lock_guard lock(box_->mutex);
            if (std::holds_alternative<Ready>(box_->state)) return;
        }
        fill(inner_, box_);
    });
}

} // namespace vetra
