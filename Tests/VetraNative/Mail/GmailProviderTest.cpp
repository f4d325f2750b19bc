#include "VetraNative/Mail/GmailProvider.h"
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/LocalHTTP.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/GmailParse.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <gtest/gtest.h>
#include <QUrlQuery>

#include <algorithm>

using namespace vetra;
using namespace vetra::test;

namespace {

const double gmailNow = 1'790'000'000'000; // 2026-09-21T14:13:20Z

QByteArray b64url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A Gmail message in the "full" format.
JSONValue gmailMessage(const QString& id, const QString& date, QStringList labels = {"INBOX"},
                       const QString& messageId = {}) {
    JSONArray headers{JSONValue::object({{"name", "From"}, {"value", "Ira <ira@lumen.example>"}}),
                      JSONValue::object({{"name", "Subject"}, {"value", "About " + id}}),
                      JSONValue::object({{"name", "Date"}, {"value", date}})};
    if (!messageId.isEmpty())
        headers.append(JSONValue::object({{"name", "Message-ID"}, {"value", messageId}}));
    JSONArray labelList;
    for (const QString& l : labels)
        labelList.append(l);
    return JSONValue::object(
        {{"id", id},
         {"threadId", "t"},
         {"labelIds", labelList},
         {"snippet", "snippet of " + id},
         {"payload",
          JSONValue::object(
              {{"mimeType", "text/plain"},
               {"filename", ""},
               {"headers", headers},
               {"body", JSONValue::object({{"data", QString(b64url("Body " + id.toUtf8()))}})}})}});
}

QByteArray json(const JSONValue& v) { return *v.write(); }

struct GmailRig {
    LocalHTTP server;
    NetworkHTTP http;
    std::shared_ptr<MemorySlot> slot = std::make_shared<MemorySlot>();
    GoogleAuth auth{[] {
                        return std::optional<GoogleClient>(GoogleClient{"id.apps", QString("shh")});
                    },
                    TokenStore(slot),
                    http,
                    [] { return gmailNow; },
                    googleScopes(),
                    [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; },
                    GoogleAuth::Endpoints{server.url("/auth"), server.url("/token")}};
    std::shared_ptr<RecordingGate> gate = std::make_shared<RecordingGate>();
    QList<double> sleeps;
    std::shared_ptr<GmailProvider> gmail;
    int refreshes = 0;
    // Answers by method and path; the token endpoint always hands out "a-2".
    QMap<QByteArray, QList<LocalHTTP::Reply>> script;

    explicit GmailRig(std::shared_ptr<ApprovalGate> gateToUse = nullptr, int concurrency = 4) {
        TokenStore(slot).write(
            StoredTokens{"a-1", QString("r-1"), gmailNow + 3'600'000, "s", "Bearer", std::nullopt});
        gmail = GmailProvider::create(
            auth, gateToUse ? gateToUse : gate, http, concurrency,
            [this](double ms) -> QCoro::Task<void> {
                sleeps.append(ms);
                co_return;
            },
            [] { return gmailNow; }, server.url("/gmail/v1"));
        server.answer = [this](const LocalHTTP::Seen& s) {
            if (s.path == "/token") {
                ++refreshes;
                return LocalHTTP::Reply{
                    200, R"({"access_token":"a-2","expires_in":3600,"token_type":"Bearer"})"};
            }
            const QByteArray key = s.method + ' ' + s.path.split('?').value(0);
            QList<LocalHTTP::Reply>& queue = script[key];
            if (queue.isEmpty()) return LocalHTTP::Reply{404, R"({"error":{"status":"NOT_FOUND"}})"};
            return queue.size() > 1 ? queue.takeFirst() : queue.first();
        };
    }
    void on(const QByteArray& methodPath, LocalHTTP::Reply reply) { script[methodPath].append(reply); }
    void onJSON(const QByteArray& methodPath, const JSONValue& v, int status = 200) {
        on(methodPath, LocalHTTP::Reply{status, json(v)});
    }
    QList<QByteArray> calls() const {
        QList<QByteArray> out;
        for (const QByteArray& p : server.paths())
            out.append(p.split('?').value(0));
        return out;
    }
};

std::optional<GmailError> gmailError(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const GmailError& g) {
        return g;
    } catch (...) {
    }
    return std::nullopt;
}

template <class T> std::optional<GmailError> failure(QCoro::Task<T> task) {
    return gmailError(run(std::move(task)).error);
}

} // namespace

