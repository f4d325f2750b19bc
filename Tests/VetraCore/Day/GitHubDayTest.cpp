#include "VetraCore/Day/GitHubDay.h"

#include "../Connections/FakeHTTP.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

const QString kGitHubSearch = QStringLiteral("https://api.github.com/search/issues");

JSONValue githubResults(const JSONArray& items) { return JSONValue::object({{"total_count", double(items.size())}, {"items", items}}); }

JSONValue githubPr(qint64 id, const char* url, const char* title = "Fix crash", std::optional<bool> draft = {}) {
    JSONObject o{{"id", double(id)},
                 {"number", 42},
                 {"title", QString::fromLatin1(title)},
                 {"html_url", QString::fromLatin1(url)},
                 {"repository_url", "https://api.github.com/repos/team/app"}};
    if (draft) o.insert("draft", *draft);
    return o;
}

GitHubDay::Outcome githubGather(FakeHTTP& http, const QString& user = QStringLiteral("example-user"),
                              std::optional<QString> token = {}) {
    return *run(GitHubDay::gather(user, token, http)).value;
}

} // namespace

TEST(GitHubDay, Requests) {
    FakeHTTP http;
    http.sticky = true;
    http.onJSON(kGitHubSearch, 200, githubResults({}));
    const auto outcome = githubGather(http, QStringLiteral(" example-user "), QString());
    ASSERT_EQ(http.sent.size(), 3);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(http.sent[1].url,
              kGitHubSearch + QStringLiteral("?per_page=20&q=is%3Aopen%20is%3Apr%20author%3Aexample-user%20archived%3Afalse"));
    EXPECT_FALSE(http.sent[0].headers.contains(QStringLiteral("Authorization"))) << "an empty token sends none";
    EXPECT_EQ(http.sent[0].headers.value(QStringLiteral("User-Agent")), QStringLiteral("vetra-desktop"));
    EXPECT_EQ(http.sent[0].timeout, 8);
    githubGather(http, QStringLiteral("u"), QStringLiteral("tok"));
    EXPECT_EQ(http.sent.last().headers.value(QStringLiteral("Authorization")), QStringLiteral("Bearer tok"));

    FakeHTTP none;
    const auto blank = githubGather(none, QStringLiteral("   "));
    EXPECT_EQ(blank.reason, QStringLiteral("No GitHub username set."));
    EXPECT_TRUE(none.sent.isEmpty());
}

TEST(GitHubDay, Answers) {
    const auto timeout = HTTPTransportError(QStringLiteral("The request timed out."), QStringLiteral("4"));
    using A = FakeHTTP::Answer;
    struct Case {
        const char* what;
        QList<A> answers;
        bool ok;
        std::optional<QString> reason;
        bool rateLimited;
        qsizetype items;
    };
    const A ok1 = HTTPResponse::withJSON(200, githubResults({githubPr(1, "https://github.com/team/app/pull/1")}));
    const A ok2 = HTTPResponse::withJSON(200, githubResults({githubPr(2, "https://github.com/team/app/pull/2")}));
    const Case cases[] = {
        {"401 then two answers", {HTTPResponse::withText(401, "no"), ok1, ok2}, true, {}, false, 2},
        {"500, 401, 403", {HTTPResponse::withText(500, "x"), HTTPResponse::withText(401, "x"), HTTPResponse::withText(403, "x")},
         false, QStringLiteral("GitHub answered 500."), true, 0},
        {"403 then answers", {HTTPResponse::withText(403, "x"), ok1, ok2}, true, {}, true, 2},
        {"time-outs", {timeout, timeout, timeout}, false, QStringLiteral("GitHub did not answer in time."), false, 0},
        {"no route", {HTTPTransportError(QStringLiteral("refused"), QStringLiteral("1")), timeout, timeout}, false,
         QStringLiteral("No route to GitHub."), false, 0},
        {"undecodable", {HTTPResponse::withText(200, "<html>"), HTTPResponse::withText(422, "x"), HTTPResponse::withText(429, "x")},
         false, QStringLiteral("GitHub answered 200."), true, 0},
        {"the same page twice", {ok1, ok1, HTTPResponse::withJSON(200, githubResults({}))}, true, {}, false, 1},
    };
    for (const Case& c : cases) {
        FakeHTTP http;
        for (const A& a : c.answers) http.on(kGitHubSearch, a);
        const auto outcome = githubGather(http);
        EXPECT_EQ(outcome.ok, c.ok) << c.what;
        EXPECT_EQ(outcome.reason, c.reason) << c.what;
        EXPECT_EQ(outcome.rateLimited, c.rateLimited) << c.what;
        EXPECT_EQ(outcome.items.size(), c.items) << c.what;
    }
}

