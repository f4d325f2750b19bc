#include "VetraCore/Mail/Dashboard.h"
#include "MailTestValues.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

TriagedMessage triaged(const QString& id, Urgency u, Category c,
                       const QString& date = "2026-09-18T05:00:00.000Z",
                       const QString& from = "someone@example.com") {
    TriagedMessage t;
    t.message = mailMessage(id, "Subject " + id, "Body of " + id, from);
    t.message.date = date;
    t.verdict = TriageVerdict{u, c, "Summary " + id, {}, false, std::nullopt, 0.7};
    t.source = VerdictSource::llm;
    t.modelId = "claude-sonnet-5";
    t.tier = "light";
    t.rawConfidence = 0.7;
    return t;
}

QStringList cardIds(const QList<MailCard>& cards) {
    QStringList out;
    for (const MailCard& c : cards)
        out.append(c.id);
    return out;
}

const double when = 1'789'000'000'000;

} // namespace

TEST(Dashboard, EmptyInputGivesEmptySectionsAndZeroCounts) {
    const MailDashboard d = Dashboard::build({}, {}, when, 1.5);
    EXPECT_TRUE(d.allCards().isEmpty());
    EXPECT_EQ(d.stats.total + d.stats.actionable + d.stats.hidden + d.stats.minutesSaved +
                  d.stats.handledLocally,
              0);
    EXPECT_EQ(d.stats.byUrgency.keys(), QStringList({"ignore", "now", "someday", "this_week", "today"}));
    for (int n : d.stats.byUrgency)
        EXPECT_EQ(n, 0);
    EXPECT_EQ(d.generatedAt, "2026-09-10T00:26:40.000Z");
}

TEST(Dashboard, SectionsFollowUrgencyAndCategory) {
    const MailDashboard d = Dashboard::build({triaged("sus", Urgency::now, Category::suspicious),
                                              triaged("wait", Urgency::today, Category::waiting_on_me),
                                              triaged("news", Urgency::now, Category::newsletter),
                                              triaged("note", Urgency::someday, Category::notification),
                                              triaged("mum", Urgency::ignore, Category::personal),
                                              triaged("task", Urgency::this_week, Category::action_needed)},
                                             {}, when, 1.5);
    EXPECT_EQ(cardIds(d.now), QStringList({"news"}));
    EXPECT_EQ(cardIds(d.today), QStringList({"wait"}));
    EXPECT_EQ(cardIds(d.thisWeek), QStringList({"task"}));
    EXPECT_EQ(cardIds(d.waitingOnMe), QStringList({"wait"}));
    EXPECT_EQ(cardIds(d.fyi), QStringList({"news", "note"}));
    EXPECT_EQ(cardIds(d.suspicious), QStringList({"sus"}));
    EXPECT_EQ(cardIds(d.allCards()), QStringList({"news", "wait", "task", "note", "sus"}));
    EXPECT_EQ(d.stats.total, 6);
    EXPECT_EQ(d.stats.hidden, 2); // the notification and the personal mail
    EXPECT_EQ(d.stats.minutesSaved, 3);
    EXPECT_EQ(d.stats.actionable, 2);
    EXPECT_EQ(d.stats.byUrgency.value("now"), 2);
    EXPECT_EQ(d.stats.byUrgency.value("ignore"), 1);
    EXPECT_EQ(d.section("thisWeek"), d.thisWeek);
    EXPECT_TRUE(d.section("thisweek").isEmpty());
    EXPECT_TRUE(d.section("this_week").isEmpty());
}

TEST(Dashboard, OrderIsUrgencyThenVipThenLaterDateThenInput) {
    const QStringList vips = {"boss@corp.example"};
    const MailDashboard d = Dashboard::build(
        {triaged("old", Urgency::today, Category::fyi, "2026-09-18T01:00:00.000Z"),
         triaged("new", Urgency::today, Category::fyi, "2026-09-18T03:00:00.000Z"),
         triaged("vip", Urgency::today, Category::fyi, "2026-09-17T00:00:00.000Z", "Boss@Corp.example"),
         triaged("same1", Urgency::today, Category::fyi, "2026-09-18T02:00:00.000Z"),
         triaged("same2", Urgency::today, Category::fyi, "2026-09-18T02:00:00.000Z"),
         triaged("urgent", Urgency::now, Category::fyi, "2026-09-10T00:00:00.000Z")},
        vips, when, 1.5);
    EXPECT_EQ(cardIds(d.fyi), QStringList({"urgent", "vip", "new", "same1", "same2", "old"}));
}

