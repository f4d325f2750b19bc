#include "VetraCore/Mail/FixtureProvider.h"
#include "../Connections/FakeHTTP.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

QByteArray eml(const QString& date, const QString& subject, const QString& extra = {}) {
    return ("From: a@x.example\nSubject: " + subject + "\nDate: " + date + "\n" + extra + "\nbody of " +
            subject + "\n")
        .toUtf8();
}

QStringList messageIds(const QList<MailMessage>& list) {
    QStringList out;
    for (const MailMessage& m : list)
        out.append(m.id);
    return out;
}

struct Inbox {
    TempDir dir;
    std::shared_ptr<RecordingGate> gate = std::make_shared<RecordingGate>();
    std::shared_ptr<FixtureProvider> provider;
    Inbox() {
        dir.write("b.eml", eml("Fri, 18 Sep 2026 10:00:00 +0000", "B"));
        dir.write("a.eml", eml("Fri, 18 Sep 2026 10:00:00 +0000", "A"));
        dir.write("c.eml", eml("Thu, 17 Sep 2026 10:00:00 +0000", "C"));
        dir.write("d.eml", eml("Mon, 14 Sep 2026 10:00:00 +0000", "D"));
        dir.write("e.eml", eml("Fri, 01 Jan 2021 10:00:00 +0000", "E"));
        dir.write("notes.txt", "x");
        dir.write("shout.EML", eml("Fri, 18 Sep 2026 11:00:00 +0000", "S"));
        dir.write("latin.eml", QByteArray("Subject: caf\xE9\n\nx"));
        provider = FixtureProvider::create(dir.path(), gate);
    }
    QList<MailMessage> list(std::optional<double> hours, std::optional<int> max = std::nullopt) {
        ListOptions o;
        o.sinceHours = hours;
        o.max = max;
        return *run(provider->listRecent(o)).value;
    }
    JSONObject approve(const ApprovalOutcome& outcome) { return *run(outcome.proposal().execute()).value; }
};

} // namespace

