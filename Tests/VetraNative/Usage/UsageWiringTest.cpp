// How the run builds and starts the agents' usage meters: both meters over the run's store and
// panel, and the Claude Code meter taking the session store's transcript feed at its start,
// which comes before the session store's.
#include "VetraNative/Usage/UsageWiring.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Usage/CodexUsageService.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(UsageWiring, BuildsBothMetersOverTheRunsPanelAndStartsTheClaudeOneOnTheSessionsFeed) {
    test::TempDir dir;
    VetraStore store(dir.file(QStringLiteral("data")));
    TileContext ctx;
    UsageService::Paths paths;
    paths.claudeHome = dir.file(QStringLiteral(".claude"));
    paths.dataDir = dir.file(QStringLiteral("data"));
    UsageWiring::Meters meters = UsageWiring::build(store, ctx, paths);
    ASSERT_NE(meters.claude, nullptr);
    ASSERT_NE(meters.codex, nullptr);
    EXPECT_EQ(&meters.claude->context(), &ctx);

    SessionStore sessions;
    EXPECT_FALSE(sessions.onClaudeFiles);
    UsageWiring::start(meters.claude.get(), nullptr, sessions);
    EXPECT_TRUE(sessions.onClaudeFiles) << "the Claude Code meter follows the transcripts";

    SessionStore none;
    UsageWiring::start(nullptr, nullptr, none);
    EXPECT_FALSE(none.onClaudeFiles) << "without a meter nothing takes the feed";
}
