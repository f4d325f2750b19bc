#include "VetraCore/Mail/MailModel.h"

#include "VetraCore/Support/EnumQText.h"

#include <QHash>

namespace vetra {

namespace mailmodeldetail {
constexpr EnumRow<Urgency> kUrgencies[] = {{Urgency::now, "now"},
                                           {Urgency::today, "today"},
                                           {Urgency::this_week, "this_week"},
                                           {Urgency::someday, "someday"},
                                           {Urgency::ignore, "ignore"}};
constexpr EnumRow<Category> kCategories[] = {{Category::action_needed, "action_needed"},
                                             {Category::waiting_on_me, "waiting_on_me"},
                                             {Category::fyi, "fyi"},
                                             {Category::newsletter, "newsletter"},
                                             {Category::notification, "notification"},
                                             {Category::personal, "personal"},
                                             {Category::suspicious, "suspicious"}};
constexpr EnumRow<ReplyTone> kTones[] = {{ReplyTone::quick_ack, "quick_ack"},
                                         {ReplyTone::detailed, "detailed"},
                                         {ReplyTone::decline, "decline"},
                                         {ReplyTone::schedule, "schedule"}};
constexpr EnumRow<MailSource> kMailSources[] = {
    {MailSource::gmail, "gmail"}, {MailSource::demo, "demo"}, {MailSource::none, "none"}};
constexpr EnumRow<MailConnection> kConnections[] = {{MailConnection::connected, "connected"},
                                                    {MailConnection::not_connected, "not_connected"},
                                                    {MailConnection::needs_client, "needs_client"},
                                                    {MailConnection::demo, "demo"},
                                                    {MailConnection::error, "error"}};
constexpr EnumRow<VerdictSource> kVerdictSources[] = {
    {VerdictSource::llm, "llm"}, {VerdictSource::local, "local"}, {VerdictSource::rules, "rules"}};
} // namespace mailmodeldetail

QString rawValue(Urgency value) { return rawText(mailmodeldetail::kUrgencies, value); }
QString rawValue(Category value) { return rawText(mailmodeldetail::kCategories, value); }
QString rawValue(ReplyTone value) { return rawText(mailmodeldetail::kTones, value); }
QString rawValue(MailSource value) { return rawText(mailmodeldetail::kMailSources, value); }
QString rawValue(MailConnection value) { return rawText(mailmodeldetail::kConnections, value); }
QString rawValue(VerdictSource value) { return rawText(mailmodeldetail::kVerdictSources, value); }
std::optional<Urgency> parseUrgency(const QString& text) {
    return parseText(mailmodeldetail::kUrgencies, text);
}
std::optional<Category> parseCategory(const QString& text) {
    return parseText(mailmodeldetail::kCategories, text);
}
std::optional<ReplyTone> parseReplyTone(const QString& text) {
    return parseText(mailmodeldetail::kTones, text);
}
std::optional<MailSource> parseMailSource(const QString& text) {
    return parseText(mailmodeldetail::kMailSources, text);
}
std::optional<MailConnection> parseMailConnection(const QString& text) {
    return parseText(mailmodeldetail::kConnections, text);
}
std::optional<VerdictSource> parseVerdictSource(const QString& text) {
    return parseText(mailmodeldetail::kVerdictSources, text);
}

const QList<Urgency>& allUrgencies() {
    static const QList<Urgency> all = enumCases(mailmodeldetail::kUrgencies);
    return all;
}
const QList<Category>& allCategories() {
    static const QList<Category> all = enumCases(mailmodeldetail::kCategories);
    return all;
}
const QList<ReplyTone>& allReplyTones() {
    static const QList<ReplyTone> all = enumCases(mailmodeldetail::kTones);
    return all;
}

size_t qHash(const MailAddress& address, size_t seed) noexcept {
    return qHashMulti(seed, address.name.value_or(QString()), address.name.has_value(), address.email);
}

JSONValue JSONCodec<MailAddress>::encode(const MailAddress& v) {
    return JSONObjectBuilder().setIfPresent("name", v.name).set("email", v.email).build();
}
std::optional<MailAddress> JSONCodec<MailAddress>::decode(const JSONValue& v) {
    JSONFields in(v);
    MailAddress out;
    in.optional("name", out.name);
    in.required("email", out.email);
    return in.finish(out);
}

JSONValue JSONCodec<MailMessage>::encode(const MailMessage& v) {
    return JSONObjectBuilder()
        .set("id", v.id)
        .set("threadId", v.threadId)
        .set("from", v.from)
        .set("to", v.to)
        .set("cc", v.cc)
        .set("subject", v.subject)
        .set("date", v.date)
        .set("snippet", v.snippet)
        .set("body", v.body)
        .set("labels", QList<QString>(v.labels))
        .set("unread", v.unread)
        .set("hasAttachments", v.hasAttachments)
        .set("threadSize", v.threadSize)
        .set("headers", v.headers)
        .build();
}
std::optional<MailMessage> JSONCodec<MailMessage>::decode(const JSONValue& v) {
    JSONFields in(v);
    MailMessage out;
    QList<QString> labels;
    in.required("id", out.id);
    in.required("threadId", out.threadId);
    in.required("from", out.from);
    in.required("to", out.to);
    in.required("cc", out.cc);
    in.required("subject", out.subject);
    in.required("date", out.date);
    in.required("snippet", out.snippet);
    in.required("body", out.body);
    in.required("labels", labels);
    in.required("unread", out.unread);
    in.required("hasAttachments", out.hasAttachments);
    in.required("threadSize", out.threadSize);
    in.required("headers", out.headers);
    out.labels = labels;
    return in.finish(out);
}

JSONValue JSONCodec<ExtractedTask>::encode(const ExtractedTask& v) {
    return JSONObjectBuilder()
        .set("title", v.title)
        .setIfPresent("due", v.due)
        .setIfPresent("owner", v.owner)
        .set("quote", v.quote)
        .build();
}
std::optional<ExtractedTask> JSONCodec<ExtractedTask>::decode(const JSONValue& v) {
    JSONFields in(v);
    ExtractedTask out;
    in.required("title", out.title);
    in.optional("due", out.due);
    in.optional("owner", out.owner);
    in.required("quote", out.quote);
    return in.finish(out);
}

namespace mailmodeldetail {
// The seven verdict members, shared by the verdict and the answer row.
template <class T> JSONObjectBuilder& verdictMembers(JSONObjectBuilder& b, const T& v) {
    return b.set("urgency", v.urgency)
        .set("category", v.category)
        .set("summary", v.summary)
        .set("tasks", v.tasks)
        .set("needsReply", v.needsReply)
        .setIfPresent("suggestedReplyTone", v.suggestedReplyTone)
        .set("confidence", v.confidence);
}
template <class T> void readVerdictMembers(JSONFields& in, T& out) {
    in.required("urgency", out.urgency);
    in.required("category", out.category);
    in.required("summary", out.summary);
    in.required("tasks", out.tasks);
    in.required("needsReply", out.needsReply);
    in.optional("suggestedReplyTone", out.suggestedReplyTone);
    in.required("confidence", out.confidence);
}
} // namespace mailmodeldetail

JSONValue JSONCodec<TriageVerdict>::encode(const TriageVerdict& v) {
    JSONObjectBuilder b;
    return mailmodeldetail::verdictMembers(b, v).build();
}
std::optional<TriageVerdict> JSONCodec<TriageVerdict>::decode(const JSONValue& v) {
    JSONFields in(v);
    TriageVerdict out;
    mailmodeldetail::readVerdictMembers(in, out);
    return in.finish(out);
}

JSONValue JSONCodec<MessageTriage>::encode(const MessageTriage& v) {
    JSONObjectBuilder b;
    b.set("id", v.id);
    return mailmodeldetail::verdictMembers(b, v).build();
}
std::optional<MessageTriage> JSONCodec<MessageTriage>::decode(const JSONValue& v) {
    JSONFields in(v);
    MessageTriage out;
    in.required("id", out.id);
    mailmodeldetail::readVerdictMembers(in, out);
    return in.finish(out);
}

JSONValue JSONCodec<QuoteCheck>::encode(const QuoteCheck& v) {
    return JSONObjectBuilder().set("quote", v.quote).set("verbatim", v.verbatim).build();
}
std::optional<QuoteCheck> JSONCodec<QuoteCheck>::decode(const JSONValue& v) {
    JSONFields in(v);
    QuoteCheck out;
    in.required("quote", out.quote);
    in.required("verbatim", out.verbatim);
    return in.finish(out);
}

JSONValue JSONCodec<MailProblem>::encode(const MailProblem& v) {
    return JSONObjectBuilder()
        .set("kind", v.kind)
        .set("message", v.message)
        .set("canConnect", v.canConnect)
        .build();
}
std::optional<MailProblem> JSONCodec<MailProblem>::decode(const JSONValue& v) {
    JSONFields in(v);
    MailProblem out;
    in.required("kind", out.kind);
    in.required("message", out.message);
    in.required("canConnect", out.canConnect);
    return in.finish(out);
}

JSONValue JSONCodec<MailAction>::encode(const MailAction& v) {
    return JSONObjectBuilder()
        .set("id", v.id)
        .set("cardId", v.cardId)
        .set("kind", v.kind)
        .set("title", v.title)
        .set("detail", v.detail)
        .setIfPresent("preview", v.preview)
        .set("reversible", v.reversible)
        .build();
}
std::optional<MailAction> JSONCodec<MailAction>::decode(const JSONValue& v) {
    JSONFields in(v);
    MailAction out;
    in.required("id", out.id);
    in.required("cardId", out.cardId);
    in.required("kind", out.kind);
    in.required("title", out.title);
    in.required("detail", out.detail);
    in.optional("preview", out.preview);
    in.required("reversible", out.reversible);
    return in.finish(out);
}

} // namespace vetra