TEST(GmailProvider, EveryRequestCarriesTheBearerAndJSONType) {
    GmailRig rig;
    rig.onJSON("GET /gmail/v1/users/me/profile",
               JSONValue::object({{"emailAddress", "Arjun@Northbeam.example"}}));
    const auto me = run(rig.gmail->profile());
    ASSERT_TRUE(me.value);
    EXPECT_EQ(me.value->email, "arjun@northbeam.example");
    EXPECT_EQ(rig.gmail->selfAddress().email, "arjun@northbeam.example");
    EXPECT_EQ(rig.auth.account(), "arjun@northbeam.example");
    const auto& headers = rig.server.seen[0].headers;
    EXPECT_EQ(headers.value("authorization"), "Bearer a-1");
    EXPECT_EQ(headers.value("content-type"), "application/json");
    run(rig.gmail->profile());
    EXPECT_EQ(rig.server.seen.size(), 1); // the address is kept
}

TEST(GmailProvider, A401RefreshesOnceAndRetries) {
    GmailRig rig;
    rig.on("GET /gmail/v1/users/me/profile", {401, R"({"error":{"status":"UNAUTHENTICATED"}})"});
    rig.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    ASSERT_TRUE(run(rig.gmail->profile()).value);
    EXPECT_EQ(rig.refreshes, 1);
    EXPECT_EQ(rig.calls(), (QList<QByteArray>{"GET /gmail/v1/users/me/profile", "POST /token",
                                              "GET /gmail/v1/users/me/profile"}));
    EXPECT_EQ(rig.server.seen.last().headers.value("authorization"), "Bearer a-2");

    GmailRig twice;
    twice.on("GET /gmail/v1/users/me/profile", {401, R"({"error":{"status":"UNAUTHENTICATED"}})"});
    const auto e = failure(twice.gmail->profile());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), GmailFailureKind::token_expired);
    EXPECT_EQ(e->status(), 401);
    EXPECT_EQ(e->detail(), QString("UNAUTHENTICATED"));
    EXPECT_EQ(twice.refreshes, 1);
}

TEST(GmailProvider, RateLimitsWaitAsToldThenGiveUp) {
    GmailRig rig;
    rig.on("GET /gmail/v1/users/me/profile", {.status = 429, .body = "{}", .headers = {{"retry-after", "3"}}});
    rig.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    ASSERT_TRUE(run(rig.gmail->profile()).value);
    EXPECT_EQ(rig.sleeps, QList<double>{3000});

    GmailRig limited;
    limited.on("GET /gmail/v1/users/me/profile",
               {403, R"({"error":{"errors":[{"reason":"USERRATELIMITEXCEEDED"}]}})"});
    const auto e = failure(limited.gmail->profile());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), GmailFailureKind::rate_limited);
    EXPECT_EQ(e->status(), 403);
    EXPECT_EQ(limited.sleeps, (QList<double>{400, 800}));
    EXPECT_EQ(limited.server.seen.size(), 3);

    GmailRig forbidden;
    forbidden.on("GET /gmail/v1/users/me/profile", {403, R"({"error":{"status":"PERMISSION_DENIED"}})"});
    const auto f = failure(forbidden.gmail->profile());
    EXPECT_EQ(f->kind(), GmailFailureKind::forbidden);
    EXPECT_EQ(f->detail(), QString("PERMISSION_DENIED"));
    EXPECT_EQ(forbidden.server.seen.size(), 1);
    EXPECT_TRUE(forbidden.sleeps.isEmpty());

    GmailRig broken;
    broken.on("GET /gmail/v1/users/me/profile", {500, "oops"});
    const auto s = failure(broken.gmail->profile());
    EXPECT_EQ(s->kind(), GmailFailureKind::server);
    EXPECT_EQ(s->status(), 500);
    EXPECT_EQ(s->detail(), QString("oops"));
    EXPECT_EQ(broken.server.seen.size(), 3);
    EXPECT_EQ(broken.sleeps.size(), 2);
}

TEST(GmailProvider, BackoffTable) {
    const auto with = [](const QByteArray& value) {
        return HTTPResponse{429, {}, {{"retry-after", QString::fromLatin1(value)}}};
    };
    EXPECT_EQ(GmailProvider::backoffMs(with("3"), 0), 3000);
    EXPECT_EQ(GmailProvider::backoffMs(with("20"), 0), 8000);
    EXPECT_EQ(GmailProvider::backoffMs(with("0"), 0), 400);
    EXPECT_EQ(GmailProvider::backoffMs(with("-2"), 1), 800);
    EXPECT_EQ(GmailProvider::backoffMs(with("Wed, 21 Oct 2026 07:28:00 GMT"), 1), 800);
    EXPECT_EQ(GmailProvider::backoffMs(HTTPResponse{500, {}, {}}, 5), 4000);
}

