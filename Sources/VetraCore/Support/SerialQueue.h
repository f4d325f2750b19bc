#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace vetra {

// A named serial queue: one worker thread that runs the blocks given to it, one at a time, in
// the order given. Lives until destroyed; the thread is named after the queue. Destroying it
// waits for the block that runs; blocks still waiting behind that one may be let go unrun
// (destroyed without running), so a block that must answer someone says so as it goes
// (`offMain`, `awaitPosted`).
class SerialQueue {
public:
    explicit SerialQueue(const QString& name, QThread::Priority priority = QThread::InheritPriority);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString name() const;
    // Queues the block and returns at once.
    void async(std::function<void()> block);
    // Queues the block and waits until it has run. Called on the queue itself, it runs at once.
    void sync(const std::function<void()>& block);
    bool isCurrent() const;
    // How many blocks are queued and not yet begun (the one that runs is not counted), for a
    // check that sees a block wait its turn instead of waiting some time for it.
    int waiting() const;
    // Moves an object (with its timers and socket notifiers) onto the queue's thread, for
    // work that waits on events rather than running as blocks. Call it from the object's
    // own thread; delete the object on the queue (`sync`) before the queue goes.
    void adopt(QObject* object);
    // Runs the blocks already queued, then ends the thread, waiting for it up to `waitMs`.
    // Blocks given afterwards run at once on the caller's thread, once the queued ones are
    // done, so work given while the process winds down is neither lost nor left waiting. For
    // a queue that lives until the process ends, whose thread must be done before Qt's own
    // state goes; the wait is bounded, as a block stuck on an outside service must not hold
    // the process's end.
    void finish(int waitMs = 3000);

    // Runs the block on the main (application) thread through its event loop.
    static void onMain(std::function<void()> block);
    // The same, but only while `receiver` still lives when the block's turn comes. Make the
    // pointer on the receiver's own (main) thread and only carry it to the worker: it is
    // read on the main thread alone, so a receiver deleted meanwhile is never touched.
    static void onMain(QPointer<QObject> receiver, std::function<void()> block);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vetra
