#include "VetraCore/Mail/Reply.h"
#include "../Connections/FakeHTTP.h"
#include "FakeModel.h"
#include "MailTestValues.h"
#include "VetraCore/Mail/Triage.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

MailThread thread(int size, const QString& subject = "Plan") {
    MailThread t{"t1", subject, {}};
    for (int i = 0; i < size; ++i) {
        MailMessage m = mailMessage("m" + QString::number(i), subject, "Message " + QString::number(i));
        m.from = MailAddress{QString("Ira Menon"), "ira@lumen.example"};
        m.headers["message-id"] = "<m" + QString::number(i) + "@lumen.example>";
        if (i > 0) m.headers["references"] = "<m0@lumen.example>";
        t.messages.append(m);
    }
    return t;
}

QMap<ModelTier, std::shared_ptr<LanguageModel>> both(std::shared_ptr<LanguageModel> m) {
    return {{ModelTier::light, m}, {ModelTier::heavy, m}};
}

Ran<DraftResult> draft(const MailThread& t, std::shared_ptr<LanguageModel> model,
                       std::optional<QString> instruction = std::nullopt) {
    return run(Reply::draft(t, ReplyTone::quick_ack, Reply::ownerPersona("Arjun Mehta"), both(model),
                            instruction, 8));
}

QString describe(const std::exception_ptr& e) { return describeError(e); }

} // namespace

TEST(Reply, DraftsWithTheModelAndAnswersTheLastMessage) {
    auto model = std::make_shared<FakeModel>("claude-sonnet-5", nullptr, [](const auto&) {
        return QString("Hi Ira,\n\nOn it.\n\nArjun\n---RATIONALE---\nKept it short.\nextra");
    });
    const Ran<DraftResult> r = draft(thread(3), model);
    ASSERT_TRUE(r.value) << describe(r.error).toStdString();
    EXPECT_EQ(r.value->draft.to, QStringList({"ira@lumen.example"}));
    EXPECT_EQ(r.value->draft.subject, "Re: Plan");
    EXPECT_EQ(r.value->draft.body, "Hi Ira,\n\nOn it.\n\nArjun");
    EXPECT_EQ(r.value->draft.threadId, QString("t1"));
    EXPECT_EQ(r.value->draft.inReplyTo, QString("m2@lumen.example"));
    EXPECT_EQ(r.value->draft.references, QStringList({"m0@lumen.example", "m2@lumen.example"}));
    EXPECT_EQ(r.value->rationale, "Kept it short.");
    EXPECT_EQ(r.value->tier, ModelTier::light);
    EXPECT_EQ(r.value->modelId, "claude-sonnet-5");
    EXPECT_TRUE(model->calls[0].prompt.startsWith(
        "Reply to the last message in this thread, addressed to ira@lumen.example.\n[1] "));
}

TEST(Reply, TierFollowsTheThreadLength) {
    auto light =
        std::make_shared<FakeModel>("claude-sonnet-5", nullptr, [](const auto&) { return QString("ok"); });
    auto heavy =
        std::make_shared<FakeModel>("claude-opus-5", nullptr, [](const auto&) { return QString("ok"); });
    const QMap<ModelTier, std::shared_ptr<LanguageModel>> models{{ModelTier::light, light},
                                                                 {ModelTier::heavy, heavy}};
    const auto persona = Reply::ownerPersona("A");
    EXPECT_EQ(run(Reply::draft(thread(9), ReplyTone::detailed, persona, models, {}, 8)).value->tier,
              ModelTier::heavy);
    EXPECT_EQ(run(Reply::draft(thread(8), ReplyTone::detailed, persona, models, {}, 8)).value->tier,
              ModelTier::light);
    EXPECT_EQ(run(Reply::draft(thread(9), ReplyTone::detailed, persona, models, {}, 8)).value->rationale,
              "No rationale returned by the model.");
}

TEST(Reply, Failures) {
    auto model =
        std::make_shared<FakeModel>("claude-sonnet-5", nullptr, [](const auto&) { return QString("ok"); });
    EXPECT_EQ(describe(draft(MailThread{"t9", "s", {}}, model).error), "thread t9 has no messages");
    const QMap<ModelTier, std::shared_ptr<LanguageModel>> lightOnly{{ModelTier::light, model}};
    EXPECT_EQ(
        describe(run(Reply::draft(thread(9), ReplyTone::decline, Reply::ownerPersona(""), lightOnly, {}, 8))
                     .error),
        Triage::NoModel().description());
    auto refused = std::make_shared<FakeModel>("x-fable", nullptr, [](const auto&) { return QString("ok"); });
    EXPECT_TRUE(describe(draft(thread(1), refused).error).startsWith("model \"x-fable\" is not allowed"));
    EXPECT_TRUE(refused->calls.isEmpty());
    auto failing = std::make_shared<FakeModel>("claude-sonnet-5");
    EXPECT_EQ(describe(draft(thread(1), failing).error), "no text scripted");
}

