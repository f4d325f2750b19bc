#pragma once

// A mail service over a local server that plays Gmail and the Anthropic Messages API.

#include "VetraNative/Mail/MailService.h"
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/LocalHTTP.h"
#include "Support/TempDir.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace vetra::test {

inline const double now = 1'790'000'000'000; // 2026-09-21T14:13:20Z

inline QByteArray b64(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
inline QByteArray jsonBytes(const JSONValue& v) { return *v.write(); }

// Mail n of the fake inbox: thread "t<n>", message "m<n>". The model sorts them by n % 4; the
// last one is a one-time code the prefilter keeps away from the model.
inline JSONValue fakeMessage(int n) {
    const QString id = "m" + QString::number(n);
    const bool code = n == 39;
    const QString subject = code ? QStringLiteral("Your sign-in code") : "Question " + QString::number(n);
    const QString body = code ? QStringLiteral("482913 is your OTP. Do not share it with anyone.")
                              : "Could you look at item " + QString::number(n) + " before Friday?";
    const QString from = code ? QStringLiteral("Bank <alerts@bank.example>")
                              : "Sender " + QString::number(n) + " <s" + QString::number(n) + "@lumen.example>";
    JSONArray headers{JSONValue::object({{"name", "From"}, {"value", from}}),
                      JSONValue::object({{"name", "To"}, {"value", "me@northbeam.example"}}),
                      JSONValue::object({{"name", "Subject"}, {"value", subject}}),
                      JSONValue::object({{"name", "Date"}, {"value", "21 Sep 2026 10:00:00 +0000"}}),
                      JSONValue::object({{"name", "Message-ID"}, {"value", "<" + id + "@lumen.example>"}})};
    return JSONValue::object(
        {{"id", id},
         {"threadId", "t" + QString::number(n)},
         {"labelIds", JSONValue::array({"INBOX", "UNREAD"})},
         {"snippet", body},
         {"payload", JSONValue::object({{"mimeType", "text/plain"},
                                        {"filename", ""},
                                        {"headers", headers},
                                        {"body", JSONValue::object({{"data", QString(b64(body.toUtf8()))}})}})}});
}

// The model's verdict for mail n.
inline JSONValue verdictRow(const QString& id) {
    const int n = id.mid(1).toInt();
    static const char* categories[] = {"newsletter", "action_needed", "suspicious", "fyi"};
    static const char* urgencies[] = {"someday", "now", "today", "today"};
    JSONObject row{{"id", id},
                   {"urgency", urgencies[n % 4]},
                   {"category", categories[n % 4]},
                   {"summary", "Summary of " + id},
                   {"tasks", JSONArray{}},
                   {"needsReply", n % 4 == 1},
                   {"confidence", 0.9}};
    if (n % 4 == 1) row.insert("suggestedReplyTone", "detailed");
    return JSONValue(row);
}

struct MailRig {
    TempDir dir;
    VetraStore store{dir.path()};
    LocalHTTP server;
    NetworkHTTP http;
    std::shared_ptr<MemorySlot> tokens = std::make_shared<MemorySlot>();
    std::shared_ptr<Vault> vault;
    std::shared_ptr<GoogleAuth> google;
    std::unique_ptr<Connections> hub;
    std::shared_ptr<MailService> mail;
    int threadCount = 40;
    int modelCalls = 0;
    int listings = 0;
    bool modelDown = false;
    int modifyStatus = 200;
    // The reply the model writes when asked for one.
    QString replyText = QStringLiteral("Happy to look at it before Friday.");
    QList<bool> refreshes;
    // The demo inbox's folder; the one the app bundles unless a test names another.
    QString fixtures = QStringLiteral(VETRA_SOURCE_ROOT "/Resources/MailFixtures");

    explicit MailRig(bool key = true, bool signedIn = true) {
        QMap<QString, QString> env;
        if (key) env.insert("ANTHROPIC_API_KEY", "sk-test-key");
        vault = std::make_shared<Vault>(std::make_shared<MemorySlot>(), env, &store);
        if (signedIn)
            TokenStore(tokens).write(
                StoredTokens{"a-1", QString("r-1"), now + 3'600'000, "s", "Bearer", std::nullopt});
        google = std::make_shared<GoogleAuth>(
            [] { return std::optional<GoogleClient>(GoogleClient{"id.apps", QString("shh")}); }, TokenStore(tokens),
            http, [] { return now; }, googleScopes(),
            [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; },
            GoogleAuth::Endpoints{server.url("/auth"), server.url("/token")});
        hub = std::make_unique<Connections>(
            Connections::Parts{vault, &store, &http, google, [] { return now; }, dir.path()});
        mail = makeService();
        server.answer = [this](const LocalHTTP::Seen& s) { return answer(s); };
    }

    std::shared_ptr<MailService> makeService() {
        MailService::Parts parts;
        parts.store = &store;
        parts.connections = hub.get();
        parts.http = &http;
        parts.fullName = [] { return QStringLiteral("Arjun Rao"); };
        parts.fixtureDir = [this] { return std::optional<QString>(fixtures); };
        parts.now = [] { return now; };
        parts.gmailAPI = server.url("/gmail/v1");
        parts.messagesURL = server.url("/v1/messages");
        parts.sleep = [](double) -> QCoro::Task<void> { co_return; };
        return MailService::create(std::move(parts));
    }

    LocalHTTP::Reply answer(const LocalHTTP::Seen& s) {
        const QByteArray path = s.path.split('?').value(0);
        if (path == "/v1/messages") return modelAnswer(s);
        if (path == "/gmail/v1/users/me/profile")
            return {200, jsonBytes(JSONValue::object({{"emailAddress", "me@northbeam.example"}}))};
        if (path == "/gmail/v1/users/me/threads") {
            ++listings;
            JSONArray threads;
            for (int i = 0; i < threadCount; ++i)
                threads.append(JSONValue::object({{"id", "t" + QString::number(i)}}));
            return {200, jsonBytes(JSONValue::object({{"threads", threads}})), "application/json", {}, 20};
        }
        if (path.startsWith("/gmail/v1/users/me/threads/t")) {
            const int n = path.mid(path.lastIndexOf('t') + 1).toInt();
            return {200, jsonBytes(JSONValue::object(
                             {{"id", "t" + QString::number(n)}, {"messages", JSONValue::array({fakeMessage(n)})}}))};
        }
        if (path.endsWith("/modify")) return {modifyStatus, modifyStatus == 200 ? "{\"id\":\"x\"}" : "oops"};
        if (path == "/gmail/v1/users/me/drafts")
            return {200, R"({"id":"d1","message":{"id":"dm1","threadId":"t1"}})"};
        return {404, R"({"error":{"status":"NOT_FOUND"}})"};
    }

    LocalHTTP::Reply modelAnswer(const LocalHTTP::Seen& s) {
        ++modelCalls;
        if (modelDown) return {500, R"({"error":{"type":"api_error"}})"};
        const JSONValue body = *JSONValue::parse(s.body);
        if (!body.member("tools"))
            return {200, jsonBytes(JSONValue::object(
                             {{"content", JSONValue::array({JSONValue::object(
                                              {{"type", "text"},
                                               {"text", replyText + "\n---RATIONALE---\nBrief."}})})}}))};
        static const QRegularExpression ids(R"re(id="(m\d+)">>>)re");
        JSONArray rows;
        auto it = ids.globalMatch(QString::fromUtf8(s.body).replace("\\\"", "\""));
        while (it.hasNext())
            rows.append(verdictRow(it.next().captured(1)));
        return {200, jsonBytes(JSONValue::object(
                         {{"content", JSONValue::array({JSONValue::object(
                                          {{"type", "tool_use"},
                                           {"name", "json"},
                                           {"input", JSONValue::object({{"results", rows}})}})})}}))};
    }

    QList<QByteArray> calls(const QByteArray& prefix) const {
        QList<QByteArray> out;
        for (const QByteArray& p : server.paths())
            if (p.startsWith(prefix)) out.append(p);
        return out;
    }
    // The action row of the first card of `section` whose kind is `kind`.
    std::optional<MailAction> row(const MailView& v, const QString& kind) {
        for (const JSONValue& a : v.actions)
            if (auto action = fromJSON<MailAction>(a); action && action->kind == kind) return action;
        return std::nullopt;
    }
};

inline std::string text(const QString& s) { return s.toStdString(); }

template <class T> T await(QCoro::Task<T> task) {
    auto r = run(std::move(task));
    EXPECT_TRUE(r.value.has_value()) << describeError(r.error).toStdString();
    return std::move(*r.value);
}


} // namespace vetra::test
