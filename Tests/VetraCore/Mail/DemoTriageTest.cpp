#include "VetraCore/Mail/DemoTriage.h"
#include "../Connections/FakeHTTP.h"
#include "VetraCore/Mail/Dashboard.h"
#include "VetraCore/Mail/FixtureProvider.h"
#include "VetraCore/Mail/Triage.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

DemoTriage::Block block(QStringList signals_, const QString& subject = "Hello",
                        const QString& body = "Nothing here.", const QString& from = "pal@example.com",
                        int threadSize = 1) {
    return DemoTriage::Block{"b1", from, subject, std::move(signals_), threadSize, body};
}

QList<MailMessage> demoInbox() {
    auto provider = FixtureProvider::create(QStringLiteral(VETRA_SOURCE_ROOT "/Resources/MailFixtures"),
                                            std::make_shared<HoldForApproval>());
    ListOptions options;
    options.sinceHours = 336;
    return *run(provider->listRecent(options)).value;
}

} // namespace

TEST(DemoTriage, RuleOrderAndEdges) {
    EXPECT_EQ(DemoTriage::rules().size(), 19);
    const MessageTriage phishInvite = DemoTriage::verdict(block({"auth-failed", "calendar-invite"}));
    EXPECT_EQ(phishInvite.category, Category::suspicious);
    EXPECT_DOUBLE_EQ(phishInvite.confidence, 0.96);

    const MessageTriage nothing = DemoTriage::verdict(block({}));
    EXPECT_EQ(nothing.summary, "No rule matched this mail in the demo triage. Read it yourself.");
    EXPECT_DOUBLE_EQ(nothing.confidence, 0.4);
    EXPECT_FALSE(nothing.suggestedReplyTone);

    const MessageTriage invite = DemoTriage::verdict(block({"calendar-invite"}, "Invitation: x", "See you."));
    EXPECT_EQ(invite.urgency, Urgency::this_week);
    EXPECT_EQ(invite.suggestedReplyTone, ReplyTone::schedule);
    EXPECT_TRUE(invite.tasks.isEmpty());

    EXPECT_EQ(DemoTriage::verdict(block({}, "Re: x", "Long one.", "a@b.example", 9)).category,
              Category::waiting_on_me);
    EXPECT_NE(DemoTriage::verdict(block({}, "Re: x", "Long one.", "a@b.example", 8)).category,
              Category::waiting_on_me);

    EXPECT_EQ(
        DemoTriage::verdict(block({}, "Leave request", "It is pending your approval.")).suggestedReplyTone,
        ReplyTone::quick_ack);
    EXPECT_EQ(DemoTriage::verdict(block({}, "Tint", "Sorry, it blocks the whole build.")).suggestedReplyTone,
              ReplyTone::detailed);

    const MessageTriage pw =
        DemoTriage::verdict(block({"bulk-mail"}, "Your PASSWORD expires soon", "It will expire."));
    EXPECT_EQ(pw.urgency, Urgency::this_week);
    EXPECT_DOUBLE_EQ(pw.confidence, 0.9);
    const MessageTriage digest = DemoTriage::verdict(block({"bulk-mail"}, "Daily digest", "Updates."));
    EXPECT_EQ(digest.urgency, Urgency::someday);
    EXPECT_DOUBLE_EQ(digest.confidence, 0.8);
}

TEST(DemoTriage, BlocksReadBack) {
    const Triage::Fence fence{"AB12"};
    const QString prompt =
        "Triage these 2 mails.\n\n<<<MAIL-AB12 id=\"x\">>>\nFrom: a\nSubject: s\nThread-size: \n"
        "Signals: none\nBody:\nb\n<<<END-AB12>>>\n\n<<<MAIL-AB12 id=\"y\">>>\nThread-size: lots\n"
        "Signals: bulk-mail, , none\nBody:\nline one\nline two\n<<<END-AB12>>>";
    const auto blocks = DemoTriage::parseBlocks(prompt, fence);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0], (DemoTriage::Block{"x", "a", "s", {}, 1, "b"}));
    EXPECT_EQ(blocks[1], (DemoTriage::Block{"y", "", "", {"bulk-mail"}, 1, "line one\nline two"}));
    EXPECT_TRUE(DemoTriage::parseBlocks(prompt, Triage::Fence{"OTHER"}).isEmpty());
}

