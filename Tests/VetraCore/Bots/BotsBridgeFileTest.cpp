#include "VetraCore/Bots/BotsBridgeFile.h"

#include "BotsFixtures.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <atomic>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vetra;

namespace {

struct BridgeFileRig {
    test::TempDir dir;
    QString home = QDir(dir.path()).canonicalPath();
    QString path = home + QStringLiteral("/share/vetra/bots-bridge.json");

    void put(const QByteArray& bytes) const { botsfixture::writeFile(path, bytes); }
    QByteArray bytes() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    BotsBridge doc() const { return BotsBridgeRules::parseBridge(bytes()).asOk()->bridge; }
    // What is in the bridge's folder besides the writers' lock, which stays.
    QStringList leftovers() const {
        QStringList all = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        all.removeAll(QFileInfo(BotsBridgeFile::lockPath(path)).fileName());
        return all;
    }
};

// Appends one outbox item with the given id.
std::optional<BotsBridge> bridgeFileAppend(const BotsBridge& b, const QString& id) {
    BotsBridge changed = b;
    JSONArray outbox = changed.outbox();
    outbox.append(JSONValue(
        JSONObject{{QStringLiteral("id"), JSONValue(id)}, {QStringLiteral("delivered"), JSONValue(false)}}));
    changed.setOutbox(outbox);
    return changed;
}

QStringList bridgeFileOutboxIds(const BotsBridge& b) {
    QStringList ids;
    for (const auto& v : b.outbox())
        ids.append(v[QStringLiteral("id")]->looseString());
    return ids;
}

BotsBridge bridgeFileSeed() { return BotsBridge(QStringLiteral("2025-03-01T10:00:00.000Z"), {}, {}); }

} // namespace

TEST(BotsBridgeFile, ReadRetriesOnlyABrokenFile) {
    BridgeFileRig rig;
    QList<int> waits;
    const auto read = [&](const QString& path) {
        waits.clear();
        return BotsBridgeFile::read(path, BotsBridgeFile::readRetries, BotsBridgeFile::readRetryDelayMs,
                                    [&](int ms) { waits.append(ms); });
    };
    EXPECT_TRUE(read(rig.path).isMissing());
    EXPECT_EQ(waits, QList<int>{}) << "no wait for a missing file";
    rig.put(R"({"version":2})");
    EXPECT_EQ(read(rig.path), BridgeRead::unsupported(JSONValue(2)));
    EXPECT_EQ(waits, QList<int>{}) << "nor for a file of another version";
    rig.put(R"({"version":1,"bots":[)");
    EXPECT_TRUE(read(rig.path).asUnreadable());
    EXPECT_EQ(waits, (QList<int>{40, 40})) << "three attempts, 40 ms apart";
    EXPECT_EQ(read(rig.home), BridgeRead::unreadable(QStringLiteral("could not read ") + rig.home));
}

TEST(BotsBridgeFile, WritesSortedPrivateAndClean) {
    BridgeFileRig rig;
    QDir().mkpath(QFileInfo(rig.path).path());
    BotsBridge b = bridgeFileSeed();
    b.raw.insert(QStringLiteral("link"), JSONValue("https://x/y"));
    ASSERT_EQ(BotsBridgeFile::writeAtomic(rig.path, b), 0);
    const QByteArray bytes = rig.bytes();
    EXPECT_TRUE(bytes.endsWith("}\n"));
    EXPECT_TRUE(bytes.contains("https://x/y")); // slashes not escaped
    EXPECT_LT(bytes.indexOf("\"bots\""), bytes.indexOf("\"version\""));
    EXPECT_EQ(rig.leftovers(), QStringList{QStringLiteral("bots-bridge.json")});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(rig.path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::get<bool>(BotsBridgeFile::createIfMissing(rig.path, bridgeFileSeed())), false);
    EXPECT_EQ(rig.doc(), b);
}

