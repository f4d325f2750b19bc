#include "VetraCore/Sessions/Processes.h"

#include <gtest/gtest.h>
#include <QDateTime>

using namespace vetra;

namespace {

constexpr double kStartMs = 1'741'000'000'000.0;

ProcLine line(int pid, int ppid, const QString& cmd) { return ProcLine{pid, ppid, kStartMs + pid, cmd}; }

struct KindCase {
    const char* command;
    std::optional<AgentKind> kind;
};

class ProcessKind : public testing::TestWithParam<KindCase> {};

TEST_P(ProcessKind, RecognisesTheToolFromItsCommandLine) {
    EXPECT_EQ(Processes::kind(QString::fromUtf8(GetParam().command)), GetParam().kind) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessKind,
    testing::Values(
        KindCase{"claude", AgentKind::claude},
        KindCase{"/usr/local/bin/claude --resume x", AgentKind::claude},
        KindCase{"codex exec", AgentKind::codex}, KindCase{"grok", AgentKind::grok},
        KindCase{"/home/me/.local/share/cursor-agent/versions/2025/cursor-agent", AgentKind::cursor},
        KindCase{"node /home/me/.cursor-agent/cursor-agent/versions/1/index.js", AgentKind::cursor},
        KindCase{"node --no-warnings /usr/lib/node_modules/.bin/gemini", AgentKind::gemini},
        KindCase{"node /usr/lib/app.js gemini", std::nullopt}, KindCase{"node /usr/lib/claude", std::nullopt},
        KindCase{"python3.12 -m aider", AgentKind::aider},
        KindCase{"python3 /home/me/.local/bin/aider --model x", AgentKind::aider},
        KindCase{"python3 aider.py", std::nullopt}, KindCase{"bun /x/.opencode", AgentKind::opencode},
        KindCase{"opencode", AgentKind::opencode}, KindCase{"", std::nullopt},
        KindCase{"/bin/zsh", std::nullopt}));

TEST(ProcessesAgents, KeepsSessionsAndDropsToolsHelpersAndLaunchers) {
    const QList<ProcLine> listing{
        line(1, 0, QStringLiteral("[kthreadd]")),
        line(100, 1, QStringLiteral("claude --resume 0A1B2C3D-1111-2222-3333-444455556666")),
        line(101, 100, QStringLiteral("/bin/zsh -c -l source /x/shell-snapshots/s.sh && ls")),
        line(102, 100, QStringLiteral("zsh -c echo hi")),
        line(103, 100, QStringLiteral("-zsh")),
        line(104, 100, QStringLiteral("claude")),
        line(200, 1, QStringLiteral("cursor-agent login")),
        line(201, 1, QStringLiteral("opencode serve --port 4096")),
        line(202, 1, QStringLiteral("opencode run fix")),
        line(203, 1, QStringLiteral("codex app-server")),
        line(204, 1, QStringLiteral("claude --help")),
        line(300, 1, QStringLiteral("node /usr/bin/gemini")),
        line(301, 300, QStringLiteral("node /usr/bin/gemini")),
        line(400, 1, QStringLiteral("claude --resume notauuid")),
        line(401, 1, QStringLiteral("claude --resume=abc-0a1b2c3d-1111-2222-3333-444455556666-x")),
        line(0, 1, QStringLiteral("claude")),
    };
    const auto list = Processes::agents(listing, 5);

    QList<qint32> pids;
    for (const auto& p : list)
        pids.append(p.pid);
    EXPECT_EQ(pids, (QList<qint32>{100, 104, 202, 301, 400, 401}));

    const auto& first = list[0];
    EXPECT_EQ(first.agent, AgentKind::claude);
    EXPECT_EQ(first.resumeId, QStringLiteral("0A1B2C3D-1111-2222-3333-444455556666"));
    EXPECT_EQ(first.shells, 2);
    EXPECT_EQ(first.shellPids, (QList<qint32>{101, 102}));
    EXPECT_DOUBLE_EQ(first.startedAt, kStartMs + 100);
    EXPECT_EQ(list[1].shells, 0);
    EXPECT_EQ(list[4].resumeId, std::nullopt);
    EXPECT_EQ(list[5].resumeId, QStringLiteral("abc-0a1b2c3d-1111-2222-3333-444455556666-x"));
}

TEST(ProcessesAgents, AStartTimeThatCouldNotBeReadIsTheScanTime) {
    const QList<ProcLine> listing{ProcLine{7, 1, std::nullopt, QStringLiteral("claude")}, line(8, 1, QStringLiteral("codex"))};
    const auto list = Processes::agents(listing, 42);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].startedAt, 42);
    EXPECT_EQ(list[1].startedAt, kStartMs + 8);
}

TEST(ProcessesAgents, AnEmptyListingGivesNothing) { EXPECT_TRUE(Processes::agents({}, 1).isEmpty()); }

TEST(ProcessesIsTool, UsesTheWordAfterTheTool) {
    EXPECT_TRUE(Processes::isTool(AgentKind::opencode, QStringLiteral("opencode serve --port 1")));
    EXPECT_FALSE(Processes::isTool(AgentKind::opencode, QStringLiteral("opencode fix-it")));
    EXPECT_TRUE(Processes::isTool(AgentKind::gemini, QStringLiteral("node /x/gemini --debug mcp list")));
    EXPECT_FALSE(Processes::isTool(AgentKind::gemini, QStringLiteral("node /x/gemini --debug")));
    EXPECT_FALSE(Processes::isTool(AgentKind::claude, QStringLiteral("claude mcp")));
}

