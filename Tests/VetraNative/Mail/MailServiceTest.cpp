#include "MailRig.h"
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/LocalHTTP.h"
#include "Support/TempDir.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace vetra;
using namespace vetra::test;


TEST(MailService, AFullRunBuildsTheDashboardAndAnApprovalReachesGmail) {
    MailRig rig;
    const MailView v = await(rig.mail->runTriage());
    const auto board = fromJSON<MailDashboard>(v.dashboard);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->stats.total, 40);
    EXPECT_EQ(v.account, "me@northbeam.example");
    EXPECT_EQ(v.connection, "connected");
    EXPECT_TRUE(v.liveModel);
    EXPECT_FALSE(v.problem);
    EXPECT_EQ(rig.modelCalls, 8); // 39 mails in batches of five; the code never reaches the model
    EXPECT_EQ(board->suspicious.size(), 10);
    EXPECT_TRUE(rig.calls("POST /gmail").isEmpty()); // nothing changes before a yes

    // One row per proposable card, each of the kind its verdict calls for.
    EXPECT_EQ(v.actions.size(), 40);
    EXPECT_EQ(fromJSON<MailAction>(v.actions.value("m0"))->kind, "mail.archive");
    EXPECT_EQ(fromJSON<MailAction>(v.actions.value("m1"))->kind, "mail.createDraft");
    EXPECT_EQ(fromJSON<MailAction>(v.actions.value("m2"))->kind, "mail.addLabel");
    EXPECT_EQ(fromJSON<MailAction>(v.actions.value("m3"))->kind, "mail.markRead");

    const MailAction archive = *fromJSON<MailAction>(v.actions.value("m0"));
    EXPECT_EQ(await(rig.mail->approve(archive.id)), "Archive this mail: done.");
    const auto modifies = rig.calls("POST /gmail/v1/users/me/messages/");
    ASSERT_EQ(modifies.size(), 1);
    EXPECT_EQ(modifies[0], "POST /gmail/v1/users/me/messages/m0/modify");
    EXPECT_EQ(*JSONValue::parse(rig.server.seen.last().body),
              JSONValue::object({{"removeLabelIds", JSONValue::array({"INBOX"})}}));
    EXPECT_EQ(await(rig.mail->approve(archive.id)), "That action has already been dealt with.");
    EXPECT_FALSE(rig.mail->gate()->actions().contains("m0"));

    // The saved entry: private to the user, and the one-time code is not in it.
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(rig.store.file()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto entry = rig.store["mail"]->object();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("source"), JSONValue("gmail"));
    EXPECT_EQ(entry->value("brain"), JSONValue("live"));
    QFile file(rig.store.file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("482913"));
}

TEST(MailService, DeniedOrDroppedProposalsSendNothing) {
    MailRig rig;
    const MailView v = await(rig.mail->runTriage());
    const MailAction read = *fromJSON<MailAction>(v.actions.value("m3"));
    const auto resolution = await(rig.mail->resolve(read.id, false));
    EXPECT_TRUE(resolution.ok);
    EXPECT_EQ(resolution.message, "Left it alone: mark this mail as read.");
    EXPECT_FALSE(resolution.actions.contains("m3"));
    EXPECT_EQ(rig.mail->deny(read.id), "Nothing to deny.");

    // A new run drops every parked proposal: an old id is gone, and says so.
    const MailAction archive = *fromJSON<MailAction>(v.actions.value("m4"));
    await(rig.mail->runTriage());
    EXPECT_EQ(await(rig.mail->approve(archive.id)), "That action has already been dealt with.");
    EXPECT_TRUE(rig.calls("POST /gmail").isEmpty());
}

