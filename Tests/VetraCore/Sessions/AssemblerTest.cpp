#include "VetraCore/Sessions/Assembler.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

constexpr double kNow = 1'700'000'000'000.0;

IndexedTranscript entry(const QString& id, double ageMs, const QString& slug = QStringLiteral("-w-app")) {
    IndexedTranscript e;
    e.path = QStringLiteral("/p/") + slug + u'/' + id + QStringLiteral(".jsonl");
    e.id = id;
    e.mtimeMs = kNow - ageMs;
    e.cwd = Assembler::unslug(slug);
    e.slug = slug;
    return e;
}

AgentProcess proc(qint32 pid, std::optional<QString> cwd = QStringLiteral("/w/app")) {
    AgentProcess p;
    p.pid = pid;
    p.startedAt = kNow - 50000;
    p.cwd = std::move(cwd);
    return p;
}

QStringList idsOfPaths(const QStringList& paths) {
    QStringList out;
    for (const auto& p : paths)
        out.append(p.section(u'/', -1).chopped(6));
    return out;
}

TEST(AssemblerShortlist, KeepsFourPerProjectAndNamedOnes) {
    QList<IndexedTranscript> idx;
    for (int i = 0; i < 10; ++i)
        idx.append(entry(QStringLiteral("t%1").arg(i), 100000 + i * 1000));
    EXPECT_TRUE(Assembler::shortlist(idx, {}, kNow).isEmpty());

    AgentProcess p = proc(1);
    EXPECT_EQ(idsOfPaths(Assembler::shortlist(idx, {p}, kNow)), (QStringList{"t0", "t1", "t2", "t3"}));
    p.resumeId = QStringLiteral("t9");
    EXPECT_EQ(idsOfPaths(Assembler::shortlist(idx, {p}, kNow)), (QStringList{"t0", "t1", "t2", "t3", "t9"}));
}

TEST(AssemblerShortlist, WarmOnesWithoutProcessAndNoSubagents) {
    QList<IndexedTranscript> idx;
    for (int i = 0; i < 6; ++i)
        idx.append(entry(QStringLiteral("w%1").arg(i), 1000 + i * 1000));
    idx[0].state = TranscriptState();
    idx[0].state->subagent = true;
    EXPECT_EQ(idsOfPaths(Assembler::shortlist(idx, {}, kNow)), (QStringList{"w1", "w2", "w3", "w4"}));
}

TEST(AssemblerAssemble, LonelyProcessUsesTheHomeFolder) {
    AgentProcess p = proc(77, std::nullopt);
    const auto out = Assembler::assemble({}, {p}, {}, kNow, {}, kNow, QStringLiteral("/home/me"));
    ASSERT_EQ(out.sessions.size(), 1);
    const auto& s = out.sessions[0];
    EXPECT_EQ(s.id, QStringLiteral("pid:77"));
    EXPECT_EQ(s.folder, QStringLiteral("me"));
    EXPECT_EQ(s.source, LiveSession::Source::process);
    EXPECT_EQ(s.pid, 77);
    EXPECT_EQ(s.lastActivityAt, p.startedAt);
}

TEST(AssemblerAssemble, TranscriptAloneIsAliveForTwentySecondsAndWakesAtTheEdges) {
    const auto out =
        Assembler::assemble({entry(QStringLiteral("a"), 19000), entry(QStringLiteral("b"), 21000, "-w-b")},
                            {}, {}, 0, {}, kNow, QStringLiteral("/home/me"));
    ASSERT_EQ(out.sessions.size(), 2);
    for (const auto& s : out.sessions) {
        EXPECT_EQ(s.source, LiveSession::Source::transcript);
        EXPECT_EQ(s.activity == LiveActivity::finished, s.id == u"b") << s.id.toStdString();
    }
    ASSERT_TRUE(out.wakeAt);
    EXPECT_EQ(*out.wakeAt, kNow - 19000 + 20000);
}

TEST(AssemblerAssemble, StatusFileOfAnotherSessionIsIgnored) {
    IndexedTranscript e = entry(QStringLiteral("mine"), 1000);
    e.state = TranscriptState();
    e.state->lastKind = LineKind::assistantText;
    e.state->lastText = QStringLiteral("hi");
    e.state->lastAt = kNow - 1000;
    AgentProcess p = proc(5);
    CliStatusFile f;
    f.pid = 5;
    f.status = QStringLiteral("waiting");
    f.waitingFor = QStringLiteral("permission prompt");
    f.sessionId = QStringLiteral("other");
    auto out = Assembler::assemble({e}, {p}, {{5, f}}, kNow, {}, kNow, QStringLiteral("/h"));
    EXPECT_EQ(out.sessions[0].activity, LiveActivity::thinking);

    f.sessionId = QStringLiteral("mine");
    out = Assembler::assemble({e}, {p}, {{5, f}}, kNow, {}, kNow, QStringLiteral("/h"));
    // A fresh wait is held back first, and the hold asks for a wake-up when it ends.
    EXPECT_EQ(out.sessions[0].activity, LiveActivity::tool);
    ASSERT_TRUE(out.holds.contains(QStringLiteral("mine")));
    ASSERT_TRUE(out.wakeAt);
    EXPECT_LE(*out.wakeAt, kNow + 3000);
    out = Assembler::assemble({e}, {p}, {{5, f}}, kNow, out.holds, kNow + 3000, QStringLiteral("/h"));
    EXPECT_EQ(out.sessions[0].activity, LiveActivity::waiting);
    EXPECT_EQ(out.sessions[0].source, LiveSession::Source::both);
}

TEST(AssemblerAssemble, SameHashedColourBecomesDistinct) {
    QList<IndexedTranscript> list;
    for (int i = 0; list.size() < 2; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        if (SessionColors::forSession(id) == SessionColors::all()[2])
            list.append(entry(id, 1000 + list.size() * 10));
    }
    const auto out = Assembler::assemble(list, {}, {}, 0, {}, kNow, QStringLiteral("/h"));
    ASSERT_EQ(out.sessions.size(), 2);
    EXPECT_EQ(out.sessions[0].color, SessionColors::all()[2]);
    EXPECT_EQ(out.sessions[1].color, SessionColors::all()[3]);
}

TEST(AssemblerUnslug, GuessesFolders) {
    EXPECT_EQ(Assembler::unslug(QStringLiteral("-Users-me-web")), QStringLiteral("/Users/me/web"));
    EXPECT_EQ(Assembler::unslug(QStringLiteral("plain")), QStringLiteral("plain"));
}

} // namespace
