#pragma once

#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace vetra {

// A named serial queue: one worker thread that runs the blocks given to it, one at a time, in
// the order given. Lives until destroyed; the thread is named after the queue.
class SerialQueue {
public:
    explicit SerialQueue(const QString& name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString name() const;
    // Queues the block and returns at once.
    void async(std::function<void()> block);
    // Queues the block and waits until it has run. Called on the queue itself, it runs at once.
    void sync(const std::function<void()>& block);
    bool isCurrent() const;

    // Runs the block on the main (application) thread through its event loop.
    static void onMain(std::function<void()> block);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vetra