TEST(MailService, ADraftIsWrittenOnOneYesAndSavedOnAnother) {
    MailRig rig;
    const MailView v = await(rig.mail->runTriage());
    const MailAction draft = *fromJSON<MailAction>(v.actions.value("m1"));
    EXPECT_EQ(draft.title, "Draft a detailed reply to Sender 1");
    EXPECT_FALSE(draft.preview);
    const int before = rig.modelCalls;

    const QString written = await(rig.mail->approve(draft.id));
    EXPECT_EQ(written, "Draft a detailed reply to Sender 1: written. Read it on the card, then approve saving it as a draft.");
    EXPECT_EQ(rig.modelCalls, before + 1);
    EXPECT_TRUE(rig.calls("POST /gmail/v1/users/me/drafts").isEmpty()); // not saved yet

    // The card now offers saving the written reply, with the reply as its preview.
    const MailAction save = rig.mail->gate()->actions().value("m1");
    EXPECT_EQ(save.kind, "mail.createDraft");
    EXPECT_EQ(save.title, "Save this reply as a draft");
    ASSERT_TRUE(save.preview);
    EXPECT_TRUE(save.preview->startsWith("Happy to look at it before Friday."));

    EXPECT_EQ(await(rig.mail->approve(save.id)), "Save this reply as a draft: done.");
    EXPECT_EQ(rig.calls("POST /gmail/v1/users/me/drafts").size(), 1);
    EXPECT_TRUE(rig.calls("POST /gmail/v1/users/me/messages").isEmpty()); // never sent
    EXPECT_FALSE(rig.mail->gate()->actions().contains("m1"));
}

TEST(MailService, ARunAskedForWhileOneIsInFlightJoinsIt) {
    MailRig rig;
    rig.threadCount = 6;
    auto first = rig.mail->runTriage();
    auto second = rig.mail->runTriage(5, 2);
    const MailView a = await(std::move(first));
    const MailView b = await(std::move(second));
    EXPECT_EQ(rig.listings, 1);
    EXPECT_EQ(a.dashboard, b.dashboard);
    EXPECT_FALSE(rig.server.paths().join(' ').contains("after%3A" + QByteArray::number(qint64(now / 1000 - 7200))));
    // A run after it has finished starts afresh.
    await(rig.mail->runTriage());
    EXPECT_EQ(rig.listings, 2);
}

TEST(MailService, FailuresAreReportedAsFailures) {
    MailRig rig;
    rig.modifyStatus = 500;
    const MailView v = await(rig.mail->runTriage());
    const MailAction archive = *fromJSON<MailAction>(v.actions.value("m0"));
    const QString sentence = await(rig.mail->approve(archive.id));
    EXPECT_FALSE(sentence.contains("done"));
    ASSERT_TRUE(rig.mail->lastProblem());
    EXPECT_EQ(sentence, rig.mail->lastProblem()->message);
    EXPECT_EQ(rig.mail->view().problem, sentence);

    // The assistant's approval counts what failed.
    await(rig.mail->toolArchiveNewsletters());
    const QString told = await(rig.mail->toolApprovePending("approve", "archive"));
    EXPECT_TRUE(told.startsWith("That did not go through: ")) << told.toStdString();
    EXPECT_FALSE(told.contains("Done"));
    // Only a plain approve or deny decides.
    await(rig.mail->toolArchiveNewsletters());
    EXPECT_EQ(await(rig.mail->toolApprovePending("yes", "")), "I need a plain approve or deny for that. Nothing changed.");
    EXPECT_FALSE(rig.mail->gate()->held().isEmpty());
}

TEST(MailService, ModelFailureFallsBackToRulesAndSaysSo) {
    MailRig rig;
    rig.threadCount = 4;
    rig.modelDown = true;
    const MailView v = await(rig.mail->runTriage());
    EXPECT_FALSE(v.liveModel);
    EXPECT_EQ(v.error, MailService::degradedSentence);
    EXPECT_TRUE(v.actions.isEmpty()); // rule verdicts are never acted on
    rig.mail->reset("test");
    EXPECT_FALSE(rig.mail->view().error);
}

TEST(MailService, WithoutSignInARunShowsTheProblemAndKeepsTheSavedEntry) {
    MailRig rig;
    await(rig.mail->runTriage());
    rig.google->signOut();
    const MailView v = await(rig.mail->runTriage());
    EXPECT_EQ(v.problem, QString("Gmail is not connected yet."));
    EXPECT_EQ(v.connection, "not_connected");
    EXPECT_TRUE(v.dashboard.isNull());
    EXPECT_TRUE(rig.store["mail"]->object()->value("dashboard").object());
    EXPECT_EQ(await(rig.mail->toolTriage(std::nullopt)),
              "Gmail is not connected yet. Open Setup and tap Connect on the Gmail row.");
    // Unreachable mail is never "nothing to clear".
    EXPECT_EQ(await(rig.mail->toolArchiveNewsletters()),
              "Gmail is not connected yet. Open Setup and tap Connect on the Gmail row.");
}

