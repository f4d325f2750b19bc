// Awaiting a signal: the waiter wakes once, from the loop, with what the first emission
// carried, however many emissions were queued before that wake was delivered.
#include "VetraCore/Support/NextSignal.h"

#include "Support/EventLoop.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::turnTheLoop;

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void ping();
    void carried(const QString& text);
};

} // namespace

TEST(NextSignal, EmissionsQueuedBeforeTheWakeWakeTheWaiterOnceAndNeverAfterItEnded) {
    Emitter emitter;
    int woken = 0;
    // The task outlives its coroutine's end, so a second wake would resume a coroutine that
    // has finished, through a frame still there to be read.
    QCoro::Task<> task = [](Emitter* e, int* woken) -> QCoro::Task<> {
        co_await nextSignal(e, &Emitter::ping);
        ++*woken;
    }(&emitter, &woken);
    emit emitter.ping();
    emit emitter.ping();
    EXPECT_EQ(woken, 0) << "woken inside the emit, not from the loop";
    turnTheLoop();
    EXPECT_EQ(woken, 1);
    EXPECT_TRUE(task.isReady());
    emit emitter.ping();
    turnTheLoop();
    EXPECT_EQ(woken, 1);
}

TEST(NextSignal, AWaiterThatAwaitsAgainSeesOnlyWhatCameAfterItsSecondAwaitBegan) {
    Emitter emitter;
    QStringList seen;
    QCoro::Task<> task = [](Emitter* e, QStringList* seen) -> QCoro::Task<> {
        while (seen->size() < 2)
            seen->append(co_await nextSignal(e, &Emitter::carried));
    }(&emitter, &seen);
    for (const char* text : {"first", "second", "third"})
        emit emitter.carried(QString::fromLatin1(text));
    turnTheLoop();
    EXPECT_EQ(seen, QStringList{"first"});
    EXPECT_FALSE(task.isReady());
    emit emitter.carried(QStringLiteral("fourth"));
    turnTheLoop();
    EXPECT_EQ(seen, (QStringList{"first", "fourth"}));
    EXPECT_TRUE(task.isReady());
}

TEST(NextSignal, ASenderAlreadyGoneWakesTheWaiterAtOnceWithNothing) {
    std::optional<QString> got;
    QCoro::Task<> task = [](std::optional<QString>* got) -> QCoro::Task<> {
        *got = co_await nextSignal(static_cast<Emitter*>(nullptr), &Emitter::carried);
    }(&got);
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(got, QString());
}

#include "NextSignalTest.moc"
