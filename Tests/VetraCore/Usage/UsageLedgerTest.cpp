#include "Support/TempDir.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/UsageLedger.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::TempDir;

namespace {

QByteArray row(double at, const QString& id, int input, const char* request = "req_1") {
    return QStringLiteral(R"({"type":"assistant","message":{"id":"%1","model":"claude-sonnet-4","usage":)"
                          R"({"input_tokens":%2,"output_tokens":1}},"requestId":"%3","timestamp":"%4"})")
               .arg(id)
               .arg(input)
               .arg(QString::fromLatin1(request))
               .arg(JSDate::iso(at))
               .toUtf8() +
           '\n';
}

void append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

void age(const QString& path, double ms) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(ms)), QFileDevice::FileModificationTime);
}

struct LedgerFixture : ::testing::Test {
    TempDir dir;
    double now = Clock::now();
    QString root() const { return dir.file("projects"); }
};

} // namespace

TEST_F(LedgerFixture, SweepsEveryDepthAndReadsOnlyAppendedBytes) {
    const QString a = dir.write("projects/-home-u-app/s1.jsonl", row(now - 1000, "msg_a", 5));
    dir.write("projects/-home-u-app/sub/agent.jsonl", row(now - 900, "msg_b", 6));
    dir.write("projects/notes.txt", row(now - 800, "msg_c", 7));
    UsageLedger ledger(root());
    ledger.sweep(now);
    EXPECT_EQ(ledger.files(), 2);
    EXPECT_EQ(ledger.sorted(now).size(), 2);

    // Unchanged size and time: the file is not read again.
    const qint64 read = ledger.readBytes();
    EXPECT_FALSE(ledger.ingest(a, now));
    EXPECT_EQ(ledger.readBytes(), read);

    const QByteArray more = row(now - 500, "msg_d", 8);
    append(a, more);
    EXPECT_TRUE(ledger.ingest(a, now));
    EXPECT_EQ(ledger.readBytes() - read, more.size());
    EXPECT_EQ(ledger.sorted(now).size(), 3);

    // Paths outside the root or of another kind are refused.
    EXPECT_FALSE(ledger.ingest(dir.file("projects/notes.txt"), now));
    EXPECT_FALSE(ledger.ingest(dir.write("elsewhere.jsonl", row(now, "msg_e", 1)), now));
}

TEST_F(LedgerFixture, HalfWrittenLastLineWaitsForItsLineFeed) {
    const QByteArray whole = row(now - 100, "msg_h", 9);
    const QString path = dir.write("projects/p/s.jsonl", row(now - 200, "msg_g", 1) + whole.left(40));
    UsageLedger ledger(root());
    ledger.sweep(now);
    EXPECT_EQ(ledger.entries().size(), 1);
    append(path, whole.mid(40));
    EXPECT_TRUE(ledger.ingest(path, now));
    ASSERT_EQ(ledger.entries().size(), 2);
    EXPECT_EQ(ledger.entries().last().input, 9);
    EXPECT_EQ(ledger.cursor(path)->offset, QFile(path).size());
}

TEST_F(LedgerFixture, TruncatedFileIsReadAgainWithoutCountingTwice) {
    const QString path =
        dir.write("projects/p/s.jsonl", row(now - 300, "msg_1", 1) + row(now - 200, "msg_2", 2) + row(now - 100, "msg_3", 3));
    UsageLedger ledger(root());
    ledger.sweep(now);
    ASSERT_EQ(ledger.entries().size(), 3);
    // Rewritten shorter: one old reply and one new one.
    dir.write("projects/p/s.jsonl", row(now - 300, "msg_1", 1) + row(now - 50, "msg_4", 4));
    EXPECT_TRUE(ledger.ingest(path, now));
    EXPECT_EQ(ledger.entries().size(), 4);
}

