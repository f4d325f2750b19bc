#include "VetraCore/Mail/DemoTriage.h"

#include "VetraCore/Support/JSRegex.h"

namespace vetra {

namespace demotriagedetail {

using DemoTriage::Block;
using DemoTriage::Verdict;

QString folded(const QString& body) {
    static const JSRe fold(QStringLiteral("\\s*\\n\\s*"));
    return fold.replaceAll(body, QStringLiteral(" "));
}

// A pattern searched ignoring case.
JSRe ci(const QString& pattern) { return JSRe(pattern, QStringLiteral("i")); }

std::optional<QString> matchIn(const QString& body, const JSRe& re) {
    const auto m = re.exec(folded(body));
    if (!m || !(*m)[0]) return std::nullopt;
    return jsTrimmed(*(*m)[0]);
}

// Appends the task when its evidence was found; a task without a quote is not produced.
void addTask(QList<ExtractedTask>& tasks, const QString& title, std::optional<QString> due,
             std::optional<QString> owner, const std::optional<QString>& quote) {
    if (quote) tasks.append(ExtractedTask{title, std::move(due), std::move(owner), *quote});
}

const QString me = QStringLiteral("me");

bool has(const Block& b, const char* signal) { return b.signals_.contains(QString::fromLatin1(signal)); }
QString subjectBody(const Block& b) { return b.subject + u' ' + b.body; }
QString fromSubject(const Block& b) { return b.from + u' ' + b.subject; }

Verdict make(Urgency u, Category c, QString summary, bool reply, double confidence,
             std::optional<ReplyTone> tone, QList<ExtractedTask> tasks = {}) {
    return Verdict{u, c, std::move(summary), reply, confidence, tone, std::move(tasks)};
}

QList<DemoTriage::Rule> buildRules() {
    QList<DemoTriage::Rule> r;
    // 1. Spoofed payroll mail.
    r.append({[re = ci("verify your account|net ?banking credentials|salary.*on hold|forfeiture")](
                  const Block& b) { return has(b, "auth-failed") || re.test(b.body); },
              [](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Report this mail to IT security"), std::nullopt,
                          std::nullopt,
                          matchIn(b.body, ci(QStringLiteral("entering your net banking credentials"))));
                  return make(
                      Urgency::ignore, Category::suspicious,
                      QStringLiteral("Spoofed payroll mail asking for net banking credentials. Do not click "
                                     "the link."),
                      false, 0.96, std::nullopt, tasks);
              }});
    // 2. Crypto yield scam.
    r.append(
        {[re = ci("guarantee[sd]? .*(return|yield)|quarterly yield|allocation is reserved|past performance "
                  "guarantees")](const Block& b) { return re.test(subjectBody(b)); },
         [](const Block&) {
             return make(Urgency::ignore, Category::suspicious,
                         QStringLiteral("Crypto yield scam promising guaranteed returns. Delete it."), false,
                         0.94, std::nullopt);
         }});
    // 3. Spam-scored pitch.
    r.append({[](const Block& b) { return has(b, "spam-scored"); },
              [](const Block&) {
                  return make(Urgency::ignore, Category::fyi,
                              QStringLiteral("Unsolicited agency pitch. Nothing here needs an answer."),
                              false, 0.9, std::nullopt);
              }});
    // 4. Production outage marked important.
    r.append(
        {[re = ci("\\bp1\\b|outage|throwing 500|is down|roll ?back|escalat")](const Block& b) {
             return has(b, "marked-high-priority") && re.test(subjectBody(b));
         },
         [](const Block& b) {
             QList<ExtractedTask> tasks;
             addTask(tasks, QStringLiteral("Decide: roll back to build 218 or hold"),
                     QStringLiteral("within 30 minutes"), me, DemoTriage::sentenceWith(b.body, "roll back"));
             return make(Urgency::now, Category::action_needed,
                         QStringLiteral("Lumen microsite checkout is failing in production. Devika needs a "
                                        "rollback decision."),
                         true, 0.95, ReplyTone::quick_ack, tasks);
         }});
    // 5. Something that closes today.
    r.append({[day = ci("\\btoday\\b"), by = ci("before \\d|closes today|by \\d ?pm|end of day|eod")](
                  const Block& b) { return day.test(b.body) && by.test(b.body); },
              [](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Approve purchase order PO-4471 in the procurement system"),
                          QStringLiteral("today 18:00"), me,
                          DemoTriage::sentenceWith(b.body, "before 6 PM today"));
                  return make(
                      Urgency::now, Category::action_needed,
                      QStringLiteral("Finance needs the Lumen purchase order approved before the September "
                                     "billing window shuts."),
                      true, 0.93, ReplyTone::quick_ack, tasks);
              }});
    // 6. Money owed.
    r.append({[re = ci("overdue|past due|payment terms were net")](const Block& b) {
                  return re.test(subjectBody(b));
              },
              [](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Release payment for invoice RH-2209"),
                          QStringLiteral("this week"), me, DemoTriage::sentenceWith(b.body, "overdue"));
                  return make(
                      Urgency::today, Category::action_needed,
                      QStringLiteral("Reelhouse's invoice RH-2209 is twelve days late and they will hold the "
                                     "28 September shoot."),
                      true, 0.9, ReplyTone::detailed, tasks);
              }});
    // 7. Calendar invitations.
    r.append({[](const Block& b) { return has(b, "calendar-invite"); },
              [eod = ci("end of day"), accept = ci("Please accept[^.]*\\."),
               going = JSRe(QStringLiteral("Going\\? Yes / No / Maybe"))](const Block& b) {
                  const bool endOfDay = eod.test(b.body);
                  std::optional<QString> quote = matchIn(b.body, accept);
                  if (!quote) quote = matchIn(b.body, going);
                  QList<ExtractedTask> tasks;
                  addTask(tasks,
                          endOfDay ? QStringLiteral("Accept the Lumen creative walkthrough")
                                   : QStringLiteral("Accept the new standup slot"),
                          std::nullopt, me, quote);
                  return make(
                      endOfDay ? Urgency::today : Urgency::this_week, Category::action_needed,
                      endOfDay
                          ? QStringLiteral("The Lumen creative walkthrough is on Monday afternoon and Ira "
                                           "wants your answer before the day is out.")
                          : QStringLiteral("Standup shifts to 10:15 from Monday. Accept or propose "
                                           "another time."),
                      true, 0.88, ReplyTone::schedule, tasks);
              }});
    // 8. A long thread someone is waiting on.
    r.append({[](const Block& b) { return b.threadSize > 8; },
              [sow = ci("countersign on SOW v7 by Monday 21 September"),
               reels = ci("confirm the influencer deliverable count, 14 or 16 reels")](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Countersign the Lumen SOW v7"), QStringLiteral("2026-09-21"),
                          me, matchIn(b.body, sow));
                  addTask(tasks, QStringLiteral("Confirm the influencer reel count"), std::nullopt, me,
                          matchIn(b.body, reels));
                  return make(
                      Urgency::today, Category::waiting_on_me,
                      QStringLiteral("Ira needs SOW v7 countersigned by Monday and a straight answer on the "
                                     "reel count."),
                      true, 0.92, ReplyTone::detailed, tasks);
              }});
    // 9. A failed build.
    r.append({[re = ci("run failed|build failed|workflow .*failed")](const Block& b) {
                  return re.test(b.subject);
              },
              [](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Rotate the notarisation key and re-run"), std::nullopt, me,
                          DemoTriage::sentenceWith(b.body, "Re-run the job"));
                  return make(Urgency::today, Category::action_needed,
                              QStringLiteral(
                                  "Release build on main failed at notarisation. The nightly did not ship."),
                              false, 0.91, std::nullopt, tasks);
              }});
    // 10. A review request.
    r.append({[re = ci("review requested")](const Block& b) { return re.test(b.subject); },
              [quote = ci("Two approvals still required before merge\\.")](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Review pull request 412"), std::nullopt, me,
                          matchIn(b.body, quote));
                  return make(
                      Urgency::this_week, Category::action_needed,
                      QStringLiteral("Kavya wants your review of the notch easing pull request, and CI is "
                                     "already green."),
                      false, 0.86, std::nullopt, tasks);
              }});
    // 11. Someone blocked on a decision.
    r.append(
        {[re = ci("blocks the whole build|pending your approval|waiting for your approval|it blocks|before I "
                  "build")](const Block& b) { return re.test(b.body); },
         [leave = ci("leave request|applied for leave"), approve = ci("Could you approve it this week\\?"),
          tint = ci("It is a 2 minute look, but it blocks the whole build\\.")](const Block& b) {
             const bool isLeave = leave.test(subjectBody(b));
             QList<ExtractedTask> tasks;
             if (isLeave)
                 addTask(tasks, QStringLiteral("Approve leave for 5 to 9 October"), std::nullopt, me,
                         matchIn(b.body, approve));
             else
                 addTask(tasks, QStringLiteral("Give a yes or no on the single card tint"), std::nullopt, me,
                         matchIn(b.body, tint));
             return make(
                 Urgency::today, Category::waiting_on_me,
                 isLeave
                     ? QStringLiteral("Rohan needs his October leave approved in the HR system so his "
                                      "family can book flights.")
                     : QStringLiteral("Sana cannot build the panel states until you rule on the card tint."),
                 true, 0.89, isLeave ? ReplyTone::quick_ack : ReplyTone::detailed, tasks);
         }});
    // 12. The manager's list.
    r.append(
        {[re = ci("things I need from you|1:1|one on one")](const Block& b) { return re.test(b.subject); },
         [plan = ci("Send me your team's Q4 headcount plan by Wednesday 23 September"),
          retro = ci("who on your team could run the offsite retro")](const Block& b) {
             QList<ExtractedTask> tasks;
             addTask(tasks, QStringLiteral("Send the Q4 headcount plan"), QStringLiteral("2026-09-23"), me,
                     matchIn(b.body, plan));
             addTask(tasks, QStringLiteral("Pick someone to run the offsite retro"), std::nullopt, me,
                     matchIn(b.body, retro));
             return make(
                 Urgency::this_week, Category::action_needed,
                 QStringLiteral("Kabir wants a one page Q4 headcount plan by Wednesday and a name for "
                                "the retro."),
                 true, 0.9, ReplyTone::detailed, tasks);
         }});
    // 13. Something to sign.
    r.append({[re = ci("signature required|docusign|sign via")](const Block& b) {
                  return re.test(subjectBody(b));
              },
              [](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Sign the Pixelfarm mutual NDA"), std::nullopt, me,
                          DemoTriage::sentenceWith(b.body, "DocuSign"));
                  return make(Urgency::this_week, Category::action_needed,
                              QStringLiteral(
                                  "Pixelfarm's mutual NDA is ready to sign, and the Q4 brief cannot go out "
                                  "until it is executed."),
                              false, 0.87, std::nullopt, tasks);
              }});
    // 14. An RSVP.
    r.append({[re = ci("rsvp")](const Block& b) { return re.test(subjectBody(b)); },
              [quote = ci("fill the RSVP form by Tuesday 22 September")](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Fill the offsite RSVP and team dietary list"),
                          QStringLiteral("2026-09-22"), me, matchIn(b.body, quote));
                  return make(
                      Urgency::this_week, Category::action_needed,
                      QStringLiteral("The offsite is 9 to 11 October in Goa, and the RSVP and dietary list "
                                     "close Tuesday."),
                      true, 0.88, ReplyTone::quick_ack, tasks);
              }});
    // 15. A recruiter.
    r.append({[body = ci("role|search|confidential chat|compensation band"), who = ci("recruit|search\\.")](
                  const Block& b) { return body.test(b.body) && who.test(b.from + b.body); },
              [](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Reply to the recruiter about the Mumbai role"), std::nullopt,
                          me, DemoTriage::sentenceWith(b.body, "confidential chat"));
                  return make(Urgency::someday, Category::personal,
                              QStringLiteral(
                                  "A recruiter is pitching a creative technology lead role in Mumbai, fully "
                                  "in office."),
                              true, 0.84, ReplyTone::decline, tasks);
              }});
    // 16. Machine notices: a password expiry, a ticket digest.
    r.append({[re = ci("password expires|digest|helpdesk|jira")](const Block& b) {
                  return has(b, "bulk-mail") && re.test(fromSubject(b));
              },
              [password = ci("password")](const Block& b) {
                  const bool isPassword = password.test(b.subject);
                  QList<ExtractedTask> tasks;
                  if (isPassword)
                      addTask(tasks, QStringLiteral("Change the workspace password"),
                              QStringLiteral("2026-09-23"), me, DemoTriage::sentenceWith(b.body, "expire"));
                  return make(
                      isPassword ? Urgency::this_week : Urgency::someday, Category::notification,
                      isPassword
                          ? QStringLiteral("Workspace password expires on 23 September. Change it before "
                                           "you are locked out.")
                          : QStringLiteral("Eleven ticket updates across the Pindle board and the Lumen "
                                           "board, with one task assigned to you."),
                      false, isPassword ? 0.9 : 0.8, std::nullopt, tasks);
              }});
    // 17. Mailing lists.
    r.append({[](const Block& b) { return has(b, "mailing-list"); },
              [](const Block&) {
                  return make(Urgency::someday, Category::newsletter,
                              QStringLiteral("Daily tech briefing. Nothing in it is addressed to you."),
                              false, 0.9, std::nullopt);
              }});
    // 18. Family forwards from consumer web mail.
    r.append({[fwd = ci("^fwd:"), webmail = ci("gmail|yahoo|hotmail")](const Block& b) {
                  return fwd.test(b.subject) && webmail.test(b.from);
              },
              [](const Block&) {
                  return make(Urgency::ignore, Category::personal,
                              QStringLiteral(
                                  "A forwarded health chain mail from your uncle Ramesh. Answer it when you "
                                  "call him."),
                              false, 0.87, std::nullopt);
              }});
    // 19. A call for proposals.
    r.append({[re = ci("call for proposals|cfp")](const Block& b) { return re.test(subjectBody(b)); },
              [quote = ci("call for proposals\\s+is open until 31 October 2026")](const Block& b) {
                  QList<ExtractedTask> tasks;
                  addTask(tasks, QStringLiteral("Consider a DevConf talk on the notch agent"),
                          QStringLiteral("2026-10-31"), std::nullopt, matchIn(b.body, quote));
                  return make(
                      Urgency::someday, Category::fyi,
                      QStringLiteral("DevConf Bengaluru 2027 proposals close 31 October, and its on-device "
                                     "agents track fits your work."),
                      false, 0.83, std::nullopt, tasks);
              }});
    return r;
}

} // namespace demotriagedetail

