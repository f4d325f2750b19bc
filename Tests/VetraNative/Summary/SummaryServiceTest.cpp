// The summary service over stand-in sources: the sessions it takes, the actions of its rows,
// the done log it keeps and the cleared rows it keeps in the store.
#include "VetraNative/Summary/SummaryService.h"

#include "SummaryRig.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

TEST(SummaryService, TakesSessionsOnlyWhileOpenAndWiresOnce) {
    SummaryRig rig;
    auto& summary = rig.make();
    rig.ctx.setPanelOpen(false);
    rig.live = {summarySession("a", LiveActivity::tool, std::nullopt, "Bash")};
    EXPECT_TRUE(summary.board().going.isEmpty()) << "no sessions before the first opening";
    rig.openPanel();
    rig.openPanel();
    EXPECT_EQ(rig.listeners, 1);
    EXPECT_EQ(summary.opens(), 2);
    EXPECT_EQ(summary.board().going.size(), 1);
    int changes = 0;
    QObject::connect(&summary, &SummaryService::changed, [&] { ++changes; });
    auto tokens = rig.live;
    tokens[0].tokens = 12345;
    rig.publish(tokens);
    EXPECT_EQ(changes, 0) << "a list the board cannot tell apart changes nothing";
    rig.ctx.setPanelOpen(false);
    rig.publish({});
    EXPECT_EQ(summary.sessions().size(), 1) << "ignored while closed";
    rig.ctx.setPanelOpen(true);
    rig.publish({});
    EXPECT_TRUE(summary.sessions().isEmpty());
}

TEST(SummaryService, ApproveAnswersTheRequestTheRowShows) {
    SummaryRig rig;
    auto& summary = rig.make();
    rig.live = {summarySession("s", LiveActivity::waiting, WaitReason::approval, "Edit")};
    rig.asks = {heldAsk(3, "s", "Bash"), heldAsk(4, "s", "Edit")};
    rig.openPanel();
    // The session says Edit, but the app holds its Bash ask first: the row shows that ask and
    // Approve answers it, never the one the session's words name.
    EXPECT_EQ(rig.needRow().requestId, 3);
    EXPECT_EQ(rig.needRow().command.isEmpty(), true);
    summary.decide(rig.needRow(), true);
    EXPECT_EQ(rig.answered, (QList<std::pair<int, bool>>{{3, true}}));
    EXPECT_EQ(rig.toasts, QStringList{"Approved"});
    // Answered elsewhere meanwhile: the user is sent to the terminal instead.
    const Summary::Item row = rig.needRow();
    rig.asks.clear();
    summary.decide(row, false);
    EXPECT_EQ(rig.toasts.last(), QStringLiteral("Answer it in its terminal"));
    EXPECT_EQ(rig.terminals, QStringList{"s"});
    // A session whose terminal is known is sent there by name.
    SummaryRig hostedRig;
    auto& hostedSummary = hostedRig.make();
    LiveSession hosted = summarySession("h", LiveActivity::waiting, WaitReason::approval, "Edit");
    hosted.host = SessionHost{QStringLiteral("GNOME Terminal"), true};
    hostedRig.live = {hosted};
    hostedRig.openPanel();
    hostedSummary.decide(hostedRig.needRow(), false);
    EXPECT_EQ(hostedRig.toasts, QStringList{"Answer it in GNOME Terminal"});
    // Not a session row: nothing.
    Summary::Item tab;
    tab.target = Summary::Target::tab(QStringLiteral("time"));
    summary.decide(tab, true);
    EXPECT_EQ(rig.toasts.size(), 2);
}

TEST(SummaryService, RowActionsAndTheDoneLog) {
    SummaryRig rig;
    auto& summary = rig.make();
    DayEvent e;
    e.id = QStringLiteral("ev");
    e.title = QStringLiteral("Standup");
    e.start = JSDate::iso(kTileNow + 120'000);
    e.end = JSDate::iso(kTileNow + 1'000'000);
    e.meetingUrl = QStringLiteral("https://meet.example/x");
    rig.events = {e};
    rig.joinFails = QStringLiteral("Could not open the meeting link.");
    rig.openPanel();
    const Summary::Item meeting = summary.board().needs.value(0);
    ASSERT_EQ(meeting.id, QStringLiteral("meet:ev"));
    summary.join(meeting);
    EXPECT_EQ(rig.joined, QStringList{"ev"});
    EXPECT_EQ(rig.toasts, QStringList{"Could not open the meeting link."});
    summary.open(meeting);
    EXPECT_EQ(rig.tabs, QStringList{"today"});
    rig.downloaded(QStringLiteral("deck.pdf"));
    rig.fired(Fired{Fired::Kind::focus, kTileNow - 1000, false, {}, {}, {}});
    rig.fired(Fired{Fired::Kind::focus, kTileNow - 900, true, {}, {}, {}});
    rig.fired(Fired{Fired::Kind::timer, kTileNow - 800, false, {}, {}, {}});
    QStringList states;
    for (const auto& i : summary.board().done) states << i.state;
    EXPECT_EQ(states, (QStringList{"Downloaded", "50 min done"}));
    // Clearing survives a new service over the same store; the log does not.
    summary.clearDone();
    EXPECT_TRUE(summary.board().done.isEmpty());
    auto& again = rig.make();
    EXPECT_EQ(again.cleared().before, kTileNow);
    EXPECT_TRUE(again.log().items.isEmpty());
}