TEST(Dashboard, MinutesSavedRoundHalvesUp) {
    for (const auto& [hidden, minutes] : {std::pair{0, 0}, {1, 2}, {3, 5}}) {
        QList<TriagedMessage> list;
        for (int i = 0; i < hidden; ++i)
            list.append(triaged(QString::number(i), Urgency::someday, Category::fyi));
        EXPECT_EQ(Dashboard::build(list, {}, when, 1.5).stats.minutesSaved, minutes) << hidden;
    }
}

TEST(Dashboard, VipEntries) {
    const QStringList vips = {"@CLIENT.example", "Ira@Lumen.example"};
    const std::pair<QString, bool> cases[] = {{"x@client.example", true},    {"x@sub.client.example", false},
                                              {"ira@lumen.example", true},   {"IRA@LUMEN.EXAMPLE", true},
                                              {"xira@lumen.example", false}, {"ira@lumen.examples", false}};
    for (const auto& [email, vip] : cases)
        EXPECT_EQ(Dashboard::isVip(email, vips), vip) << email.toStdString();
    EXPECT_FALSE(Dashboard::isVip("x@client.example", {}));
}

TEST(Dashboard, CardFields) {
    TriagedMessage t = triaged("m", Urgency::today, Category::fyi);
    t.message.from = MailAddress{QString(""), "a@example.com"};
    t.message.body = "a \n\n b";
    t.verdict.tasks = {ExtractedTask{"Do it", std::nullopt, std::nullopt, "a quote not found"}};
    t.quoteChecks = {QuoteCheck{"a quote not found", false}};
    const MailCard c = Dashboard::card(t, {});
    EXPECT_EQ(c.sender, "");
    EXPECT_EQ(c.snippet, "a b");
    EXPECT_FALSE(c.quotesVerified);
    t.quoteChecks.clear();
    t.message.body = "\nx";
    EXPECT_TRUE(Dashboard::card(t, {}).quotesVerified);
    EXPECT_EQ(Dashboard::card(t, {}).snippet, " x");
    t.message.body = QString(300, 'b');
    EXPECT_EQ(Dashboard::card(t, {}).snippet, QString(240, 'b'));
}

// Card snippets are stored, so codes and account numbers never stand in them in clear; a card
// the prefilter sorted has its subject masked as well.
TEST(Dashboard, StoredSnippetsAndLocalSubjectsAreRedacted) {
    TriagedMessage otp = triaged("otp", Urgency::now, Category::personal);
    otp.source = VerdictSource::local;
    otp.message.subject = "Your code is 482913";
    otp.message.body = "Use 482913 to sign in. A/c XX4821.";
    const MailCard c = Dashboard::card(otp, {});
    EXPECT_EQ(c.snippet, "Use ****** to sign in. A/c XX****.");
    EXPECT_EQ(c.subject, "Your code is ******");
    TriagedMessage plain = triaged("plain", Urgency::today, Category::fyi);
    plain.message.subject = "Room 4821";
    plain.message.body = "Meet in room 4821";
    EXPECT_EQ(Dashboard::card(plain, {}).subject, "Room 4821");
    EXPECT_EQ(Dashboard::card(plain, {}).snippet, "Meet in room ****");
}

TEST(Dashboard, JSONRoundTripAndRequiredKeys) {
    TriagedMessage t = triaged("m", Urgency::today, Category::waiting_on_me);
    t.verdict.suggestedReplyTone = ReplyTone::detailed;
    const MailDashboard d = Dashboard::build({t, triaged("n", Urgency::now, Category::fyi)}, {}, when, 1.5);
    const JSONValue json = JSONCodec<MailDashboard>::encode(d);
    EXPECT_EQ(fromJSON<MailDashboard>(json), d);

    JSONObject o = json.members();
    JSONObject card = o["now"].items().first().members();
    EXPECT_FALSE(card.contains("suggestedReplyTone"));
    JSONObject stats = o["stats"].members();
    stats.remove("handledLocally");
    o["stats"] = stats;
    EXPECT_FALSE(fromJSON<MailDashboard>(JSONValue(o)));
}
