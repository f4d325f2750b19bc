#include "VetraCore/Mail/Dashboard.h"

#include "VetraCore/Mail/Prefilter.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace vetra {

const QMap<Urgency, int>& Dashboard::urgencyRank() {
    static const QMap<Urgency, int> rank = {{Urgency::now, 0},
                                            {Urgency::today, 1},
                                            {Urgency::this_week, 2},
                                            {Urgency::someday, 3},
                                            {Urgency::ignore, 4}};
    return rank;
}

const QStringList& Dashboard::defaultVips() {
    static const QStringList vips = {
        QStringLiteral("meera.pillai@northbeam.example"), QStringLiteral("kabir.shah@northbeam.example"),
        QStringLiteral("devika.rao@northbeam.example"), QStringLiteral("@lumenfoods.example")};
    return vips;
}

bool Dashboard::isVip(const QString& email, const QStringList& vips) {
    const QString address = email.toLower();
    for (const QString& entry : vips) {
        const QString lowered = entry.toLower();
        if (entry.startsWith(u'@') ? address.endsWith(lowered) : address == lowered) return true;
    }
    return false;
}

int Dashboard::compare(const MailCard& a, const MailCard& b) {
    const int byUrgency = urgencyRank().value(a.urgency) - urgencyRank().value(b.urgency);
    if (byUrgency != 0) return byUrgency;
    if (a.vip != b.vip) return a.vip ? -1 : 1;
    if (a.date == b.date) return 0;
    // Later first; ISO texts of one width order like their times. UTF-16 order equals scalar
    // order for these ASCII texts.
    return b.date < a.date ? -1 : 1;
}

bool Dashboard::isActionable(const MailCard& card) {
    return card.category == Category::action_needed || card.category == Category::waiting_on_me ||
           card.needsReply;
}

MailCard Dashboard::card(const TriagedMessage& t, const QStringList& vips) {
    static const JSRe ws(QStringLiteral("\\s+"));
    const MailMessage& m = t.message;
    const TriageVerdict& v = t.verdict;
    MailCard c;
    c.id = m.id;
    c.threadId = m.threadId;
    c.sender = m.from.name ? *m.from.name : m.from.email;
    c.senderEmail = m.from.email;
    c.vip = isVip(m.from.email, vips);
    c.subject = t.source == VerdictSource::local ? Prefilter::redactCodes(m.subject) : m.subject;
    c.date = m.date;
    c.urgency = v.urgency;
    c.category = v.category;
    c.summary = v.summary;
    c.tasks = v.tasks;
    c.needsReply = v.needsReply;
    c.suggestedReplyTone = v.suggestedReplyTone;
    c.confidence = v.confidence;
    c.source = t.source;
    c.quotesVerified = std::all_of(t.quoteChecks.cbegin(), t.quoteChecks.cend(),
                                   [](const QuoteCheck& q) { return q.verbatim; });
    c.snippet = jsPrefix(Prefilter::redactCodes(ws.replaceAll(m.body, QStringLiteral(" "))), 240);
    return c;
}

MailDashboard Dashboard::build(const QList<TriagedMessage>& messages, const QStringList& vips,
                               double generatedAt, double minutesPerHidden) {
    QList<MailCard> cards;
    cards.reserve(messages.size());
    for (const TriagedMessage& t : messages)
        cards.append(card(t, vips));
    std::stable_sort(cards.begin(), cards.end(),
                     [](const MailCard& a, const MailCard& b) { return compare(a, b) < 0; });

    MailDashboard d;
    for (const MailCard& c : cards) {
        const bool suspicious = c.category == Category::suspicious;
        if (!suspicious && c.urgency == Urgency::now) d.now.append(c);
        if (!suspicious && c.urgency == Urgency::today) d.today.append(c);
        if (!suspicious && c.urgency == Urgency::this_week) d.thisWeek.append(c);
        if (suspicious) d.suspicious.append(c);
        if (c.category == Category::waiting_on_me) d.waitingOnMe.append(c);
        if (c.category == Category::fyi || c.category == Category::newsletter ||
            c.category == Category::notification)
            d.fyi.append(c);
    }

    QSet<QString> timed;
    for (const auto* list : {&d.now, &d.today, &d.thisWeek})
        for (const MailCard& c : *list)
            timed.insert(c.id);

    MailStats& s = d.stats;
    s.total = int(cards.size());
    s.hidden = s.total - int(timed.size()) - int(d.suspicious.size());
    for (Urgency u : allUrgencies())
        s.byUrgency.insert(rawValue(u), 0);
    for (const MailCard& c : cards) {
        s.byUrgency[rawValue(c.urgency)] += 1;
        if (isActionable(c)) ++s.actionable;
        if (c.source == VerdictSource::local) ++s.handledLocally;
    }
    s.minutesSaved = std::llround(double(s.hidden) * minutesPerHidden);
    d.generatedAt = JSDate::iso(generatedAt);
    return d;
}

