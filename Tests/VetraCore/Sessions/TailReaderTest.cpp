#include "VetraCore/Sessions/TailReader.h"

#include "FoldTable.h"
#include "Support/TempDir.h"
#include "VetraCore/Sessions/AiderSessions.h"
#include "VetraCore/Sessions/ClaudeTranscript.h"
#include "VetraCore/Sessions/GrokSessions.h"

#include <QFile>

using namespace vetra;
using namespace vetra::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A Grok event line of exactly `width` bytes (newline included) that counts one turn.
QByteArray turnLine(int n, int width = 100) {
    QByteArray line = QByteArray(R"({"type":"turn_started","ts":"2025-10-14T11:00:00.000Z","n":)") +
                      QByteArray::number(n) + R"(,"pad":")";
    line += QByteArray(width - line.size() - 3, 'x');
    line += "\"}\n";
    return line;
}

QByteArray turnLines(qint64 bytes, int width = 100) {
    QByteArray out;
    out.reserve(bytes);
    for (int n = 0; out.size() + width <= bytes; ++n)
        out += turnLine(n, width);
    return out;
}

void append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

qint64 sizeOf(const QString& path) { return QFile(path).size(); }

} // namespace

TEST(TailReaderTest, FirstReadOfALargeFileTakesOnlyTheTail) {
    TempDir dir;
    QByteArray bytes = turnLines(20 * MiB, 100);
    bytes += QByteArray(20 * MiB - bytes.size(), '\n'); // pad with empty lines to exactly 20 MiB
    const QString path = dir.write("events.jsonl", bytes);
    TranscriptState s;
    TailReader::prepareFirstRead(s, 20 * MiB);
    EXPECT_EQ(s.offset, 12 * MiB);
    EXPECT_EQ(s.partial, true);
    EXPECT_EQ(s.align, true);
    TailReader::consume(path, 20 * MiB, s, AgentKind::grok);
    EXPECT_EQ(s.offset, 20 * MiB);
    EXPECT_EQ(s.align, false);
    EXPECT_EQ(s.partial, true);
    // Whole lines that start after the first newline past 12 MiB are folded, nothing before.
    const qint64 firstLine = bytes.indexOf('\n', 12 * MiB) + 1;
    const qint64 wholeLines = bytes.left(bytes.lastIndexOf('}') + 2).mid(firstLine).count('\n');
    EXPECT_EQ(s.turns, wholeLines);

    TranscriptState small;
    TailReader::prepareFirstRead(small, 8 * MiB);
    EXPECT_EQ(small, TranscriptState());
}

TEST(TailReaderTest, GrowthAcrossChunksMatchesAWholeFold) {
    const QByteArray all = fixtureBytes("claude-session.jsonl") + "\n";
    const TranscriptState whole = Transcript::foldClaude(fixtureLines("claude-session.jsonl"));
    // Append in uneven pieces that cut lines anywhere; read after each piece with chunks
    // smaller than the file but larger than any line.
    for (int piece : {7, 300, 1024, 4000}) {
        TempDir dir;
        const QString path = dir.write("t.jsonl", QByteArray());
        TranscriptState s;
        for (qsizetype at = 0; at < all.size(); at += piece) {
            append(path, all.mid(at, piece));
            TailReader::consume(path, sizeOf(path), s, AgentKind::claude, 1024);
        }
        EXPECT_EQ(s.offset, all.size()) << piece;
        TranscriptState expected = whole;
        expected.offset = s.offset;
        expected.align = s.align;
        EXPECT_EQ(s, expected) << piece;
    }
}

TEST(TailReaderTest, IncompleteLastLineWaitsForItsNewline) {
    TempDir dir;
    const QByteArray fixture = fixtureBytes("claude-session.jsonl");
    ASSERT_FALSE(fixture.endsWith('\n'));
    const QString path = dir.write("t.jsonl", fixture);
    TranscriptState s;
    TailReader::consume(path, sizeOf(path), s, AgentKind::claude);
    EXPECT_EQ(s.offset, fixture.lastIndexOf('\n') + 1);
    EXPECT_EQ(s.lastKind, LineKind::woken);
    TailReader::consume(path, sizeOf(path), s, AgentKind::claude); // nothing new
    EXPECT_EQ(s.offset, fixture.lastIndexOf('\n') + 1);
    append(
        path,
        R"( nothing new.","type":"text"}]},"type":"assistant","uuid":"a-22","timestamp":"2025-10-14T09:06:00.000Z"})"
        "\n");
    TailReader::consume(path, sizeOf(path), s, AgentKind::claude);
    EXPECT_EQ(s.offset, sizeOf(path));
    EXPECT_EQ(s.lastKind, LineKind::assistantText);
    EXPECT_EQ(s.lastKey, QString("a-22"));
    EXPECT_EQ(s.saidRaw, QString("The audit found nothing new."));
}

