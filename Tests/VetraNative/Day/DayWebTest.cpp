// The Google Calendar and GitHub readers over the app's real web client, against a server on
// 127.0.0.1 that answers each request after a pause.
#include "VetraCore/Day/GcalClient.h"
#include "VetraCore/Day/GitHubDay.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/LocalHTTP.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

class DayWebAuth : public GcalAuth {
public:
    QCoro::Task<QString> accessToken() override { co_return QString(token); }
    QCoro::Task<QString> forceRefresh() override {
        ++refreshes;
        token = QStringLiteral("fresh");
        co_return QString(token);
    }
    QString token = QStringLiteral("stale");
    int refreshes = 0;
};

QByteArray webPage(const QByteArray& items, bool more) {
    return "{\"items\":[" + items + "]" + (more ? QByteArray(",\"nextPageToken\":\"next\"") : QByteArray()) + "}";
}

} // namespace

TEST(DayWeb, GoogleRefreshesOnceAfterARefusalAndRetries) {
    LocalHTTP server;
    int calls = 0;
    server.answer = [&](const LocalHTTP::Seen&) {
        return ++calls == 1 ? LocalHTTP::Reply{401, "{\"error\":{\"status\":\"UNAUTHENTICATED\"}}"}
                            : LocalHTTP::Reply{200, webPage("{\"id\":\"primary\",\"primary\":true}", false)};
    };
    DayWebAuth auth;
    GcalClient client(auth, NetworkHTTP::shared(), 4, server.url(QStringLiteral("/calendar/v3")));
    const auto ran = run(client.calendars());
    ASSERT_TRUE(ran.value);
    EXPECT_EQ(ran.value->size(), 1);
    EXPECT_EQ(auth.refreshes, 1);
    ASSERT_EQ(server.seen.size(), 2);
    EXPECT_EQ(server.seen[0].headers.value("authorization"), QByteArray("Bearer stale"));
    EXPECT_EQ(server.seen[1].headers.value("authorization"), QByteArray("Bearer fresh"));
}

TEST(DayWeb, GooglePagingStopsAtItsCaps) {
    LocalHTTP server;
    server.answer = [](const LocalHTTP::Seen& s) {
        if (s.path.contains("/calendarList")) return LocalHTTP::Reply{200, webPage("{\"id\":\"c\"}", true)};
        return LocalHTTP::Reply{200, webPage("{\"id\":\"e\",\"start\":{\"dateTime\":\"2025-05-14T09:00:00Z\"}}", true)};
    };
    DayWebAuth auth;
    GcalClient client(auth, NetworkHTTP::shared(), 4, server.url(QStringLiteral("/calendar/v3")));
    EXPECT_EQ(run(client.calendars()).value->size(), GcalClient::calendarListPages);
    EXPECT_EQ(server.seen.size(), 10);
    server.seen.clear();
    EXPECT_EQ(run(client.events(QStringLiteral("c"), 0, 86400000, QStringLiteral("UTC"))).value->size(), GcalClient::eventPages);
    EXPECT_EQ(server.seen.size(), 5);
    EXPECT_TRUE(server.seen.last().path.contains("pageToken=next"));
}

TEST(DayWeb, GoogleReadsAtMostFourCalendarsAtOnce) {
    LocalHTTP server;
    server.delayMs = 150;
    server.answer = [](const LocalHTTP::Seen& s) {
        const QByteArray id = s.path.split('/').value(4);
        return LocalHTTP::Reply{200, webPage("{\"id\":\"e-" + id + "\",\"start\":{\"dateTime\":\"2025-05-14T09:00:00Z\"}}", false)};
    };
    DayWebAuth auth;
    GcalClient client(auth, NetworkHTTP::shared(), 4, server.url(QStringLiteral("/calendar/v3")));
    QList<GcalCalendarEntry> calendars;
    for (int i = 0; i < 7; ++i) {
        GcalCalendarEntry e;
        e.id = QStringLiteral("c%1").arg(i);
        calendars << e;
    }
    const auto ran = run(client.window(calendars, 0, 86400000, QStringLiteral("UTC")));
    ASSERT_TRUE(ran.value) << "the window read";
    EXPECT_EQ(server.seen.size(), 7);
    EXPECT_EQ(server.mostWaiting, 4);
    QStringList ids;
    for (const DayEvent& e : ran.value->events) ids << e.id;
    EXPECT_EQ(ids.first(), QStringLiteral("gcal:c0:e-c0"));
    EXPECT_EQ(ids.last(), QStringLiteral("gcal:c6:e-c6"));
}

TEST(DayWeb, GitHubSearchesOneAfterAnother) {
    LocalHTTP server;
    server.delayMs = 50;
    int calls = 0;
    server.answer = [&](const LocalHTTP::Seen&) {
        return ++calls == 1 ? LocalHTTP::Reply{401, "{}"}
                            : LocalHTTP::Reply{200, "{\"items\":[{\"id\":" + QByteArray::number(calls) +
                                                         ",\"title\":\"Fix\",\"html_url\":\"https://github.com/t/a/pull/" +
                                                         QByteArray::number(calls) + "\"}]}"};
    };
    const auto outcome = *run(GitHubDay::gather(QStringLiteral("example-user"), QStringLiteral("tok"),
                                                NetworkHTTP::shared(), server.url()))
                              .value;
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(outcome.reason.has_value());
    EXPECT_EQ(outcome.items.size(), 2);
    EXPECT_EQ(server.seen.size(), 3);
    EXPECT_EQ(server.mostWaiting, 1) << "never two searches at once";
    EXPECT_EQ(server.seen[0].headers.value("authorization"), QByteArray("Bearer tok"));
    EXPECT_TRUE(server.seen[0].path.startsWith("/search/issues?per_page=20&q=is%3Aopen%20is%3Apr%20review-requested%3Aexample-user"));
}
