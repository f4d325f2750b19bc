// The one inotify watcher: events reach every listener, and so does a full kernel queue,
// after which each of them must look again at all it follows.
#include "VetraCore/Support/FileWatcher.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace vetra;
using test::waitFor;

namespace {

struct Heard {
    QStringList names;
    int overflows = 0;
    void take(const QList<FileWatcher::Event>& events) {
        for (const auto& e : events) {
            if (e.overflow())
                ++overflows;
            else
                names.append(e.name);
        }
    }
};

// One watcher heard by two features.
struct Shared {
    FileWatcher watcher;
    Heard one, two;
    Subscription first = watcher.listen([this](const auto& events) { one.take(events); });
    Subscription second = watcher.listen([this](const auto& events) { two.take(events); });
};

int queueLimit() {
    QFile f(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().trimmed().toInt();
}

TEST(FileWatcher, EveryListenerHearsTheEventsOfEveryWatch) {
    test::TempDir a, b;
    Shared w;
    auto& [watcher, one, two, s1, s2] = w;
    ASSERT_TRUE(watcher.ok());
    ASSERT_GE(watcher.add(a.path(), IN_CREATE), 0);
    ASSERT_GE(watcher.add(b.path(), IN_CREATE), 0);
    a.write(QStringLiteral("x"), "1");
    b.write(QStringLiteral("y"), "1");
    ASSERT_TRUE(waitFor([&] { return one.names.size() == 2 && two.names.size() == 2; }));
    EXPECT_EQ(one.names, (QStringList{"x", "y"}));
    s2.cancel();
    a.write(QStringLiteral("z"), "1");
    ASSERT_TRUE(waitFor([&] { return one.names.size() == 3; }));
    EXPECT_EQ(two.names.size(), 2);
    EXPECT_EQ(watcher.add(a.file(QStringLiteral("missing")), IN_CREATE), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileWatcher, AnOverflowReachesEveryListener) {
    const int limit = queueLimit();
    if (limit <= 0 || limit > 200000) GTEST_SKIP() << "queue limit " << limit;
    test::TempDir dir;
    Shared w;
    auto& [watcher, sessions, cameras, s1, s2] = w;
    ASSERT_TRUE(watcher.ok());
    ASSERT_GE(watcher.add(dir.path(), IN_CREATE), 0);
    // More events than the kernel queues, while nobody reads.
    const QByteArray base = QFile::encodeName(dir.path()) + "/f";
    for (int i = 0; i <= limit + 10; ++i) {
        const int fd = ::open((base + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_TRUE(waitFor([&] { return sessions.overflows > 0 && cameras.overflows > 0; }));
    EXPECT_EQ(sessions.overflows, 1);
    EXPECT_EQ(cameras.overflows, 1);
    EXPECT_EQ(sessions.names.size(), limit);
}

} // namespace

// Two users of one path share its watch: the second widens the mask rather than narrowing
// it, and the first to let go leaves the watch to the other.
TEST(FileWatcher, ASharedWatchKeepsBothUsersMasksUntilTheLastLetsGo) {
    test::TempDir dir;
    Shared w;
    auto& [watcher, one, two, s1, s2] = w;
    ASSERT_TRUE(watcher.ok());
    const int created = watcher.acquire(dir.path(), IN_CREATE);
    const int deleted = watcher.acquire(dir.path(), IN_DELETE);
    ASSERT_GE(created, 0);
    EXPECT_EQ(deleted, created);
    EXPECT_EQ(watcher.users(created), 2);
    dir.write(QStringLiteral("made"), "1");
    ASSERT_TRUE(waitFor([&] { return one.names.contains(QStringLiteral("made")); })) << "the first mask stays";
    watcher.release(deleted);
    EXPECT_EQ(watcher.users(created), 1);
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("made"))));
    dir.write(QStringLiteral("again"), "1");
    ASSERT_TRUE(waitFor([&] { return one.names.contains(QStringLiteral("again")); })) << "still watched";
    watcher.release(created);
    EXPECT_EQ(watcher.users(created), 0);
    watcher.release(created); // once more: nothing
}

// Held, the watcher leaves what happens in the kernel's queue: nothing is heard however long
// the loop turns, and letting go hands over all of it in one batch, in order.
TEST(FileWatcher, AHeldWatcherHearsNothingUntilLetGoThenAllInOneBatch) {
    test::TempDir dir;
    FileWatcher watcher;
    QList<QStringList> batches;
    const Subscription heard = watcher.listen([&](const QList<FileWatcher::Event>& events) {
        QStringList names;
        for (const auto& e : events) names.append(e.name);
        batches.append(names);
    });
    ASSERT_TRUE(watcher.ok());
    ASSERT_GE(watcher.add(dir.path(), IN_CREATE), 0);
    watcher.hold(true);
    EXPECT_TRUE(watcher.held());
    for (const char* name : {"one", "two", "three"}) {
        dir.write(QString::fromLatin1(name), "1");
        test::turnTheLoop();
    }
    EXPECT_TRUE(batches.isEmpty()) << "heard while held";
    watcher.hold(false);
    ASSERT_TRUE(waitFor([&] { return !batches.isEmpty(); }));
    test::turnTheLoop();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.first(), (QStringList{"one", "two", "three"}));
    // Let go, it hears each write again as it comes.
    dir.write(QStringLiteral("four"), "1");
    ASSERT_TRUE(waitFor([&] { return batches.size() == 2; }));
    EXPECT_EQ(batches.last(), QStringList{"four"});
}
