// The GitHub service against a scripted web client and a store in a temporary folder.
#include "VetraNative/GitHub/GitHubService.h"

#include "GitHubRig.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>

using namespace vetra;
using namespace vetra::test;

TEST(GitHubService, NoUserAsksNothing) {
    HubRig rig;
    GitHubService& s = rig.make();
    QCoro::waitFor(s.refresh(true));
    EXPECT_TRUE(rig.http.sent.isEmpty());
    EXPECT_FALSE(s.problem());
}

TEST(GitHubService, SetUserChecksTheNameAndFetches) {
    HubRig rig;
    GitHubService& s = rig.make();
    EXPECT_FALSE(s.setUser(QStringLiteral("octo cat")));
    EXPECT_EQ(s.problem(), GitHubService::notAName);
    EXPECT_FALSE(s.user());
    rig.http.onText("https://h/users/octocat/contributions", 200, page({"2025-06-09", "2025-06-10"}));
    EXPECT_TRUE(s.setUser(QStringLiteral("@octocat")));
    for (int i = 0; i < 200 && s.loading(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(s.mine());
    EXPECT_EQ(s.mine()->days.size(), 2);
    EXPECT_EQ(rig.store[QStringLiteral("github.user")], JSONValue("octocat"));
    EXPECT_EQ(fromJSON<GitHubCalendar>(*rig.store[QStringLiteral("github.cache")]), s.mine());
    EXPECT_EQ(rig.http.sent.first().headers.value("accept"), QStringLiteral("text/html"));
    // Fresh for 30 minutes: a panel opening asks nothing.
    rig.now += 29 * 60'000;
    QCoro::waitFor(s.refresh(false));
    EXPECT_EQ(rig.http.sent.size(), 1);
}

TEST(GitHubService, FailuresAreWordedAndTheOldCalendarStays) {
    HubRig rig;
    rig.store.write(JSONObject{{QStringLiteral("github.user"), "octocat"}});
    rig.store.encode(QStringLiteral("github.cache"), GitHubCalendar{"octocat", {{"2025-06-10", 1, 1}}, 1});
    GitHubService& s = rig.make();
    rig.http.onText("https://h/", 404, "");
    QCoro::waitFor(s.refresh(true));
    EXPECT_EQ(s.problem(), QStringLiteral("No GitHub user called octocat."));
    rig.http.on("https://h/", HTTPTransportError(QStringLiteral("offline")));
    QCoro::waitFor(s.refresh(true));
    EXPECT_EQ(s.problem(), GitHubService::offline);
    ASSERT_TRUE(s.mine());
    EXPECT_EQ(s.mine()->fetched, 1);
    // The third party is never asked unless the user allowed it.
    for (const HTTPRequest& r : rig.http.sent)
        EXPECT_TRUE(r.url.startsWith(QStringLiteral("https://h/")));
}

TEST(GitHubService, StreakPeekOnceADayAndNotInFocus) {
    HubRig rig;
    rig.store.write(JSONObject{{QStringLiteral("github.user"), "octocat"}});
    rig.store.encode(QStringLiteral("github.cache"),
                     GitHubCalendar{"octocat", {{"2025-06-08", 1, 1}, {"2025-06-09", 1, 1}, {"2025-06-10", 0, 0}}, 1});
    GitHubService& s = rig.make();
    rig.http.sticky = true;
    rig.http.onText("https://h/", 200, page({"2025-06-08", "2025-06-09", "2025-06-10"}));
    rig.focus = true;
    QCoro::waitFor(s.refresh(true));
    EXPECT_TRUE(rig.peeks.isEmpty());
    EXPECT_FALSE(rig.store[QStringLiteral("github.streakPeekDay")]);
    rig.focus = false;
    rig.store.encode(QStringLiteral("github.cache"),
                     GitHubCalendar{"octocat", {{"2025-06-08", 1, 1}, {"2025-06-09", 1, 1}, {"2025-06-10", 0, 0}}, 1});
    GitHubService& again = rig.make();
    QCoro::waitFor(again.refresh(true));
    EXPECT_EQ(rig.peeks, QStringList{"Streak kept: 3 days"});
    QCoro::waitFor(again.refresh(true));
    EXPECT_EQ(rig.peeks.size(), 1);
}