QList<MailCard> MailDashboard::section(const QString& key) const {
    if (key == QLatin1String("now")) return now;
    if (key == QLatin1String("today")) return today;
    if (key == QLatin1String("thisWeek")) return thisWeek;
    if (key == QLatin1String("waitingOnMe")) return waitingOnMe;
    if (key == QLatin1String("fyi")) return fyi;
    if (key == QLatin1String("suspicious")) return suspicious;
    return {};
}

QList<MailCard> MailDashboard::allCards() const {
    QList<MailCard> out;
    QSet<QString> seen;
    for (const auto* list : {&now, &today, &thisWeek, &waitingOnMe, &fyi, &suspicious})
        for (const MailCard& c : *list)
            if (!seen.contains(c.id)) {
                seen.insert(c.id);
                out.append(c);
            }
    return out;
}

JSONValue JSONCodec<MailCard>::encode(const MailCard& v) {
    return JSONObjectBuilder()
        .set("id", v.id)
        .set("threadId", v.threadId)
        .set("sender", v.sender)
        .set("senderEmail", v.senderEmail)
        .set("vip", v.vip)
        .set("subject", v.subject)
        .set("date", v.date)
        .set("urgency", v.urgency)
        .set("category", v.category)
        .set("summary", v.summary)
        .set("tasks", v.tasks)
        .set("needsReply", v.needsReply)
        .setIfPresent("suggestedReplyTone", v.suggestedReplyTone)
        .set("confidence", v.confidence)
        .set("source", v.source)
        .set("quotesVerified", v.quotesVerified)
        .set("snippet", v.snippet)
        .build();
}
std::optional<MailCard> JSONCodec<MailCard>::decode(const JSONValue& v) {
    JSONFields in(v);
    MailCard c;
    in.required("id", c.id);
    in.required("threadId", c.threadId);
    in.required("sender", c.sender);
    in.required("senderEmail", c.senderEmail);
    in.required("vip", c.vip);
    in.required("subject", c.subject);
    in.required("date", c.date);
    in.required("urgency", c.urgency);
    in.required("category", c.category);
    in.required("summary", c.summary);
    in.required("tasks", c.tasks);
    in.required("needsReply", c.needsReply);
    in.optional("suggestedReplyTone", c.suggestedReplyTone);
    in.required("confidence", c.confidence);
    in.required("source", c.source);
    in.required("quotesVerified", c.quotesVerified);
    in.required("snippet", c.snippet);
    return in.finish(c);
}

JSONValue JSONCodec<MailStats>::encode(const MailStats& v) {
    return JSONObjectBuilder()
        .set("total", v.total)
        .set("actionable", v.actionable)
        .set("hidden", v.hidden)
        .set("minutesSaved", v.minutesSaved)
        .set("handledLocally", v.handledLocally)
        .set("byUrgency", v.byUrgency)
        .build();
}
std::optional<MailStats> JSONCodec<MailStats>::decode(const JSONValue& v) {
    JSONFields in(v);
    MailStats s;
    in.required("total", s.total);
    in.required("actionable", s.actionable);
    in.required("hidden", s.hidden);
    in.required("minutesSaved", s.minutesSaved);
    in.required("handledLocally", s.handledLocally);
    in.required("byUrgency", s.byUrgency);
    return in.finish(s);
}

JSONValue JSONCodec<MailDashboard>::encode(const MailDashboard& v) {
    return JSONObjectBuilder()
        .set("generatedAt", v.generatedAt)
        .set("now", v.now)
        .set("today", v.today)
        .set("thisWeek", v.thisWeek)
        .set("waitingOnMe", v.waitingOnMe)
        .set("fyi", v.fyi)
        .set("suspicious", v.suspicious)
        .set("stats", v.stats)
        .build();
}
std::optional<MailDashboard> JSONCodec<MailDashboard>::decode(const JSONValue& v) {
    JSONFields in(v);
    MailDashboard d;
    in.required("generatedAt", d.generatedAt);
    in.required("now", d.now);
    in.required("today", d.today);
    in.required("thisWeek", d.thisWeek);
    in.required("waitingOnMe", d.waitingOnMe);
    in.required("fyi", d.fyi);
    in.required("suspicious", d.suspicious);
    in.required("stats", d.stats);
    return in.finish(d);
}

} // namespace vetra
