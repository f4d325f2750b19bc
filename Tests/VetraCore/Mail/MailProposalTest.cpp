#include "VetraCore/Mail/MailProposal.h"
#include "../Connections/FakeHTTP.h"
#include "VetraCore/Mail/MailErrors.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

QCoro::Task<JSONObject> answered(JSONObject o) { co_return o; }
QCoro::Task<JSONObject> failing(QString why) {
    throw MailFailure(why);
    co_return JSONObject{};
}

MailProposal proposal(std::function<QCoro::Task<JSONObject>()> run, int* runs = nullptr) {
    ProposalTarget target;
    target.messageId = "m1";
    return MailProposal(ProposalKind::archive, "Archive this mail", "Remove INBOX.", target, std::nullopt,
                        true, [run, runs] {
                            if (runs) ++*runs;
                            return run();
                        });
}

ApprovalOutcome ask(ApprovalGate& gate, MailProposal p) { return *run(gate.request(std::move(p))).value; }

} // namespace

TEST(MailProposal, FreshLowerCaseIdsAndKindTexts) {
    const MailProposal a = proposal([] { return answered({}); });
    const MailProposal b = proposal([] { return answered({}); });
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_EQ(a.id, a.id.toLower());
    EXPECT_EQ(rawValue(ProposalKind::createDraft), "mail.createDraft");
    EXPECT_EQ(parseProposalKind("mail.addLabel"), ProposalKind::addLabel);
    EXPECT_FALSE(parseProposalKind("addLabel"));
}

TEST(MailProposal, OutcomeStatusAndProposalForEveryCase) {
    const MailProposal p = proposal([] { return answered({}); });
    const ApprovalOutcome outcomes[] = {ApprovalOutcome::approved(p, {{"ok", true}}),
                                        ApprovalOutcome::denied(p, QString("no")),
                                        ApprovalOutcome::pending(p)};
    const QString statuses[] = {"approved", "denied", "pending"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[i].status(), statuses[i]);
        EXPECT_EQ(outcomes[i].proposal().id, p.id);
    }
}

TEST(MailProposal, ApproveAllRunsOnceAndTurnsFailuresIntoDenials) {
    ApproveAll gate;
    EXPECT_EQ(gate.name(), "approve-all");
    int runs = 0;
    const ApprovalOutcome ok = ask(gate, proposal(
                                             [] {
                                                 return answered({{"ok", true}, {"id", "m1"}});
                                             },
                                             &runs));
    EXPECT_EQ(ok.status(), "approved");
    EXPECT_EQ(ok.result().value("id"), JSONValue("m1"));
    EXPECT_EQ(runs, 1);

    runs = 0;
    const ApprovalOutcome thrown = ask(gate, proposal([] { return failing("Gmail said no."); }, &runs));
    EXPECT_EQ(thrown.status(), "denied");
    EXPECT_EQ(thrown.reason(), QString("Gmail said no."));
    EXPECT_EQ(runs, 1);
}

// A change that answers {"ok": false} did not happen, so it is never reported as approved.
TEST(MailProposal, ApproveAllDeniesAChangeThatSaysItDidNotHappen) {
    ApproveAll gate;
    const ApprovalOutcome withDetail =
        ask(gate, proposal([] {
                return answered({{"ok", false}, {"id", "x"}, {"detail", "no such fixture"}});
            }));
    EXPECT_EQ(withDetail.status(), "denied");
    EXPECT_EQ(withDetail.reason(), QString("no such fixture"));
    const ApprovalOutcome bare = ask(gate, proposal([] { return answered({{"ok", false}}); }));
    EXPECT_EQ(bare.status(), "denied");
    EXPECT_TRUE(bare.reason().has_value());
}

TEST(MailProposal, DenyAllKeepsAnEmptyReasonAndRunsNothing) {
    DenyAll gate("");
    int runs = 0;
    const ApprovalOutcome o = ask(gate, proposal([] { return answered({}); }, &runs));
    EXPECT_EQ(gate.name(), "deny-all");
    EXPECT_EQ(o.status(), "denied");
    ASSERT_TRUE(o.reason().has_value());
    EXPECT_TRUE(o.reason()->isEmpty());
    EXPECT_EQ(runs, 0);
}

TEST(MailProposal, HoldForApprovalKeepsNothing) {
    HoldForApproval gate;
    int runs = 0;
    const MailProposal p = proposal([] { return answered({}); }, &runs);
    EXPECT_EQ(ask(gate, p).status(), "pending");
    EXPECT_EQ(ask(gate, p).status(), "pending");
    EXPECT_EQ(gate.name(), "hold");
    EXPECT_EQ(runs, 0);
}

TEST(MailProposal, RecordingGateListsInOrderUntilCleared) {
    RecordingGate gate;
    const MailProposal a = proposal([] { return answered({}); });
    const MailProposal b = proposal([] { return answered({}); });
    EXPECT_EQ(ask(gate, a).status(), "pending");
    const QList<MailProposal> before = gate.proposals();
    EXPECT_EQ(ask(gate, b).status(), "pending");
    ASSERT_EQ(gate.proposals().size(), 2);
    EXPECT_EQ(gate.proposals()[0].id, a.id);
    EXPECT_EQ(gate.proposals()[1].id, b.id);
    EXPECT_EQ(before.size(), 1);
    gate.clear();
    EXPECT_TRUE(gate.proposals().isEmpty());
}

TEST(MailIds, OnlyPlainWordsOfAtMost64Pass) {
    const std::pair<QString, bool> cases[] = {{"18c2f0a9b1d4e5f6", true},
                                              {"Label_12", true},
                                              {"r-123_abc", true},
                                              {QString(64, 'a'), true},
                                              {QString(65, 'a'), false},
                                              {"", false},
                                              {"../drafts/x/send", false},
                                              {"a/b", false},
                                              {"a b", false},
                                              {"a%2Fb", false},
                                              {"a?b=c", false},
                                              {QString("a\nb"), false},
                                              {QString::fromUtf8("é"), false}};
    for (const auto& [id, ok] : cases) {
        EXPECT_EQ(MailIds::valid(id), ok) << id.toStdString();
        if (!ok) {
            EXPECT_THROW(MailIds::pathPart("message", id), MailIdError);
        }
    }
    EXPECT_EQ(MailIds::pathPart("thread", "abc-_9"), "abc-_9");
    try {
        MailIds::checked("message", "../drafts/x/send");
        FAIL();
    } catch (const MailIdError& e) {
        EXPECT_TRUE(e.description().contains("message id \"../drafts/x/send\""))
            << e.description().toStdString();
    }
}