TEST(BotsBridgeFile, MutateCreatesChangesAndMerges) {
    BridgeFileRig rig;
    const auto now = [] { return QStringLiteral("2025-03-01T10:05:00.000Z"); };
    const auto r = BotsBridgeFile::mutate(
        rig.path, rig.home, now, [](const BotsBridge& b) { return bridgeFileAppend(b, "o1"); },
        bridgeFileSeed);
    ASSERT_TRUE(std::holds_alternative<BotsBridgeFile::MutateResult::Wrote>(r.value));
    EXPECT_EQ(bridgeFileOutboxIds(rig.doc()), QStringList{QStringLiteral("o1")});
    EXPECT_EQ(rig.doc().updatedAt(), now());
    // The folders made for it are private.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(rig.path).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A change that asks for nothing writes nothing.
    const QByteArray before = rig.bytes();
    struct stat was {};
    ::stat(QFile::encodeName(rig.path).constData(), &was);
    const auto none = BotsBridgeFile::mutate(
        rig.path, rig.home, now, [](const BotsBridge&) { return std::nullopt; }, bridgeFileSeed);
    EXPECT_TRUE(std::holds_alternative<BotsBridgeFile::MutateResult::Unchanged>(none.value));
    struct stat after {};
    ::stat(QFile::encodeName(rig.path).constData(), &after);
    EXPECT_EQ(rig.bytes(), before);
    EXPECT_EQ(after.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, was.st_ino);

    // A bot's write between our first and second read is merged in.
    const auto racing = BotsBridgeFile::mutate(
        rig.path, rig.home, now,
        [&rig](const BotsBridge& b) {
            BotsBridge theirs = b;
            theirs.setBots({JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("bot")}})});
            BotsBridgeFile::writeAtomic(rig.path, theirs);
            return bridgeFileAppend(b, "o2");
        },
        bridgeFileSeed);
    EXPECT_TRUE(racing.ok());
    EXPECT_EQ(bridgeFileOutboxIds(rig.doc()), (QStringList{"o1", "o2"}));
    EXPECT_EQ(rig.doc().bots().size(), 1);
}

TEST(BotsBridgeFile, AWriteBetweenOurReadAndOurRenameSurvives) {
    BridgeFileRig rig;
    rig.put(BotsBridgeFile::serialise(bridgeFileSeed()));
    int stamps = 0;
    // The stamp is taken after the second read and before the rename: a bot writing there
    // is exactly the write a blind rename would lose. It writes twice, then stops.
    const auto now = [&] {
        if (++stamps <= 2) {
            BotsBridge theirs = rig.doc();
            JSONArray bots = theirs.bots();
            bots.append(JSONValue(
                JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("bot%1").arg(stamps))}}));
            theirs.setBots(bots);
            BotsBridgeFile::writeAtomic(rig.path, theirs);
        }
        return QStringLiteral("2025-03-01T10:05:00.000Z");
    };
    const auto r = BotsBridgeFile::mutate(
        rig.path, rig.home, now, [](const BotsBridge& b) { return bridgeFileAppend(b, "mine"); },
        bridgeFileSeed);
    EXPECT_TRUE(std::holds_alternative<BotsBridgeFile::MutateResult::Wrote>(r.value));
    EXPECT_EQ(stamps, 3);
    EXPECT_EQ(bridgeFileOutboxIds(rig.doc()), QStringList{QStringLiteral("mine")});
    EXPECT_EQ(rig.doc().bots().size(), 2);
    EXPECT_EQ(rig.leftovers(), QStringList{QStringLiteral("bots-bridge.json")});

    // A file that keeps changing is given up on, never written over.
    stamps = -100;
    const auto busy = BotsBridgeFile::mutate(
        rig.path, rig.home, now, [](const BotsBridge& b) { return bridgeFileAppend(b, "again"); },
        bridgeFileSeed);
    EXPECT_FALSE(busy.ok());
    EXPECT_EQ(stamps, -100 + 1 + BotsBridgeFile::remerges);
    EXPECT_FALSE(bridgeFileOutboxIds(rig.doc()).contains(QStringLiteral("again")));
}