TEST(GmailProvider, OtherStatusesAndEmptyAnswers) {
    GmailRig rig;
    rig.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    rig.on("GET /gmail/v1/users/me/threads/t404", {404, R"({"error":{"status":"NOT_FOUND"}})"});
    const auto e = failure(rig.gmail->getThread("t404"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), GmailFailureKind::unknown);
    EXPECT_EQ(e->detail(), QString("GET /users/me/threads/t404 -> 404 NOT_FOUND"));

    rig.on("GET /gmail/v1/users/me/threads/empty", {200, ""});
    const auto t = run(rig.gmail->getThread("empty"));
    ASSERT_TRUE(t.value);
    EXPECT_TRUE(t.value->messages.isEmpty());
    EXPECT_EQ(t.value->subject, "(no subject)");
    EXPECT_EQ(t.value->id, "empty");

    rig.on("POST /gmail/v1/users/me/messages/m1/modify", {204, ""});
    const ApprovalOutcome read = *run(rig.gmail->markRead("m1")).value;
    EXPECT_EQ(*run(read.proposal().execute()).value, (JSONObject{{"ok", true}, {"id", "m1"}}));
}

TEST(GmailProvider, NoAnswerIsOffline) {
    NetworkHTTP http;
    std::shared_ptr<MemorySlot> slot = std::make_shared<MemorySlot>();
    TokenStore(slot).write(StoredTokens{"a-1", QString("r-1"), gmailNow + 3'600'000, "s", "Bearer", std::nullopt});
    GoogleAuth auth([] { return std::optional<GoogleClient>(); }, TokenStore(slot), http, [] { return gmailNow; },
                    googleScopes(),
                    [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; });
    QString closed;
    {
        LocalHTTP gone;
        closed = gone.url("/gmail/v1");
    }
    auto gmail = GmailProvider::create(
        auth, std::make_shared<HoldForApproval>(), http, 4, {}, [] { return gmailNow; }, closed);
    const auto e = failure(gmail->profile());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), GmailFailureKind::offline);
    EXPECT_FALSE(e->status());
    EXPECT_TRUE(e->detail() && !e->detail()->isEmpty());
}

TEST(GmailProvider, ListingAsksForRecentInboxThreads) {
    GmailRig rig;
    rig.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    rig.onJSON("GET /gmail/v1/users/me/threads", JSONValue::object({}));
    for (const auto& [max, n] :
         {std::pair<std::optional<int>, int>{std::nullopt, 40}, {0, 1}, {500, 100}, {7, 7}}) {
        ListOptions o;
        o.max = max;
        const auto listed = run(rig.gmail->listRecent(o));
        ASSERT_TRUE(listed.value) << describeError(listed.error).toStdString();
        EXPECT_TRUE(listed.value->isEmpty());
        EXPECT_EQ(rig.gmail->selfAddress().email, "a@b.example");
        const QByteArray path = rig.server.seen.last().path;
        const qint64 after = qint64(std::floor((gmailNow - 24 * 3600000.0) / 1000));
        EXPECT_EQ(path, "/gmail/v1/users/me/threads?q=in%3Ainbox%20after%3A" + QByteArray::number(after) +
                            "&maxResults=" + QByteArray::number(n));
    }
    // A fresh provider: profile and list, nothing more.
    EXPECT_EQ(rig.server.seen.size(), 5) << rig.server.paths().join("\n").toStdString();
    ListOptions week;
    week.sinceHours = 168;
    run(rig.gmail->listRecent(week));
    EXPECT_TRUE(rig.server.seen.last().path.contains(
        "after%3A" + QByteArray::number(qint64(std::floor((gmailNow - 168 * 3600000.0) / 1000))) + "&"));
}

