#include "FakeSlot.h"
#include "ThrowCount.h"
#include "Support/TempDir.h"
#include "VetraCore/Connections/BackgroundSlot.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/MigratingSlot.h"
#include "VetraCore/Support/SerialQueue.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

using namespace vetra;
using namespace vetra::test;

namespace {

VaultError readError(SecretSlot& slot) {
    try {
        slot.read();
    } catch (const VaultError& e) {
        return e;
    }
    ADD_FAILURE() << "read did not throw";
    return VaultError::saveFailed("none");
}

} // namespace

TEST(VaultError, DescriptionsAndEquality) {
    EXPECT_EQ(VaultError::saveFailed("disk full").description(), "Could not save credentials: disk full");
    EXPECT_EQ(VaultError::locked().description(),
              "The desktop keyring is not available, so Pindle will not write this key to disk.");
    EXPECT_EQ(VaultError::pending().description(), "Waiting for the desktop keyring.");
    EXPECT_EQ(VaultError::saveFailed("a"), VaultError::saveFailed("a"));
    EXPECT_FALSE(VaultError::saveFailed("a") == VaultError::saveFailed("b"));
    EXPECT_FALSE(VaultError::locked() == VaultError::pending());
    EXPECT_STREQ(VaultError::pending().what(), "Waiting for the desktop keyring.");
}

TEST(MemorySlot, HoldsTheBlobWhateverItsAvailability) {
    MemorySlot slot(std::nullopt, false);
    EXPECT_FALSE(slot.available());
    EXPECT_EQ(slot.read(), std::nullopt);
    slot.write(QByteArray("x"));
    EXPECT_EQ(slot.raw(), QByteArray("x"));
    slot.write(std::nullopt);
    EXPECT_EQ(slot.read(), std::nullopt);
    EXPECT_TRUE(MemorySlot(QByteArray("y")).available());
}

class MigratingSlotTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSlot> current = std::make_shared<FakeSlot>();
    std::shared_ptr<FakeSlot> legacy = std::make_shared<FakeSlot>();
    MigratingSlot slot{current, legacy};
};

TEST_F(MigratingSlotTest, LegacyBlobIsCopiedForwardAndKept) {
    legacy->blob = QByteArray("old");
    EXPECT_EQ(slot.read(), QByteArray("old"));
    EXPECT_EQ(current->blob, QByteArray("old"));
    EXPECT_EQ(legacy->blob, QByteArray("old"));
    EXPECT_EQ(legacy->writes, 0);
    EXPECT_EQ(slot.read(), QByteArray("old"));
    EXPECT_EQ(legacy->reads, 1);
}

