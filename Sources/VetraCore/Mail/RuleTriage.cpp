#include "VetraCore/Mail/RuleTriage.h"

#include "VetraCore/Mail/Prefilter.h"
#include "VetraCore/Mail/Triage.h"
#include "VetraCore/Support/JSRegex.h"

namespace vetra {

TriageVerdict RuleTriage::verdict(const MailMessage& message) {
    static const JSRe authFail(QStringLiteral("spf=fail|dmarc=fail"), QStringLiteral("i"));
    const QStringList found = Triage::mailSignals(message);
    QString base = jsTrimmed(message.subject);
    if (base.isEmpty()) base = jsTrimmed(message.snippet);
    if (base.isEmpty()) base = QStringLiteral("(no subject)");

    TriageVerdict v;
    v.summary = base;
    v.needsReply = false;
    if (authFail.test(message.headers.value(QStringLiteral("authentication-results")))) {
        v.urgency = Urgency::ignore;
        v.category = Category::suspicious;
        v.summary = QStringLiteral("Sender failed SPF or DMARC authentication. ") + base;
        v.confidence = 0.6;
    } else if (found.contains(QStringLiteral("bulk-mail")) &&
               !found.contains(QStringLiteral("mailing-list"))) {
        v.urgency = Urgency::someday;
        v.category = Category::notification;
        v.confidence = 0.5;
    } else if (!found.contains(QStringLiteral("mailing-list")) &&
               !found.contains(QStringLiteral("has-unsubscribe"))) {
        v.urgency =
            found.contains(QStringLiteral("marked-high-priority")) ? Urgency::today : Urgency::this_week;
        v.category = Category::fyi;
        v.confidence = 0.3;
    } else {
        v.urgency = Urgency::someday;
        v.category = Category::newsletter;
        v.confidence = 0.5;
    }
    return v;
}

TriagedMessage RuleTriage::triaged(const MailMessage& message) {
    TriagedMessage out;
    out.message = message;
    out.verdict = verdict(message);
    out.source = VerdictSource::rules;
    out.tier = QStringLiteral("none");
    out.rawConfidence = out.verdict.confidence;
    return out;
}

QList<TriagedMessage> RuleTriage::triage(const QList<MailMessage>& messages) {
    QList<TriagedMessage> out;
    out.reserve(messages.size());
    for (const MailMessage& m : messages) {
        if (const auto local = Prefilter::classify(m))
            out.append(Prefilter::localVerdict(m, *local));
        else
            out.append(triaged(m));
    }
    return out;
}

} // namespace vetra
