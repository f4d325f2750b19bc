#include "VetraCore/Mail/GmailParse.h"
#include "VetraCore/Mail/MailMime.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

using namespace vetra;

namespace {

QString b64url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

JSONValue part(const QString& mime, const QByteArray& data, const QString& filename = {},
               std::optional<QString> attachmentId = std::nullopt, const QString& contentType = {}) {
    JSONObject body{{"data", b64url(data)}};
    if (attachmentId) body.insert("attachmentId", *attachmentId);
    JSONObject p{{"mimeType", mime}, {"filename", filename}, {"body", body}};
    if (!contentType.isEmpty())
        p.insert("headers",
                 JSONValue::array({JSONValue::object({{"name", "Content-Type"}, {"value", contentType}})}));
    return p;
}

JSONValue container(QList<JSONValue> parts) {
    return JSONValue::object({{"mimeType", "multipart/mixed"},
                              {"filename", ""},
                              {"body", JSONValue::object({})},
                              {"parts", JSONArray(parts)}});
}

JSONValue gmail(JSONValue payload, QList<std::pair<QString, QString>> headers,
                std::optional<QString> snippet = {}, std::optional<QString> internalDate = {}) {
    JSONArray h;
    for (const auto& [n, v] : headers)
        h.append(JSONValue::object({{"name", n}, {"value", v}}));
    JSONObject p = payload.members();
    p.insert("headers", h);
    JSONObject m{{"id", "18c2"},
                 {"threadId", "18c0"},
                 {"labelIds", JSONValue::array({"INBOX", "UNREAD", 7})},
                 {"payload", p}};
    if (snippet) m.insert("snippet", *snippet);
    if (internalDate) m.insert("internalDate", *internalDate);
    return m;
}

QString rawText(const QString& encoded) {
    return QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1(), QByteArray::Base64UrlEncoding));
}

} // namespace

TEST(GmailParse, DecodeB64Url) {
    EXPECT_EQ(GmailParse::decodeB64Url(b64url(QByteArray("hi ~?~ there"))), "hi ~?~ there");
    EXPECT_EQ(GmailParse::decodeB64Url("abcde"), "");            // 4k+1 characters
    EXPECT_EQ(GmailParse::decodeB64Url("aGk\naGk"), "");         // a line break
    EXPECT_EQ(GmailParse::decodeB64Url(b64url("\xFF\xFE")), ""); // not UTF-8
}

TEST(GmailParse, BodyChoice) {
    const auto text = [](const JSONValue& payload) { return GmailParse::extractBody(payload).text; };
    EXPECT_EQ(text(container({part("text/html", "<p>html</p>"), part("text/plain", "plain")})), "plain");
    EXPECT_EQ(text(container({part("text/html", "<p>only&nbsp;html</p>")})), "only html");
    EXPECT_EQ(text(container({part("text/plain", "attached text", "notes.txt", QString("att-1")),
                              part("text/html", "<b>body</b>")})),
              "body");
    // A part that decodes to nothing leaves room for a later one.
    EXPECT_EQ(text(container({part("text/plain", ""), part("text/plain", "second")})), "second");
    EXPECT_EQ(GmailParse::extractBody(std::nullopt).text, "");
    const auto attachments = [](const JSONValue& payload) {
        return GmailParse::extractBody(payload).hasAttachments;
    };
    EXPECT_TRUE(attachments(container({part("application/pdf", "x", "a.pdf", QString("att"))})));
    EXPECT_FALSE(attachments(container({part("application/pdf", "x", "a.pdf")})));
    // The part's own character set is honoured.
    EXPECT_EQ(
        text(container({part("text/plain", "caf\xE9", {}, std::nullopt, "text/plain; charset=ISO-8859-1")})),
        QString::fromUtf8("café"));
}

TEST(GmailParse, MessageFields) {
    const JSONValue json = gmail(container({part("text/plain", "Hello there")}),
                                 {{"Subject", "First"},
                                  {"subject", "Second"},
                                  {"From", "\"Ira M\" <IRA@X.example>"},
                                  {"To", "a@x.example, \"B, C\" <b@x.example>,"},
                                  {"Date", "Tue, 15 Sep 2026 09:30:00 +0530"}},
                                 QString("  the snippet \n"));
    const MailMessage m = GmailParse::message(json, 3, 0);
    EXPECT_EQ(m.id, "18c2");
    EXPECT_EQ(m.threadId, "18c0");
    EXPECT_EQ(m.subject, "Second");
    EXPECT_EQ(m.from, (MailAddress{QString("Ira M"), "ira@x.example"}));
    EXPECT_EQ(m.to.size(), 2);
    EXPECT_EQ(m.date, "2026-09-15T04:00:00.000Z");
    EXPECT_EQ(m.snippet, "the snippet");
    EXPECT_EQ(m.labels, QStringList({"INBOX", "UNREAD"}));
    EXPECT_TRUE(m.unread);
    EXPECT_EQ(m.threadSize, 3);
    EXPECT_EQ(m.headers.size(), 4);
}