// Clearing removes the items rather than emptying them: nothing is left in the keyring, no
// empty item is made where there was none, and the legacy item is gone too, so it never
// comes back. Where the legacy item will not go, an empty current one still buries it.
TEST_F(MigratingSlotTest, ClearingRemovesBothItemsSoLegacyNeverComesBack) {
    struct Case {
        const char* name;
        std::optional<QByteArray> current, legacy;
        bool legacyRefuses;
        std::optional<QByteArray> currentAfter, legacyAfter;
    };
    const Case cases[] = {
        {"both there", QByteArray("new"), QByteArray("old"), false, std::nullopt, std::nullopt},
        {"only the legacy one", std::nullopt, QByteArray("old"), false, std::nullopt, std::nullopt},
        {"none", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
        {"an empty one older runs left", QByteArray(""), QByteArray("old"), false, std::nullopt, std::nullopt},
        {"a legacy item that will not go", QByteArray("new"), QByteArray("old"), true, QByteArray(""), QByteArray("old")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = std::make_shared<FakeSlot>(c.current);
        auto old = std::make_shared<FakeSlot>(c.legacy);
        if (c.legacyRefuses) old->writeError = VaultError::locked();
        MigratingSlot clearing(now, old);
        clearing.write(std::nullopt);
        EXPECT_EQ(now->blob, c.currentAfter);
        EXPECT_EQ(old->blob, c.legacyAfter);
        const int legacyReads = old->reads;
        EXPECT_EQ(clearing.read(), std::nullopt);
        EXPECT_EQ(now->blob, c.currentAfter) << "nothing is copied back";
        if (c.currentAfter) {
            EXPECT_EQ(old->reads, legacyReads) << "the empty item buries the legacy one";
        }
    }
}

TEST_F(MigratingSlotTest, FailedCopyStillReturnsTheLegacyBlob) {
    legacy->blob = QByteArray("old");
    current->writeError = VaultError::locked();
    EXPECT_EQ(slot.read(), QByteArray("old"));
    EXPECT_EQ(current->blob, std::nullopt);
}

TEST_F(MigratingSlotTest, ErrorsPassThroughAndAvailabilityIsTheCurrentSlots) {
    current->readError = VaultError::locked();
    EXPECT_EQ(readError(slot), VaultError::locked());
    current->readError.reset();
    legacy->readError = VaultError::saveFailed("legacy");
    EXPECT_EQ(readError(slot), VaultError::saveFailed("legacy"));
    current->isAvailable = false;
    EXPECT_FALSE(slot.available());
    EXPECT_EQ(current->blob, std::nullopt);
}

class BackgroundSlotTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSlot> inner = std::make_shared<FakeSlot>(QByteArray("blob"));
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("test.keychain");
    BackgroundSlot slot{inner, queue};
};

TEST_F(BackgroundSlotTest, FirstReadIsPendingThenServedFromMemory) {
    EXPECT_EQ(readError(slot), VaultError::pending());
    ASSERT_TRUE(waitFor([&] { return inner->reads == 1; }));
    ASSERT_TRUE(waitFor([&] {
        try {
            return slot.read() == QByteArray("blob");
        } catch (const VaultError&) {
            return false;
        }
    }));
    EXPECT_EQ(slot.read(), QByteArray("blob"));
    EXPECT_EQ(inner->reads, 1);
    EXPECT_NE(inner->readThread.load(), QThread::currentThread());
}

TEST_F(BackgroundSlotTest, CallbacksRunOnTheMainThreadInOrderAfterOneRead) {
    inner->holdReads = true;
    QList<int> order;
    QList<QThread*> threads;
    slot.load([&] { order.append(1), threads.append(QThread::currentThread()); });
    slot.load([&] { order.append(2), threads.append(QThread::currentThread()); });
    EXPECT_EQ(readError(slot), VaultError::pending());
    inner->gate.release();
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QList<int>{1, 2}));
    EXPECT_EQ(threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    EXPECT_EQ(inner->reads, 1);

    bool late = false;
    slot.load([&] { late = true; });
    EXPECT_FALSE(late); // queued, not called inside load
    ASSERT_TRUE(waitFor([&] { return late; }));
    EXPECT_EQ(inner->reads, 1);
}

// A first read whose start is held goes nowhere near the keyring: reads are pending until the
// start lets it go, then served from the one read.
TEST_F(BackgroundSlotTest, AHeldFirstReadReachesTheKeyringOnlyOnceItsStartLetsItGo) {
    std::function<void()> held;
    int starts = 0;
    slot.firstReadStarts = [&](std::function<void()> queueRead) {
        ++starts;
        held = std::move(queueRead);
    };
    bool loaded = false;
    slot.load([&] { loaded = true; });
    EXPECT_EQ(readError(slot), VaultError::pending());
    EXPECT_EQ(readError(slot), VaultError::pending());
    queue->sync([] {});
    EXPECT_EQ(inner->reads, 0);
    EXPECT_FALSE(loaded);
    ASSERT_TRUE(held);
    EXPECT_EQ(starts, 1);

    held();
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_EQ(slot.read(), QByteArray("blob"));
    EXPECT_EQ(inner->reads, 1);
    EXPECT_EQ(starts, 1);
}

