#include "VetraCore/Support/SerialQueue.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace vetra {

struct SerialQueue::Impl {
    QThread thread;
    QObject worker; // lives on `thread`; blocks are queued to it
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
    QMetaObject::invokeMethod(&impl_->worker, std::move(block), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()>& block) {
    if (isCurrent()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(&impl_->worker, block, Qt::BlockingQueuedConnection);
}

bool SerialQueue::isCurrent() const { return QThread::currentThread() == &impl_->thread; }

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
