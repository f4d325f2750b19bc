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

// The card follows the handle saved in Setup's row over an older one typed on the card, hears
// a new one saved there, and a handle typed on the card goes into that row too: one handle.
TEST(GitHubService, FollowsTheHandleSavedInSetup) {
    HubRig rig;
    rig.store.write(JSONObject{{QStringLiteral("github.user"), "old"}});
    rig.saved = std::optional<QString>(QStringLiteral("ann"));
    rig.http.onText("https://h/users/ann/contributions", 200, page({"2025-06-10"}));
    rig.http.onText("https://h/users/bo/contributions", 200, page({"2025-06-10"}));
    rig.http.onText("https://h/users/cy/contributions", 200, page({"2025-06-10"}));
    GitHubService& s = rig.make();
    EXPECT_EQ(s.user(), QStringLiteral("ann"));
    QCoro::waitFor(s.refresh(true));
    ASSERT_TRUE(s.mine());
    EXPECT_EQ(s.mine()->user, QStringLiteral("ann"));
    // Saved anew in Setup: the card follows at once.
    int changes = 0;
    QObject::connect(&s, &GitHubService::changed, [&] { ++changes; });
    rig.saved = std::optional<QString>(QStringLiteral("bo"));
    ASSERT_TRUE(rig.savedChanged);
    rig.savedChanged();
    for (int i = 0; i < 200 && s.user() != QStringLiteral("bo"); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(s.user(), QStringLiteral("bo"));
    EXPECT_GT(changes, 0);
    // Typed on the card: kept in Setup's row as well.
    EXPECT_TRUE(s.setUser(QStringLiteral("cy")));
    EXPECT_EQ(rig.saves, QStringList{QStringLiteral("cy")});
    EXPECT_EQ(s.user(), QStringLiteral("cy"));
    for (int i = 0; i < 200 && s.loading(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