// An answer without a reply body is a failure, never an empty draft.
TEST(Reply, AnEmptyReplyIsAFailure) {
    auto bare = std::make_shared<FakeModel>("claude-sonnet-5", nullptr, [](const auto&) {
        return QString("\n---RATIONALE---\nNothing to say.");
    });
    const auto r = draft(thread(1), bare);
    EXPECT_FALSE(r.value);
    EXPECT_EQ(describe(r.error), "The model wrote no reply text.");
}

// A thread that holds protected mail never reaches a model, not even to draft a reply.
TEST(Reply, ProtectedThreadsStayOnTheMachine) {
    MailThread t = thread(3);
    t.messages[0].subject = "Your OTP";
    t.messages[0].body = "482913 is your code";
    auto model =
        std::make_shared<FakeModel>("claude-sonnet-5", nullptr, [](const auto&) { return QString("ok"); });
    const auto r = draft(t, model);
    EXPECT_FALSE(r.value);
    EXPECT_TRUE(describe(r.error).contains("stays on this machine"));
    EXPECT_TRUE(model->calls.isEmpty());
}

TEST(Reply, Prompts) {
    MailThread t = thread(2);
    t.messages[1].body = QString(2000, 'x');
    t.messages[0].from.name.reset();
    const auto p = Reply::prompts(t, ReplyTone::schedule, Reply::ownerPersona("   "), QString(""));
    const QStringList system = p.system.split('\n');
    ASSERT_EQ(system.size(), 12);
    EXPECT_EQ(system[0],
              "You draft email replies as the owner of this mailbox, replying from their own inbox.");
    EXPECT_EQ(system[2], "Tone for this reply: schedule. " + Reply::toneBrief().value(ReplyTone::schedule));
    EXPECT_EQ(system[5], "sign off briefly, with no name.");
    EXPECT_EQ(system[10], "Then a line containing exactly ---RATIONALE---, then one sentence");
    EXPECT_TRUE(p.prompt.startsWith("Instruction from the user: \n\nReply to the last message"));
    EXPECT_TRUE(
        p.prompt.contains("[1] 2026-09-18T05:00:00.000Z from ira@lumen.example\nSubject: Plan\n\nMessage 0"));
    EXPECT_TRUE(
        p.prompt.contains("\n\n---\n\n[2] 2026-09-18T05:00:00.000Z from Ira Menon <ira@lumen.example>"));
    EXPECT_TRUE(p.prompt.endsWith(QString(1800, 'x') + "\n[truncated]"));
    EXPECT_EQ(Reply::prompts(t, ReplyTone::quick_ack, Reply::demoPersona(), {}).system.split('\n')[5],
              "sign off as \"Arjun\".");
}

TEST(Reply, SmallRules) {
    EXPECT_EQ(Reply::splitDraft("a ---RATIONALE--- b ---RATIONALE---\n why \n more").body,
              "a ---RATIONALE--- b");
    EXPECT_EQ(Reply::splitDraft("a ---RATIONALE--- b ---RATIONALE---\n why \n more").rationale, "why");
    EXPECT_EQ(Reply::splitDraft("just text").rationale, "No rationale returned by the model.");
    EXPECT_EQ(Reply::replySubject("  RE: Plan "), "RE: Plan");
    EXPECT_EQ(Reply::replySubject("Plan"), "Re: Plan");
    EXPECT_EQ(Reply::replySubject(""), "Re: ");
    const MailPersona p = Reply::ownerPersona("  Arjun   Mehta ");
    EXPECT_EQ(p.name, "Arjun   Mehta");
    EXPECT_EQ(p.signOff, "Arjun");
    EXPECT_EQ(Reply::ownerPersona(" ").signOff, "");
}

TEST(Reply, DemoDrafts) {
    MailThread t = thread(2);
    const DraftResult r = Reply::demoDraft(t, ReplyTone::schedule, Reply::demoPersona());
    EXPECT_TRUE(r.draft.body.startsWith("Hi Ira,\n\nMonday 21 September, 15:00 to 16:00 IST works for me."));
    EXPECT_TRUE(r.draft.body.endsWith("\n\nArjun"));
    EXPECT_EQ(r.modelId, "demo-canned-reply");
    EXPECT_EQ(r.tier, ModelTier::light);
    EXPECT_EQ(r.rationale,
              "Accepted the exact slot with the timezone spelled out so the invite does not bounce.");
    t.messages.last().from.name.reset();
    EXPECT_TRUE(Reply::demoDraft(t, ReplyTone::decline, Reply::ownerPersona(""))
                    .draft.body.startsWith("Hi there,\n\n"));
    EXPECT_TRUE(Reply::demoDraft(t, ReplyTone::decline, Reply::ownerPersona(""))
                    .draft.body.endsWith("this year.\n\nHappy to "
                                         "stay in touch if something comes up later.\n\n"));
    EXPECT_THROW(Reply::demoDraft(MailThread{"e", "s", {}}, ReplyTone::decline, Reply::demoPersona()),
                 Reply::EmptyThread);
}