TEST(GmailParse, FallbacksForSubjectSnippetAndDate) {
    const QString body = QString(170, 'a') + QString::fromUtf8("bbbbbbbbb😀tail");
    const MailMessage noSubject =
        GmailParse::message(gmail(container({part("text/plain", body.toUtf8())}), {{"Date", "garbage"}}, {},
                                  QString("1789000000000")),
                            1, 5);
    EXPECT_EQ(noSubject.subject, "(no subject)");
    EXPECT_EQ(noSubject.snippet,
              QString(170, 'a') + QString::fromUtf8("bbbbbbbbb😀")); // the emoji stays whole
    EXPECT_EQ(noSubject.date, "2026-09-10T00:26:40.000Z");
    const MailMessage emptySubject =
        GmailParse::message(gmail(container({}), {{"Subject", ""}}), 1, 1789000000000);
    EXPECT_EQ(emptySubject.subject, "");
    EXPECT_EQ(emptySubject.date, "2026-09-10T00:26:40.000Z"); // no date at all: the time given
    // A stamp no date can hold is no stamp: the time given stands in for it.
    for (const char* stamp : {"1e300", "8640000000000001", "-9e15"})
        EXPECT_EQ(GmailParse::message(gmail(container({}), {}, {}, QString(stamp)), 1, 1789000000000).date,
                  "2026-09-10T00:26:40.000Z")
            << stamp;
}