TEST(BotsBridgeFile, RefusesWhatItMustNotWrite) {
    BridgeFileRig rig;
    const auto now = [] { return QStringLiteral("2025-03-01T10:05:00.000Z"); };
    const auto add = [](const BotsBridge& b) { return bridgeFileAppend(b, "x"); };
    rig.put(R"({"version":2,"bots":[]})");
    EXPECT_EQ(BotsBridgeFile::mutate(rig.path, rig.home, now, add, bridgeFileSeed),
              (BotsBridgeFile::MutateResult{
                  BotsBridgeFile::MutateResult::Unsupported{QStringLiteral("version 2")}}));
    rig.put(R"({"bots":[]})");
    EXPECT_EQ(BotsBridgeFile::mutate(rig.path, rig.home, now, add, bridgeFileSeed),
              (BotsBridgeFile::MutateResult{
                  BotsBridgeFile::MutateResult::Unsupported{QStringLiteral("version undefined")}}));
    rig.put(R"({"version":1,"bots":)");
    EXPECT_TRUE(std::holds_alternative<BotsBridgeFile::MutateResult::Unreadable>(
        BotsBridgeFile::mutate(rig.path, rig.home, now, add, bridgeFileSeed).value));
    EXPECT_EQ(rig.bytes(), QByteArray(R"({"version":1,"bots":)"));

    // Outside the home folder, directly or through a link, nothing is made or written.
    test::TempDir elsewhere;
    const QString outside = elsewhere.file(QStringLiteral("made/bots-bridge.json"));
    EXPECT_EQ(BotsBridgeFile::mutate(outside, rig.home, now, add, bridgeFileSeed),
              (BotsBridgeFile::MutateResult{
                  BotsBridgeFile::MutateResult::Unreadable{BotsBridgeRules::outsideHomeReason}}));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.file(QStringLiteral("made"))));
    const QString link = rig.home + QStringLiteral("/linked");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(link).constData()),
              0);
    EXPECT_FALSE(BotsBridgeFile::allowed(link + QStringLiteral("/made/bots-bridge.json"), rig.home));
    EXPECT_FALSE(
        BotsBridgeFile::mutate(link + QStringLiteral("/bots-bridge.json"), rig.home, now, add, bridgeFileSeed)
            .ok());
    EXPECT_FALSE(QFileInfo::exists(elsewhere.file(QStringLiteral("bots-bridge.json"))));
    EXPECT_TRUE(BotsBridgeFile::allowed(rig.home + QStringLiteral("/new/deeper/b.json"), rig.home));
}

TEST(BotsBridgeFile, TwoProcessesRacingToCreateIt) {
    for (int round = 0; round < 8; ++round) {
        BridgeFileRig rig;
        QDir().mkpath(QFileInfo(rig.path).path());
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t children[2];
        for (int who = 0; who < 2; ++who) {
            children[who] = ::fork();
            ASSERT_GE(children[who], 0);
            if (children[who] == 0) {
                ::close(gate[1]);
                char c;
                while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
                }
                BotsBridge mine = bridgeFileSeed();
                mine.raw.insert(QStringLiteral("writer"), JSONValue(who));
                const auto created = BotsBridgeFile::createIfMissing(rig.path, mine);
                if (std::holds_alternative<int>(created)) ::_exit(99);
                // Both go on with the one file there is: report whose it is.
                const BridgeRead now = BotsBridgeFile::read(rig.path);
                const int writer =
                    now.asOk() ? int(*now.asOk()->bridge.raw.value(QStringLiteral("writer")).number()) : 9;
                ::_exit((std::get<bool>(created) ? 10 : 0) + writer);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]); // both children start at once
        int codes[2];
        for (int who = 0; who < 2; ++who) {
            int status = 0;
            ASSERT_EQ(::waitpid(children[who], &status, 0), children[who]);
            ASSERT_TRUE(WIFEXITED(status));
            codes[who] = WEXITSTATUS(status);
        }
        const int creators = (codes[0] >= 10) + (codes[1] >= 10);
        EXPECT_EQ(creators, 1) << "round " << round;
        const int creator = codes[0] >= 10 ? 0 : 1;
        EXPECT_EQ(codes[0] % 10, creator) << "round " << round;
        EXPECT_EQ(codes[1] % 10, creator) << "round " << round;
        EXPECT_EQ(rig.leftovers(), QStringList{QStringLiteral("bots-bridge.json")});
    }
}

TEST(BotsBridgeFile, APipeOrADeviceInItsPlaceIsNeverWaitedOn) {
    BridgeFileRig rig;
    QDir().mkpath(QFileInfo(rig.path).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(rig.path).constData(), 0600), 0);
    // Read on a thread of its own, so a read the pipe holds shows as a read that never
    // returns; a writer then lets it go and the case ends either way.
    std::atomic<bool> returned = false;
    bool unreadable = false;
    QThread* reader = QThread::create([&] {
        unreadable = bool(BotsBridgeFile::read(rig.path, 0, 0).asUnreadable());
        returned = true;
    });
    reader->start();
    const bool done = test::waitFor([&] { return returned.load(); });
    if (!done) {
        const int writer = ::open(QFile::encodeName(rig.path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    reader->wait();
    delete reader;
    EXPECT_TRUE(done) << "the read waited on the pipe";
    EXPECT_TRUE(unreadable);
    ::unlink(QFile::encodeName(rig.path).constData());
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(rig.path).constData()), 0);
    EXPECT_TRUE(BotsBridgeFile::read(rig.path, 0, 0).asUnreadable());
}