const QList<DemoTriage::Rule>& DemoTriage::rules() {
    static const QList<Rule> list = demotriagedetail::buildRules();
    return list;
}

DemoTriage::Verdict DemoTriage::fallback() {
    return Verdict{Urgency::this_week,
                   Category::fyi,
                   QStringLiteral("No rule matched this mail in the demo triage. Read it yourself."),
                   false,
                   0.4,
                   std::nullopt,
                   {}};
}

Triage::Canned DemoTriage::canned() { return Triage::Canned{id, &DemoTriage::answer}; }

std::optional<QString> DemoTriage::sentenceWith(const QString& body, const QString& needle) {
    static const JSRe sentenceEnd(QStringLiteral("(?<=[.?!])\\s+"));
    const QString lowered = needle.toLower();
    for (const QString& piece : sentenceEnd.split(demotriagedetail::folded(body)))
        if (piece.toLower().contains(lowered)) return jsTrimmed(piece);
    return std::nullopt;
}

QList<DemoTriage::Block> DemoTriage::parseBlocks(const QString& prompt, const Triage::Fence& fence) {
    const JSRe blockRE(QStringLiteral("<<<MAIL-") + fence.token +
                       QStringLiteral(" id=\"([^\"]+)\">>>\\n([\\s\\S]*?)\\n") + fence.close());
    QList<Block> out;
    for (const JSRe::Match& m : blockRE.matches(prompt)) {
        Block b;
        b.id = m[1].value_or(QString());
        const QString text = m[2].value_or(QString());
        const qsizetype split = text.indexOf(QStringLiteral("\nBody:\n"));
        const QString head = split >= 0 ? text.left(split) : text;
        b.body = split >= 0 ? text.mid(split + 7) : QString();
        const auto field = [&](const char* name) {
            const JSRe re(QStringLiteral("^") + QString::fromLatin1(name) + QStringLiteral(": (.*)$"),
                          QStringLiteral("m"));
            const auto found = re.exec(head);
            return found ? jsTrimmed(found->groups[1].value_or(QString())) : QString();
        };
        b.from = field("From");
        b.subject = field("Subject");
        for (const QString& piece : field("Signals").split(u',')) {
            const QString s = jsTrimmed(piece);
            if (!s.isEmpty() && s != QLatin1String("none")) b.signals_.append(s);
        }
        const QString size = field("Thread-size");
        bool ok = true;
        const int n = size.isEmpty() ? 1 : size.toInt(&ok);
        b.threadSize = ok ? n : 1;
        out.append(b);
    }
    return out;
}

MessageTriage DemoTriage::verdict(const Block& block) {
    Verdict v = fallback();
    for (const Rule& rule : rules())
        if (rule.test(block)) {
            v = rule.verdict(block);
            break;
        }
    return MessageTriage{block.id, v.urgency,    v.category, v.summary,
                         v.tasks,  v.needsReply, v.tone,     v.confidence};
}

QList<MessageTriage> DemoTriage::answer(const QList<MailMessage>& messages) {
    const Triage::Fence fence = Triage::Fence::make();
    QList<MessageTriage> out;
    for (const Block& b : parseBlocks(Triage::batchPrompt(messages, fence), fence))
        out.append(verdict(b));
    return out;
}

} // namespace vetra