// A keyring that holds the first read past the slot's patience reads as not answering, and the
// answer that comes at last is taken as ever.
TEST_F(BackgroundSlotTest, AReadHeldPastItsPatienceReadsAsNotAnsweringUntilItEnds) {
    inner->holdReads = true;
    slot.patience = std::chrono::milliseconds(150);
    bool loaded = false;
    slot.load([&] { loaded = true; });
    EXPECT_EQ(readError(slot), VaultError::pending());
    EXPECT_FALSE(slot.silent());
    EXPECT_TRUE(waitFor([&] { return slot.silent(); }, 5000)); // carries on: the held read is let go below
    EXPECT_EQ(readError(slot), VaultError::silent());
    EXPECT_FALSE(loaded);
    inner->gate.release();
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_FALSE(slot.silent());
    EXPECT_EQ(slot.read(), QByteArray("blob"));
    EXPECT_EQ(inner->reads, 1);
}

// A keyring holding the first read past the slot's patience does not hold the caller too:
// settling returns, and a write is refused as not answering, instead of both waiting behind
// the held read (on the main thread, a row being saved).
TEST_F(BackgroundSlotTest, PastItsPatienceASlotNeitherSettlesNorWritesBehindTheHeldRead) {
    inner->holdReads = true;
    slot.patience = std::chrono::milliseconds(150);
    bool loaded = false;
    slot.load([&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return slot.silent(); }, 5000));
    // Lets the held read go if the slot waits behind it after all, and says so.
    std::atomic<bool> done = false, freedByTheWatch = false;
    QThread* watch = QThread::create([&] {
        for (int i = 0; i < 1000 && !done; ++i) QThread::msleep(10);
        if (!done) {
            freedByTheWatch = true;
            inner->gate.release();
        }
    });
    watch->start();
    slot.settle();
    VaultError refused = VaultError::saveFailed("none");
    try {
        slot.write(QByteArray("new"));
    } catch (const VaultError& e) {
        refused = e;
    }
    done = true;
    watch->wait();
    delete watch;
    EXPECT_FALSE(freedByTheWatch) << "the slot waited behind the held read";
    EXPECT_EQ(refused, VaultError::silent());
    if (!freedByTheWatch) inner->gate.release();
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_EQ(slot.read(), QByteArray("blob")) << "the refused write changed nothing";
    EXPECT_EQ(inner->writes, 0);
}