TEST(MailService, TheSavedDashboardComesBackAfterARestart) {
    MailRig rig;
    await(rig.mail->runTriage());
    const int listings = rig.listings;
    auto restarted = rig.makeService();
    const MailView v = await(restarted->cached());
    ASSERT_TRUE(fromJSON<MailDashboard>(v.dashboard));
    EXPECT_EQ(rig.listings, listings);
    EXPECT_EQ(v.actions.size(), 40); // proposed afresh
    EXPECT_EQ(v.triagedAt, QString("2026-09-21T14:13:20.000Z"));
    const int profiles = rig.calls("GET /gmail/v1/users/me/profile").size();
    await(restarted->cached());
    EXPECT_EQ(rig.calls("GET /gmail/v1/users/me/profile").size(), profiles); // the account is kept

    // The same entry without the key is not restored: it was sorted by the model.
    MailRig keyless(false);
    keyless.store.write(JSONObject{{"mail", *rig.store["mail"]}});
    EXPECT_TRUE(await(keyless.mail->cached()).dashboard.isNull());
}

// The demo inbox stands in for Gmail: sorted by its canned triage without a key, its changes
// made in memory only, a reply written with canned text and saved on a second yes; nothing
// reaches Google. Its saved dashboard comes back after a restart under the same brain.
TEST(MailService, TheDemoInboxIsAMailboxOfItsOwn) {
    MailRig rig(false, false);
    rig.store.write(JSONObject{{MailService::demoInboxKey, true}});
    ASSERT_TRUE(rig.mail->demoInboxOn());
    const MailView v = await(rig.mail->runTriage());
    EXPECT_EQ(v.source, "demo");
    EXPECT_EQ(v.connection, "demo");
    EXPECT_TRUE(v.demo);
    EXPECT_EQ(v.lookbackHours, 336);
    const auto board = fromJSON<MailDashboard>(v.dashboard);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->stats.total, 25);
    EXPECT_FALSE(v.actions.isEmpty()); // the canned triage proposes, header rules would not
    EXPECT_TRUE(rig.server.paths().isEmpty());

    std::optional<MailAction> reply;
    for (const JSONValue& a : v.actions)
        if (auto action = fromJSON<MailAction>(a); action && action->kind == "mail.createDraft") reply = action;
    ASSERT_TRUE(reply);
    EXPECT_TRUE(await(rig.mail->approve(reply->id)).endsWith("Read it on the card, then approve saving it as a draft."));
    const MailAction save = rig.mail->gate()->actions().value(reply->cardId);
    EXPECT_EQ(save.title, "Save this reply as a draft");
    EXPECT_EQ(await(rig.mail->approve(save.id)), "Save this reply as a draft: done.");
    EXPECT_TRUE(rig.server.paths().isEmpty());

    auto restarted = rig.makeService();
    const MailView back = await(restarted->cached());
    EXPECT_EQ(back.source, "demo");
    EXPECT_TRUE(fromJSON<MailDashboard>(back.dashboard));
    EXPECT_FALSE(back.actions.isEmpty());

    // Turning it off resets the service: Gmail's state shows again, without the demo's cards.
    rig.mail->start();
    rig.store.write(JSONObject{{MailService::demoInboxKey, false}});
    QCoreApplication::processEvents();
    const MailView off = await(rig.mail->cached());
    EXPECT_EQ(off.connection, "not_connected");
    EXPECT_TRUE(off.dashboard.isNull());
}

// A demo inbox whose folder is gone is a problem in words, never an empty inbox.
TEST(MailService, AMissingDemoFolderIsSaidPlainly) {
    MailRig rig(false, false);
    rig.fixtures = rig.dir.path() + "/nowhere";
    rig.store.write(JSONObject{{MailService::demoInboxKey, true}});
    const MailView v = await(rig.mail->runTriage());
    EXPECT_TRUE(v.dashboard.isNull());
    EXPECT_FALSE(v.emptyWindow);
    ASSERT_TRUE(v.problem);
    EXPECT_TRUE(v.problem->startsWith("The demo inbox is not there: ")) << text(*v.problem);
    EXPECT_EQ(v.connection, "error");
}