TEST(FixtureProvider, ListsNewestFirstWithinTheWindowOfTheNewestMail) {
    Inbox inbox;
    EXPECT_EQ(messageIds(inbox.list(std::nullopt)), QStringList({"a", "b", "c"}));
    EXPECT_EQ(messageIds(inbox.list(336)), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(messageIds(inbox.list(336, 2)), QStringList({"a", "b"}));
    EXPECT_EQ(inbox.provider->name(), "fixtures");
    EXPECT_EQ(inbox.provider->selfAddress(), fixtureSelf());
}

TEST(FixtureProvider, FixedNowAndMissingFolder) {
    TempDir dir;
    dir.write("old.eml", eml("Fri, 01 Jan 2021 10:00:00 +0000", "Old"));
    auto fixed = FixtureProvider::create(dir.path(), std::make_shared<HoldForApproval>(), 1'790'000'000'000);
    EXPECT_TRUE(run(fixed->listRecent({})).value->isEmpty());
    auto missing = FixtureProvider::create(dir.file("nowhere"), std::make_shared<ApproveAll>(), std::nullopt,
                                           [] { return 5.0; });
    EXPECT_TRUE(run(missing->listRecent({})).value->isEmpty());
    const auto outcome = *run(missing->markRead("x")).value;
    EXPECT_EQ(outcome.status(), "denied");
    EXPECT_EQ(outcome.reason(), QString("no such fixture"));
}

TEST(FixtureProvider, Threads) {
    TempDir dir;
    dir.write("t1.eml", eml("Tue, 15 Sep 2026 10:00:00 +0000", "Root", "Message-ID: <root@x>\n"));
    dir.write("t3.eml",
              eml("Thu, 17 Sep 2026 10:00:00 +0000", "Re: Root 2", "References: <root@x> <r1@x>\n"));
    dir.write("t2.eml", eml("Wed, 16 Sep 2026 10:00:00 +0000", "Re: Root", "References: <root@x>\n"));
    dir.write("solo.eml", eml("Wed, 16 Sep 2026 10:00:00 +0000", "Solo"));
    auto provider = FixtureProvider::create(dir.path(), std::make_shared<HoldForApproval>());
    const MailThread t = *run(provider->getThread("root@x")).value;
    EXPECT_EQ(messageIds(t.messages), QStringList({"t1", "t2", "t3"}));
    EXPECT_EQ(t.subject, "Root");
    EXPECT_EQ(messageIds(run(provider->getThread("solo")).value->messages), QStringList({"solo"}));
    const auto missing = run(provider->getThread("nope"));
    try {
        std::rethrow_exception(missing.error);
    } catch (const GmailError& e) {
        EXPECT_EQ(e.kind(), GmailFailureKind::unknown);
        EXPECT_EQ(e.detail(), QString("no fixture thread nope"));
        EXPECT_FALSE(e.status());
    }
}

TEST(FixtureProvider, ProposalsChangeOnlyTheCopyInMemory) {
    Inbox inbox;
    inbox.list(336);
    const ApprovalOutcome read = *run(inbox.provider->markRead("a")).value;
    EXPECT_EQ(read.status(), "pending");
    EXPECT_EQ(read.proposal().title, "Mark this mail as read");
    EXPECT_EQ(read.proposal().detail, "Drop the UNREAD label on a. Sample inbox, in memory only.");
    EXPECT_TRUE(inbox.list(336)[0].unread); // nothing changed before approval
    EXPECT_EQ(inbox.approve(read), (JSONObject{{"ok", true}, {"id", "a"}}));
    EXPECT_FALSE(inbox.list(336)[0].unread);
    EXPECT_FALSE(inbox.list(336)[0].labels.contains("UNREAD"));

    const ApprovalOutcome label = *run(inbox.provider->addLabel("b", "Clients")).value;
    EXPECT_EQ(label.proposal().preview, QString("Clients"));
    EXPECT_EQ(label.proposal().detail, "Add the label \"Clients\" to b. Sample inbox, in memory only.");
    inbox.approve(label);
    inbox.approve(label);
    EXPECT_EQ(inbox.list(336)[1].labels.count("Clients"), 1);

    inbox.approve(*run(inbox.provider->archive("c")).value);
    EXPECT_FALSE(inbox.list(336)[2].labels.contains("INBOX"));
    EXPECT_TRUE(inbox.list(336)[2].unread);

    const ApprovalOutcome unknown = *run(inbox.provider->markRead("zz")).value;
    EXPECT_EQ(inbox.approve(unknown),
              (JSONObject{{"ok", false}, {"id", "zz"}, {"detail", "no such fixture"}}));
    EXPECT_EQ(inbox.gate->proposals().size(), 4);
}

TEST(FixtureProvider, DraftsStayInMemory) {
    Inbox inbox;
    const DraftInput input{{"ira@x.example"}, "Re: A", "Sounds good", std::nullopt};
    const ApprovalOutcome draft = *run(inbox.provider->createDraft(input)).value;
    EXPECT_EQ(draft.proposal().target.threadId, std::nullopt);
    EXPECT_EQ(draft.proposal().preview, QString("Sounds good"));
    EXPECT_EQ(draft.proposal().detail,
              "Create an unsent draft to ira@x.example with subject \"Re: A\". Pindle never sends mail.");
    const JSONObject result = inbox.approve(draft);
    EXPECT_TRUE(result.value("draftId").string()->startsWith("draft-"));
    EXPECT_EQ(result.value("messageId"), JSONValue(*result.value("draftId").string() + "-msg"));
    EXPECT_FALSE(result.contains("threadId"));
    EXPECT_EQ(inbox.provider->createdDrafts(), QList<DraftInput>{input});
    EXPECT_EQ(inbox.list(336).size(), 4);
}

TEST(FixtureProvider, BundledFolder) {
    {
        ScopedEnv env("VETRA_MAIL_FIXTURES", QByteArray("/somewhere/mail"));
        Env::resetForTesting();
        EXPECT_EQ(FixtureProvider::bundledDir(), QString("/somewhere/mail"));
    }
    Env::resetForTesting();
}

// A gate keeps its proposals and the provider keeps its gate, so proposals hold the provider
// weakly: it goes away with its last owner, and a change still pending then fails.
TEST(FixtureProvider, PendingProposalsDoNotKeepTheMailboxAlive) {
    TempDir dir;
    dir.write("a.eml", eml("Fri, 18 Sep 2026 10:00:00 +0000", "A"));
    auto gate = std::make_shared<RecordingGate>();
    auto provider = FixtureProvider::create(dir.path(), gate);
    run(provider->markRead("a"));
    run(provider->createDraft(DraftInput{{"b@x.example"}, "Re: A", "ok"}));
    const std::weak_ptr<FixtureProvider> watch = provider;
    provider.reset();
    EXPECT_TRUE(watch.expired());
    ApproveAll approve;
    for (const MailProposal& p : gate->proposals()) {
        const ApprovalOutcome o = *run(approve.request(p)).value;
        EXPECT_EQ(o.status(), "denied");
        EXPECT_EQ(o.reason(), QString("This mailbox was closed before the change could run."));
    }
}
