#include "MailTestValues.h"
#include "VetraCore/Mail/Triage.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {
MailAddress addr(const QString& e) { return MailAddress{std::nullopt, e}; }
} // namespace

TEST(TriageChecks, Signals) {
    struct Case {
        std::function<void(MailMessage&)> change;
        QStringList expected;
    };
    const Case cases[] = {
        {[](MailMessage& m) { m.to.clear(); }, {}},
        {[](MailMessage& m) {
             m.to = {addr("a@x"), addr("b@x"), addr("c@x")};
             m.cc = {addr("d@x")};
         },
         {"cc-ed"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.cc = {addr("d@x")};
         },
         {"cc-ed"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["auto-submitted"] = "no";
         },
         {"bulk-mail"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["precedence"] = "Bulk";
         },
         {}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["list-unsubscribe"] = "<x>";
             m.headers["list-id"] = "l";
         },
         {"has-unsubscribe", "mailing-list"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["authentication-results"] = "x; DKIM=none";
         },
         {"auth-failed"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["x-priority"] = "1 (Highest)";
         },
         {}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["x-priority"] = "1";
         },
         {"marked-high-priority"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["importance"] = "HIGH";
         },
         {"marked-high-priority"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.subject = "INVITATION: standup";
         },
         {"calendar-invite"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.subject = "Re: Invitation: standup";
         },
         {}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["x-spam-score"] = " 7 ";
         },
         {"spam-scored"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["x-spam-score"] = "4.9";
         },
         {}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["x-spam-score"] = "5.0";
         },
         {"spam-scored"}},
        {[](MailMessage& m) {
             m.to.clear();
             m.headers["x-spam-score"] = "n/a";
         },
         {}},
        {[](MailMessage& m) {
             m.to.clear();
             m.hasAttachments = true;
             m.threadSize = 2;
         },
         {"has-attachments", "thread-of-2"}},
        {[](MailMessage&) {}, {"direct-to-me"}},
    };
    for (const Case& c : cases) {
        MailMessage m = mailMessage("m");
        c.change(m);
        EXPECT_EQ(Triage::mailSignals(m), c.expected) << c.expected.join(",").toStdString();
    }
}

TEST(TriageChecks, QuotesAreComparedLoosely) {
    const QString body = "Please don't wait - it's the last\nchance to reply by Friday.";
    EXPECT_TRUE(Triage::isVerbatim(QString::fromUtf8("don’t wait — it’s the LAST chance"), body));
    EXPECT_TRUE(Triage::isVerbatim(QString::fromUtf8("“reply”"), "say \"reply\""));
    EXPECT_FALSE(Triage::isVerbatim("don't wait ... chance", body));
    EXPECT_FALSE(Triage::isVerbatim("        ", body));
    EXPECT_EQ(Triage::normalise("  A\t\nB  "), "a b");
}

TEST(TriageChecks, Penalty) {
    const std::tuple<double, int, double> cases[] = {{0.9, 1, 0.5},  {0.7, 1, 0.39}, {0.9, 2, 0.27},
                                                     {0.8, 2, 0.24}, {1.0, 3, 0.17}, {0.9, 5, 0.05},
                                                     {0.0, 1, 0.05}, {0.0, 0, 0.0}};
    for (const auto& [confidence, bad, expected] : cases)
        EXPECT_DOUBLE_EQ(Triage::penalise(confidence, bad), expected) << confidence << " " << bad;
}

TEST(TriageChecks, FinaliseKeepsTasksAndChecksEveryQuote) {
    const MailMessage m = mailMessage("m", "s", "Send the plan by Friday. Book the room.");
    const MessageTriage row{
        "other-id",
        Urgency::today,
        Category::action_needed,
        "Plan and room",
        {ExtractedTask{"Send plan", std::nullopt, std::nullopt, "Send the plan by Friday"},
         ExtractedTask{"Book", std::nullopt, std::nullopt, "Book the big hall"},
         ExtractedTask{"Call", std::nullopt, std::nullopt, "Call the vendor today"}},
        true,
        ReplyTone::quick_ack,
        0.8};
    const TriagedMessage t = Triage::finalise(m, row, ModelTier::heavy, "claude-opus-5");
    EXPECT_EQ(t.verdict.tasks.size(), 3);
    EXPECT_EQ(t.quoteChecks, (QList<QuoteCheck>{{"Send the plan by Friday", true},
                                                {"Book the big hall", false},
                                                {"Call the vendor today", false}}));
    EXPECT_DOUBLE_EQ(t.verdict.confidence, 0.24);
    EXPECT_DOUBLE_EQ(t.rawConfidence, 0.8);
    EXPECT_EQ(t.tier, "heavy");
    EXPECT_EQ(t.modelId, QString("claude-opus-5"));
    EXPECT_EQ(t.source, VerdictSource::llm);
    EXPECT_EQ(t.verdict.suggestedReplyTone, ReplyTone::quick_ack);
}
