#include "VetraCore/Mail/Prefilter.h"
#include "MailTestValues.h"
#include "PrefilterCorpus.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {
std::optional<Prefilter::Classification> classify(const QString& subject, const QString& body,
                                                  const QString& from = "someone@example.com") {
    return Prefilter::classify(mailMessage("m", subject, body, from));
}
using R = Prefilter::Reason;
} // namespace

TEST(Prefilter, TablesHaveTheirSizes) {
    EXPECT_EQ(Prefilter::bankSenders().size(), 60);
    int dotted = 0, hyphenated = 0;
    for (const QString& s : Prefilter::bankSenders()) {
        if (s.contains("\\.")) ++dotted;
        if (s.contains('-')) ++hyphenated;
    }
    EXPECT_EQ(dotted, 9);
    EXPECT_EQ(hyphenated, 1);
    // Seventeen handles, plus the ok group that holds four.
    EXPECT_EQ(Prefilter::upiHandleSuffixes().count('|') + 1, 21);
    EXPECT_EQ(Prefilter::rawValue(R::card_statement), "card_statement");
    EXPECT_FALSE(Prefilter::parseReason("OTP"));
}

TEST(Prefilter, Rows) {
    const QString bank = "alerts@hdfcbank.example";
    struct Case {
        QString subject, body, from;
        std::optional<R> expected;
        QString rule;
    };
    const Case cases[] = {
        {"Your OTP", "Use 482913 to log in", "x@y.example", R::otp, "otp phrase plus numeric code"},
        {"Your OTP", "Use the code we sent", "x@y.example", std::nullopt, ""},
        {"Your OTP", "Ref 1234567890", "x@y.example", std::nullopt, ""},
        {"Verification code", "Happy 2026 from us", "x@y.example", R::otp, ""},
        {"OTP for login", "482913", bank, R::otp, ""},
        {"Paid", "Sent to shop.owner@okhdfcbank today", "x@y.example", R::upi,
         "upi virtual payment address in the mail"},
        {"Paid", "Sent to shop.owner@notahandle today", "x@y.example", std::nullopt, ""},
        {"Paid", "UPI Ref no: 626017884512", "x@y.example", R::upi, "upi reference number in the mail"},
        {"Paid", "UPI Ref no: 62601", "x@y.example", std::nullopt, ""},
        {"Alert", "Rs. 450 debited via UPI", "x@y.example", R::upi,
         "upi phrase plus an amount and a transaction verb"},
        {"Alert", "Rs. 450 debited", "x@y.example", std::nullopt, ""},
        {"Statement", "Your statement for August is ready. Account ending 4821", bank, R::card_statement,
         "bank sender hdfcbank.example plus statement phrase"},
        {"Notice", "Your account ending 4821 was updated", bank, R::bank,
         "bank sender hdfcbank.example plus account phrase"},
        {"Notice", "INR 5,000 credited", bank, R::bank,
         "bank sender hdfcbank.example plus an amount and a transaction verb"},
        {"Festive offers", "Shop more this season", bank, std::nullopt, ""},
        {"Your e-statement", "The minimum amount due is shown", "x@y.example", R::card_statement,
         "statement subject plus account phrase in body"},
        {"Hello", "Your e-statement: the minimum amount due is shown", "x@y.example", std::nullopt, ""},
        {"Notice", "account ending 4821", "no-at-sign", std::nullopt, ""},
        {"Notice", "account ending 4821", "a@x.example@hdfcbank.example", std::nullopt, ""},
        {"Notice", "account ending 4821", "a@HDFCBANK.example@x.example", R::bank,
         "bank sender HDFCBANK.example plus account phrase"},
    };
    for (const Case& c : cases) {
        const auto got = classify(c.subject, c.body, c.from);
        EXPECT_EQ(got ? std::optional(got->reason) : std::nullopt, c.expected)
            << c.subject.toStdString() << " / " << c.body.toStdString();
        if (got && !c.rule.isEmpty()) {
            EXPECT_EQ(got->rule, c.rule);
        }
    }
}

TEST(Prefilter, LocalVerdicts) {
    const MailMessage otp = mailMessage("o", "OTP", "482913 is your code");
    const TriagedMessage o = Prefilter::localVerdict(otp, *Prefilter::classify(otp));
    EXPECT_EQ(o.verdict.urgency, Urgency::now);
    EXPECT_EQ(o.verdict.category, Category::personal);
    EXPECT_EQ(o.verdict.summary, "One time password, handled on device and never sent to a model.");
    EXPECT_EQ(o.source, VerdictSource::local);
    EXPECT_EQ(o.tier, "none");
    EXPECT_FALSE(o.modelId);
    EXPECT_EQ(o.verdict.confidence, 0.95);
    EXPECT_EQ(o.rawConfidence, 0.95);
    EXPECT_TRUE(o.verdict.tasks.isEmpty());

    const MailMessage card =
        mailMessage("c", "Statement", "Total amount due: Rs. 100\nPayment due date: 05 Oct 2026",
                    "cards@hdfcbank.example");
    const TriagedMessage c = Prefilter::localVerdict(card, *Prefilter::classify(card));
    EXPECT_EQ(c.verdict.urgency, Urgency::this_week);
    EXPECT_EQ(c.verdict.category, Category::fyi);
    ASSERT_EQ(c.verdict.tasks.size(), 1);
    EXPECT_EQ(c.verdict.tasks[0], (ExtractedTask{"Pay the card bill", QString("05 Oct 2026"), QString("me"),
                                                 "Payment due date: 05 Oct 2026"}));
    EXPECT_EQ(c.quoteChecks, (QList<QuoteCheck>{{"Payment due date: 05 Oct 2026", true}}));

    const MailMessage slashes = mailMessage(
        "s", "Statement", "Total amount due\nPayment due date: 05/10/2026", "cards@hdfcbank.example");
    EXPECT_TRUE(Prefilter::localVerdict(slashes, *Prefilter::classify(slashes)).verdict.tasks.isEmpty());
    EXPECT_TRUE(Prefilter::localVerdict(card, {R::bank, ""}).verdict.tasks.isEmpty());
}

TEST(Prefilter, RedactCodes) {
    EXPECT_EQ(Prefilter::redactCodes("code 12345 now"), "code ***** now");
    EXPECT_EQ(Prefilter::redactCodes("1234567890123 and 123"), "1234567890123 and 123");
    EXPECT_EQ(Prefilter::redactCodes("ab123456"), "ab******");
    EXPECT_EQ(Prefilter::redactCodes("A/c XX4821, card 1234-5678"), "A/c XX****, card ****-****");
}

// Every protected mail of the synthetic corpus stays on the machine, and few ordinary ones are
// claimed by mistake (the benchmark prints the full table).
TEST(Prefilter, SyntheticCorpus) {
    int kept = 0, claimed = 0;
    for (const MailMessage& m : prefiltercorpus::protectedMails())
        if (Prefilter::classify(m)) {
            ++kept;
        } else {
            ADD_FAILURE() << "sent onward: " << m.subject.toStdString() << " / " << m.body.toStdString();
        }
    for (const MailMessage& m : prefiltercorpus::ordinaryMails())
        if (Prefilter::classify(m)) ++claimed;
    EXPECT_EQ(kept, 200);
    EXPECT_LT(claimed, 10); // under 5% of 200
}