TEST_F(LedgerFixture, RepeatsAreDroppedByKey) {
    dir.write("projects/p/a.jsonl", row(now - 300, "msg_1", 1) + row(now - 300, "msg_1", 1) +
                                        row(now - 300, "msg_1", 1, "req_other"));
    // The same reply copied into a second transcript (a resumed session) counts once.
    dir.write("projects/q/b.jsonl", row(now - 300, "msg_1", 1));
    UsageLedger ledger(root());
    ledger.sweep(now);
    EXPECT_EQ(ledger.entries().size(), 2);
}

TEST_F(LedgerFixture, FifteenDayCutOff) {
    const double day = 86'400'000;
    const QString old = dir.write("projects/p/old.jsonl", row(now - 20 * day, "msg_old", 1));
    age(old, now - 16 * day);
    const QString mixed =
        dir.write("projects/p/mixed.jsonl", row(now - 16 * day, "msg_x", 1) + row(now - 2 * day, "msg_y", 2));
    UsageLedger ledger(root());
    ledger.sweep(now);
    EXPECT_FALSE(ledger.cursor(old)); // a new file older than the window is never read
    EXPECT_EQ(ledger.sorted(now).size(), 1);

    // A known file is read whatever its age; entries leave as the window moves on.
    append(mixed, row(now - 1 * day, "msg_z", 3));
    age(mixed, now - 16 * day);
    EXPECT_TRUE(ledger.ingest(mixed, now));
    EXPECT_EQ(ledger.sorted(now).size(), 2);
    const auto later = ledger.sorted(now + 13.5 * day);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later.first().key, "msg_z:req_1");
    // A dropped key may come back.
    dir.write("projects/p/again.jsonl", row(now + 13 * day, "msg_y", 2));
    ledger.ingest(dir.file("projects/p/again.jsonl"), now + 13.5 * day);
    EXPECT_EQ(ledger.sorted(now + 13.5 * day).size(), 2);
}

TEST_F(LedgerFixture, SkipsOverLongLinesAndReadsLongOnesWhole) {
    // chunk 64 bytes, longest line 4 KiB.
    const QByteArray longLine = R"({"type":"assistant","pad":")" + QByteArray(1000, 'x') + R"("})" + '\n';
    const QByteArray tooLong = R"({"type":"assistant","pad":")" + QByteArray(9000, 'y') + R"("})" + '\n';
    const QByteArray reply = row(now - 100, "msg_long", 4);
    const QByteArray padded = reply.left(reply.size() - 2) + R"(,"pad":")" + QByteArray(2000, 'z') + "\"}\n";
    dir.write("projects/p/s.jsonl", longLine + tooLong + padded + row(now - 50, "msg_after", 5));
    UsageLedger ledger(root(), 64, 4096);
    ledger.sweep(now);
    ASSERT_EQ(ledger.entries().size(), 2);
    EXPECT_EQ(ledger.entries()[0].key, "msg_long:req_1");
    EXPECT_EQ(ledger.entries()[1].key, "msg_after:req_1");
}

TEST_F(LedgerFixture, RefusalsAndSkippedTypes) {
    const QByteArray refusal =
        QStringLiteral(R"({"type":"assistant","timestamp":"%1","quotaLimits":{"status":"rejected",)"
                       R"("rateLimitType":"seven_day","resetsAt":1750000030},"message":{"usage":{}}})")
            .arg(JSDate::iso(now - 10))
            .toUtf8() +
        '\n';
    const QByteArray userWithUsage =
        QStringLiteral(R"({"type":"user","message":{"id":"msg_u","model":"m","usage":{"input_tokens":3}},)"
                       R"("type":"assistant","timestamp":"%1"})")
            .arg(JSDate::iso(now - 10))
            .toUtf8() +
        '\n';
    dir.write("projects/p/s.jsonl", refusal + refusal + userWithUsage + "{}\n\n");
    UsageLedger ledger(root());
    ledger.sweep(now);
    ASSERT_EQ(ledger.hits().size(), 1);
    EXPECT_EQ(ledger.hits()[0].window, ClaudeUsage::Window::week);
    EXPECT_TRUE(ledger.entries().isEmpty());
}

