#include "VetraCore/AgentsScreen/AgentsLive.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
AgentRow row(AgentLiveState state, AgentRow::Origin origin = AgentRow::Origin::external) {
    AgentRow r;
    r.key = "live:s";
    r.origin = origin;
    r.activity.state = state;
    r.startedAt = 1'000'000;
    r.title = "api";
    return r;
}
} // namespace

TEST(AgentsLiveWords, ActivityAndRowWords) {
    EXPECT_EQ(AgentsLive::activityWords(std::nullopt), "idle");
    EXPECT_EQ(AgentsLive::activityWords(AgentActivity{AgentLiveState::tool, QString(" Bash "), {}}), "running Bash");
    EXPECT_EQ(AgentsLive::activityWords(AgentActivity{AgentLiveState::tool, QString("  "), {}}), "running a tool");
    EXPECT_EQ(AgentsLive::activityWords(AgentActivity{AgentLiveState::waiting, {}, {}}), "waiting for you");
    AgentAppSession failed;
    failed.phase = AgentAppPhase::failed;
    EXPECT_EQ(AgentsLive::endWords(failed), "could not finish");

    AgentRow app = row(AgentLiveState::finished, AgentRow::Origin::app);
    app.activity.text = "stopped";
    EXPECT_EQ(AgentsLive::rowWords(app), "finished"); // no end time: the activity's words
    app.endedAt = 5;
    EXPECT_EQ(AgentsLive::rowWords(app), "stopped");
}

