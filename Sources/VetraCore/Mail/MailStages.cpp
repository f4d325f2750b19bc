#include "VetraCore/Mail/MailStages.h"

#include <unistd.h>

namespace vetra {

namespace {
JSONValue card(const char* id, const char* sender, const char* email, bool vip, const char* subject,
               const char* urgency, const char* category, const char* summary, bool needsReply, double confidence,
               const char* source) {
    return JSONValue::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("threadId"), QStringLiteral("t-") + QLatin1String(id)},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("senderEmail"), email},
        {QStringLiteral("vip"), vip},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("urgency"), urgency},
        {QStringLiteral("date"), "2026-09-28T08:40:00Z"},
        {QStringLiteral("category"), category},
        {QStringLiteral("action_needed"), needsReply},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("tasks"), JSONValue(JSONArray())},
        {QStringLiteral("needsReply"), needsReply},
        {QStringLiteral("confidence"), confidence},
        {QStringLiteral("source"), source},
        {QStringLiteral("quotesVerified"), true},
        {QStringLiteral("snippet"), summary},
    });
}

JSONValue replyAction(const char* id, const char* cardId, const char* title, const char* detail) {
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("cardId"), cardId},
                              {QStringLiteral("kind"), "reply"},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("detail"), detail},
                              {QStringLiteral("reversible"), false}});
}
} // namespace

namespace RenderStages {

std::optional<MailView> view(const JSONObject& object) {
    const JSONValue json(object);
    if (auto problem = MailView::decodeError(json)) {
        const QByteArray line = QByteArrayLiteral("mail stage: ") + problem->toUtf8() + '\n';
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
        return std::nullopt;
    }
    return MailView::decode(json);
}

JSONObject inboxJSON() {
    const JSONValue m1 = card("m1", "Priya Nair", "priya@northwind.example", true, "PO sign-off by noon", "now",
                              "action_needed",
                              "Needs your sign-off on the Q4 purchase order before noon, or the vendor slot goes.",
                              true, 0.95, "llm");
    const JSONValue m2 = card("m2", "GitHub", "noreply@github.com", false, "CI failed on main", "someday", "notification",
                              "The build on main failed in the payments tests after the last merge.", false, 0.9,
                              "rules");
    const JSONValue m3 = card("m3", "Tomas Berg", "tomas@harbourlight.example", false, "SOW review", "today", "action_needed",
                              "Wants comments on the statement of work before tomorrow's call.", true, 0.88, "llm");
    const JSONValue m4 = card("m4", "Coastal Bank Alerts", "alerts@coastalbank.example", false, "OTP", "someday",
                              "notification", "A one-time code for a card payment. Read on this computer only.", false, 1,
                              "local");
    const JSONValue m5 = card("m5", "People Team", "people@northwind.example", false, "Offsite RSVP", "this_week",
                              "action_needed", "RSVP for the December offsite by Friday.", true, 0.9, "llm");
    const JSONValue dashboard = JSONValue::object({
        {QStringLiteral("generatedAt"), "2026-09-28T09:00:00Z"},
        {QStringLiteral("now"), JSONValue::array({m1})},
        {QStringLiteral("today"), JSONValue::array({m3})},
        {QStringLiteral("thisWeek"), JSONValue::array({m5})},
        {QStringLiteral("waitingOnMe"), JSONValue(JSONArray())},
        {QStringLiteral("fyi"), JSONValue::array({m2, m4})},
        {QStringLiteral("suspicious"), JSONValue(JSONArray())},
        {QStringLiteral("stats"),
         JSONValue::object({{QStringLiteral("total"), 25},
                            {QStringLiteral("actionable"), 5},
                            {QStringLiteral("hidden"), 18},
                            {QStringLiteral("minutesSaved"), 22},
                            {QStringLiteral("handledLocally"), 2},
                            {QStringLiteral("byUrgency"), JSONValue::object({{QStringLiteral("now"), 1},
                                                                             {QStringLiteral("today"), 1},
                                                                             {QStringLiteral("this_week"), 1},
                                                                             {QStringLiteral("someday"), 2},
                                                                             {QStringLiteral("ignore"), 0}})}})},
    });
    return JSONObject{
        {QStringLiteral("source"), "demo"},
        {QStringLiteral("account"), "demo inbox"},
        {QStringLiteral("connection"), "demo"},
        {QStringLiteral("demo"), true},
        {QStringLiteral("liveModel"), false},
        {QStringLiteral("needsKey"), false},
        {QStringLiteral("gmailAvailable"), true},
        {QStringLiteral("lookbackHours"), 336},
        {QStringLiteral("emptyWindow"), false},
        {QStringLiteral("dashboard"), dashboard},
        {QStringLiteral("actions"),
         JSONValue::object({{QStringLiteral("m1"), replyAction("a1", "m1", "Reply: Signed, go ahead",
                                                               "To Priya Nair: signed off, go ahead with the vendor.")},
                            {QStringLiteral("m3"), replyAction("a3", "m3", "Reply: Comments by 5 pm",
                                                               "To Tomas Berg: comments on the SOW by 5 pm.")}})},
    };
}

std::optional<MailView> inbox() { return view(inboxJSON()); }

LocalMailInbox localInbox(double nowMs) {
    struct Row {
        const char* sender;
        const char* subject;
        double minutesAgo;
        bool read;
    };
    static const Row rows[] = {
        {"Maya Chen <maya@northwind.example>", "Launch deck, last pass", 4, false},
        {"Tomas Berg <tomas@harbourlight.example>", "Re: SOW review", 38, false},
        {"GitHub <noreply@github.com>", "3 issues assigned to you", 95, true},
        {"Sam Okafor <sam@northwind.example>", "Coffee Thursday?", 300, true},
        {"Apple <no_reply@email.apple.com>", "Your receipt from Apple", 1500, true},
    };
    LocalMailInbox inbox;
    inbox.unread = 7;
    int id = 1;
    for (const Row& row : rows) {
        LocalMailMessage m;
        m.id = QString::number(id++);
        m.sender = QString::fromUtf8(row.sender);
        m.subject = QString::fromUtf8(row.subject);
        m.received = nowMs - row.minutesAgo * 60000;
        m.unread = !row.read;
        inbox.messages << m;
    }
    return inbox;
}

} // namespace RenderStages
} // namespace vetra
