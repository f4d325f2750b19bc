#include "VetraNative/Setup/TruthService.h"

#include <gtest/gtest.h>

using namespace vetra;
using Row = SetupTruth::Row;

TEST(TruthService, CapabilitiesBecomeSetupRowsInReportOrder) {
    struct Case {
        const char* state;
        std::optional<TruthService::Capability::Fix> fix;
        Row::State wantState;
        std::optional<Row::Fix> wantFix;
    };
    const QList<Case> cases = {
        {"live", std::nullopt, Row::State::live, std::nullopt},
        {"demo", TruthService::Capability::Fix{"Open", "card", "mail"}, Row::State::demo,
         Row::Fix{Row::FixKind::card, "mail", "Open"}},
        {"not_set_up", TruthService::Capability::Fix{"Connect", "connection", "gmail"}, Row::State::not_set_up,
         Row::Fix{Row::FixKind::connection, "gmail", "Connect"}},
        {"not_set_up", TruthService::Capability::Fix{"Read", "url", "https://example.com"}, Row::State::not_set_up,
         Row::Fix{Row::FixKind::url, "https://example.com", "Read"}},
        {"live", TruthService::Capability::Fix{"Sync now", "retry", "sync"}, Row::State::live,
         Row::Fix{Row::FixKind::sync, "sync", "Sync now"}},
        {"broken", TruthService::Capability::Fix{"Look", "teleport", "x"}, Row::State::not_set_up,
         Row::Fix{Row::FixKind::card, "x", "Look"}},
    };
    TruthService::Report report;
    report.summary = "2 live, 1 on samples, 3 not set up.";
    report.generatedAt = 1234;
    for (int i = 0; i < cases.size(); ++i)
        report.rows.append({QString::number(i), QStringLiteral("Row %1").arg(i), cases[i].state, "detail",
                            i == 2 ? std::optional<QString>("Needs a key") : std::nullopt, cases[i].fix});
    const SetupTruth truth = TruthService::toSetupTruth(report);
    EXPECT_EQ(truth.summary, report.summary);
    EXPECT_TRUE(truth.degraded.isEmpty());
    ASSERT_EQ(truth.rows.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(truth.rows[i].id, QString::number(i));
        EXPECT_EQ(truth.rows[i].state, cases[i].wantState);
        EXPECT_EQ(truth.rows[i].fix, cases[i].wantFix);
    }
    EXPECT_EQ(truth.rows[2].need, "Needs a key");
    EXPECT_EQ(truth.rows[0].need, std::nullopt);
}