// A bot beside us, in its own process, adding one row per write the way a bot does: read the
// whole file, change it, rename a new one over it, then a fifth of a millisecond of its own
// work before the next. Our writes run all the while; every row the bot wrote must still be
// there at the end.
TEST(BotsBridgeFile, ABotRacingOurWritesInAnotherProcessLosesNoRow) {
    BridgeFileRig rig;
    rig.put(BotsBridgeFile::serialise(bridgeFileSeed()));
    constexpr int botWrites = 2000;
    constexpr int oursAtLeast = 100;
    // Counts both processes see: the bot writes on past its 2000 until we have written as
    // often as the race needs, however the machine shares its time between the two.
    struct Shared {
        std::atomic<int> ours{0};
        std::atomic<int> botWrote{0};
    };
    void* page = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    auto* shared = new (page) Shared;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t bot = ::fork();
    ASSERT_GE(bot, 0);
    if (bot == 0) {
        ::close(gate[1]);
        char c;
        while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        int i = 0;
        for (; (i < botWrites || shared->ours.load() <= oursAtLeast) && i < 100 * botWrites; ++i) {
            const BridgeRead read = BotsBridgeFile::read(rig.path, 5, 1);
            if (!read.asOk()) ::_exit(3);
            BotsBridge theirs = read.asOk()->bridge;
            JSONArray bots = theirs.bots();
            bots.append(JSONValue(JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("bot%1").arg(i))}}));
            theirs.setBots(bots);
            if (BotsBridgeFile::writeAtomic(rig.path, theirs) != 0) ::_exit(4);
            ::usleep(200);
        }
        shared->botWrote.store(i);
        ::_exit(0);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int ours = 0, status = 0;
    const auto now = [] { return QStringLiteral("2025-03-01T10:05:00.000Z"); };
    for (;;) {
        const pid_t done = ::waitpid(bot, &status, WNOHANG);
        ASSERT_GE(done, 0);
        if (done == bot) break;
        // Our change: a header field, so the outbox's trimming plays no part.
        const auto r = BotsBridgeFile::mutate(
            rig.path, rig.home, now,
            [&ours](const BotsBridge& b) {
                BotsBridge changed = b;
                changed.raw.insert(QStringLiteral("ours"), JSONValue(++ours));
                return std::optional<BotsBridge>(changed);
            },
            bridgeFileSeed);
        (void)r; // a file that kept changing is given up on: no harm, only no write
        shared->ours.store(ours);
    }
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(ours, oursAtLeast) << "our writes hardly overlapped the bot's";
    const int wrote = shared->botWrote.load();
    EXPECT_GE(wrote, botWrites);
    ::munmap(page, sizeof(Shared));
    QSet<QString> rows;
    for (const JSONValue& row : rig.doc().bots())
        rows.insert(row[QStringLiteral("id")]->looseString());
    QStringList lost;
    for (int i = 0; i < wrote; ++i)
        if (!rows.contains(QStringLiteral("bot%1").arg(i))) lost.append(QStringLiteral("bot%1").arg(i));
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " bot rows lost: " << lost.join(u' ').left(200).toStdString();
    EXPECT_EQ(rig.leftovers(), QStringList{QStringLiteral("bots-bridge.json")});
}

namespace {

// Where the digits of the top-level "count" field start in the file's bytes, or -1.
qsizetype bridgeFileCountAt(const QByteArray& bytes) {
    const qsizetype key = bytes.indexOf("\"count\"");
    if (key < 0) return -1;
    const qsizetype colon = bytes.indexOf(':', key + 7);
    const qsizetype quote = colon < 0 ? -1 : bytes.indexOf('"', colon);
    return quote < 0 ? -1 : quote + 1;
}

// A bot as the bots' README says one writes the file in place: under the writers' lock it
// reads the file, then overwrites its own six-digit field where it stands, without a new
// file, a moment after it read it. Each time it first looks whether its last write is still
// there. Gives how many of its writes were gone (or 1000 + a step that failed).
int bridgeFileInPlaceBot(const QString& path, int writes, const std::atomic<int>& ours, int oursAtLeast) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray lock = QFile::encodeName(BotsBridgeFile::lockPath(path));
    int gone = 0;
    for (int i = 1; (i <= writes || ours.load() <= oursAtLeast) && i < 100 * writes; ++i) {
        const int held = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (held < 0 || ::flock(held, LOCK_EX) != 0) return 1001;
        const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return 1002;
        QByteArray bytes(1 << 16, '\0');
        const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        if (n <= 0) return 1003;
        bytes.truncate(qsizetype(n));
        const qsizetype at = bridgeFileCountAt(bytes);
        if (at < 0) return 1004;
        if (bytes.mid(at, 6) != QByteArray::number(i - 1).rightJustified(6, '0')) ++gone;
        const QByteArray next = QByteArray::number(i).rightJustified(6, '0');
        ::usleep(300); // its own work on the change, with the file open
        if (::pwrite(fd, next.constData(), 6, off_t(at)) != 6) return 1005;
        ::close(fd);
        ::close(held); // lets go of the lock
        ::usleep(1000);
    }
    return gone;
}

} // namespace

