#include "VetraCore/GitHub/GitHubContrib.h"

#include "../Connections/FakeHTTP.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

QList<ContribDay> run(const QString& lastDate, const QList<qint64>& counts) {
    QList<ContribDay> days;
    for (qsizetype i = 0; i < counts.size(); ++i)
        days.append(ContribDay{GitHubContrib::addDays(lastDate, i - counts.size() + 1), counts[i], counts[i] ? 2 : 0});
    return days;
}

} // namespace

TEST(GitHubContrib, DatesAndLevels) {
    EXPECT_EQ(GitHubContrib::addDays("2024-02-28", 1), QStringLiteral("2024-02-29"));
    EXPECT_EQ(GitHubContrib::addDays("2024-03-01", -1), QStringLiteral("2024-02-29"));
    EXPECT_EQ(GitHubContrib::addDays("soon", 1), QStringLiteral("soon"));
    EXPECT_EQ(GitHubContrib::level(0, 10), 0);
    EXPECT_EQ(GitHubContrib::level(1, 10), 1);
    EXPECT_EQ(GitHubContrib::level(10, 10), 4);
    EXPECT_EQ(GitHubContrib::level(30, 10), 4);
}

TEST(GitHubContrib, Streaks) {
    struct Case {
        QList<qint64> counts; // ending today
        qint64 current;
        qint64 longest;
    };
    const QList<Case> cases{
        {{1, 1, 1, 1, 1, 0}, 5, 5},
        {{1, 1, 1, 1, 1, 2}, 6, 6},
        {{0, 3, 0}, 1, 1},
        {{1, 1, 1, 0, 1, 0, 0}, 0, 3},
    };
    for (const Case& c : cases) {
        const auto s = GitHubContrib::streaks(run("2025-06-10", c.counts), "2025-06-10");
        EXPECT_EQ(s, (GitHubStreaks{c.current, c.longest}));
    }
    // A missing date splits the run; days after today never count; the larger twin decides.
    QList<ContribDay> gap{{"2025-06-07", 1, 1}, {"2025-06-09", 1, 1}, {"2025-06-10", 1, 1}, {"2025-06-11", 9, 4}};
    EXPECT_EQ(GitHubContrib::streaks(gap, "2025-06-10"), (GitHubStreaks{2, 2}));
    QList<ContribDay> twins{{"2025-06-09", 0, 0}, {"2025-06-09", 2, 1}, {"2025-06-10", 0, 0}};
    EXPECT_EQ(GitHubContrib::streaks(twins, "2025-06-10").current, 1);
}

TEST(GitHubContrib, GridEndsOnTodaysWeekday) {
    // 2025-06-11 is a Wednesday.
    const auto g = GitHubContrib::grid({{"2025-06-11", 3, 2}}, "2025-06-11", 53);
    ASSERT_EQ(g.size(), 53);
    EXPECT_EQ(g.last().size(), 7);
    EXPECT_TRUE(g.last()[3]);
    EXPECT_EQ(g.last()[3]->count, 3);
    EXPECT_FALSE(g.last()[4]);
    EXPECT_EQ(g.first()[0]->date, GitHubContrib::addDays("2025-06-11", -(52 * 7 + 3)));
    EXPECT_TRUE(GitHubContrib::grid({}, "2025-06-11", 0).isEmpty());
    EXPECT_TRUE(GitHubContrib::grid({}, "June", 5).isEmpty());
}

TEST(GitHubContrib, TextsAndTotals) {
    EXPECT_EQ(GitHubContrib::label({"2024-06-03", 3, 2}), QStringLiteral("3 contributions on Mon, Jun 3"));
    EXPECT_EQ(GitHubContrib::label({"2024-06-03", 2500, 4}), QStringLiteral("2,500 contributions on Mon, Jun 3"));
    EXPECT_EQ(GitHubContrib::label({"2024-06-03", 0, 0}), QStringLiteral("No contributions on Mon, Jun 3"));
    const double m = 60'000;
    const QList<std::pair<double, QString>> agos{{59 * m, "59m ago"}, {60 * m, "1h ago"}, {2159 * m, "35h ago"},
                                                 {2160 * m, "1d ago"}, {-5 * m, "just now"}, {0.5 * m, "just now"}};
    for (const auto& [age, text] : agos)
        EXPECT_EQ(GitHubContrib::ago(1e12, 1e12 + age), text);
    EXPECT_EQ(GitHubContrib::yearTotal({{"2024-12-31", 5, 2}, {"2025-01-01", 2, 1}, {"2025-01-02", 9, 4}}, "2025-01-01"), 2);
    const auto after = run("2025-06-10", {1, 1, 1});
    EXPECT_EQ(GitHubContrib::streakKept(run("2025-06-10", {1, 1, 0}), after, "2025-06-10"), QStringLiteral("Streak kept: 3 days"));
    EXPECT_FALSE(GitHubContrib::streakKept(std::nullopt, after, "2025-06-10"));
    EXPECT_FALSE(GitHubContrib::streakKept(after, after, "2025-06-10"));
    EXPECT_FALSE(GitHubContrib::streakKept(run("2025-06-10", {0, 0}), run("2025-06-10", {0, 1}), "2025-06-10"));
}