TEST(MailService, ConnectionChangesResetAndForgetModelsOnlyForTheKey) {
    MailRig rig;
    Subscription gone = rig.mail->onRefresh([&](bool show) { rig.refreshes.append(show); });
    rig.mail->start();
    gone.cancel();
    const Subscription heard = rig.mail->onRefresh([&](bool show) { rig.refreshes.append(!show); });
    rig.mail->start(); // subscribes once
    await(rig.mail->runTriage());
    const auto models = rig.mail->liveModels();
    rig.hub->announce({ConnectionId::github});
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.mail->dashboard());
    rig.hub->announce({ConnectionId::gmail});
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.mail->dashboard());
    EXPECT_TRUE(rig.mail->gate()->held().isEmpty());
    EXPECT_EQ(rig.refreshes, QList<bool>{true});
    EXPECT_EQ(rig.mail->liveModels()->reply, models->reply);
    rig.hub->announce({ConnectionId::anthropic});
    QCoreApplication::processEvents();
    EXPECT_NE(rig.mail->liveModels()->reply, models->reply);
}

TEST(MailService, AssistantToolsAnswerInSentences) {
    MailRig rig;
    rig.threadCount = 6;
    EXPECT_EQ(text(await(rig.mail->toolTriage(std::nullopt))),
              "Triaged 6 mails from me@northbeam.example. 2 need you now, 1 today, 0 this week, 1 look "
              "suspicious. 2 were filed away, which is about 3 minutes you did not spend.");
    EXPECT_EQ(text(await(rig.mail->toolReadUrgent())),
              "2 mails need you now. Sender 1: Summary of m1 Sender 5: Summary of m5");
    EXPECT_EQ(text(await(rig.mail->toolDraftReply("nobody", std::nullopt))),
              "I cannot find a mail matching \"nobody\".");
    EXPECT_EQ(text(await(rig.mail->toolArchiveNewsletters())),
              "Queued 2 newsletters to archive, including Sender 0, Sender 4. Say approve, or tap Approve on the "
              "Mail card, and I will file them.");
    EXPECT_EQ(text(await(rig.mail->toolApprovePending("deny", "archive"))),
              "Left 2 mail actions alone. Nothing changed.");
    EXPECT_EQ(text(await(rig.mail->toolApprovePending("approve", "archive"))),
              "Nothing is waiting for your approval.");
    EXPECT_EQ(text(await(rig.mail->toolApprovePending("approve", "read"))),
              "Done: 1 mail action applied. No mail was sent.");
    EXPECT_EQ(rig.calls("POST /gmail/v1/users/me/messages/m3/modify").size(), 1);
}

TEST(MailService, PureHelpers) {
    EXPECT_EQ(MailService::cleanFullName("  Arjun   Rao\n"), "Arjun Rao");
    EXPECT_EQ(MailService::cleanFullName(QString(100, 'a')).size(), 80);
    const QList<std::pair<std::optional<QString>, ReplyTone>> tones{
        {QString("Detailed"), ReplyTone::detailed}, {QString("quick ack"), ReplyTone::quick_ack},
        {QString("quick-ack"), ReplyTone::quick_ack}, {QString("Schedule"), ReplyTone::schedule},
        {QString("formal"), ReplyTone::quick_ack},    {std::nullopt, ReplyTone::quick_ack}};
    for (const auto& [text, tone] : tones)
        EXPECT_EQ(MailService::toTone(text), tone) << text.value_or("(none)").toStdString();
    EXPECT_EQ(MailService::num(24.0), "24");
    EXPECT_EQ(MailService::num(336), "336");
    EXPECT_EQ(MailService::num(1.5), "1.5");
    EXPECT_EQ(MailBrain::forInbox(true, MailModels{}).kind, MailBrain::Kind::live);
    EXPECT_EQ(MailBrain::forInbox(true, std::nullopt).kind, MailBrain::Kind::demo);
    EXPECT_EQ(MailBrain::forInbox(false, std::nullopt).kind, MailBrain::Kind::none);
    MailCard ruled;
    ruled.source = VerdictSource::rules;
    EXPECT_FALSE(MailBrain::forInbox(false, MailModels{}).canPropose(ruled));
}
