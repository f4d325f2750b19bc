#include "VetraCore/Mail/Triage.h"

#include "VetraCore/Support/JSRegex.h"

#include <cmath>

namespace vetra {

namespace triagechecksdetail {
struct CheckPatterns {
    JSRe authSignal{QStringLiteral("spf=fail|dkim=none|dmarc=fail"), QStringLiteral("i")};
    JSRe high{QStringLiteral("high"), QStringLiteral("i")};
    JSRe invitation{QStringLiteral("^invitation:"), QStringLiteral("i")};
    JSRe ws{QStringLiteral("\\s+")};
};
const CheckPatterns& checkPatterns() {
    static const CheckPatterns p;
    return p;
}
} // namespace triagechecksdetail

QStringList Triage::mailSignals(const MailMessage& message) {
    const auto& p = triagechecksdetail::checkPatterns();
    const auto header = [&](const char* name) { return message.headers.value(QString::fromLatin1(name)); };
    QStringList out;
    if (!message.to.isEmpty() && message.to.size() + message.cc.size() <= 3)
        out.append(QStringLiteral("direct-to-me"));
    if (!message.cc.isEmpty()) out.append(QStringLiteral("cc-ed"));
    if (header("precedence") == QLatin1String("bulk") || !header("auto-submitted").isEmpty())
        out.append(QStringLiteral("bulk-mail"));
    if (!header("list-unsubscribe").isEmpty()) out.append(QStringLiteral("has-unsubscribe"));
    if (!header("list-id").isEmpty()) out.append(QStringLiteral("mailing-list"));
    if (p.authSignal.test(header("authentication-results"))) out.append(QStringLiteral("auth-failed"));
    if (header("x-priority") == QLatin1String("1") ||
        p.high.test(header("importance") + u' ' + header("priority")))
        out.append(QStringLiteral("marked-high-priority"));
    if (header("x-vetra-kind") == QLatin1String("calendar-invite") || p.invitation.test(message.subject))
        out.append(QStringLiteral("calendar-invite"));
    QString score = message.headers.value(QStringLiteral("x-spam-score"), QStringLiteral("0"));
    score = jsTrimmed(score);
    if (score.isEmpty()) score = QStringLiteral("0");
    bool ok = false;
    const double spam = score.toDouble(&ok);
    if (ok && spam >= 5) out.append(QStringLiteral("spam-scored"));
    if (message.hasAttachments) out.append(QStringLiteral("has-attachments"));
    if (message.threadSize > 1)
        out.append(QStringLiteral("thread-of-") + QString::number(message.threadSize));
    return out;
}

QString Triage::normalise(const QString& text) {
    QString s = text;
    s.replace(QChar(0x2018), u'\'');
    s.replace(QChar(0x2019), u'\'');
    s.replace(QChar(0x201C), u'"');
    s.replace(QChar(0x201D), u'"');
    s.replace(QChar(0x2013), u'-');
    s.replace(QChar(0x2014), u'-');
    s = triagechecksdetail::checkPatterns().ws.replaceAll(s, QStringLiteral(" "));
    return jsTrimmed(s).toLower();
}

bool Triage::isVerbatim(const QString& quote, const QString& body) {
    if (jsTrimmed(quote).isEmpty()) return false;
    return normalise(body).contains(normalise(quote));
}

double Triage::penalise(double confidence, int badQuotes) {
    if (badQuotes <= 0) return confidence;
    const double p = (confidence * std::pow(0.55, badQuotes)) * 100;
    return std::max(std::round(p) / 100, 0.05);
}

TriagedMessage Triage::finalise(const MailMessage& message, const MessageTriage& row, ModelTier tier,
                                const QString& modelId) {
    TriagedMessage out;
    out.message = message;
    int bad = 0;
    // One normalised body for all the quotes of the row.
    const QString body = normalise(message.body);
    for (const ExtractedTask& task : row.tasks) {
        const bool verbatim = !jsTrimmed(task.quote).isEmpty() && body.contains(normalise(task.quote));
        out.quoteChecks.append(QuoteCheck{task.quote, verbatim});
        if (!verbatim) ++bad;
    }
    out.verdict = TriageVerdict{row.urgency,
                                row.category,
                                row.summary,
                                row.tasks,
                                row.needsReply,
                                row.suggestedReplyTone,
                                penalise(row.confidence, bad)};
    out.source = VerdictSource::llm;
    out.modelId = modelId;
    out.tier = rawValue(tier);
    out.rawConfidence = row.confidence;
    return out;
}

} // namespace vetra