TEST(GitHubDay, Mapping) {
    GitHubDay::SearchResponse r;
    GitHubDay::SearchItem noId;
    noId.number = 42;
    noId.title = QStringLiteral("  Fix crash\n");
    noId.html_url = QStringLiteral("https://github.com/team/app/pull/42");
    noId.repository_url = QStringLiteral("https://api.github.com/repos/team/app");
    GitHubDay::SearchItem bare = noId;
    bare.html_url = QStringLiteral("https://github.com/team/app/pull/43");
    bare.repository_url.reset();
    bare.number.reset();
    GitHubDay::SearchItem draft = noId;
    draft.html_url = QStringLiteral("https://github.com/team/app/pull/44");
    draft.draft = true;
    GitHubDay::SearchItem untitled = noId;
    untitled.title = QString();
    GitHubDay::SearchItem plainHttp = noId;
    plainHttp.id = 7;
    plainHttp.html_url = QStringLiteral("http://github.example/pull/7");
    r.items = QList<GitHubDay::SearchItem>{noId, bare, draft, untitled, plainHttp};

    const auto review = GitHubDay::mapItems(r, GitHubDay::Kind::review);
    ASSERT_EQ(review.size(), 3) << "a draft awaiting review and an untitled result are dropped";
    EXPECT_EQ(review[0].id, QStringLiteral("github:review:https://github.com/team/app/pull/42"));
    EXPECT_EQ(review[0].sourceLabel, QStringLiteral("GitHub, team/app"));
    EXPECT_EQ(review[0].note, QStringLiteral("Waiting on your review #42"));
    EXPECT_EQ(review[0].title, QStringLiteral("Fix crash"));
    EXPECT_EQ(review[0].estimateMin, 45);
    EXPECT_EQ(review[0].priority, DayPriority::p1);
    EXPECT_EQ(review[0].writeBack, DayWriteBack::none);
    EXPECT_EQ(review[1].sourceLabel, QStringLiteral("GitHub"));
    EXPECT_EQ(review[1].note, QStringLiteral("Waiting on your review"));
    EXPECT_EQ(review[2].id, QStringLiteral("github:review:7"));
    EXPECT_FALSE(review[2].link.has_value()) << "a page address that is not https is not opened";

    const auto authored = GitHubDay::mapItems(r, GitHubDay::Kind::authored);
    EXPECT_EQ(authored.size(), 4) << "the user's own draft is listed";
    EXPECT_EQ(authored[0].estimateMin, 20);
    EXPECT_EQ(authored[0].priority, DayPriority::p2);
    EXPECT_EQ(authored[0].note, QStringLiteral("Your pull request #42"));
    EXPECT_EQ(GitHubDay::repoOf(QStringLiteral("https://api.github.com/repos/team/app/")), QStringLiteral("team/app"));
    EXPECT_FALSE(GitHubDay::repoOf(std::nullopt));

    // Items without a link are told apart by id, which names the search.
    const auto deduped = GitHubDay::dedupe(review + authored);
    EXPECT_EQ(deduped.size(), 5);
    EXPECT_EQ(deduped[0].note, QStringLiteral("Waiting on your review #42")) << "the first search's words stay";
}