// At most `concurrency` thread fetches are in flight; the result does not depend on which
// answer comes first.
TEST(GmailProvider, ListingFetchesThreadsFourAtATime) {
    GmailRig rig;
    rig.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    JSONArray threads;
    for (int i = 0; i < 10; ++i)
        threads.append(JSONValue::object({{"id", "t" + QString::number(i)}}));
    rig.onJSON("GET /gmail/v1/users/me/threads", JSONValue::object({{"threads", threads}}));
    for (int i = 0; i < 10; ++i) {
        const QString id = "t" + QString::number(i);
        const QString day = QString::number(10 + i);
        JSONArray messages{gmailMessage(id + "a", day + " Sep 2026 08:00:00 +0000"),
                           gmailMessage(id + "b", day + " Sep 2026 09:00:00 +0000", {"SENT"})};
        rig.on("GET /gmail/v1/users/me/threads/" + id.toUtf8(),
               {.status = 200,
                .body = json(JSONValue::object({{"id", id}, {"messages", messages}})),
                .delayMs = 30 + (i % 3) * 20});
    }
    const auto listed = run(rig.gmail->listRecent({}));
    ASSERT_TRUE(listed.value);
    EXPECT_EQ(rig.server.mostWaiting, 4);
    ASSERT_EQ(listed.value->size(), 10);
    EXPECT_EQ(listed.value->first().id, "t9a"); // newest first, and the newest INBOX message
    EXPECT_EQ(listed.value->last().id, "t0a");
    EXPECT_EQ(listed.value->first().threadSize, 2);
}

TEST(GmailProvider, ListingEdges) {
    GmailRig none(nullptr, 0);
    none.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    none.onJSON("GET /gmail/v1/users/me/threads",
                JSONValue::object({{"threads", JSONValue::array({JSONValue::object({{"id", "t1"}})})}}));
    EXPECT_TRUE(run(none.gmail->listRecent({})).value->isEmpty());
    EXPECT_EQ(none.server.seen.size(), 2);

    GmailRig rig;
    rig.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    rig.onJSON("GET /gmail/v1/users/me/threads",
               JSONValue::object({{"threads", JSONValue::array({JSONValue::object({{"id", "ok"}}),
                                                                JSONValue::object({{"id", "gone"}})})}}));
    rig.onJSON(
        "GET /gmail/v1/users/me/threads/ok",
        JSONValue::object(
            {{"id", "ok"},
             {"messages", JSONValue::array({gmailMessage("m", "10 Sep 2026 08:00 +0000", {"SENT"})})}}));
    const auto failed = run(rig.gmail->listRecent({}));
    EXPECT_FALSE(failed.value);
    EXPECT_EQ(gmailError(failed.error)->detail(), QString("GET /users/me/threads/gone -> 404 NOT_FOUND"));
}

// Ids from the store or a server are refused before they reach a path.
TEST(GmailProvider, IdsThatAreNotPlainWordsAreRefused) {
    GmailRig rig(std::make_shared<ApproveAll>());
    const ApprovalOutcome read = *run(rig.gmail->markRead("../drafts/x/send")).value;
    EXPECT_EQ(read.status(), "denied");
    EXPECT_TRUE(read.reason()->contains("Refused the message id \"../drafts/x/send\""));
    EXPECT_EQ(run(rig.gmail->archive("a/b")).value->status(), "denied");
    EXPECT_EQ(run(rig.gmail->addLabel("a?b", "x")).value->status(), "denied");
    const auto thread = run(rig.gmail->getThread("../drafts/x"));
    EXPECT_THROW(std::rethrow_exception(thread.error), MailIdError);
    EXPECT_TRUE(rig.server.seen.isEmpty());

    // A malformed thread id in the server's listing is refused on its own; the other threads
    // still make the inbox, and the refused id never reaches a path.
    GmailRig listing;
    listing.onJSON("GET /gmail/v1/users/me/profile", JSONValue::object({{"emailAddress", "a@b.example"}}));
    listing.on(
        "GET /gmail/v1/users/me/threads",
        {.status = 200,
         .body = R"({"threads":[{"id":"t1"},{"id":"../drafts/x/send"},{"id":"t 2"},{"id":7},{"id":"t3"}]})"});
    for (const char* id : {"t1", "t3"})
        listing.onJSON(
            "GET /gmail/v1/users/me/threads/" + QByteArray(id),
            JSONValue::object({{"id", id},
                               {"messages", JSONValue::array({gmailMessage(
                                                QString(id) + "m", "10 Sep 2026 08:00:00 +0000")})}}));
    const auto listed = run(listing.gmail->listRecent({}));
    ASSERT_TRUE(listed.value) << describeError(listed.error).toStdString();
    QStringList ids;
    for (const MailMessage& m : *listed.value)
        ids << m.id;
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"t1m", "t3m"}));
    QList<QByteArray> calls = listing.calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls,
              (QList<QByteArray>{"GET /gmail/v1/users/me/profile", "GET /gmail/v1/users/me/threads",
                                 "GET /gmail/v1/users/me/threads/t1", "GET /gmail/v1/users/me/threads/t3"}));

    // A label id the server made up is not put on a mail.
    GmailRig label(std::make_shared<ApproveAll>());
    label.onJSON("GET /gmail/v1/users/me/labels",
                 JSONValue::object(
                     {{"labels", JSONValue::array({JSONValue::object({{"name", "X"}, {"id", "../x"}})})}}));
    const ApprovalOutcome labelled = *run(label.gmail->addLabel("m1", "X")).value;
    EXPECT_EQ(labelled.status(), "denied");
    EXPECT_EQ(label.calls(), QList<QByteArray>{"GET /gmail/v1/users/me/labels"});
}

