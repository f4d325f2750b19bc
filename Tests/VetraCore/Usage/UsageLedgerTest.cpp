#include "Support/TempDir.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/UsageLedger.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

// The fifteen days begin on the first ten-minute mark at or after now - 15 days, so a reply
// leaves with the others of its ten minutes, folded together or not.
TEST_F(LedgerFixture, HistoryStartsOnATenMinuteMark) {
    const double mark = 1'797'730'800'000;
    const struct {
        double now, start;
    } cases[] = {
        {mark + ClaudeUsage::history, mark},
        {mark + ClaudeUsage::history - 1, mark},
        {mark + ClaudeUsage::history - 599'999, mark},
        {mark + ClaudeUsage::history + 0.5, mark + UsageLedger::foldSpan},
        {mark + ClaudeUsage::history + 1, mark + UsageLedger::foldSpan},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsageLedger::historyStart(c.now), c.start) << qint64(c.now - mark - ClaudeUsage::history);

    // A ledger that never folds keeps the same replies.
    const double start = UsageLedger::historyStart(now);
    dir.write("projects/p/s.jsonl",
              row(start - 1, "msg_before", 1) + row(start, "msg_at", 2) + row(now - 1000, "msg_new", 3));
    UsageLedger ledger(root());
    ledger.sweep(now);
    const auto& kept = ledger.sorted(now);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.first().key, "msg_at:req_1");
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
                       R"("timestamp":"%1"})")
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
        expected += now - i * 5 * minute >= UsageLedger::historyStart(later);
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

namespace {

std::string lineText(const std::optional<ClaudeUsage::Line>& line) {
    if (!line) return "nothing";
    if (const auto* e = std::get_if<ClaudeUsage::Entry>(&*line))
        return "entry at " + std::to_string(qint64(e->at)) + " " + e->model.name().toStdString() + " in " +
               std::to_string(e->input) + " out " + std::to_string(e->output) + " read " +
               std::to_string(e->cacheRead) + " write " + std::to_string(e->cacheWrite) + " cost " +
               std::to_string(e->cost);
    const auto& h = std::get<ClaudeUsage::LimitHit>(*line);
    return "refusal at " + std::to_string(qint64(h.at));
}

// The reply row as Claude Code writes it, with its parts in the order it writes them.
const std::string shapedRow =
    R"({"parentUuid":"p1","isSidechain":false,"type":"assistant","message":{"id":"msg_01","type":"message",)"
    R"("role":"assistant","model":"claude-sonnet-4-20250514","content":[{"type":"text","text":"hi"}],)"
    R"("usage":{"input_tokens":12,"cache_creation_input_tokens":30,"cache_read_input_tokens":400,)"
    R"("output_tokens":7,"service_tier":"standard"}},"requestId":"req_9","uuid":"u1",)"
    R"("timestamp":"2026-01-02T03:04:05.678Z"})";

} // namespace