TEST(GitHubContrib, UserNamesFollowGitHubsRule) {
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {" octocat ", "octocat"},
        {"@octocat", "octocat"},
        {"https://github.com/Octo-Cat/", "Octo-Cat"},
        {"https://github.com/octocat?tab=repositories", std::nullopt},
        {QString(39, QLatin1Char('a')), QString(39, QLatin1Char('a'))},
        {QString(40, QLatin1Char('a')), std::nullopt},
        {"-octo", std::nullopt},
        {"octo-", std::nullopt},
        {"oc--to", std::nullopt},
        {"octo_cat", std::nullopt},
        {"öcto", std::nullopt},
        {"octo cat", std::nullopt},
        {"../../x", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& [raw, name] : cases)
        EXPECT_EQ(GitHubContrib::username(raw), name) << raw.toStdString();
    EXPECT_EQ(GitHubContrib::pageURL("octocat", "https://h"), QStringLiteral("https://h/users/octocat/contributions"));
    EXPECT_EQ(GitHubContrib::fallbackURL("octocat", "https://j"), QStringLiteral("https://j/v4/octocat?y=last"));
}

TEST(GitHubContrib, ReadsThePage) {
    const QString html = QStringLiteral(R"(
        <td class="ContributionCalendar-day" data-date="2025-06-02" data-level="3" id="c2"></td>
        <td data-date="2025-06-01" class="ContributionCalendar-day" data-level="1" id="c1"></td>
        <td class="ContributionCalendar-day" data-date="2025-06-3" data-level="1" id="c9"></td>
        <td class="ContributionCalendar-day" data-date="2025-06-04" data-level="2"></td>
        <td class="Other" data-date="2025-06-05" data-level="2"></td>
        <tool-tip for="c1" class="sr-only">1,234 contributions on June 1st.</tool-tip>
        <tool-tip for="c2">No contributions on June 2nd.</tool-tip>)");
    const auto days = GitHubContrib::parseHTML(html);
    ASSERT_TRUE(days);
    EXPECT_EQ(*days, (QList<ContribDay>{{"2025-06-01", 1234, 1}, {"2025-06-02", 0, 0}, {"2025-06-04", 2, 2}}));
    EXPECT_FALSE(GitHubContrib::parseHTML(QStringLiteral("<html></html>")));
    EXPECT_EQ(GitHubContrib::decodeFallback(R"({"contributions":[{"date":"bad","count":1,"level":1}]})"),
              QList<ContribDay>{});
    EXPECT_FALSE(GitHubContrib::decodeFallback(R"({"contributions":[]})"));
    EXPECT_EQ(GitHubContrib::decodeFallback(R"({"contributions":[{"date":"2025-06-01","count":-3,"level":2}]})"),
              (QList<ContribDay>{{"2025-06-01", 0, 0}}));
}

TEST(GitHubContrib, FetchAsksTheThirdPartyOnlyWhenAllowed) {
    FakeHTTP http;
    const auto fetch = [&](bool fallback) {
        return vetra::test::run(GitHubContrib::fetch("octocat", http, fallback, "https://h", "https://j"));
    };
    const auto kind = [](const std::exception_ptr& e) -> std::optional<GitHubError::Kind> {
        try {
            std::rethrow_exception(e);
        } catch (const GitHubError& g) {
            return g.kind();
        } catch (...) {
            return std::nullopt;
        }
    };
    http.onText("https://h/", 404, "");
    EXPECT_EQ(kind(fetch(true).error), GitHubError::Kind::noSuchUser);
    http.onText("https://h/", 200, "<html>no calendar</html>");
    EXPECT_EQ(kind(fetch(false).error), GitHubError::Kind::unreadable);
    EXPECT_EQ(http.sent.size(), 2);
    http.onText("https://h/", 503, "");
    http.onText("https://j/", 200, R"({"contributions":[{"date":"2025-06-01","count":2,"level":1}]})");
    const auto viaService = fetch(true);
    ASSERT_TRUE(viaService.value);
    EXPECT_EQ(viaService.value->size(), 1);
    EXPECT_EQ(http.sent.last().url, QStringLiteral("https://j/v4/octocat?y=last"));
    EXPECT_EQ(http.sent.last().headers.value("accept"), QStringLiteral("application/json"));
    // A name that breaks GitHub's rule never reaches an address.
    const auto sentBefore = http.sent.size();
    EXPECT_TRUE(vetra::test::run(GitHubContrib::fetch("../x", http, true, "https://h", "https://j")).error);
    EXPECT_EQ(http.sent.size(), sentBefore);
}
