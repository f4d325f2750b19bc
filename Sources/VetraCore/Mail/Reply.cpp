#include "VetraCore/Mail/Reply.h"

#include "VetraCore/Mail/Eml.h"
#include "VetraCore/Mail/Prefilter.h"
#include "VetraCore/Mail/Triage.h"
#include "VetraCore/Support/JSRegex.h"

#include <QStringList>

namespace vetra {

namespace replydetail {

const QMap<ReplyTone, QStringList>& demoLines() {
    static const QMap<ReplyTone, QStringList> lines = {
        {ReplyTone::quick_ack,
         {QStringLiteral("Got it, I am on this now and will close it out today. I will message you the"),
          QStringLiteral("moment it is done so you are not chasing.")}},
        {ReplyTone::detailed,
         {QStringLiteral("Thanks for laying it out so clearly. Taking your points in order."), QString(),
          QStringLiteral("On the first item, I am going through it today and will come back with a firm"),
          QStringLiteral("answer rather than a maybe."), QString(),
          QStringLiteral("On the second, I will confirm the exact number with the team before I put it in"),
          QStringLiteral("writing, so treat this as pending until tomorrow morning."), QString(),
          QStringLiteral("I will own both of these and update you here rather than starting a new thread.")}},
        {ReplyTone::decline,
         {QStringLiteral("Thank you for thinking of me, but I am going to pass on this one. I am in the"),
          QStringLiteral("middle of a build that I am not walking away from this year."), QString(),
          QStringLiteral("Happy to stay in touch if something comes up later.")}},
        {ReplyTone::schedule,
         {QStringLiteral("Monday 21 September, 15:00 to 16:00 IST works for me. Accepting now."), QString(),
          QStringLiteral("I will bring the three film routes and the updated influencer list.")}}};
    return lines;
}

const QMap<ReplyTone, QString>& demoRationale() {
    static const QMap<ReplyTone, QString> map = {
        {ReplyTone::quick_ack,
         QStringLiteral("Kept it to a confirmation and a same day commitment because the ask was one line.")},
        {ReplyTone::detailed,
         QStringLiteral("Answered each open question separately and flagged the one number that "
                        "is not confirmed yet.")},
        {ReplyTone::decline,
         QStringLiteral(
             "Declined in the first sentence and gave one real reason, so nobody is left guessing.")},
        {ReplyTone::schedule,
         QStringLiteral(
             "Accepted the exact slot with the timezone spelled out so the invite does not bounce.")}};
    return map;
}

QString firstWord(const QString& text) {
    static const JSRe ws(QStringLiteral("\\s+"));
    const QString trimmed = jsTrimmed(text);
    if (trimmed.isEmpty()) return QString();
    return ws.split(trimmed).value(0);
}

void ensureNotProtected(const MailThread& thread) {
    for (const MailMessage& m : thread.messages)
        if (Prefilter::classify(m)) throw Reply::Protected();
}

} // namespace replydetail

Reply::EmptyThread::EmptyThread(const QString& id)
    : MailFailure(QStringLiteral("thread ") + id + QStringLiteral(" has no messages")) {}

Reply::Protected::Protected()
    : MailFailure(
          QStringLiteral("This thread holds a one-time code or a bank, card or UPI mail, so it stays on this "
                         "machine and no model drafts a reply to it.")) {}

Reply::EmptyDraft::EmptyDraft() : MailFailure(QStringLiteral("The model wrote no reply text.")) {}

const QMap<ReplyTone, QString>& Reply::toneBrief() {
    static const QMap<ReplyTone, QString> map = {
        {ReplyTone::quick_ack,
         QStringLiteral("Two or three sentences. Confirm you have it, state what you will do "
                        "and by when. Nothing else.")},
        {ReplyTone::detailed,
         QStringLiteral("Answer every open question in the thread, one short paragraph or one "
                        "bullet each. Close with the next step and who owns it.")},
        {ReplyTone::decline,
         QStringLiteral("Decline clearly in the first sentence, give one honest reason, leave the "
                        "door open if that is true. Stay under six sentences.")},
        {ReplyTone::schedule,
         QStringLiteral("Accept or propose a time. Name the exact date and time with the "
                        "timezone. Keep it under four sentences.")}};
    return map;
}

const MailPersona& Reply::demoPersona() {
    static const MailPersona persona{
        QStringLiteral("Arjun Mehta"),
        QStringLiteral("Team lead, client delivery and engineering, Northbeam Studio"),
        QStringLiteral(
            "Direct and warm. Short paragraphs. Commits to a date or says plainly that he cannot. No "
            "corporate filler, no exclamation marks, no em dashes."),
        QStringLiteral("Arjun")};
    return persona;
}

QString Reply::replySubject(const QString& subject) {
    static const JSRe prefix(QStringLiteral("^re:"), QStringLiteral("i"));
    const QString trimmed = jsTrimmed(subject);
    return prefix.test(trimmed) ? trimmed : QStringLiteral("Re: ") + trimmed;
}

MailPersona Reply::ownerPersona(const QString& fullName) {
    const QString name = jsTrimmed(fullName);
    return MailPersona{
        name.isEmpty() ? QStringLiteral("the owner of this mailbox") : name,
        QStringLiteral("replying from their own inbox"),
        QStringLiteral("Direct and warm. Short paragraphs. Commits to a date or says plainly they "
                       "cannot. No corporate filler, no exclamation marks, no em dashes."),
        replydetail::firstWord(name)};
}

QString Reply::renderThread(const MailThread& thread, int maxPer) {
    QStringList rendered;
    for (qsizetype i = 0; i < thread.messages.size(); ++i) {
        const MailMessage& m = thread.messages.at(i);
        const QString sender =
            m.from.name ? *m.from.name + QStringLiteral(" <") + m.from.email + u'>' : m.from.email;
        const QString body =
            m.body.size() > maxPer ? jsPrefix(m.body, maxPer) + QStringLiteral("\n[truncated]") : m.body;
        rendered.append(QStringList{u'[' + QString::number(i + 1) + QStringLiteral("] ") + m.date +
                                        QStringLiteral(" from ") + sender,
                                    QStringLiteral("Subject: ") + m.subject, QString(), body}
                            .join(u'\n'));
    }
    return rendered.join(QStringLiteral("\n\n---\n\n"));
}

Reply::Prompts Reply::prompts(const MailThread& thread, ReplyTone tone, const MailPersona& persona,
                              const std::optional<QString>& instruction) {
    if (thread.messages.isEmpty()) throw EmptyThread(thread.id);
    const MailMessage& last = thread.messages.last();
    const QStringList system = {
        QStringLiteral("You draft email replies as ") + persona.name + QStringLiteral(", ") + persona.role +
            QStringLiteral("."),
        QStringLiteral("Voice: ") + persona.voice,
        QStringLiteral("Tone for this reply: ") + rawValue(tone) + QStringLiteral(". ") +
            toneBrief().value(tone),
        QString(),
        QStringLiteral("Write only the body. No subject line, no greeting block beyond one salutation,"),
        persona.signOff.isEmpty()
            ? QStringLiteral("sign off briefly, with no name.")
            : QStringLiteral("sign off as \"") + persona.signOff + QStringLiteral("\"."),
        QStringLiteral("Never invent a fact, a number or a commitment that is not in the thread."),
        QStringLiteral("If something is genuinely unknown, say you will confirm and by when."),
        QStringLiteral("Do not use em dashes."),
        QString(),
        QStringLiteral("Then a line containing exactly ") + rationaleMarker +
            QStringLiteral(", then one sentence"),
        QStringLiteral("explaining the choice you made in this draft. One sentence, no more.")};
    QStringList user;
    if (instruction) user.append(QStringLiteral("Instruction from the user: ") + *instruction + u'\n');
    user.append(QStringLiteral("Reply to the last message in this thread, addressed to ") + last.from.email +
                QStringLiteral("."));
    const QString rendered = renderThread(thread, 1800);
    if (!rendered.isEmpty()) user.append(rendered);
    return Prompts{system.join(u'\n'), user.join(u'\n')};
}

Reply::Split Reply::splitDraft(const QString& text) {
    const qsizetype at = text.lastIndexOf(rationaleMarker);
    if (at < 0) return Split{jsTrimmed(text), noRationale};
    const QString after = jsTrimmed(text.mid(at + rationaleMarker.size()));
    const QString line = jsTrimmed(after.section(u'\n', 0, 0));
    return Split{jsTrimmed(text.left(at)), line.isEmpty() ? noRationale : line};
}

DraftInput Reply::answerTo(const MailThread& thread, const QString& body) {
    const MailMessage& last = thread.messages.last();
    DraftInput input;
    input.to = {last.from.email};
    input.subject = replySubject(thread.subject);
    input.body = body;
    input.threadId = thread.id;
    const QStringList answered = Eml::parseReferences(last.headers.value(QStringLiteral("message-id")));
    input.references = Eml::parseReferences(last.headers.value(QStringLiteral("references")));
    if (!answered.isEmpty()) {
        input.inReplyTo = answered.first();
        input.references.append(answered.first());
    }
    return input;
}

QCoro::Task<DraftResult> Reply::draft(MailThread thread, ReplyTone tone, MailPersona persona,
                                      QMap<ModelTier, std::shared_ptr<LanguageModel>> models,
                                      std::optional<QString> instruction, int heavyThreshold) {
    if (thread.messages.isEmpty()) throw EmptyThread(thread.id);
    // Protected mail never leaves the machine, not even as context for a reply.
    replydetail::ensureNotProtected(thread);
    const ModelTier tier = thread.messages.size() > heavyThreshold ? ModelTier::heavy : ModelTier::light;
    const std::shared_ptr<LanguageModel> model = models.value(tier);
    if (!model) throw Triage::NoModel();
    const QString modelId = model->modelId();
    Triage::assertModelAllowed(modelId);
    const Prompts p = prompts(thread, tone, persona, instruction);
    const QString text = co_await model->generateText(p.system, p.prompt);
    const Split split = splitDraft(text);
    if (split.body.isEmpty()) throw EmptyDraft();
    co_return DraftResult{answerTo(thread, split.body), split.rationale, tone, modelId, tier};
}

DraftResult Reply::demoDraft(const MailThread& thread, ReplyTone tone, const MailPersona& persona) {
    if (thread.messages.isEmpty()) throw EmptyThread(thread.id);
    const MailMessage& last = thread.messages.last();
    QString first = replydetail::firstWord(last.from.name.value_or(QString()));
    if (first.isEmpty()) first = QStringLiteral("there");
    QStringList lines = {QStringLiteral("Hi ") + first + u',', QString()};
    lines += replydetail::demoLines().value(tone);
    lines += QStringList{QString(), persona.signOff};
    return DraftResult{answerTo(thread, lines.join(u'\n')), replydetail::demoRationale().value(tone), tone,
                       demoReplyId, ModelTier::light};
}

} // namespace vetra
