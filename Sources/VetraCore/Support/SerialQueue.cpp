#include "VetraCore/Support/SerialQueue.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vetra {

struct SerialQueue::Impl {
    QThread thread;
    QObject worker; // lives on `thread`; blocks are queued to it
    // Set by finish() in the same hold as its last block is queued, so every block is either
    // queued before that one or runs on its caller.
    std::mutex mutex;
    bool finishing = false;
    int waitMs = 0; // how long a block given after finish() waits for the drain
    std::atomic<int> queued = 0; // blocks given to the thread that have not begun

    bool isFinishing() {
        std::lock_guard lock(mutex);
        return finishing;
    }
    // Keeps the order: what was queued before finish() runs first. A block the draining
    // thread gives itself runs at once, as a thread cannot wait for itself.
    void waitForDrain() {
        if (QThread::currentThread() != &thread) thread.wait(static_cast<unsigned long>(waitMs));
    }
};

SerialQueue::SerialQueue(const QString& name, QThread::Priority priority) : impl_(std::make_unique<Impl>()) {
    impl_->thread.setObjectName(name);
    impl_->worker.moveToThread(&impl_->thread);
    impl_->thread.start(priority);
}

SerialQueue::~SerialQueue() {
    impl_->thread.quit();
    impl_->thread.wait();
}

QString SerialQueue::name() const { return impl_->thread.objectName(); }

void SerialQueue::async(std::function<void()> block) {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->finishing) {
            Impl* impl = impl_.get();
            ++impl->queued;
            QMetaObject::invokeMethod(
                &impl->worker,
                [impl, block = std::move(block)] {
                    --impl->queued;
                    block();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    impl_->waitForDrain();
    block();
}

void SerialQueue::sync(const std::function<void()>& block) {
    if (isCurrent()) {
        block();
        return;
    }
    if (impl_->isFinishing()) {
        impl_->waitForDrain();
        block();
        return;
    }
    Impl* impl = impl_.get();
    ++impl->queued;
    QMetaObject::invokeMethod(
        &impl->worker,
        [impl, &block] {
            --impl->queued;
            block();
        },
        Qt::BlockingQueuedConnection);
}

void SerialQueue::finish(int waitMs) {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->finishing) {
            impl_->finishing = true;
            impl_->waitMs = std::max(0, waitMs);
            QThread* thread = &impl_->thread;
            QMetaObject::invokeMethod(&impl_->worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
        }
    }
    if (!impl_->thread.isFinished() && QThread::currentThread() != &impl_->thread)
        impl_->thread.wait(static_cast<unsigned long>(std::max(0, waitMs)));
}

bool SerialQueue::isCurrent() const { return QThread::currentThread() == &impl_->thread; }

int SerialQueue::waiting() const { return impl_->queued; }

void SerialQueue::adopt(QObject* object) { object->moveToThread(&impl_->thread); }

void SerialQueue::onMain(std::function<void()> block) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void SerialQueue::onMain(QPointer<QObject> receiver, std::function<void()> block) {
    onMain([receiver = std::move(receiver), block = std::move(block)] {
        if (receiver) block();
    });
}

} // namespace vetra
