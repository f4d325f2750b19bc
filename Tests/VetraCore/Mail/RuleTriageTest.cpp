#include "VetraCore/Mail/RuleTriage.h"
#include "MailTestValues.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

TEST(RuleTriage, Rows) {
    struct Case {
        QMap<QString, QString> headers;
        Urgency urgency;
        Category category;
        double confidence;
    };
    const Case cases[] = {
        {{{"authentication-results", "mx; SPF=FAIL"}, {"list-id", "l"}, {"x-priority", "1"}},
         Urgency::ignore,
         Category::suspicious,
         0.6},
        {{{"authentication-results", "mx; dmarc=fail"}}, Urgency::ignore, Category::suspicious, 0.6},
        {{{"authentication-results", "mx; dkim=none; spf=softfail"}}, Urgency::this_week, Category::fyi, 0.3},
        {{{"precedence", "bulk"}}, Urgency::someday, Category::notification, 0.5},
        {{{"precedence", "bulk"}, {"list-id", "l"}}, Urgency::someday, Category::newsletter, 0.5},
        {{{"list-unsubscribe", "<u>"}, {"x-priority", "1"}}, Urgency::someday, Category::newsletter, 0.5},
        {{}, Urgency::this_week, Category::fyi, 0.3},
        {{{"x-priority", "1"}}, Urgency::today, Category::fyi, 0.3},
    };
    for (const Case& c : cases) {
        MailMessage m = mailMessage("m", "  Weekly update ");
        m.headers = c.headers;
        const TriageVerdict v = RuleTriage::verdict(m);
        EXPECT_EQ(v.urgency, c.urgency) << c.headers.keys().join(",").toStdString();
        EXPECT_EQ(v.category, c.category);
        EXPECT_DOUBLE_EQ(v.confidence, c.confidence);
        EXPECT_TRUE(v.tasks.isEmpty());
        EXPECT_FALSE(v.needsReply);
        EXPECT_FALSE(v.suggestedReplyTone);
    }
}

TEST(RuleTriage, SummaryBase) {
    MailMessage m = mailMessage("m", " ", "body");
    m.snippet = "  the snippet ";
    EXPECT_EQ(RuleTriage::verdict(m).summary, "the snippet");
    m.snippet = " ";
    EXPECT_EQ(RuleTriage::verdict(m).summary, "(no subject)");
    m.headers["authentication-results"] = "spf=fail";
    EXPECT_EQ(RuleTriage::verdict(m).summary, "Sender failed SPF or DMARC authentication. (no subject)");
}

TEST(RuleTriage, RecordsAndThePrefilterFirst) {
    const MailMessage plain = mailMessage("p", "Hello");
    const TriagedMessage r = RuleTriage::triaged(plain);
    EXPECT_EQ(r.source, VerdictSource::rules);
    EXPECT_EQ(r.tier, "none");
    EXPECT_FALSE(r.modelId);
    EXPECT_TRUE(r.quoteChecks.isEmpty());
    EXPECT_EQ(r.rawConfidence, r.verdict.confidence);

    const MailMessage otp = mailMessage("o", "Your OTP", "482913");
    const auto out = RuleTriage::triage({plain, otp});
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].source, VerdictSource::rules);
    EXPECT_EQ(out[1].source, VerdictSource::local);
    EXPECT_EQ(out[1].verdict.urgency, Urgency::now);
    EXPECT_EQ(out[1].verdict.category, Category::personal);
    EXPECT_EQ(RuleTriage::verdict(otp).category, Category::fyi);
    EXPECT_TRUE(RuleTriage::triage({}).isEmpty());
}
