#include "VetraCore/Mail/MailModel.h"
#include "MailTestValues.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {
JSONValue parsed(const char* text) { return *JSONValue::parse(QByteArray(text)); }
} // namespace

TEST(MailModel, AddressWithoutNameWritesOnlyEmailAndReadsMissingOrNullNameAlike) {
    const MailAddress a{std::nullopt, "a@example.com"};
    EXPECT_EQ(JSONCodec<MailAddress>::encode(a), parsed(R"({"email":"a@example.com"})"));
    EXPECT_EQ(fromJSON<MailAddress>(parsed(R"({"email":"a@example.com"})")), a);
    EXPECT_EQ(fromJSON<MailAddress>(parsed(R"({"name":null,"email":"a@example.com"})")), a);
    EXPECT_FALSE(fromJSON<MailAddress>(parsed(R"({"name":"A"})")));
}

TEST(MailModel, AddressesDifferingOnlyInNameHashAndCompareApart) {
    const MailAddress a{QString("A"), "a@example.com"}, b{std::nullopt, "a@example.com"};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    EXPECT_EQ(qHash(a), qHash(MailAddress{QString("A"), "a@example.com"}));
}

TEST(MailModel, MessageRoundTripsAndEveryKeyIsRequired) {
    MailMessage m = mailMessage("m1");
    m.cc = {MailAddress{QString("C"), "c@example.com"}};
    m.headers = {{"list-id", "x"}};
    m.hasAttachments = true;
    m.threadSize = 3;
    const JSONValue json = JSONCodec<MailMessage>::encode(m);
    EXPECT_EQ(json.members().size(), 14);
    EXPECT_EQ(fromJSON<MailMessage>(json), m);
    for (const QString& key : json.members().keys()) {
        JSONObject without = json.members();
        without.remove(key);
        EXPECT_FALSE(fromJSON<MailMessage>(JSONValue(without))) << key.toStdString();
    }
    JSONObject fractional = json.members();
    fractional["threadSize"] = 1.5;
    EXPECT_FALSE(fromJSON<MailMessage>(JSONValue(fractional)));
}

TEST(MailModel, VerdictToneOptionalAndEnumsExact) {
    const char* base =
        R"({"urgency":"%1","category":"fyi","summary":"s","tasks":[],"needsReply":false,%2"confidence":0.5})";
    const auto verdict = [&](const QString& urgency, const QString& tone) {
        return fromJSON<TriageVerdict>(*JSONValue::parse(QString::fromLatin1(base).arg(urgency, tone)));
    };
    ASSERT_TRUE(verdict("this_week", ""));
    EXPECT_FALSE(verdict("this_week", "")->suggestedReplyTone);
    ASSERT_TRUE(verdict("now", R"("suggestedReplyTone":null,)"));
    EXPECT_EQ(verdict("now", R"("suggestedReplyTone":"decline",)")->suggestedReplyTone, ReplyTone::decline);
    EXPECT_FALSE(verdict("This_week", ""));
    EXPECT_FALSE(verdict("this week", ""));
    EXPECT_FALSE(verdict("now", R"("suggestedReplyTone":"Decline",)"));
}

TEST(MailModel, CaseListsKeepTheirOrder) {
    EXPECT_EQ(allUrgencies(), (QList<Urgency>{Urgency::now, Urgency::today, Urgency::this_week,
                                              Urgency::someday, Urgency::ignore}));
    QStringList categories, tones;
    for (Category c : allCategories())
        categories.append(rawValue(c));
    for (ReplyTone t : allReplyTones())
        tones.append(rawValue(t));
    EXPECT_EQ(categories, QStringList({"action_needed", "waiting_on_me", "fyi", "newsletter", "notification",
                                       "personal", "suspicious"}));
    EXPECT_EQ(tones, QStringList({"quick_ack", "detailed", "decline", "schedule"}));
    EXPECT_EQ(rawValue(MailSource::demo), "demo");
    EXPECT_EQ(rawValue(MailConnection::needs_client), "needs_client");
    EXPECT_EQ(rawValue(VerdictSource::local), "local");
    EXPECT_EQ(parseMailConnection("not_connected"), MailConnection::not_connected);
    EXPECT_FALSE(parseMailSource("Gmail"));
}

TEST(MailModel, RowAndVerdictDifferOnlyByTheIdKey) {
    const QList<ExtractedTask> tasks = {
        ExtractedTask{"Pay", QString("Friday"), std::nullopt, "please pay by Friday"}};
    const MessageTriage row{"m1",  Urgency::today, Category::action_needed, "Pay it",
                            tasks, true,           ReplyTone::quick_ack,    0.8};
    const TriageVerdict verdict{Urgency::today, Category::action_needed, "Pay it", tasks,
                                true,           ReplyTone::quick_ack,    0.8};
    JSONObject rowJSON = JSONCodec<MessageTriage>::encode(row).members();
    EXPECT_EQ(rowJSON.take("id"), JSONValue("m1"));
    EXPECT_EQ(JSONValue(rowJSON), JSONCodec<TriageVerdict>::encode(verdict));
    EXPECT_EQ(fromJSON<MessageTriage>(JSONCodec<MessageTriage>::encode(row)), row);
}

TEST(MailModel, TriagedMessagesDifferingInRawConfidenceAreUnequal) {
    TriagedMessage a;
    a.message = mailMessage("m1");
    a.tier = "light";
    a.rawConfidence = 0.5;
    TriagedMessage b = a;
    b.rawConfidence = 0.6;
    EXPECT_NE(a, b);
}

TEST(MailModel, ProblemAndActionJSON) {
    const MailProblem p{GmailFailureKind::rate_limited, "slow down", false};
    EXPECT_EQ(JSONCodec<MailProblem>::encode(p),
              parsed(R"({"kind":"rate_limited","message":"slow down","canConnect":false})"));
    EXPECT_EQ(fromJSON<MailProblem>(JSONCodec<MailProblem>::encode(p)), p);
    EXPECT_FALSE(fromJSON<MailProblem>(parsed(R"({"kind":"Rate_limited","message":"","canConnect":false})")));
    const MailAction a{"p1", "m1", "mail.archive", "Archive", "Remove INBOX", std::nullopt, true};
    EXPECT_FALSE(JSONCodec<MailAction>::encode(a).members().contains("preview"));
    EXPECT_EQ(fromJSON<MailAction>(JSONCodec<MailAction>::encode(a)), a);
}