// A bot that writes the file in place, taking the writers' lock as the bots' README asks,
// while our changes go in by exchange: not one of its writes is undone, in any of ten runs.
// Without the lock our exchange would stand our file in place for a moment and delete the
// one it took out, and a write into that one meanwhile would be gone.
TEST(BotsBridgeFile, ABotWritingInPlaceUnderTheLockLosesNoWrite) {
    constexpr int runs = 10;
    constexpr int botWrites = 300;
    constexpr int oursAtLeast = 40;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        BridgeFileRig rig;
        BotsBridge seed = bridgeFileSeed();
        seed.raw.insert(QStringLiteral("count"), JSONValue(QStringLiteral("000000")));
        rig.put(BotsBridgeFile::serialise(seed));
        struct Shared {
            std::atomic<int> ours{0};
        };
        void* page = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(page, MAP_FAILED);
        auto* shared = new (page) Shared;
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        const pid_t bot = ::fork();
        ASSERT_GE(bot, 0);
        if (bot == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(std::min(bridgeFileInPlaceBot(rig.path, botWrites, shared->ours, oursAtLeast), 255));
        }
        ::close(gate[0]);
        ::close(gate[1]);
        int ours = 0, status = 0, refused = 0;
        const auto now = [] { return QStringLiteral("2025-03-01T10:05:00.000Z"); };
        for (;;) {
            const pid_t done = ::waitpid(bot, &status, WNOHANG);
            ASSERT_GE(done, 0);
            if (done == bot) break;
            const auto r = BotsBridgeFile::mutate(
                rig.path, rig.home, now,
                [&ours](const BotsBridge& b) {
                    BotsBridge changed = b;
                    changed.raw.insert(QStringLiteral("ours"), JSONValue(++ours));
                    return std::optional<BotsBridge>(changed);
                },
                bridgeFileSeed);
            if (!r.ok()) ++refused;
            shared->ours.store(ours);
        }
        ::munmap(page, sizeof(Shared));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "of the bot's in-place writes, this many were undone (1000 and more: it failed)";
        EXPECT_EQ(refused, 0) << "under the lock our writes never meet a file that keeps changing";
        EXPECT_GT(ours, oursAtLeast) << "our writes hardly overlapped the bot's";
        EXPECT_EQ(rig.leftovers(), QStringList{QStringLiteral("bots-bridge.json")});
        EXPECT_TRUE(QFileInfo(BotsBridgeFile::lockPath(rig.path)).isFile());
    }
}

// A writer that holds the lock for longer than a change waits fails the change: nothing is
// written, and the user hears the bridge is busy.
TEST(BotsBridgeFile, ALockHeldTooLongFailsTheChangeAndWritesNothing) {
    BridgeFileRig rig;
    rig.put(BotsBridgeFile::serialise(bridgeFileSeed()));
    const QByteArray before = rig.bytes();
    const int held = ::open(QFile::encodeName(BotsBridgeFile::lockPath(rig.path)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // Another open file description, as another process has: flock counts those.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    QElapsedTimer clock;
    clock.start();
    const auto r = BotsBridgeFile::mutate(
        rig.path, rig.home, [] { return QStringLiteral("2025-03-01T10:05:00.000Z"); },
        [](const BotsBridge& b) { return bridgeFileAppend(b, "o1"); }, bridgeFileSeed);
    EXPECT_GE(clock.elapsed(), BotsBridgeFile::lockWaitMs);
    EXPECT_EQ(r, (BotsBridgeFile::MutateResult{BotsBridgeFile::MutateResult::Failed{EWOULDBLOCK}}));
    EXPECT_EQ(rig.bytes(), before);
    ::close(held);
    EXPECT_TRUE(BotsBridgeFile::mutate(
                    rig.path, rig.home, [] { return QStringLiteral("2025-03-01T10:05:00.000Z"); },
                    [](const BotsBridge& b) { return bridgeFileAppend(b, "o1"); }, bridgeFileSeed)
                    .ok());
    EXPECT_EQ(bridgeFileOutboxIds(rig.doc()), QStringList{QStringLiteral("o1")});
}