TEST_F(BackgroundSlotTest, OddFailureIsKeptUntilSettleRetries) {
    inner->readFailsOddly = true;
    bool loaded = false;
    slot.load([&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_EQ(readError(slot), VaultError::saveFailed("disk on fire"));
    EXPECT_EQ(readError(slot), VaultError::saveFailed("disk on fire"));
    EXPECT_EQ(inner->reads, 1);
    inner->readFailsOddly = false;
    slot.settle();
    EXPECT_EQ(inner->reads, 2);
    EXPECT_EQ(slot.read(), QByteArray("blob"));
    slot.settle(); // known content: no further read
    EXPECT_EQ(inner->reads, 2);
}

// Every state of the slot, read as a value: the same answer read() gives or throws, and no
// exception on the way, as the app's readers ask this many times a minute.
TEST(BackgroundSlotPeek, AnswersAsAReadDoesWithoutAThrow) {
    using Outcome = SecretSlot::Outcome;
    struct Case {
        const char* name;
        std::function<void(FakeSlot&, BackgroundSlot&)> arrange;
        Outcome want;
    };
    const Case cases[] = {
        {"before the first read", [](FakeSlot&, BackgroundSlot&) {}, VaultError::pending()},
        {"read", [](FakeSlot&, BackgroundSlot& s) { s.settle(); }, std::optional<QByteArray>("blob")},
        {"empty",
         [](FakeSlot& inner, BackgroundSlot& s) {
             inner.blob.reset();
             s.settle();
         },
         std::optional<QByteArray>()},
        {"locked",
         [](FakeSlot& inner, BackgroundSlot& s) {
             inner.readError = VaultError::locked();
             s.settle();
         },
         VaultError::locked()},
        {"failed oddly",
         [](FakeSlot& inner, BackgroundSlot& s) {
             inner.readFailsOddly = true;
             s.settle();
         },
         VaultError::saveFailed("disk on fire")},
        {"past its patience",
         [](FakeSlot& inner, BackgroundSlot& s) {
             inner.holdReads = true;
             s.patience = std::chrono::milliseconds(0);
             s.load();
         },
         VaultError::silent()},
    };
    const auto queue = std::make_shared<SerialQueue>("test.keychain");
    for (const Case& c : cases) {
        const auto inner = std::make_shared<FakeSlot>(QByteArray("blob"));
        BackgroundSlot slot{inner, queue};
        c.arrange(*inner, slot);
        const int before = throwsSoFar();
        const Outcome peeked = slot.peek();
        EXPECT_EQ(throwsSoFar(), before) << c.name;
        EXPECT_EQ(peeked, c.want) << c.name;
        Outcome read;
        try {
            read = slot.read();
        } catch (const VaultError& e) {
            read = e;
        }
        EXPECT_EQ(read, c.want) << c.name;
        if (inner->holdReads) inner->gate.release();
        queue->sync([] {});
    }
}

TEST_F(BackgroundSlotTest, WriteWaitsForTheLoadAndBecomesTheContent) {
    inner->holdReads = true;
    slot.load();
    ASSERT_TRUE(waitFor([&] { return inner->reads == 1; })); // the read holds the queue
    std::atomic<bool> written = false;
    QThread* writer = QThread::create([&] {
        slot.write(QByteArray("new"));
        written = true;
    });
    writer->start();
    // The writer has run when its write waits on the queue, or (were it to pass the held read)
    // when it is done.
    ASSERT_TRUE(waitFor([&] { return queue->waiting() == 1 || written; }));
    EXPECT_FALSE(written) << "the write waits behind the held read";
    EXPECT_EQ(inner->writes, 0);
    inner->gate.release();
    writer->wait();
    delete writer;
    EXPECT_TRUE(written);
    EXPECT_EQ(slot.read(), QByteArray("new"));
    EXPECT_EQ(inner->blob, QByteArray("new"));
}

TEST_F(BackgroundSlotTest, FailedWriteLeavesTheStateAlone) {
    slot.settle();
    inner->writeError = VaultError::locked();
    EXPECT_THROW(slot.write(QByteArray("new")), VaultError);
    EXPECT_EQ(slot.read(), QByteArray("blob"));
    inner->writeError.reset();
    slot.write(std::nullopt);
    EXPECT_EQ(slot.read(), std::nullopt);
}

TEST(BackgroundSlotQueue, IsTheNamedKeyringQueue) {
    EXPECT_EQ(BackgroundSlot::keyringQueue()->name(), "app.pindle.keychain");
    EXPECT_EQ(BackgroundSlot::keyringQueue(), BackgroundSlot::keyringQueue());
}

// Run as a program of its own: the keyring queue's work must be done, and its thread ended,
// when the application goes. The child queues slow work and returns at once; the parent
// reads whether the work got done. Left running, the thread was killed with the work unfinished,
// or, slow to start, woke inside the process's exit and crashed there.
TEST(BackgroundSlotQueue, QueuedWorkIsDoneBeforeTheApplicationGoes) {
    const QByteArray marker = qgetenv("VETRA_TEST_KEYCHAIN_MARKER");
    if (!marker.isEmpty()) {
        BackgroundSlot::keyringQueue()->async([marker] {
            QThread::msleep(300);
            QFile file(QString::fromLocal8Bit(marker));
            if (file.open(QIODevice::WriteOnly)) file.write("done");
        });
        return;
    }
    TempDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VETRA_TEST_KEYCHAIN_MARKER"), dir.file(QStringLiteral("marker")));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BackgroundSlotQueue.QueuedWorkIsDoneBeforeTheApplicationGoes")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    EXPECT_EQ(dir.read(QStringLiteral("marker")), QByteArray("done"));
}

TEST(BackgroundSlotQueue, WorkGivenAfterTheFinishRunsOnTheCaller) {
    // In a fresh process of its own (not a fork, whose copy of the queue has no thread), as
    // the shared queue stays finished.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ran = false;
            BackgroundSlot::finishKeyringWork();
            BackgroundSlot::keyringQueue()->async([&ran] { ran = QThread::currentThread() == qApp->thread(); });
            std::_Exit(ran ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
