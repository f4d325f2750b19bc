#include "VetraCore/Day/GcalClient.h"

#include "../Connections/FakeHTTP.h"
#include "VetraCore/Mail/GmailError.h"

#include <gtest/gtest.h>
#include <QCoroTimer>
#include <QTimer>

using namespace vetra;
using namespace vetra::test;

namespace {

// Hands out "t1", then "t2" after a forced refresh; counts both.
class GcalFakeAuth : public GcalAuth {
public:
    QCoro::Task<QString> accessToken() override {
        ++asked;
        if (failAccess) throw *failAccess;
        // A copy: g++ 12 moves a member named alone in co_return out of the object.
        co_return QString(token);
    }
    QCoro::Task<QString> forceRefresh() override {
        ++refreshes;
        if (failRefresh) throw *failRefresh;
        token = QStringLiteral("t2");
        co_return QString(token);
    }
    QString token = QStringLiteral("t1");
    int asked = 0;
    int refreshes = 0;
    std::optional<GmailError> failAccess, failRefresh;
};

const QString kGcalApi = QStringLiteral("https://calendar.test/v3");

JSONValue gcalPage(const JSONArray& items, std::optional<QString> next = {}) {
    JSONObject o{{QStringLiteral("items"), items}};
    if (next) o.insert(QStringLiteral("nextPageToken"), *next);
    return o;
}

JSONValue gcalCalendarItem(const QString& id) { return JSONValue::object({{"id", id}, {"summary", id}}); }

JSONValue gcalEventItem(const QString& id) {
    return JSONValue::object({{"id", id},
                              {"summary", id},
                              {"start", JSONValue::object({{"dateTime", "2025-06-10T09:00:00Z"}})},
                              {"end", JSONValue::object({{"dateTime", "2025-06-10T10:00:00Z"}})}});
}

template <class T> GcalError gcalFailureOf(const Ran<T>& ran) {
    EXPECT_TRUE(ran.error);
    return Gcal::failureOf(ran.error);
}

} // namespace

TEST(GcalClient, ARefusedTokenIsRefreshedOnceAndTheRequestRepeated) {
    FakeHTTP http;
    GcalFakeAuth auth;
    http.onText(kGcalApi, 401, QStringLiteral(R"({"error":{"status":"UNAUTHENTICATED"}})"));
    http.onJSON(kGcalApi, 200, gcalPage({gcalCalendarItem("primary")}));
    GcalClient client(auth, http, 4, kGcalApi);
    const auto ran = run(client.calendars());
    ASSERT_TRUE(ran.value);
    EXPECT_EQ(ran.value->size(), 1);
    EXPECT_EQ(auth.refreshes, 1);
    ASSERT_EQ(http.sent.size(), 2);
    EXPECT_EQ(http.sent[0].headers.value("authorization"), QStringLiteral("Bearer t1"));
    EXPECT_EQ(http.sent[1].headers.value("authorization"), QStringLiteral("Bearer t2"));
    EXPECT_EQ(http.sent[1].url, kGcalApi + QStringLiteral("/users/me/calendarList?maxResults=250"));
    EXPECT_EQ(http.sent[1].timeout, 30);
}

TEST(GcalClient, TwoRefusalsEndAsWithdrawnConsent) {
    FakeHTTP http;
    GcalFakeAuth auth;
    http.onText(kGcalApi, 401, QStringLiteral(R"({"error":{"status":"FIRST"}})"));
    http.onText(kGcalApi, 401, QStringLiteral(R"({"error":{"status":"SECOND"}})"));
    GcalClient client(auth, http, 4, kGcalApi);
    const GcalError e = gcalFailureOf(run(client.calendars()));
    EXPECT_EQ(e, GcalError(GcalFailureKind::consent_revoked, QStringLiteral("SECOND")));
    EXPECT_EQ(auth.refreshes, 1);
}

TEST(GcalClient, TokenAndTransportFailures) {
    FakeHTTP http;
    GcalFakeAuth auth;
    auth.failAccess = GmailError(GmailFailureKind::not_connected);
    GcalClient client(auth, http, 4, kGcalApi);
    EXPECT_EQ(gcalFailureOf(run(client.calendars())).kind(), GcalFailureKind::not_connected);
    EXPECT_TRUE(http.sent.isEmpty());
    auth.failAccess.reset();
    http.on(kGcalApi, HTTPTransportError(QStringLiteral("down"), QStringLiteral("3")));
    EXPECT_EQ(gcalFailureOf(run(client.calendars())), GcalError(GcalFailureKind::offline, QStringLiteral("3")));
    http.onText(kGcalApi, 200, QStringLiteral("not json"));
    EXPECT_EQ(gcalFailureOf(run(client.calendars())), GcalError(GcalFailureKind::unknown, QStringLiteral("bad JSON")));
    http.onJSON(kGcalApi, 200, gcalPage({JSONValue::object({{"summary", "no id"}})}));
    EXPECT_EQ(gcalFailureOf(run(client.calendars())), GcalError(GcalFailureKind::unknown, QStringLiteral("bad JSON")));
    http.onJSON(kGcalApi, 200, JSONValue::object({}));
    EXPECT_TRUE(run(client.calendars()).value->isEmpty()) << "no items is no calendars";
}