// A comma inside a quoted display name ("Doe, Jane") does not split the address.
TEST(GmailParse, Addresses) {
    EXPECT_EQ(GmailParse::parseAddress(QString("\"Jane Doe\" <Jane@X.Example>")),
              (MailAddress{QString("Jane Doe"), "jane@x.example"}));
    EXPECT_EQ(GmailParse::parseAddress(QString(" Bare@X.example ")),
              (MailAddress{std::nullopt, "bare@x.example"}));
    EXPECT_EQ(GmailParse::parseAddress(QString("Jane\nDoe <j@x.example>")),
              (MailAddress{std::nullopt, "jane\ndoe <j@x.example>"}));
    EXPECT_EQ(GmailParse::parseAddress(std::nullopt), (MailAddress{std::nullopt, ""}));
    const auto list = GmailParse::parseAddressList(QString("\"Doe, J\" <j@x.example>, k@x.example,"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QString("Doe, J"));
}

TEST(GmailParse, StripHtml) {
    EXPECT_EQ(GmailParse::stripHtml("<style>p{}</style><script>x()</script>a<br/>b</p>c"), "a\nb\n\nc");
    EXPECT_EQ(GmailParse::stripHtml("a</p></p></p>b"), "a\n\nb");
    EXPECT_EQ(GmailParse::stripHtml("it&#39;s &amp;lt; &quot;q&quot;"), "it&#39;s < \"q\"");
}

TEST(GmailParse, GoogleReason) {
    EXPECT_EQ(
        GmailParse::googleReason(R"({"error":{"errors":[{"reason":"rateLimitExceeded"}],"status":"X"}})"),
        "rateLimitExceeded");
    EXPECT_EQ(GmailParse::googleReason(R"({"error":{"status":"PERMISSION_DENIED","message":"m"}})"),
              "PERMISSION_DENIED");
    EXPECT_EQ(GmailParse::googleReason(R"({"error":"invalid_grant"})"), "invalid_grant");
    EXPECT_EQ(GmailParse::googleReason(R"({"error_description":"bad"})"), "bad");
    EXPECT_EQ(GmailParse::googleReason(QString(100, 'x')), QString(80, 'x'));
    EXPECT_EQ(GmailParse::googleReason("[1,2]"), "");
}

TEST(GmailParse, RawDraftShape) {
    DraftInput input{
        {"ira@lumen.example", "b@x.example"}, "Re: Plan", "line one\r\nline two\nline three", QString("t1")};
    const QString encoded = GmailParse::buildRawMessage(input, "arjun@northbeam.example");
    EXPECT_FALSE(encoded.contains('=') || encoded.contains('+') || encoded.contains('/'));
    const QString text = rawText(encoded);
    const QStringList lines = text.split("\r\n");
    EXPECT_EQ(lines[0], "From: arjun@northbeam.example");
    EXPECT_EQ(lines[1], "To: ira@lumen.example, b@x.example");
    EXPECT_EQ(lines[2], "Subject: Re: Plan");
    EXPECT_TRUE(QRegularExpression("^Message-ID: <[0-9a-f-]{36}@drafts\\.pindle\\.invalid>$")
                    .match(lines[3])
                    .hasMatch());
    EXPECT_TRUE(text.contains("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n\r\n"));
    // Line ends of any kind become CR LF, never CR CR LF.
    EXPECT_TRUE(text.endsWith("\r\n\r\nline one\r\nline two\r\nline three\r\n"));
    EXPECT_FALSE(text.contains("\r\r"));
}

// A hostile subject, sender or recipient cannot add a header (a Bcc above all) to a draft.
TEST(GmailParse, RawDraftHeadersCannotBeInjected) {
    DraftInput input{{"ira@lumen.example"}, "Hi\r\nBcc: spy@evil.example\nX-A: 1\r", "body"};
    const QString text = rawText(GmailParse::buildRawMessage(input, "arjun@northbeam.example"));
    const QString head = text.section("\r\n\r\n", 0, 0);
    EXPECT_FALSE(head.contains("\r\nBcc:")) << head.toStdString();
    EXPECT_FALSE(head.contains("\r\nX-A:"));
    EXPECT_TRUE(head.contains("Subject: Hi Bcc: spy@evil.example X-A: 1 \r\n"));
    input.subject = QString("a") + QChar(0) + "b";
    EXPECT_TRUE(rawText(GmailParse::buildRawMessage(input, "")).contains("Subject: a b\r\n"));

    const QString hostile[] = {"ira@lumen.example\r\nBcc: spy@evil.example",
                               "Ira <ira@lumen.example>",
                               "ira@lumen.example, spy@evil.example",
                               "ira",
                               "ira@@lumen.example",
                               "a b@x.example",
                               "ira@lumen..example",
                               ".ira@lumen.example",
                               "ira@-lumen.example"};
    for (const QString& to : hostile) {
        EXPECT_THROW(GmailParse::buildRawMessage(DraftInput{{to}, "s", "b"}, "me@x.example"), DraftRefused)
            << to.toStdString();
        EXPECT_THROW(GmailParse::buildRawMessage(DraftInput{{"ok@x.example"}, "s", "b"}, to), DraftRefused)
            << to.toStdString();
    }
    // No sender: Gmail fills the From line in.
    EXPECT_FALSE(
        rawText(GmailParse::buildRawMessage(DraftInput{{"ok@x.example"}, "s", "b"}, "")).contains("From:"));
}

TEST(GmailParse, RawDraftEncodesNonAsciiSubjects) {
    const QString subject =
        QString::fromUtf8("Re: Réunion à 15h, café ☕ et croissants pour toute l'équipe ce vendredi");
    const QString text = rawText(GmailParse::buildRawMessage(DraftInput{{"a@x.example"}, subject, "b"}, ""));
    const QString head = text.section("\r\n\r\n", 0, 0);
    for (QChar c : head)
        EXPECT_LT(c.unicode(), 0x7F);
    const QString subjectLines = head.section("Subject: ", 1).section("\r\nMessage-ID", 0, 0);
    for (const QString& line : subjectLines.split("\r\n"))
        EXPECT_LE(line.size(), 78) << line.toStdString();
    EXPECT_EQ(MailMime::decodeWords(subjectLines.split("\r\n ").join(" ")), subject);
}

TEST(GmailParse, RawDraftThreadsUnderTheAnsweredMessage) {
    DraftInput input{{"ira@lumen.example"},
                     "Re: SOW",
                     "ok",
                     QString("t1"),
                     QString("<sow-9@lumen.example>"),
                     {"sow-1@lumen.example", "bad id\r\nBcc: x@y.example", "sow-9@lumen.example"}};
    const QString text = rawText(GmailParse::buildRawMessage(input, ""));
    EXPECT_TRUE(text.contains("\r\nIn-Reply-To: <sow-9@lumen.example>\r\n"));
    EXPECT_TRUE(text.contains("\r\nReferences: <sow-1@lumen.example>\r\n <sow-9@lumen.example>\r\n"));
    EXPECT_FALSE(text.contains("Bcc"));
    input.inReplyTo = "x>\r\nBcc: spy@evil.example";
    EXPECT_FALSE(rawText(GmailParse::buildRawMessage(input, "")).contains("In-Reply-To"));
}