// The byte-level reader and the JSON reader read every row alike: the byte-level one
// settles rows in Claude Code's exact shape and leaves every other row to the JSON reader.
TEST(LedgerReaders, AgreeOverATableOfOddRows) {
    struct Case {
        const char* name;
        std::string row;
        bool entry; // the JSON reader finds a reply
    };
    const Case cases[] = {
        {"the shape Claude Code writes", shapedRow, true},
        {"spaces after colons and commas",
         R"({"type": "assistant", "message": {"id": "msg_s", "model": "claude-opus-4-1", "usage": )"
         R"({"input_tokens": 5, "output_tokens": 2}}, "requestId": "r", "timestamp": "2026-01-02T03:04:05Z"})",
         true},
        {"pretty-printed with line breaks inside",
         "{\r\n \"type\":\"assistant\",\n\t\"message\":{\"id\":\"msg_p\",\"model\":\"m\",\"usage\":{\"input_tokens\":1}},"
         "\"timestamp\":\"2026-01-02T03:04:05Z\"}  ",
         true},
        {"a negative count",
         R"({"type":"assistant","message":{"id":"msg_n","model":"m","usage":{"input_tokens":-17,"output_tokens":3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"a count with an exponent",
         R"({"type":"assistant","message":{"id":"msg_e","model":"m","usage":{"input_tokens":1.5e3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"a count with a fraction",
         R"({"type":"assistant","message":{"id":"msg_f","model":"m","usage":{"input_tokens":2.75}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"a count as text",
         R"({"type":"assistant","message":{"id":"msg_t","model":"m","usage":{"input_tokens":"9","output_tokens":1}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"an earlier model and id inside the content",
         R"({"type":"assistant","message":{"content":[{"type":"tool_use","input":{"model":"gpt-x","id":"msg_fake"}}],)"
         R"("id":"msg_real","model":"claude-haiku-4-5","usage":{"input_tokens":4}},"timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"a later timestamp inside a nested object",
         R"({"type":"assistant","timestamp":"2026-01-02T03:04:05Z","message":{"id":"msg_l","model":"m",)"
         R"("usage":{"input_tokens":4}},"toolUseResult":{"timestamp":"2030-01-01T00:00:00Z"}})",
         true},
        {"a request id of a nested object",
         R"({"type":"assistant","message":{"id":"msg_r","model":"m","usage":{"input_tokens":4},)"
         R"("requestId":"nested"},"timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"the row's type repeated, the last one counting",
         R"({"type":"user","message":{"id":"msg_d","model":"m","usage":{"input_tokens":3}},"type":"assistant",)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"a repeated count, the last one counting",
         R"({"type":"assistant","message":{"id":"msg_c","model":"m","usage":{"input_tokens":3,"input_tokens":8}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"an escaped key",
         R"({"type":"assistant","message":{"id":"msg_k","model":"m","us\u0061ge":{"input_tokens":3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"an escaped id",
         R"({"type":"assistant","message":{"id":"msg_\u00e9","model":"m","usage":{"input_tokens":3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"no id: keyed by the uuid",
         R"({"type":"assistant","uuid":"u7","message":{"model":"m","usage":{"input_tokens":3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"no model: unknown",
         R"({"type":"assistant","message":{"id":"msg_m","usage":{"input_tokens":3}},"timestamp":"2026-01-02T03:04:05Z"})",
         true},
        {"a user row carrying usage",
         R"({"type":"user","message":{"id":"msg_u","model":"m","usage":{"input_tokens":3}},"timestamp":"2026-01-02T03:04:05Z"})",
         false},
        {"a cut-off row", shapedRow.substr(0, shapedRow.size() - 3), false},
        {"text after the row", shapedRow + " {}", false},
        {"a raw control character in the content",
         R"({"type":"assistant","message":{"id":"msg_x","model":"m","content":")" "\x01" R"(","usage":{"input_tokens":3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         false},
        {"bytes that are not UTF-8 in the content",
         R"({"type":"assistant","message":{"id":"msg_b","model":"m","content":")" "\xff\xfe" R"(","usage":{"input_tokens":3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         false},
        {"a number too large for the JSON reader",
         R"({"type":"assistant","message":{"id":"msg_h","model":"m","usage":{"input_tokens":3}},"x":1e400,)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         false},
        {"a lone surrogate escape",
         R"({"type":"assistant","message":{"id":"msg_z","model":"m","usage":{"input_tokens":3}},"x":"\ud800",)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         false},
        {"a synthetic reply",
         R"({"type":"assistant","message":{"id":"msg_y","model":"<synthetic>","usage":{"input_tokens":3}},)"
         R"("timestamp":"2026-01-02T03:04:05Z"})",
         false},
        {"all counts zero",
         R"({"type":"assistant","message":{"id":"msg_0","model":"m","usage":{"input_tokens":0}},"timestamp":"2026-01-02T03:04:05Z"})",
         false},
        {"a refusal",
         R"({"type":"assistant","timestamp":"2026-01-02T03:04:05Z","quotaLimits":{"status":"rejected",)"
         R"("rateLimitType":"five_hour","resetsAt":1750000030},"message":{"usage":{}}})",
         false},
        {"not an object", "[1,2]", false},
    };
    TempDir dir;
    UsageLedger ledger(dir.path());
    for (const Case& c : cases) {
        const auto fast = ledger.readRow(c.row.data(), qsizetype(c.row.size()));
        const auto json = UsageLedger::decodeRow(c.row.data(), qsizetype(c.row.size()));
        EXPECT_EQ(lineText(fast), lineText(json)) << c.name;
        EXPECT_TRUE(fast == json) << c.name;
        EXPECT_EQ(json && std::holds_alternative<ClaudeUsage::Entry>(*json), c.entry) << c.name;
    }
    // The row in Claude Code's shape is settled from its bytes, with its key as the JSON
    // reader makes it.
    const auto skimmed = ledger.skim(shapedRow.data(), qsizetype(shapedRow.size()));
    ASSERT_EQ(skimmed.kind, UsageLedger::Skim::Kind::line);
    EXPECT_EQ(std::get<ClaudeUsage::Entry>(*skimmed.line).key, "msg_01:req_9");
}

// Random rows made from the shaped one: spaces, reordered and repeated members, counts of
// every number form, values of other types, nested look-alikes, escapes, cuts and stray bytes.
TEST(LedgerReaders, AgreeOverRandomRows) {
    std::mt19937 rng(20260102);
    const auto pick = [&](std::initializer_list<const char*> options) {
        std::vector<const char*> v(options);
        return std::string(v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]);
    };
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    const auto gap = [&] { return chance(20) ? pick({" ", "  ", "\n", "\t", " \r\n"}) : std::string(); };
    const auto member = [&](const std::string& key, const std::string& value) {
        return gap() + "\"" + key + "\"" + gap() + ":" + gap() + value + gap();
    };
    const auto count = [&] {
        return pick({"0", "1", "12", "400", "-17", "1.5e3", "2.0", "1E2", "99999999999", "123456789012345678",
                     "\"7\"", "null", "true", "{}", "[3]", "0.5", "-0"});
    };
    const auto text = [&](const char* plain) {
        return chance(85) ? "\"" + std::string(plain) + "\"" : pick({"\"m\\u006f\"", "7", "null", "{}", "\"\"", "[\"a\"]"});
    };
    const auto object = [&](std::vector<std::string> members) {
        std::shuffle(members.begin(), members.end(), rng);
        std::string out = "{";
        for (std::size_t i = 0; i < members.size(); ++i)
            out += (i ? "," : "") + members[i];
        return out + gap() + "}";
    };
    int settled = 0, entries = 0;
    TempDir dir;
    UsageLedger ledger(dir.path());
    constexpr int rows = 3000;
    for (int n = 0; n < rows; ++n) {
        std::vector<std::string> usage;
        for (const char* key : {"input_tokens", "output_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"})
            if (chance(80)) usage.push_back(member(key, count()));
        if (chance(10)) usage.push_back(member("input_tokens", count()));
        if (chance(10)) usage.push_back(member("server_tool_use", R"({"web_search_requests":0})"));
        std::vector<std::string> message;
        if (chance(90)) message.push_back(member("id", text("msg_r") + std::string()));
        if (chance(90)) message.push_back(member("model", text(chance(50) ? "claude-sonnet-4" : "claude-opus-4-1")));
        if (chance(95)) message.push_back(member("usage", chance(95) ? object(usage) : "[]"));
        if (chance(30))
            message.push_back(member("content", R"([{"type":"tool_use","input":{"model":"x","id":"msg_fake","usage":{"input_tokens":5}}}])"));
        if (chance(10)) message.push_back(member("model", text("claude-haiku-4-5")));
        std::vector<std::string> top;
        if (chance(95)) top.push_back(member("type", chance(85) ? "\"assistant\"" : pick({"\"user\"", "\"assist\\u0061nt\"", "1", "\"summary\""})));
        if (chance(95)) top.push_back(member("timestamp", chance(90) ? "\"2026-01-02T03:04:05.678Z\"" : pick({"\"yesterday\"", "5", "\"2026-01-02T03:04:05\\u002e678Z\""})));
        if (chance(80)) top.push_back(member("requestId", text("req_1")));
        if (chance(95)) top.push_back(member("message", object(message)));
        if (chance(20)) top.push_back(member("toolUseResult", R"({"timestamp":"2031-01-01T00:00:00Z","requestId":"zz"})"));
        if (chance(5)) top.push_back(member("type", "\"user\""));
        if (chance(3)) top.push_back(member("quotaLimits", R"({"status":"rejected","rateLimitType":"five_hour","resetsAt":1750000030})"));
        if (chance(20)) top.push_back(member("uuid", "\"u-" + std::to_string(n) + "\""));
        std::string row = object(top);
        if (chance(3)) row = row.substr(0, std::uniform_int_distribution<std::size_t>(0, row.size())(rng));
        if (chance(3)) row.insert(std::uniform_int_distribution<std::size_t>(0, row.size())(rng), 1, pick({"\x01", "\xff", "\xc3", "x", "\"", "\\"})[0]);

        const auto fast = ledger.readRow(row.data(), qsizetype(row.size()));
        const auto json = UsageLedger::decodeRow(row.data(), qsizetype(row.size()));
        ASSERT_TRUE(fast == json) << "row " << n << ": " << row << "\n fast: " << lineText(fast) << "\n json: " << lineText(json);
        const auto verdict = ledger.skim(row.data(), qsizetype(row.size()));
        if (verdict.kind != UsageLedger::Skim::Kind::decode) ++settled;
        if (json) ++entries;
    }
    // Many random rows are replies, and many are in the shape the byte-level reader
    // settles by itself (so the comparison is not the JSON reader's with itself).
    EXPECT_GT(entries, rows / 10);
    EXPECT_GT(settled, rows / 10);
}

// Long strings, which the byte-level reader looks through many bytes at a time: a byte that
// ends, escapes or breaks a string, or starts a multi-byte character, at every place of a
// block, in the reply's text, its model and its id.
TEST(LedgerReaders, AgreeOverLongStringsWithAByteOfNoteAtEveryPlace) {
    struct Odd {
        const char* name;
        std::string bytes;
        bool valid;   // the JSON reader takes the row
        bool escaped; // ... and only it decodes the string
    };
    const Odd odds[] = {
        {"an escaped quote", "\\\"", true, true},
        {"an escaped backslash", "\\\\", true, true},
        {"an escaped line feed", "\\n", true, true},
        {"an escaped letter", "\\u00e9", true, true},
        {"a quote ending the string early", "\"", false, false},
        {"a raw control character", "\x01", false, false},
        {"a raw unit separator", "\x1f", false, false},
        {"a raw tab", "\t", false, false},
        {"a raw delete, which JSON allows", "\x7f", true, false},
        {"a two-byte character", "\xc3\xa9", true, false},
        {"a three-byte character", "\xe2\x82\xac", true, false},
        {"a four-byte character", "\xf0\x9f\x98\x80", true, false},
        {"a lone continuation byte", "\x80", false, false},
        {"a cut two-byte character", "\xc3", false, false},
        {"a byte UTF-8 never uses", "\xff", false, false},
        {"an encoded surrogate", "\xed\xa0\x80", false, false},
    };
    const struct {
        const char* name;
        std::string plain; // the value in the shaped row, which the long string follows
    } fields[] = {{"text", "\"hi"}, {"model", "\"claude-sonnet-4-20250514"}, {"id", "\"msg_01"}};
    TempDir dir;
    UsageLedger ledger(dir.path());
    for (const auto& field : fields) {
        for (const Odd& odd : odds) {
            for (int place = 0; place <= 40; ++place) {
                std::string row = shapedRow;
                const std::size_t at = row.find(field.plain);
                ASSERT_NE(at, std::string::npos);
                row.insert(at + field.plain.size(), std::string(size_t(place), 'a') + odd.bytes + std::string(size_t(40 - place), 'b'));
                const std::string what = std::string(field.name) + ", " + odd.name + " at " + std::to_string(place);
                const auto fast = ledger.readRow(row.data(), qsizetype(row.size()));
                const auto json = UsageLedger::decodeRow(row.data(), qsizetype(row.size()));
                ASSERT_TRUE(fast == json) << what << "\n fast: " << lineText(fast) << "\n json: " << lineText(json);
                EXPECT_EQ(json.has_value(), odd.valid) << what;
                // A valid row without escapes is settled from its bytes alone.
                const auto verdict = ledger.skim(row.data(), qsizetype(row.size()));
                if (odd.valid && !odd.escaped) {
                    EXPECT_EQ(verdict.kind, UsageLedger::Skim::Kind::line) << what;
                }
            }
        }
    }
}

// Rows read in pieces of every size give what one read gives; the last line, not yet ended,
// waits for its line feed.
TEST_F(LedgerFixture, RowsSplitAcrossReadsAndAnUnendedLastLine) {
    QByteArray rows;
    const QString texts[] = {QStringLiteral("plain words, then more plain words and more"),
                             QStringLiteral("déjà vu – “quoted” ✓ 😀 and some more text to pass a block"),
                             QStringLiteral("an escaped \\\"quote\\\" and a \\\\ backslash\\n and a line feed")};
    for (int r = 0; r < 9; ++r) {
        QByteArray line = row(now - 1000 + r, QStringLiteral("msg_%1").arg(r), r + 1);
        line.replace(R"("usage":)", R"("content":[{"type":"text","text":")" + texts[r % 3].toUtf8() + R"("}],"usage":)");
        rows += line;
        if (r % 4 == 0) rows += R"({"type":"user","message":{"content":")" + texts[(r + 1) % 3].toUtf8() + "\"}}\n";
    }
    const QByteArray last = row(now - 10, QStringLiteral("msg_last"), 3);
    const QString path = dir.write("projects/p/s.jsonl", rows + last.left(last.size() - 9));

    UsageLedger whole(root());
    whole.sweep(now);
    ASSERT_EQ(whole.entries().size(), 9);
    EXPECT_EQ(whole.cursor(path)->offset, rows.size());
    for (const qint64 chunk : {1, 2, 7, 16, 31, 64, 100, 333}) {
        UsageLedger pieces(root(), chunk);
        pieces.sweep(now);
        EXPECT_EQ(pieces.entries(), whole.entries()) << chunk;
        EXPECT_EQ(pieces.cursor(path)->offset, rows.size()) << chunk;
    }
    append(path, last.right(9));
    EXPECT_TRUE(whole.ingest(path, now));
    ASSERT_EQ(whole.entries().size(), 10);
    EXPECT_EQ(whole.entries().last().key, "msg_last:req_1");
}

// One long line grows the read buffer only while it is read.
TEST_F(LedgerFixture, TheReadBufferShrinksBackAfterALongLine) {
    const QByteArray reply = row(now - 100, "msg_long", 4);
    const QByteArray padded = reply.left(reply.size() - 2) + R"(,"pad":")" + QByteArray(300'000, 'z') + "\"}\n";
    const QString path = dir.write("projects/p/s.jsonl", padded);
    UsageLedger ledger(root(), 4096, 1 << 20);
    ledger.sweep(now);
    ASSERT_EQ(ledger.entries().size(), 1);
    EXPECT_LE(ledger.bufferBytes(), 4096);
    append(path, row(now - 50, "msg_after", 5));
    EXPECT_TRUE(ledger.ingest(path, now));
    EXPECT_EQ(ledger.entries().size(), 2);
    EXPECT_LE(ledger.bufferBytes(), 4096);
}

// The running totals follow the entries through sorts, appends and the fifteen-day cut.
TEST_F(LedgerFixture, RunningTotalsFollowTheEntries) {
    const double day = 86'400'000;
    QByteArray early, late;
    for (int i = 0; i < 700; ++i) {
        late += row(now - 2 * day + i * 1000, QStringLiteral("msg_l%1").arg(i), i + 1);
        early += row(now - 14.5 * day + i * 1000, QStringLiteral("msg_e%1").arg(i), i + 1);
    }
    dir.write("projects/p/a.jsonl", late); // read first, so the earlier rows come out of order
    const QString b = dir.write("projects/p/b.jsonl", early);
    UsageLedger ledger(root());
    ledger.setSweepThreads(1);
    ledger.sweep(now);
    const auto agrees = [&](double at) {
        const auto& sorted = ledger.sorted(at);
        if (ledger.spendIndex().size() != sorted.size()) return false;
        qint64 tokens = 0;
        for (const auto& e : sorted)
            tokens += e.tokens();
        return ledger.spendIndex().sum(sorted, 0, sorted.size()).tokens == tokens;
    };
    EXPECT_TRUE(agrees(now));
    EXPECT_EQ(ledger.sorted(now).size(), 1400);
    append(b, row(now - 10, "msg_new", 3));
    EXPECT_TRUE(ledger.ingest(b, now));
    EXPECT_TRUE(agrees(now));
    // A day later the early rows have left the window.
    EXPECT_TRUE(agrees(now + day));
    EXPECT_EQ(ledger.sorted(now + day).size(), 701);
}

namespace {

QByteArray refusalRow(double at, const char* window, double resetsAtSeconds) {
    return QStringLiteral(R"({"type":"assistant","timestamp":"%1","quotaLimits":{"status":"rejected",)"
                          R"("rateLimitType":"%2","resetsAt":%3},"message":{"usage":{}}})")
               .arg(JSDate::iso(at), QString::fromLatin1(window), QString::number(qint64(resetsAtSeconds)))
               .toUtf8() +
           '\n';
}

// What a ledger that never folds holds for the same rows: every distinct reply since the
// history's start, in the ledger's order.
QList<ClaudeUsage::Entry> unfolded(const QList<QByteArray>& rows, double now) {
    QList<ClaudeUsage::Entry> out;
    QSet<ClaudeUsage::Key> seen;
    for (const QByteArray& r : rows) {
        const auto line = UsageLedger::decodeRow(r.constData(), r.size() - 1);
        const auto* e = line ? std::get_if<ClaudeUsage::Entry>(&*line) : nullptr;
        if (!e || e->at < UsageLedger::historyStart(now) || seen.contains(e->key)) continue;
        seen.insert(e->key);
        out.append(*e);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.at < b.at || (a.at == b.at && a.key < b.key); });
    return out;
}

void expectNear(double a, double b, const std::string& what) {
    EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::abs(b))) << what;
}