TEST(GcalClient, PagingStopsAtItsCaps) {
    FakeHTTP http;
    GcalFakeAuth auth;
    http.sticky = true;
    http.onJSON(kGcalApi, 200, gcalPage({gcalCalendarItem("c")}, QStringLiteral("more")));
    GcalClient client(auth, http, 4, kGcalApi);
    EXPECT_EQ(run(client.calendars()).value->size(), 10);
    EXPECT_EQ(http.sent.size(), 10) << "an eleventh page is never asked for";
    EXPECT_TRUE(http.sent[1].url.endsWith(QStringLiteral("&pageToken=more")));
    http.sent.clear();
    http.script.clear();
    http.onJSON(kGcalApi, 200, gcalPage({gcalEventItem("e")}, QStringLiteral("more")));
    EXPECT_EQ(run(client.events(QStringLiteral("team#1"), 0, 86400000, QStringLiteral("Europe/Berlin"))).value->size(), 5);
    ASSERT_EQ(http.sent.size(), 5) << "a sixth page is never asked for";
    const QString url = http.sent[0].url;
    EXPECT_TRUE(url.startsWith(kGcalApi + QStringLiteral("/calendars/team%231/events?timeMin=1970-01-01T00%3A00%3A00.000Z"))) << url.toStdString();
    EXPECT_TRUE(url.contains(QStringLiteral("&timeZone=Europe%2FBerlin&fields=items%28id%2Cstatus"))) << url.toStdString();
}

TEST(GcalClient, WindowReadsAtMostFourAtOnceInListOrder) {
    FakeHTTP http;
    GcalFakeAuth auth;
    http.delayMs = 30;
    QList<GcalCalendarEntry> calendars;
    for (int i = 0; i < 6; ++i) {
        GcalCalendarEntry e;
        e.id = QStringLiteral("c%1").arg(i);
        calendars << e;
        if (i == 2)
            http.onText(kGcalApi + QStringLiteral("/calendars/c2/"), 404, QStringLiteral("gone"));
        else
            http.onJSON(kGcalApi + QStringLiteral("/calendars/c%1/").arg(i), 200, gcalPage({gcalEventItem(QStringLiteral("e%1").arg(i))}));
    }
    // Count the reads in flight as they go.
    int inFlight = 0, most = 0;
    struct Counting : HTTPClient {
        FakeHTTP& inner;
        int& inFlight;
        int& most;
        Counting(FakeHTTP& i, int& f, int& m) : inner(i), inFlight(f), most(m) {}
        QCoro::Task<HTTPResponse> send(HTTPRequest r) override {
            ++inFlight;
            most = std::max(most, inFlight);
            try {
                auto response = co_await inner.send(r);
                --inFlight;
                co_return response;
            } catch (...) {
                --inFlight;
                throw;
            }
        }
    } counting(http, inFlight, most);
    GcalClient client(auth, counting, 4, kGcalApi);
    const auto ran = run(client.window(calendars, 0, 86400000, QStringLiteral("UTC")));
    ASSERT_TRUE(ran.value);
    EXPECT_EQ(most, 4);
    EXPECT_EQ(ran.value->skipped, 1);
    QStringList ids;
    for (const auto& e : ran.value->events) ids << e.id;
    EXPECT_EQ(ids, (QStringList{"gcal:c0:e0", "gcal:c1:e1", "gcal:c3:e3", "gcal:c4:e4", "gcal:c5:e5"}));

    EXPECT_TRUE(run(client.window({}, 0, 1, QStringLiteral("UTC"))).value->events.isEmpty());
    http.script.clear();
    http.on(kGcalApi, HTTPTransportError(QStringLiteral("down")));
    EXPECT_EQ(gcalFailureOf(run(client.window(calendars.mid(0, 3), 0, 1, QStringLiteral("UTC")))).kind(),
              GcalFailureKind::offline);
}

TEST(GcalClient, QueryEncoding) {
    EXPECT_EQ(GcalClient::query({}), QString());
    EXPECT_EQ(GcalClient::query({{"a", "x y:z"}, {"b", "caf\u00e9-_.~"}}), QStringLiteral("a=x%20y%3Az&b=caf\u00e9-_.~"));
}
