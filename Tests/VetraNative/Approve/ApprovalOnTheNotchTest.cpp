// An agent's approval request shown as an ask card by the notch controller and answered on
// the pill: the real hook tool gets the answer.
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Notch/NotchController.h"

#include "Support/EventLoop.h"
#include "Support/FakeNotch.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

using namespace vetra;
using test::waitFor;

TEST(ApprovalOnTheNotch, TheAnswerGivenOnThePillReachesTheAgent) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP() << "PINDLE_APPROVE_BIN is not set";
    test::TempDir dir;
    const QString sock = dir.file(QStringLiteral("run/approve.sock"));
    TileContext ctx;
    test::FakeKeys keys;
    test::FakeIsland island;
    NotchController::Deps n;
    n.ctx = &ctx;
    n.keys = &keys;
    auto timers = std::make_unique<test::FakeTimers>();
    test::FakeTimers* clock = timers.get();
    n.timers = std::move(timers);
    NotchController notch(std::move(n));
    notch.setIsland(&island);
    notch.wireContext();

    ApprovalService::Deps d;
    d.ctx = &ctx;
    d.socketPath = [sock] { return sock; };
    d.showTerminal = [](qint32, const QString&) -> std::optional<QString> { return std::nullopt; };
    ApprovalService service(std::move(d));
    ASSERT_TRUE(service.start());

    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        QProcess tool;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), sock);
        tool.setProcessEnvironment(env);
        tool.start(test::builtProgram("PINDLE_APPROVE_BIN"), {QStringLiteral("claude")});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write(R"({"tool_name":"Bash","tool_input":{"command":"npm test"},"cwd":"/w/pindle","session_id":"s1"})");
        tool.closeWriteChannel();

        ASSERT_TRUE(waitFor([&] { return island.asking_; }));
        EXPECT_EQ(island.mode_, IslandMode::peek);
        EXPECT_EQ(island.peeks.last().title, QStringLiteral("Claude Code: allow \u2066\u202DBash\u202C\u2069 in \u2066\u202Dpindle\u202C\u2069?"));
        ASSERT_TRUE(island.answer);
        island.answer(allow); // the Approve or Deny button on the pill
        ASSERT_TRUE(waitFor([&] { return tool.state() == QProcess::NotRunning; }));
        const QByteArray out = tool.readAllStandardOutput();
        EXPECT_TRUE(out.contains(allow ? R"("behavior":"allow")" : R"("behavior":"deny")")) << out.constData();
        // The answered card ends on the pill.
        clock->advance(1);
        EXPECT_FALSE(island.asking_);
        EXPECT_EQ(island.mode_, IslandMode::collapsed);
    }
}
