#include "VetraCore/Mail/Prefilter.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"

namespace vetra {

namespace prefilterdetail {

constexpr EnumRow<Prefilter::Reason> kReasons[] = {{Prefilter::Reason::otp, "otp"},
                                                   {Prefilter::Reason::bank, "bank"},
                                                   {Prefilter::Reason::card_statement, "card_statement"},
                                                   {Prefilter::Reason::upi, "upi"}};

struct Patterns {
    JSRe otpPhrase{
        QStringLiteral("\\b(otp|one[\\s-]?time\\s?(password|passcode|code)|verification\\s?code|"
                       "security\\s?code|auth(?:entication)?\\s?code|2fa\\s?code|mpin|t-?pin|cvv)\\b"),
        QStringLiteral("i")};
    JSRe otpCode{QStringLiteral("(?<!\\d)\\d{4,8}(?!\\d)")};
    JSRe bankPhrase{
        QStringLiteral("\\b(a\\/c|acct|account\\s+(?:no|number|ending)|credit\\s?card|debit\\s?card|"
                       "net\\s?banking|netbanking|imps|neft|rtgs|upi|statement\\s+for|"
                       "minimum\\s+amount\\s+due|total\\s+amount\\s+due|available\\s+balance|"
                       "avl\\s?bal|payment\\s+due\\s+date|card\\s+ending)\\b"),
        QStringLiteral("i")};
    JSRe cardStatement{QStringLiteral("\\b(statement\\s+(?:for|is\\s+ready|period)|minimum\\s+amount\\s+due|"
                                      "total\\s+amount\\s+due|payment\\s+due\\s+date|e-?statement)\\b"),
                       QStringLiteral("i")};
    JSRe upiPhrase{QStringLiteral("\\b(upi|vpa|virtual\\s+payment\\s+address|bhim|collect\\s+request|"
                                  "auto\\s?pay\\s+mandate|e-?mandate|e-?nach|\\bnach\\b|"
                                  "mandate\\s+(?:created|executed|reminder))\\b"),
                   QStringLiteral("i")};
    JSRe upiHandle{QStringLiteral("\\b[a-z0-9][a-z0-9._-]{1,63}@(?:") + Prefilter::upiHandleSuffixes() +
                       QStringLiteral(")\\b"),
                   QStringLiteral("i")};
    JSRe upiReference{
        QStringLiteral("\\b(?:upi\\s*(?:ref(?:erence)?|txn|transaction)\\s*(?:no\\.?|number|id)?|"
                       "rrn|utr)\\s*[:#-]?\\s*[A-Z0-9]{6,}\\b"),
        QStringLiteral("i")};
    JSRe money{QStringLiteral("(?:\u20B9|\\bINR\\b|\\bRs\\.?)\\s?[\\d,]+(?:\\.\\d{1,2})?"),
               QStringLiteral("i")};
    JSRe txnPhrase{
        QStringLiteral("\\b(debited|credited|withdrawn|deducted|transferred|paid\\s+to|received\\s+from|"
                       "transaction\\s+(?:of|alert|successful)|txn|payment\\s+of|"
                       "has\\s+been\\s+(?:debited|credited)|available\\s+balance|avl\\s?bal|a\\/c)\\b"),
        QStringLiteral("i")};
    JSRe bankDomain{Prefilter::bankSenders().join(u'|'), QStringLiteral("i")};
    JSRe dueRE{QStringLiteral("payment due date[:\\s]+([0-9]{1,2} [A-Za-z]{3,9} [0-9]{4})"),
               QStringLiteral("i")};
    JSRe codeRun{QStringLiteral("(?<!\\d)\\d{4,12}(?!\\d)")};
};

const Patterns& patterns() {
    static const Patterns p;
    return p;
}

} // namespace prefilterdetail

QString Prefilter::rawValue(Reason reason) { return rawText(prefilterdetail::kReasons, reason); }
std::optional<Prefilter::Reason> Prefilter::parseReason(const QString& text) {
    return parseText(prefilterdetail::kReasons, text);
}

const QStringList& Prefilter::bankSenders() {
    static const QStringList list = {
        // banks, card issuers and lenders
        QStringLiteral("hdfcbank"), QStringLiteral("icicibank"), QStringLiteral("axisbank"),
        QStringLiteral("kotak"), QStringLiteral("yesbank"), QStringLiteral("indusind"),
        QStringLiteral("idfcfirstbank"), QStringLiteral("pnbindia"), QStringLiteral("bankofbaroda"),
        QStringLiteral("canarabank"), QStringLiteral("unionbankofindia"), QStringLiteral("idbibank"),
        QStringLiteral("federalbank"), QStringLiteral("rblbank"), QStringLiteral("bandhanbank"),
        QStringLiteral("aubank"), QStringLiteral("hsbc"), QStringLiteral("citibank"),
        QStringLiteral("barclays"), QStringLiteral("wellsfargo"), QStringLiteral("bankofamerica"),
        QStringLiteral("capitalone"), QStringLiteral("americanexpress"), QStringLiteral("aexp"),
        QStringLiteral("bajajfinserv"), QStringLiteral("tatacapital"), QStringLiteral("indianbank"),
        QStringLiteral("centralbankofindia"), QStringLiteral("bankofindia"),
        QStringLiteral("southindianbank"), QStringLiteral("karurvysyabank"), QStringLiteral("cityunionbank"),
        QStringLiteral("equitasbank"), QStringLiteral("standardchartered"), QStringLiteral("onlinesbi"),
        QStringLiteral("sbi\\.co\\.in"), QStringLiteral("sbicard\\.com"), QStringLiteral("chase\\.com"),
        QStringLiteral("dbs\\.com"), QStringLiteral("iob\\.in"), QStringLiteral("au-bank\\.com"),
        QStringLiteral("kvb\\.co\\.in"),
        // payment networks and gateways
        QStringLiteral("npci"), QStringLiteral("rupay"), QStringLiteral("mastercard"),
        QStringLiteral("razorpay"), QStringLiteral("billdesk"),
        // payment apps and wallets
        QStringLiteral("paytm"), QStringLiteral("phonepe"), QStringLiteral("mobikwik"),
        QStringLiteral("freecharge"), QStringLiteral("amazonpay"), QStringLiteral("paypal"),
        QStringLiteral("payzapp"), QStringLiteral("lazypay"), QStringLiteral("getsimpl"),
        QStringLiteral("olamoney"), QStringLiteral("jiomoney"), QStringLiteral("cred\\.club"),
        QStringLiteral("jupiter\\.money")};
    return list;
}

const QString& Prefilter::upiHandleSuffixes() {
    static const QString s =
        QStringLiteral("ok(?:hdfcbank|icici|sbi|axis)|ybl|ibl|axl|apl|yapl|ikwik|ptyes|ptaxis|"
                       "pthdfc|ptsbi|paytm|freecharge|axisbank|kotak|sbi|icici|upi");
    return s;
}

const QMap<Prefilter::Reason, QString>& Prefilter::localSummary() {
    static const QMap<Reason, QString> map = {
        {Reason::otp, QStringLiteral("One time password, handled on device and never sent to a model.")},
        {Reason::bank, QStringLiteral("Bank account notice, handled on device and never sent to a model.")},
        {Reason::card_statement,
         QStringLiteral("Card statement notice, handled on device and never sent to a model.")},
        {Reason::upi, QStringLiteral("UPI payment notice, handled on device and never sent to a model.")}};
    return map;
}

std::optional<Prefilter::Classification> Prefilter::classify(const MailMessage& message) {
    const auto& p = prefilterdetail::patterns();
    const QString text = message.subject + u'\n' + message.body;
    const QStringList at = message.from.email.split(u'@');
    const QString domain = at.size() >= 2 ? at.at(1) : QString();
    const bool bankSender = !domain.isEmpty() && p.bankDomain.test(domain);

    if (p.otpPhrase.test(text) && p.otpCode.test(text))
        return Classification{Reason::otp, QStringLiteral("otp phrase plus numeric code")};
    if (p.upiHandle.test(text))
        return Classification{Reason::upi, QStringLiteral("upi virtual payment address in the mail")};
    if (p.upiReference.test(text))
        return Classification{Reason::upi, QStringLiteral("upi reference number in the mail")};
    if (p.upiPhrase.test(text) && p.money.test(text) && p.txnPhrase.test(text))
        return Classification{Reason::upi,
                              QStringLiteral("upi phrase plus an amount and a transaction verb")};
    if (bankSender) {
        const QString sender = QStringLiteral("bank sender ") + domain;
        if (p.cardStatement.test(text))
            return Classification{Reason::card_statement, sender + QStringLiteral(" plus statement phrase")};
        if (p.bankPhrase.test(text))
            return Classification{Reason::bank, sender + QStringLiteral(" plus account phrase")};
        if (p.money.test(text) && p.txnPhrase.test(text))
            return Classification{Reason::bank,
                                  sender + QStringLiteral(" plus an amount and a transaction verb")};
    }
    if (p.cardStatement.test(message.subject) && p.bankPhrase.test(message.body))
        return Classification{Reason::card_statement,
                              QStringLiteral("statement subject plus account phrase in body")};
    return std::nullopt;
}

TriagedMessage Prefilter::localVerdict(const MailMessage& message, const Classification& classification) {
    const Reason reason = classification.reason;
    TriagedMessage out;
    out.message = message;
    out.verdict.urgency = reason == Reason::otp ? Urgency::now : Urgency::this_week;
    out.verdict.category = reason == Reason::otp ? Category::personal : Category::fyi;
    out.verdict.summary = localSummary().value(reason);
    out.verdict.needsReply = false;
    out.verdict.confidence = 0.95;
    if (reason == Reason::card_statement) {
        if (const auto due = prefilterdetail::patterns().dueRE.exec(message.body)) {
            const auto date = (*due)[1];
            if (date && !date->isEmpty())
                out.verdict.tasks.append(ExtractedTask{QStringLiteral("Pay the card bill"), *date,
                                                       QStringLiteral("me"), *(*due)[0]});
        }
    }
    out.source = VerdictSource::local;
    out.modelId.reset();
    out.tier = QStringLiteral("none");
    for (const ExtractedTask& task : out.verdict.tasks)
        out.quoteChecks.append(QuoteCheck{task.quote, true});
    out.rawConfidence = 0.95;
    return out;
}

QString Prefilter::redactCodes(const QString& text) {
    return prefilterdetail::patterns().codeRun.replaceAll(
        text, [](const JSRe::Match& m) { return QString(m.length, QChar(u'*')); });
}

} // namespace vetra
