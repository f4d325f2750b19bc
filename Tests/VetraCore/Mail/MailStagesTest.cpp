#include "VetraCore/Mail/MailStages.h"
#include "VetraCore/Mail/Dashboard.h"

#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/StillRuns.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vetra;
using vetra::test::ScopedEnv;

namespace {
// Captures what the code under test writes to standard error.
QByteArray stderrOf(const std::function<void()>& run) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    run();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    QByteArray out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, int(n));
    ::close(fds[0]);
    return out;
}
} // namespace

TEST(RenderSwitches, PresentMeansOnEvenWhenEmpty) {
    ScopedEnv render("VETRA_RENDER", std::nullopt);
    ScopedEnv capture("VETRA_CAPTURE", QByteArray("/tmp/shots"));
    ScopedEnv live("VETRA_LIVESHOT", QByteArray(""));
    Env::resetForTesting();
    EXPECT_EQ(RenderHarness::dir(), std::nullopt);
    EXPECT_EQ(Capture::dir(), QStringLiteral("/tmp/shots"));
    EXPECT_EQ(LiveShots::dir(), QString());
    EXPECT_TRUE(isStillRun());
    Env::resetForTesting();
}

TEST(RenderStages, SampleInboxDecodesWithFiveCardsAndTwoActions) {
    const auto view = RenderStages::inbox();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->demo);
    EXPECT_EQ(view->lookbackHours, 336);
    int cards = 0;
    for (const char* list : {"now", "today", "thisWeek", "waitingOnMe", "fyi", "suspicious"})
        cards += int(view->dashboard.member(QString::fromLatin1(list))->array()->size());
    EXPECT_EQ(cards, 5);
    // The cards are cards the mail tile can draw: the dashboard decodes whole.
    const auto board = fromJSON<MailDashboard>(view->dashboard);
    ASSERT_TRUE(board) << "the sample dashboard does not decode";
    EXPECT_EQ(board->now.size() + board->today.size() + board->thisWeek.size() + board->fyi.size(), 5);
    EXPECT_EQ(board->stats.byUrgency.size(), 5);
    EXPECT_EQ(view->actions.size(), 2);
    EXPECT_EQ(view->actions.value(QStringLiteral("m1")).member(QStringLiteral("title"))->string(),
              QStringLiteral("Reply: Signed, go ahead"));
}

TEST(RenderStages, ARenamedKeyPrintsTheMailStageLine) {
    JSONObject sample = RenderStages::inboxJSON();
    sample.insert(QStringLiteral("acount"), sample.take(QStringLiteral("account")));
    ScopedEnv log("VETRA_LOG", std::nullopt);
    Env::resetForTesting();
    std::optional<MailView> view;
    const QByteArray err = stderrOf([&] { view = RenderStages::view(sample); });
    EXPECT_FALSE(view);
    EXPECT_TRUE(err.startsWith("mail stage: ")) << err.constData();
    EXPECT_TRUE(err.endsWith('\n'));
    Env::resetForTesting();
}

TEST(RenderStages, LocalInboxFollowsTheClock) {
    const double now = 1'790'000'000'000;
    const auto first = RenderStages::localInbox(now);
    const auto later = RenderStages::localInbox(now + 60000);
    ASSERT_EQ(first.messages.size(), 5);
    EXPECT_EQ(first.unread, 7);
    EXPECT_EQ(first.messages[0].subject, QStringLiteral("Launch deck, last pass"));
    EXPECT_EQ(first.messages[0].received, now - 4 * 60000);
    EXPECT_TRUE(first.messages[1].unread);
    EXPECT_FALSE(first.messages[2].unread);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(later.messages[i].id, QString::number(i + 1));
        EXPECT_EQ(later.messages[i].received - first.messages[i].received, 60000);
    }
}