TEST(ProcessesCliStatus, ParsesAndTrusts) {
    const auto f = Processes::parseCliStatus(
        R"({"pid": 12.7, "sessionId": "s1", "status": "waiting", "waitingFor": "permission prompt",
            "startedAt": 1000, "statusUpdatedAt": 2000, "extra": 1})");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pid, 12);
    EXPECT_EQ(f->sessionId, QStringLiteral("s1"));
    EXPECT_EQ(f->statusAt, 2000);

    for (const char* bad : {R"({"pid": 4294967296})", R"({"pid": "12"})", R"({"pid": true})", "[]", "nope"})
        EXPECT_FALSE(Processes::parseCliStatus(bad)) << bad;
    EXPECT_EQ(Processes::parseCliStatus(R"({"pid": 3, "sessionId": ""})")->sessionId, std::nullopt);

    AgentProcess p;
    p.pid = 12;
    p.startedAt = 100000;
    CliStatusFile file = *f;
    file.startedAt = 100000 - 61000;
    EXPECT_FALSE(Processes::trust(file, p));
    file.startedAt = 100000 - 59000;
    EXPECT_TRUE(Processes::trust(file, p));
    file.pid = 13;
    EXPECT_FALSE(Processes::trust(file, p));
    EXPECT_FALSE(Processes::trust(std::nullopt, p));
}

TEST(ProcessesText, SlugsAndUuids) {
    EXPECT_EQ(Processes::projectSlug(QStringLiteral("/home/me/my_app.v2 x")),
              QStringLiteral("-home-me-my-app-v2-x"));
    EXPECT_EQ(Processes::projectSlug(QString::fromUtf8("/a/\xF0\x9F\x98\x80")), QStringLiteral("-a---"));
    EXPECT_EQ(Processes::firstUUID(QStringLiteral("rollout-2025-0A1B2C3D-1111-2222-3333-444455556666.jsonl")),
              QStringLiteral("0A1B2C3D-1111-2222-3333-444455556666"));
    EXPECT_EQ(Processes::firstUUID(QStringLiteral("none")), std::nullopt);
}

AgentProcess proc(qint32 pid, double started, std::optional<QString> cwd, std::optional<QString> session = {},
                  std::optional<QString> resume = {}) {
    AgentProcess p;
    p.pid = pid;
    p.startedAt = started;
    p.cwd = std::move(cwd);
    p.sessionId = std::move(session);
    p.resumeId = std::move(resume);
    return p;
}

TranscriptRef ref(const QString& id, double mtime, const QString& cwd = QStringLiteral("/w"),
                  std::optional<QString> slug = {}) {
    return TranscriptRef{id, QStringLiteral("/t/") + id, AgentKind::claude, cwd, mtime, std::move(slug)};
}

struct PairCase {
    const char* name;
    QList<AgentProcess> procs;
    QList<TranscriptRef> refs;
    // pid (0 for none), transcript id (empty for none), exact (-1 absent, 0, 1)
    QList<std::tuple<int, QString, int>> expected;
};

class ProcessesPair : public testing::TestWithParam<PairCase> {};

TEST_P(ProcessesPair, PairsAsExpected) {
    const auto& c = GetParam();
    const auto pairs = Processes::pair(c.procs, c.refs, 1000000, 90000);
    ASSERT_EQ(pairs.size(), c.expected.size()) << c.name;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const auto& [pid, id, exact] = c.expected[i];
        EXPECT_EQ(pairs[i].proc ? pairs[i].proc->pid : 0, pid) << c.name << " #" << i;
        EXPECT_EQ(pairs[i].transcript ? pairs[i].transcript->id : QString(), id) << c.name << " #" << i;
        EXPECT_EQ(pairs[i].exact ? int(*pairs[i].exact) : -1, exact) << c.name << " #" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessesPair,
    testing::Values(
        PairCase{"two in one project guess newest to newest",
                 {proc(1, 10, QStringLiteral("/w")), proc(2, 20, QStringLiteral("/w"))},
                 {ref(QStringLiteral("old"), 100), ref(QStringLiteral("new"), 200)},
                 {{2, "new", 0}, {1, "old", 0}}},
        PairCase{"alone in its project is exact",
                 {proc(1, 10, QStringLiteral("/w"))},
                 {ref(QStringLiteral("a"), 100), ref(QStringLiteral("b"), 200)},
                 {{1, "b", 1}}},
        PairCase{"a taken session id is never replaced by a guess",
                 {proc(1, 10, QStringLiteral("/w"), QStringLiteral("a")),
                  proc(2, 20, QStringLiteral("/w"), {}, QStringLiteral("a"))},
                 {ref(QStringLiteral("a"), 100), ref(QStringLiteral("b"), 999990)},
                 {{2, "a", 1}, {1, "", -1}, {0, "b", -1}}},
        PairCase{"resume id that matches nothing falls back to the project",
                 {proc(1, 10, QStringLiteral("/w"), {}, QStringLiteral("zz"))},
                 {ref(QStringLiteral("a"), 100)},
                 {{1, "a", 1}}},
        PairCase{"no folder and no id stays alone",
                 {proc(1, 10, {})},
                 {ref(QStringLiteral("a"), 100)},
                 {{1, "", -1}}},
        PairCase{"warm edge",
                 {},
                 {ref(QStringLiteral("edge"), 1000000 - 90000), ref(QStringLiteral("cold"), 1000000 - 90001)},
                 {{0, "edge", -1}}},
        PairCase{"slug beats a different recorded folder",
                 {proc(1, 10, QStringLiteral("/home/me/web"))},
                 {ref(QStringLiteral("s"), 5, QStringLiteral("/elsewhere"), QStringLiteral("-home-me-web")),
                  ref(QStringLiteral("c"), 9, QStringLiteral("/home/me/web/"))},
                 {{1, "s", 1}}}));

} // namespace