TEST(TailReaderTest, TruncatedFileIsReadAgainKeepingCounts) {
    TempDir dir;
    const QString path = dir.write("events.jsonl", turnLines(1000));
    TranscriptState s;
    s.partial = true;
    TailReader::consume(path, sizeOf(path), s, AgentKind::grok);
    EXPECT_EQ(s.turns, 10);
    dir.write("events.jsonl", turnLines(300));
    s.align = true;
    TailReader::consume(path, sizeOf(path), s, AgentKind::grok);
    EXPECT_EQ(s.offset, 300);
    EXPECT_EQ(s.partial, false);
    EXPECT_EQ(s.align, false);
    EXPECT_EQ(s.turns, 13);
}

TEST(TailReaderTest, AChunkOfNothingReadsNothingAndReturns) {
    // With no room to read, the call must come back at once instead of looping in place;
    // a shrunken file is still noticed.
    TempDir dir;
    const QString path = dir.write("events.jsonl", turnLines(1000));
    for (const qint64 chunk : {qint64(0), qint64(-1)}) {
        TranscriptState s;
        TailReader::consume(path, sizeOf(path), s, AgentKind::grok, chunk);
        EXPECT_EQ(s.offset, 0) << chunk;
        EXPECT_EQ(s.turns, 0) << chunk;
        s.offset = 5000;
        s.partial = true;
        TailReader::consume(path, sizeOf(path), s, AgentKind::grok, chunk);
        EXPECT_EQ(s.offset, 0) << chunk;
        EXPECT_EQ(s.partial, false) << chunk;
    }
}

TEST(TailReaderTest, LineLongerThanAChunkIsSkippedWhole) {
    TempDir dir;
    QByteArray bytes = turnLine(0);
    QByteArray huge = turnLine(1, 2500);
    bytes += huge + turnLine(2) + turnLine(3);
    const QString path = dir.write("events.jsonl", bytes);
    TranscriptState s;
    TailReader::consume(path, sizeOf(path), s, AgentKind::grok, 1000);
    EXPECT_EQ(s.offset, bytes.size());
    EXPECT_EQ(s.turns, 3); // lines 0, 2 and 3
    EXPECT_EQ(s.align, false);

    // The same with the reader stopping inside the long line between calls.
    TempDir grow;
    const QString p = grow.write("events.jsonl", turnLine(0) + huge.left(1500));
    TranscriptState g;
    TailReader::consume(p, sizeOf(p), g, AgentKind::grok, 1000);
    EXPECT_EQ(g.turns, 1);
    EXPECT_EQ(g.align, true);
    EXPECT_EQ(g.offset, 100 + 1000);
    const qint64 parked = g.offset;
    TailReader::consume(p, sizeOf(p), g, AgentKind::grok, 1000); // short read without a newline
    EXPECT_EQ(g.offset, parked);
    EXPECT_EQ(g.align, true);
    append(p, huge.mid(1500) + turnLine(2));
    TailReader::consume(p, sizeOf(p), g, AgentKind::grok, 1000);
    EXPECT_EQ(g.turns, 2);
    EXPECT_EQ(g.offset, sizeOf(p));
}

TEST(TailReaderTest, ReadsOnlyUpToTheGivenSize) {
    TempDir dir;
    const QByteArray bytes = turnLines(500);
    const QString path = dir.write("events.jsonl", bytes);
    TranscriptState s;
    TailReader::consume(path, 350, s, AgentKind::grok);
    EXPECT_EQ(s.offset, 300);
    EXPECT_EQ(s.turns, 3);
    TailReader::consume(dir.file("missing.jsonl"), 10, s, AgentKind::grok);
    EXPECT_EQ(s.offset, 0); // shrunk below the offset: reset even though the file is gone
}

TEST(TailReaderTest, ShortLinesAndOpenCodeAreNotFolded) {
    TempDir dir;
    const QString aider = dir.write(".aider.chat.history.md", "x\n\n#### hi\n");
    TranscriptState a;
    TailReader::consume(aider, sizeOf(aider), a, AgentKind::aider);
    EXPECT_EQ(a.rev, 1);
    EXPECT_EQ(a.turns, 1);

    const QString oc = dir.write("oc.jsonl", fixtureBytes("claude-session.jsonl") + "\n");
    TranscriptState o;
    TailReader::consume(oc, sizeOf(oc), o, AgentKind::opencode);
    TranscriptState expected;
    expected.offset = sizeOf(oc);
    EXPECT_EQ(o, expected);
}

TEST(TailReaderTest, OneCallStaysWithinItsBudget) {
    TempDir dir;
    const QByteArray bytes = turnLines(41 * MiB, 300);
    const QString path = dir.write("events.jsonl", bytes);
    TranscriptState s;
    s.offset = bytes.size() - 40 * MiB;
    s.offset = bytes.indexOf('\n', s.offset) + 1;
    const qint64 before = s.offset;
    TailReader::consume(path, bytes.size(), s, AgentKind::grok);
    EXPECT_GE(s.offset - before, 16 * MiB);
    EXPECT_LT(s.offset - before, 20 * MiB);
    for (int i = 0; i < 3 && s.offset < bytes.size(); ++i)
        TailReader::consume(path, bytes.size(), s, AgentKind::grok);
    EXPECT_EQ(s.offset, bytes.size());
    EXPECT_EQ(s.turns, (bytes.size() - before) / 300);
}