TEST(GmailProvider, ProposalsWaitForTheGate) {
    GmailRig rig;
    const ApprovalOutcome read = *run(rig.gmail->markRead("m1")).value;
    EXPECT_EQ(read.status(), "pending");
    EXPECT_EQ(read.proposal().title, "Mark this mail as read");
    EXPECT_EQ(read.proposal().detail, "Remove the UNREAD label from Gmail message m1.");
    EXPECT_TRUE(read.proposal().reversible);
    const ApprovalOutcome archive = *run(rig.gmail->archive("m1")).value;
    EXPECT_EQ(archive.proposal().detail,
              "Remove the INBOX label from Gmail message m1. The mail stays in All Mail.");
    EXPECT_TRUE(rig.server.seen.isEmpty());
    EXPECT_EQ(rig.gate->proposals().size(), 2);

    rig.onJSON("POST /gmail/v1/users/me/messages/m1/modify", JSONValue::object({{"id", "m1"}}));
    run(archive.proposal().execute());
    EXPECT_EQ(JSONValue::parse(rig.server.seen.last().body),
              JSONValue::object({{"removeLabelIds", JSONValue::array({"INBOX"})}}));
}

TEST(GmailProvider, LabelsAreListedOnceCreatedWhenMissingThenPut) {
    GmailRig rig(std::make_shared<ApproveAll>());
    rig.onJSON(
        "GET /gmail/v1/users/me/labels",
        JSONValue::object(
            {{"labels", JSONValue::array({JSONValue::object({{"name", "Clients"}, {"id", "Label_1"}})})}}));
    rig.onJSON("POST /gmail/v1/users/me/labels",
               JSONValue::object({{"id", "Label_9"}, {"name", "Pindle/Later"}}));
    rig.onJSON("POST /gmail/v1/users/me/messages/m1/modify", JSONValue::object({{"id", "m1"}}));
    const ApprovalOutcome first = *run(rig.gmail->addLabel("m1", "Pindle/Later")).value;
    EXPECT_EQ(first.status(), "approved");
    EXPECT_EQ(first.proposal().detail,
              "Add the Gmail label \"Pindle/Later\" to message m1, creating it if it does not exist.");
    EXPECT_EQ(rig.calls(),
              (QList<QByteArray>{"GET /gmail/v1/users/me/labels", "POST /gmail/v1/users/me/labels",
                                 "POST /gmail/v1/users/me/messages/m1/modify"}));
    EXPECT_EQ(JSONValue::parse(rig.server.seen[1].body),
              JSONValue::object({{"name", "Pindle/Later"},
                                 {"labelListVisibility", "labelShow"},
                                 {"messageListVisibility", "show"}}));
    EXPECT_EQ(JSONValue::parse(rig.server.seen[2].body),
              JSONValue::object({{"addLabelIds", JSONValue::array({"Label_9"})}}));
    run(rig.gmail->addLabel("m1", "Pindle/Later"));
    run(rig.gmail->addLabel("m1", "Clients"));
    EXPECT_EQ(rig.calls().mid(3), (QList<QByteArray>{"POST /gmail/v1/users/me/messages/m1/modify",
                                                     "POST /gmail/v1/users/me/messages/m1/modify"}));
    EXPECT_EQ(JSONValue::parse(rig.server.seen.last().body),
              JSONValue::object({{"addLabelIds", JSONValue::array({"Label_1"})}}));
}