void expectSameMeter(const std::optional<ClaudeUsage::Meter>& a, const std::optional<ClaudeUsage::Meter>& b,
                     const std::string& what) {
    ASSERT_EQ(a.has_value(), b.has_value()) << what;
    if (!a) return;
    EXPECT_EQ(a->startedAt, b->startedAt) << what;
    EXPECT_EQ(a->resetsAt, b->resetsAt) << what;
    EXPECT_EQ(a->tokens, b->tokens) << what;
    EXPECT_EQ(a->source, b->source) << what;
    expectNear(a->cost, b->cost, what + " cost");
    expectNear(a->percent, b->percent, what + " percent");
}

} // namespace

// Replies past the week folded into ten-minute totals answer every reader as the replies
// themselves did: the meters, the ceilings taken from old refusals and readings, the chain
// of five-hour windows from the first reply, today's rows; through late old rows, repeats of
// folded replies and the fifteen-day edge passing through a folded span.
TEST_F(LedgerFixture, FoldedRepliesAnswerEveryReaderAsTheRepliesDid) {
    const double minute = 60'000, hour = 60 * minute, day = 24 * hour;
    // The instants below once put a fifteen-day or window edge inside a folded span; the
    // present one keeps trying new ones.
    for (const double instant :
         {1'797'731'504'357.0, 1'797'467'059'939.0, 1'797'832'615'458.0, 1'798'221'504'308.0, now}) {
        now = instant;
        SCOPED_TRACE("now = " + std::to_string(qint64(now)));
        struct Case {
            const char* name;
            QList<QByteArray> refusals;
            std::optional<ClaudeUsage::Official> official;
            QList<double> edges; // where a span starts or ends: replies just before and after
        };
        ClaudeUsage::Official stale;
        stale.fetchedAt = now - 9 * day + 4321;
        stale.week = ClaudeUsage::Official::Bucket{40, now - 7.5 * day + 777};
        stale.fiveHour = ClaudeUsage::Official::Bucket{30, stale.fetchedAt + 2 * hour};
        const double fiveReset = std::floor((now - 10 * day + hour) / 60'000) * 60'000;
        const double weekReset = std::floor((now - 7.6 * day) / 60'000) * 60'000;
        const Case cases[] = {
            {"no refusal, no reading", {}, std::nullopt, {}},
            {"a five-hour refusal ten days back",
             {refusalRow(now - 10 * day + 123'457, "five_hour", fiveReset / 1000)},
             std::nullopt,
             {now - 10 * day + 123'457, fiveReset - ClaudeUsage::fiveHours}},
            {"a weekly refusal in the folded days, its week reaching back",
             {refusalRow(now - 8.05 * day + 55'555, "seven_day", weekReset / 1000)},
             std::nullopt,
             {now - 8.05 * day + 55'555, weekReset - ClaudeUsage::week}},
            {"a reading nine days old",
             {},
             stale,
             {stale.fetchedAt, *stale.week->resetsAt - ClaudeUsage::week,
              *stale.fiveHour->resetsAt - ClaudeUsage::fiveHours}},
        };
        std::mt19937 random(7);
        for (const Case& c : cases) {
            TempDir caseDir;
            const QString root = caseDir.file("projects");
            // Replies every few minutes over fifteen and a half days, with a night off now and then
            // and some busy days without one, in three sessions.
            QList<QByteArray> rows;
            QByteArray files[3];
            int n = 0;
            for (double at = now - 15.5 * day; at < now - minute; at += 1 + double(random() % 420'000)) {
                const double inDay = std::fmod(at, day);
                if (n % 5 != 0 && inDay > 2 * hour && inDay < 8 * hour && qint64(at / day) % 3 == 0) continue;
                rows.append(row(at, QStringLiteral("msg_%1").arg(n), int(random() % 9000) + 1));
                files[n % 3] += rows.last();
                ++n;
            }
            for (const double edge : c.edges)
                for (const double at : {edge - 7'000, edge + 7'000}) {
                    rows.append(row(at, QStringLiteral("msg_%1").arg(n++), 777));
                    files[2] += rows.last();
                }
            for (int f = 0; f < 3; ++f)
                caseDir.write(QStringLiteral("projects/p/s%1.jsonl").arg(f),
                              files[f] + (f == 0 ? c.refusals.join() : QByteArray()));
            UsageLedger ledger(root);
            ledger.setFolding(true);
            ledger.sweep(now);

            const auto compare = [&](double at, const std::string& when) {
                const std::string what = std::string(c.name) + ", " + when;
                const auto& folded = ledger.sorted(at, c.official);
                const QList<ClaudeUsage::Entry> plain = unfolded(rows, at);
                qsizetype foldedEntries = 0;
                for (const auto& e : folded)
                    foldedEntries += UsageLedger::isFolded(e);
                // The fold happened, and is what keeps the list short.
                ASSERT_GT(foldedEntries, 0) << what;
                EXPECT_LT(folded.size(), plain.size() * 3 / 4) << what;
                const double dayStart = std::floor(at / day) * day;
                const auto& hits = ledger.hits();
                for (const auto plan : {ClaudeUsage::Plan::pro, ClaudeUsage::Plan::max20}) {
                    const auto a = ClaudeUsage::report(folded, ledger.spendIndex(), hits, c.official, plan,
                                                       false, at, dayStart);
                    const auto b = ClaudeUsage::report(plain, hits, c.official, plan, false, at, dayStart);
                    expectSameMeter(a.fiveHour, b.fiveHour, what + " five hours");
                    expectSameMeter(a.week, b.week, what + " week");
                    ASSERT_EQ(a.today.size(), b.today.size()) << what;
                    for (qsizetype i = 0; i < a.today.size(); ++i) {
                        EXPECT_EQ(a.today[i].model, b.today[i].model) << what;
                        EXPECT_EQ(a.today[i].tokens, b.today[i].tokens) << what;
                    }
                }
                const double inf = std::numeric_limits<double>::infinity();
                EXPECT_EQ(ClaudeUsage::windowStarts(folded, -inf, at),
                          ClaudeUsage::windowStarts(plain, -inf, at))
                    << what;
                for (const auto window : {ClaudeUsage::Window::fiveHour, ClaudeUsage::Window::week}) {
                    const auto x = ClaudeUsage::ceiling(folded, hits, c.official, window);
                    const auto y = ClaudeUsage::ceiling(plain, hits, c.official, window);
                    ASSERT_EQ(x.has_value(), y.has_value()) << what;
                    if (!x) continue;
                    EXPECT_EQ(x->at, y->at) << what;
                    expectNear(x->dollars, y->dollars, what + " ceiling");
                }
                expectNear(ClaudeUsage::unrefused(folded, hits, -inf, -inf, at),
                           ClaudeUsage::unrefused(plain, hits, -inf, -inf, at), what + " unrefused");
            };
            compare(now, "at once");

            // An old session read late, and a copy of a session (its replies are repeats).
            QByteArray late;
            for (int i = 0; i < 300; ++i) {
                rows.append(row(now - 11 * day + i * 97'000.0, QStringLiteral("msg_late%1").arg(i), i + 1));
                late += rows.last();
            }
            caseDir.write("projects/p/late.jsonl", late);
            caseDir.write("projects/p/copy.jsonl", files[1]);
            ledger.sweep(now + 1000);
            compare(now + 1000, "after a late session and a copy");
            // The late session's old replies were read afresh with everything else, not one by one.
            EXPECT_EQ(ledger.rereads(), 1) << c.name;

            // The fifteen-day edge moves through folded spans.
            for (const double later : {4 * minute + 33'000, 61 * minute, 7.3 * hour})
                compare(now + later, "later by " + std::to_string(qint64(later)) + " ms");
        }
    }
}

namespace {

// Every reader over the ledger's list answers as over the distinct replies of `rows`.
void expectSameAnswers(UsageLedger& ledger, const QList<QByteArray>& rows, double at, const std::string& what) {
    const auto& folded = ledger.sorted(at);
    const QList<ClaudeUsage::Entry> plain = unfolded(rows, at);
    const double day = 86'400'000, inf = std::numeric_limits<double>::infinity();
    const auto& hits = ledger.hits();
    const auto a = ClaudeUsage::report(folded, ledger.spendIndex(), hits, std::nullopt, ClaudeUsage::Plan::pro, false, at,
                                       std::floor(at / day) * day);
    const auto b = ClaudeUsage::report(plain, hits, std::nullopt, ClaudeUsage::Plan::pro, false, at, std::floor(at / day) * day);
    expectSameMeter(a.fiveHour, b.fiveHour, what + " five hours");
    expectSameMeter(a.week, b.week, what + " week");
    ASSERT_EQ(a.today.size(), b.today.size()) << what;
    for (qsizetype i = 0; i < a.today.size(); ++i)
        EXPECT_EQ(a.today[i].tokens, b.today[i].tokens) << what;
    EXPECT_EQ(ClaudeUsage::windowStarts(folded, -inf, at), ClaudeUsage::windowStarts(plain, -inf, at)) << what;
    const auto x = ClaudeUsage::ceiling(folded, hits, std::nullopt, ClaudeUsage::Window::fiveHour);
    const auto y = ClaudeUsage::ceiling(plain, hits, std::nullopt, ClaudeUsage::Window::fiveHour);
    ASSERT_EQ(x.has_value(), y.has_value()) << what;
    if (x) expectNear(x->dollars, y->dollars, what + " ceiling");
    expectNear(ClaudeUsage::unrefused(folded, hits, -inf, -inf, at), ClaudeUsage::unrefused(plain, hits, -inf, -inf, at),
               what + " unrefused");
    qint64 tokens = 0, plainTokens = 0;
    for (const auto& e : folded)
        tokens += e.tokens();
    for (const auto& e : plain)
        plainTokens += e.tokens();
    EXPECT_EQ(tokens, plainTokens) << what;
}

} // namespace

// The weekly meter without a known reset counts from a week before the moment it is asked.
// As that start passes a busy minute, the meter lets each reply go at its own millisecond,
// so the replies of the week are held one entry each, with the keys that drop a copied
// session's repeats; no total per minute could answer in between. Replies of one minute in
// four sessions, each written twice, one session copied, asked at every step through that
// minute a week on, on the replies' own times among them.
TEST_F(LedgerFixture, TheWeekWithoutAResetLetsEachReplyGoAtItsOwnMillisecond) {
    const double minute = 60'000;
    const double first = std::floor(now / minute) * minute - 30 * minute;
    constexpr int replies = 240;
    QList<QByteArray> rows;
    QByteArray files[4];
    for (int n = 0; n < replies; ++n) {
        rows.append(row(first + n * 250.0 + n % 3, QStringLiteral("msg_%1").arg(n), 1 + n % 17));
        files[n % 4] += rows.last();
    }
    for (int f = 0; f < 4; ++f)
        dir.write(QStringLiteral("projects/p/s%1.jsonl").arg(f), files[f] + files[f]);
    dir.write("projects/p/copy.jsonl", files[2]);
    UsageLedger ledger(root());
    ledger.setFolding(true);
    ledger.sweep(now);

    QSet<qint64> weeks;
    for (double at = first + ClaudeUsage::week - 125; at <= first + ClaudeUsage::week + minute; at += 125) {
        expectSameAnswers(ledger, rows, at, "at " + std::to_string(qint64(at - first)));
        weeks.insert(ClaudeUsage::report(ledger.sorted(at), ledger.spendIndex(), ledger.hits(), std::nullopt,
                                         ClaudeUsage::Plan::pro, false, at, at)
                         .week.tokens);
    }
    // One answer before the first reply leaves, and one after each.
    EXPECT_EQ(weeks.size(), replies + 1);
    EXPECT_EQ(ledger.sorted(now).size(), replies);
}

// Folded replies keep no key, yet a transcript that comes back after the fold (read again
// from its start, copied whole or from inside, grown after a restart, or restored with
// replies never seen) counts each reply once; what the ledger holds stays one entry per
// ten-minute span of the old days.
TEST_F(LedgerFixture, TranscriptsThatComeBackAfterTheFoldCountEachReplyOnce) {
    const double minute = 60'000, hour = 60 * minute, day = 24 * hour;
    struct Case {
        const char* name;
        // Changes the transcripts after the first fold; appends what it writes to `rows`.
        std::function<void(TempDir&, UsageLedger&, const QString& first, QList<QByteArray>& rows, const QByteArray& whole)>
            change;
    };
    const double later = now + 1000;
    const Case cases[] = {
        {"read again from its start",
         [later](TempDir& d, UsageLedger& ledger, const QString& first, QList<QByteArray>&, const QByteArray& whole) {
             d.write("projects/p/s0.jsonl", whole.left(100)); // shorter than what was read
             ledger.ingest(first, later);
             d.write("projects/p/s0.jsonl", whole);
         }},
        {"copied whole", [](TempDir& d, UsageLedger&, const QString&, QList<QByteArray>&, const QByteArray& whole) {
             d.write("projects/q/copy.jsonl", whole);
         }},
        {"copied from inside the old days",
         [](TempDir& d, UsageLedger&, const QString&, QList<QByteArray>&, const QByteArray& whole) {
             // From the second row of a reply in the old days: its first row is not copied.
             qsizetype at = 0;
             for (int line = 0; line < 301; ++line)
                 at = whole.indexOf('\n', at) + 1;
             d.write("projects/q/part.jsonl", whole.mid(at));
         }},
        {"the later row of a reply the fold line fell between, copied",
         [](TempDir& d, UsageLedger&, const QString&, QList<QByteArray>&, const QByteArray& whole) {
             const qsizetype at = whole.lastIndexOf("msg_edge");
             const qsizetype from = whole.lastIndexOf('\n', at) + 1;
             d.write("projects/p/edge.jsonl", whole.mid(from, whole.indexOf('\n', at) + 1 - from));
         }},
        {"grown after a restart, with an old reply repeated",
         [later](TempDir&, UsageLedger&, const QString& first, QList<QByteArray>& rows, const QByteArray& whole) {
             QByteArray more = whole.left(whole.indexOf('\n') + 1);
             for (int i = 0; i < 5; ++i) {
                 rows.append(row(later - 60'000.0 * (5 - i), QStringLiteral("msg_more%1").arg(i), 11 + i));
                 more += rows.last();
             }
             append(first, more);
         }},
        {"restored, its old replies never seen",
         [now = now, day](TempDir& d, UsageLedger&, const QString&, QList<QByteArray>& rows, const QByteArray&) {
             QByteArray restored;
             for (int i = 0; i < 40; ++i) {
                 rows.append(row(now - 10 * day + i * 311'000.0, QStringLiteral("msg_restored%1").arg(i), 50 + i));
                 restored += rows.last();
             }
             d.write("projects/r/restored.jsonl", restored);
         }},
    };
    for (const Case& c : cases) {
        TempDir caseDir;
        QList<QByteArray> rows;
        QByteArray whole;
        int n = 0;
        // A reply about every four minutes over twelve days, each written as two rows (as a
        // reply of several parts is), and a refusal ten days back.
        for (double at = now - 12 * day; at < now - 10 * minute; at += 200'000 + double((n * 7919) % 90'000)) {
            const QString id = QStringLiteral("msg_%1").arg(n++);
            rows.append(row(at, id, n % 900 + 1));
            whole += rows.last() + row(at + 1500, id, n % 900 + 1);
        }
        // A reply whose two rows the fold line falls between.
        rows.append(row(now - UsageLedger::foldAge - 1000, "msg_edge", 4321));
        whole += rows.last() + row(now - UsageLedger::foldAge + 1000, "msg_edge", 4321);
        const double reset = std::floor((now - 10 * day + hour) / minute) * minute;
        whole += refusalRow(now - 10 * day + 7'000, "five_hour", reset / 1000);
        const QString first = caseDir.write("projects/p/s0.jsonl", whole);
        const std::string name = c.name;

        // The restart: a new ledger reads the transcripts and folds the old days.
        UsageLedger ledger(caseDir.file("projects"));
        ledger.setFolding(true);
        ledger.sweep(now);
        expectSameAnswers(ledger, rows, now, name + ", at once");
        const qsizetype held = ledger.entries().size();
        ASSERT_GT(ledger.foldedReplies(), 0) << name;
        EXPECT_LT(held, unfolded(rows, now).size() * 9 / 10) << name;

        c.change(caseDir, ledger, first, rows, whole);
        ledger.sweep(later);

        expectSameAnswers(ledger, rows, later, name + ", after it came back");
        EXPECT_EQ(ledger.rereads(), 1) << name;
        // A second copy within the gap changes nothing either, and neither does the next reading.
        caseDir.write("projects/q/again.jsonl", whole);
        ledger.sweep(later + 1000);
        expectSameAnswers(ledger, rows, later + 1000, name + ", a copy within the gap");
        EXPECT_EQ(ledger.rereads(), 1) << name;
        expectSameAnswers(ledger, rows, later + UsageLedger::rereadGap, name + ", after the gap");
        EXPECT_EQ(ledger.rereads(), 2) << name;
        // Still one entry per span of the old days, not one per reply.
        EXPECT_LE(ledger.entries().size(), held + 5) << name;
    }
}
