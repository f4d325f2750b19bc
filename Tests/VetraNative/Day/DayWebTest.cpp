// The Google Calendar and GitHub readers over the app's real web client, against a server on
// 127.0.0.1 that answers each request after a pause.
#include "VetraCore/Day/GcalClient.h"
#include "VetraCore/Day/GitHubDay.h"
#include "VetraNative/Support/URLSessionHTTP.h"

#include "../../VetraCore/Connections/FakeHTTP.h"

#include <functional>
#include <gtest/gtest.h>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace vetra;
using namespace vetra::test;

namespace {

// Answers every request through `answer`, `delayMs` after it arrived, and keeps count of how
// many were waiting for their answer at once.
class SlowServer {
public:
    struct Seen {
        QByteArray path;
        QByteArray authorization;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    std::function<Reply(const Seen&)> answer = [](const Seen&) { return Reply{404, "{}"}; };
    int delayMs = 0;
    QList<Seen> seen;
    int waiting = 0;
    int mostWaiting = 0;

    SlowServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path = QString()) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + path;
    }

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Seen s;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        s.path = lines.value(0).split(' ').value(1);
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("authorization:")) s.authorization = line.mid(14).trimmed();
        buffers_.remove(socket);
        seen.append(s);
        ++waiting;
        mostWaiting = std::max(mostWaiting, waiting);
        QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(delayMs, socket, [this, alive, s] {
            --waiting;
            if (!alive) return;
            const Reply r = answer(s);
            alive->write("HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\ncontent-type: application/json\r\n"
                         "content-length: " + QByteArray::number(r.body.size()) + "\r\nconnection: close\r\n\r\n" + r.body);
            alive->disconnectFromHost();
        });
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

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
    SlowServer server;
    int calls = 0;
    server.answer = [&](const SlowServer::Seen&) {
        return ++calls == 1 ? SlowServer::Reply{401, "{\"error\":{\"status\":\"UNAUTHENTICATED\"}}"}
                            : SlowServer::Reply{200, webPage("{\"id\":\"primary\",\"primary\":true}", false)};
    };
    DayWebAuth auth;
    GcalClient client(auth, URLSessionHTTP::shared(), 4, server.url(QStringLiteral("/calendar/v3")));
    const auto ran = run(client.calendars());
    ASSERT_TRUE(ran.value);
    EXPECT_EQ(ran.value->size(), 1);
    EXPECT_EQ(auth.refreshes, 1);
    ASSERT_EQ(server.seen.size(), 2);
    EXPECT_EQ(server.seen[0].authorization, QByteArray("Bearer stale"));
    EXPECT_EQ(server.seen[1].authorization, QByteArray("Bearer fresh"));
}

TEST(DayWeb, GooglePagingStopsAtItsCaps) {
    SlowServer server;
    server.answer = [](const SlowServer::Seen& s) {
        if (s.path.contains("/calendarList")) return SlowServer::Reply{200, webPage("{\"id\":\"c\"}", true)};
        return SlowServer::Reply{200, webPage("{\"id\":\"e\",\"start\":{\"dateTime\":\"2025-05-14T09:00:00Z\"}}", true)};
    };
    DayWebAuth auth;
    GcalClient client(auth, URLSessionHTTP::shared(), 4, server.url(QStringLiteral("/calendar/v3")));
    EXPECT_EQ(run(client.calendars()).value->size(), GcalClient::calendarListPages);
    EXPECT_EQ(server.seen.size(), 10);
    server.seen.clear();
    EXPECT_EQ(run(client.events(QStringLiteral("c"), 0, 86400000, QStringLiteral("UTC"))).value->size(), GcalClient::eventPages);
    EXPECT_EQ(server.seen.size(), 5);
    EXPECT_TRUE(server.seen.last().path.contains("pageToken=next"));
}

TEST(DayWeb, GoogleReadsAtMostFourCalendarsAtOnce) {
    SlowServer server;
    server.delayMs = 150;
    server.answer = [](const SlowServer::Seen& s) {
        const QByteArray id = s.path.split('/').value(4);
        return SlowServer::Reply{200, webPage("{\"id\":\"e-" + id + "\",\"start\":{\"dateTime\":\"2025-05-14T09:00:00Z\"}}", false)};
    };
    DayWebAuth auth;
    GcalClient client(auth, URLSessionHTTP::shared(), 4, server.url(QStringLiteral("/calendar/v3")));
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
    SlowServer server;
    server.delayMs = 50;
    int calls = 0;
    server.answer = [&](const SlowServer::Seen&) {
        return ++calls == 1 ? SlowServer::Reply{401, "{}"}
                            : SlowServer::Reply{200, "{\"items\":[{\"id\":" + QByteArray::number(calls) +
                                                         ",\"title\":\"Fix\",\"html_url\":\"https://github.com/t/a/pull/" +
                                                         QByteArray::number(calls) + "\"}]}"};
    };
    const auto outcome = *run(GitHubDay::gather(QStringLiteral("example-user"), QStringLiteral("tok"),
                                                URLSessionHTTP::shared(), server.url()))
                              .value;
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(outcome.reason.has_value());
    EXPECT_EQ(outcome.items.size(), 2);
    EXPECT_EQ(server.seen.size(), 3);
    EXPECT_EQ(server.mostWaiting, 1) << "never two searches at once";
    EXPECT_EQ(server.seen[0].authorization, QByteArray("Bearer tok"));
    EXPECT_TRUE(server.seen[0].path.startsWith("/search/issues?per_page=20&q=is%3Aopen%20is%3Apr%20review-requested%3Aexample-user"));
}