TEST(GmailProvider, DraftsReplyInTheirThreadAndAreNeverSent) {
    GmailRig rig(std::make_shared<ApproveAll>());
    rig.onJSON("GET /gmail/v1/users/me/profile",
               JSONValue::object({{"emailAddress", "arjun@northbeam.example"}}));
    JSONArray messages{gmailMessage("m1", "10 Sep 2026 08:00:00 +0000", {"INBOX"}, "<root@lumen.example>"),
                       gmailMessage("m2", "11 Sep 2026 08:00:00 +0000", {"INBOX"}, "<last@lumen.example>")};
    rig.onJSON("GET /gmail/v1/users/me/threads/t1",
               JSONValue::object({{"id", "t1"}, {"messages", messages}}));
    rig.onJSON("POST /gmail/v1/users/me/drafts",
               JSONValue::object(
                   {{"id", "r-55"}, {"message", JSONValue::object({{"id", "m9"}, {"threadId", "t1"}})}}));
    const DraftInput input{
        {"ira@lumen.example"}, "Re: Plan\r\nBcc: spy@evil.example", "Fine by me.", QString("t1")};
    const ApprovalOutcome outcome = *run(rig.gmail->createDraft(input)).value;
    ASSERT_EQ(outcome.status(), "approved") << outcome.reason().value_or("").toStdString();
    EXPECT_EQ(outcome.result(), (JSONObject{{"draftId", "r-55"}, {"messageId", "m9"}, {"threadId", "t1"}}));
    EXPECT_EQ(outcome.proposal().preview, QString("Fine by me."));
    EXPECT_EQ(rig.calls(),
              (QList<QByteArray>{"GET /gmail/v1/users/me/profile", "GET /gmail/v1/users/me/threads/t1",
                                 "POST /gmail/v1/users/me/drafts"}));
    const JSONValue body = *JSONValue::parse(rig.server.seen.last().body);
    const JSONValue message = *body["message"];
    EXPECT_EQ(message["threadId"], JSONValue("t1"));
    const QString raw = QString::fromUtf8(
        QByteArray::fromBase64(message["raw"]->string()->toLatin1(), QByteArray::Base64UrlEncoding));
    const QString head = raw.section("\r\n\r\n", 0, 0);
    EXPECT_TRUE(head.startsWith("From: arjun@northbeam.example\r\nTo: ira@lumen.example\r\n"));
    EXPECT_TRUE(head.contains("\r\nIn-Reply-To: <last@lumen.example>\r\n"));
    EXPECT_TRUE(head.contains("\r\nReferences: <last@lumen.example>"));
    EXPECT_FALSE(head.contains("\r\nBcc:"));
    for (const QByteArray& path : rig.server.paths())
        EXPECT_FALSE(path.contains("send"));
}

TEST(GmailProvider, DraftEdges) {
    GmailRig rig(std::make_shared<ApproveAll>());
    rig.on("GET /gmail/v1/users/me/profile", {500, "down"});
    rig.onJSON("POST /gmail/v1/users/me/drafts", JSONValue::object({{"id", "r-1"}}));
    const ApprovalOutcome loose = *run(rig.gmail->createDraft(DraftInput{{"a@b.example"}, "Hi", "x"})).value;
    EXPECT_EQ(loose.status(), "approved");
    const JSONValue message = *(*JSONValue::parse(rig.server.seen.last().body))["message"];
    EXPECT_FALSE(message["threadId"]);
    EXPECT_EQ(loose.result(), (JSONObject{{"draftId", "r-1"}, {"messageId", JSONValue()}}));

    const qsizetype before = rig.server.seen.size();
    const ApprovalOutcome bad =
        *run(rig.gmail->createDraft(DraftInput{{"Ira <ira@lumen.example>"}, "Hi", "x"})).value;
    EXPECT_EQ(bad.status(), "denied");
    EXPECT_TRUE(bad.reason()->contains("is not one plain mail address"));
    const ApprovalOutcome badThread =
        *run(rig.gmail->createDraft(DraftInput{{"ira@lumen.example"}, "Hi", "x", QString("../t")})).value;
    EXPECT_EQ(badThread.status(), "denied");
    EXPECT_EQ(rig.server.seen.size(), before + 6); // only the profile attempts: three each
}

// A change still waiting when the provider is replaced (after a new sign-in) never runs
// against the account signed in since.
TEST(GmailProvider, PendingProposalsDoNotKeepTheProviderAlive) {
    GmailRig rig;
    const ApprovalOutcome read = *run(rig.gmail->markRead("m1")).value;
    const std::weak_ptr<GmailProvider> watch = rig.gmail;
    rig.gmail.reset();
    EXPECT_TRUE(watch.expired());
    ApproveAll approve;
    const ApprovalOutcome late = *run(approve.request(read.proposal())).value;
    EXPECT_EQ(late.status(), "denied");
    EXPECT_TRUE(rig.server.seen.isEmpty());
}