TEST(DemoTriage, QuotesAreFoundAcrossLineBreaks) {
    EXPECT_EQ(DemoTriage::sentenceWith("First one. Please roll\n   back now! Next?", "ROLL BACK"),
              QString("Please roll back now!"));
    EXPECT_FALSE(DemoTriage::sentenceWith("Nothing", "roll back"));
    const MessageTriage rsvp = DemoTriage::verdict(
        block({}, "Offsite RSVP", "Please fill the RSVP form by\nTuesday 22 September and more."));
    ASSERT_EQ(rsvp.tasks.size(), 1);
    EXPECT_EQ(rsvp.tasks[0].quote, "fill the RSVP form by Tuesday 22 September");
}

// The demo inbox sorts to the dashboard its mail was written for, with every quote found in
// its body and the protected mail kept on the machine.
TEST(DemoTriage, TheDemoInboxSortsToItsDashboard) {
    const QList<MailMessage> inbox = demoInbox();
    ASSERT_EQ(inbox.size(), 25);
    Triage::Options options;
    options.canned = DemoTriage::canned();
    const QList<TriagedMessage> triaged = *run(Triage::triage(inbox, options)).value;
    ASSERT_EQ(triaged.size(), 25);
    for (const TriagedMessage& t : triaged) {
        EXPECT_FALSE(Triage::isUnanswered(t)) << t.message.id.toStdString();
        if (t.source == VerdictSource::llm) {
            EXPECT_EQ(t.modelId, DemoTriage::id);
            EXPECT_NE(t.verdict.summary, DemoTriage::fallback().summary) << t.message.id.toStdString();
        }
        for (const QuoteCheck& q : t.quoteChecks)
            EXPECT_TRUE(q.verbatim) << t.message.id.toStdString() << ": " << q.quote.toStdString();
    }

    const MailDashboard d = Dashboard::build(triaged, Dashboard::defaultVips(), 1'790'000'000'000, 1.5);
    const auto ids = [](const QList<MailCard>& cards) {
        QStringList out;
        for (const MailCard& c : cards)
            out.append(c.id.left(2));
        return out;
    };
    EXPECT_EQ(ids(d.now), QStringList({"04", "05", "23"}));
    EXPECT_EQ(ids(d.today), QStringList({"07", "09", "13", "10", "06", "12"}));
    EXPECT_EQ(ids(d.thisWeek), QStringList({"08", "14", "18", "24", "11", "15", "16", "25"}));
    EXPECT_EQ(ids(d.waitingOnMe), QStringList({"09", "13", "12"}));
    EXPECT_EQ(ids(d.fyi), QStringList({"18", "24", "25", "19", "20", "22", "03"}));
    EXPECT_EQ(ids(d.suspicious), QStringList({"01", "02"}));
    EXPECT_EQ(d.stats.total, 25);
    EXPECT_EQ(d.stats.hidden, 6);
    EXPECT_EQ(d.stats.minutesSaved, 9);
    EXPECT_EQ(d.stats.handledLocally, 3);
    EXPECT_EQ(d.stats.actionable, 14);

    const QList<MailCard> all = d.allCards();
    const auto card = [&](const QString& prefix) {
        for (const MailCard& c : all)
            if (c.id.startsWith(prefix)) return c;
        return MailCard{};
    };
    EXPECT_TRUE(card("04").vip);
    EXPECT_TRUE(card("07").vip);
    EXPECT_EQ(card("09").tasks.size(), 2);
    EXPECT_EQ(card("25").tasks.value(0).title, "Pay the card bill");
    EXPECT_TRUE(card("23").snippet.startsWith("****** is your one-time password"));
    EXPECT_EQ(card("23").summary, "One time password, handled on device and never sent to a model.");
}