TEST_F(LedgerFixture, OutOfOrderRowsComeOutSorted) {
    dir.write("projects/p/a.jsonl", row(now - 100, "msg_late", 1));
    dir.write("projects/p/b.jsonl", row(now - 900, "msg_early", 2));
    UsageLedger ledger(root());
    ledger.sweep(now);
    const auto sorted = ledger.sorted(now);
    ASSERT_EQ(sorted.size(), 2);
    EXPECT_LT(sorted[0].at, sorted[1].at);
}

// Files read side by side give exactly what one reader gives: the same entries in the same
// order, the first of each repeated key kept, the same cursors.
TEST_F(LedgerFixture, SideBySideSweepMatchesOneReader) {
    for (int f = 0; f < 12; ++f) {
        QByteArray rows;
        for (int r = 0; r < 30; ++r)
            rows += row(now - (f * 30 + r) * 1000.0 - (r % 3) * 777, QStringLiteral("msg_%1").arg((f * 7 + r) % 50), r + 1);
        rows += row(now - 5, QStringLiteral("msg_tail%1").arg(f), 1).left(30); // half written
        dir.write(QStringLiteral("projects/p%1/s%2.jsonl").arg(f % 4).arg(f), rows);
    }
    UsageLedger one(root());
    one.setSweepThreads(1);
    one.sweep(now);
    UsageLedger many(root());
    many.setSweepThreads(3);
    many.sweep(now);
    ASSERT_EQ(one.entries().size(), 50);
    EXPECT_EQ(many.entries(), one.entries());
    EXPECT_EQ(many.readBytes(), one.readBytes());
    EXPECT_EQ(many.files(), one.files());
    for (int f = 0; f < 12; ++f) {
        const QString path = dir.file(QStringLiteral("projects/p%1/s%2.jsonl").arg(f % 4).arg(f));
        EXPECT_EQ(many.cursor(path)->offset, one.cursor(path)->offset);
    }
}

// Thousands of keys: the ledger's key index grows, is rebuilt after a sort and loses entries
// from the front as the window moves, and still knows exactly which keys it holds.
TEST_F(LedgerFixture, KeysStayKnownThroughGrowthSortsAndCutOffs) {
    const double minute = 60'000;
    const double day = 1440 * minute;
    constexpr int replies = 2000;
    // Newest first, so the sweep leaves them out of order; every reply written twice.
    QByteArray rows;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < replies; ++i)
            rows += row(now - i * 5 * minute, QStringLiteral("msg_%1").arg(i), 1);
    dir.write("projects/p/a.jsonl", rows);
    UsageLedger ledger(root());
    ledger.sweep(now);
    ASSERT_EQ(ledger.sorted(now).size(), replies);

    // 11.5 days on, the replies older than 3.5 days have left.
    const double later = now + 11.5 * day + 2.5 * minute; // no reply sits on the edge
    const qsizetype held = ledger.sorted(later).size();
    int expected = 0;
    for (int i = 0; i < replies; ++i)
        expected += now - i * 5 * minute >= later - ClaudeUsage::history;
    ASSERT_EQ(held, expected);
    ASSERT_GT(held, 0);
    ASSERT_LT(held, replies);

    // Every key again: the ones that left come back once, the held ones are repeats.
    QByteArray again;
    for (int i = 0; i < replies; ++i)
        again += row(later - i * 1000.0, QStringLiteral("msg_%1").arg(i), 2);
    const QString b = dir.write("projects/p/b.jsonl", again);
    EXPECT_TRUE(ledger.ingest(b, later));
    EXPECT_EQ(ledger.sorted(later).size(), replies);
    QSet<ClaudeUsage::Key> keys;
    int twos = 0;
    for (const auto& e : ledger.sorted(later)) {
        keys.insert(e.key);
        twos += e.input == 2;
    }
    EXPECT_EQ(keys.size(), replies);
    EXPECT_EQ(twos, replies - held);

    // All of them once more, after the rebuilds: nothing new.
    append(b, again);
    EXPECT_FALSE(ledger.ingest(b, later));
    EXPECT_EQ(ledger.sorted(later).size(), replies);
}