TEST(AgentsLiveWords, Durations) {
    struct Case {
        double ms;
        const char* want;
    };
    const Case elapsed[] = {{59'499, "59s"},       {59'500, "1m 0s"},  {3'599'000, "59m 59s"},
                            {3'600'000, "1h 0m"},  {7'500'000, "2h 5m"}, {-5'000, "0s"}};
    for (const Case& c : elapsed)
        EXPECT_EQ(AgentsLive::elapsed(0, c.ms), c.want) << c.ms;

    const double now = 100'000'000;
    const Case ago[] = {{-60'000, "just now"}, {29'000, "just now"},       {30'000, "1m ago"},
                        {89.5 * 60'000, "2h ago"}, {24 * 3'600'000.0, "yesterday"}, {35 * 3'600'000.0, "yesterday"},
                        {50 * 3'600'000.0, "2d ago"}};
    for (const Case& c : ago)
        EXPECT_EQ(AgentsLive::ago(now - c.ms, now), c.want) << c.ms;
    EXPECT_EQ(AgentsLive::ago(0, now), "unknown");
    EXPECT_EQ(AgentsLive::ago(std::nan(""), now), "unknown");

    EXPECT_EQ(AgentsLive::untilWords(now - 1, now), "under a minute");
    EXPECT_EQ(AgentsLive::untilWords(now + 5 * 60'000, now), "5m");
    EXPECT_EQ(AgentsLive::untilWords(now + 60 * 60'000, now), "1h 0m");
}

TEST(AgentsLiveWords, TokensAndMoney) {
    EXPECT_EQ(AgentsLive::countTokens(999), "999 tokens");
    EXPECT_EQ(AgentsLive::countTokens(1000), "1.0k tokens");
    EXPECT_EQ(AgentsLive::countTokens(12345), "12.3k tokens");
    EXPECT_EQ(AgentsLive::countTokens(0), "");
    EXPECT_EQ(AgentsLive::countTokens(std::nullopt), "");
    EXPECT_EQ(AgentsLive::dollars(1.5), "$2");
    EXPECT_EQ(AgentsLive::dollars(2.49), "$2");
    EXPECT_EQ(AgentsLive::dollars(0.456), "$0.46");
    EXPECT_EQ(AgentsLive::dollars(0.999), "$1.00");
    EXPECT_EQ(AgentsLive::dollars(0), "$0.00");
    EXPECT_EQ(AgentsLive::costLine(1234567, 99, std::nullopt).text, "1,234,567 tokens this week");
    const auto line = AgentsLive::costLine(1, 99, CostParts{0.5, 12.4, 30, 2});
    EXPECT_EQ(line.text, "$12 of output at API list price");
    EXPECT_EQ(line.title, "Output $12, input $0.50, cache reads $30, cache writes $2. Cache reads are most of it and "
                          "a subscription does not charge them, which is why the headline here is the output spend "
                          "and not the total.");
}

TEST(AgentsLiveWords, StatusLines) {
    const double now = 1'000'000 + 192'000;
    AgentRow failed = row(AgentLiveState::finished, AgentRow::Origin::app);
    failed.activity.text = "failed";
    failed.endedAt = 1'000'000 + 65'000;
    EXPECT_EQ(AgentsLive::statusLine(failed, now), "could not finish after 1m 5s");

    AgentRow ext = row(AgentLiveState::finished);
    ext.lastActivityAt = now - 120'000;
    EXPECT_EQ(AgentsLive::statusLine(ext, now), "3m 12s \u00B7 2m ago");

    AgentRow busy = row(AgentLiveState::tool);
    busy.turns = 1;
    busy.tokens = 1500;
    busy.partial = true;
    EXPECT_EQ(AgentsLive::statusLine(busy, now), "3m 12s \u00B7 1 turn \u00B7 1.5k tokens so far");
    busy.turns = 2;
    busy.partial = false;
    EXPECT_EQ(AgentsLive::statusLine(busy, now), "3m 12s \u00B7 2 turns \u00B7 1.5k tokens");
}

TEST(AgentsLiveWords, CardsAndPaths) {
    const double now = 1'000'000;
    AgentRow ext = row(AgentLiveState::waiting);
    ext.model = "opus";
    const AgentRowCard card = AgentsLive::describeRow(ext, now);
    EXPECT_EQ(card.chips, (QStringList{"claude", "opus", "needs you"}));
    EXPECT_EQ(card.actions, QStringList{"Open in its terminal"});
    ext.host = SessionHost{QStringLiteral("Konsole"), true};
    EXPECT_EQ(AgentsLive::describeRow(ext, now).actions, QStringList{"Open in Konsole"});
    EXPECT_EQ(card.note, "Started outside Pindle, so stop it in its own terminal");

    AgentRow app = row(AgentLiveState::thinking, AgentRow::Origin::app);
    app.canStop = true;
    app.sample = true;
    app.title.clear();
    app.cwd = "/home/ana/src/api";
    const AgentRowCard appCard = AgentsLive::describeRow(app, now);
    EXPECT_EQ(appCard.title, "~/src/api");
    EXPECT_EQ(appCard.actions, (QStringList{"Open in its terminal", "Stop"}));
    EXPECT_EQ(appCard.note, std::nullopt);
    EXPECT_EQ(appCard.chips, (QStringList{"claude", "sample run"}));

    EXPECT_EQ(AgentsLive::shortPath(""), "home");
    EXPECT_EQ(AgentsLive::shortPath("/Users/ana/x"), "~/x");
    EXPECT_EQ(AgentsLive::shortPath("/srv/home/ana"), "/srv/home/ana");

    EXPECT_EQ(AgentsLive::describeCard({}, now), "no session running on this machine");
    EXPECT_EQ(AgentsLive::describeCard({ext, app}, now),
              "api [claude opus needs you] waiting for you \u00B7 0s (Started outside Pindle, so stop it in its own "
              "terminal)\n~/src/api [claude sample run] thinking \u00B7 0s");
}

TEST(AgentsLiveWords, MissingTools) {
    const CliFound unknown{false, false, false};
    const CliFound none{true, false, false};
    const CliFound codexOnly{true, false, true};
    EXPECT_EQ(AgentsLive::cliMeta(unknown), "");
    EXPECT_EQ(AgentsLive::cliMeta(CliFound{true, true, true}), "Claude Code and Codex");
    EXPECT_EQ(AgentsLive::cliMeta(codexOnly), "Codex");
    EXPECT_EQ(AgentsLive::cliMeta(none), "Claude Code not found");
    EXPECT_EQ(AgentsLive::missingCli(codexOnly), std::nullopt);
    ASSERT_TRUE(AgentsLive::missingCli(none));
    EXPECT_EQ(AgentsLive::missingCli(none)->command, "npm install -g @anthropic-ai/claude-code");
    EXPECT_EQ(AgentsLive::cannotRun(unknown, AgentKind::codex), std::nullopt);
    EXPECT_EQ(AgentsLive::cannotRun(codexOnly, AgentKind::codex), std::nullopt);
    EXPECT_EQ(AgentsLive::cannotRun(codexOnly, AgentKind::gemini), "Claude Code is not installed. Set the path in Setup.");
    EXPECT_EQ(AgentsLive::cannotRun(none, AgentKind::codex), "Codex is not installed. Set the path in Setup.");
}
