#include "Support/ContextStandIns.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Usage/UsageService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::TempDir;

namespace {

// A web server on 127.0.0.1 that answers each request with the next canned reply (or, once
// they run out, the last one) and keeps what it was asked.
class FakeUsageServer : public QObject {
public:
    struct Reply {
        int status;
        QByteArray body;
        int delayMs = 0;
    };
    std::function<Reply(const QByteArray& request)> answer;
    QList<QByteArray> requests;

    FakeUsageServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    if (!buffer->contains("\r\n\r\n")) return;
                    requests.append(*buffer);
                    const Reply reply = answer(*buffer);
                    delete buffer;
                    QTimer::singleShot(reply.delayMs, socket, [socket, reply] {
                        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                                      " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                      QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
                        socket->disconnectFromHost();
                    });
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

const QByteArray goodBody = R"({"five_hour":{"utilization":37,"resets_at":"2030-01-01T00:00:00Z"},"seven_day":{"utilization":5}})";

struct ExactFixture : ::testing::Test {
    TempDir dir;
    FakeUsageServer server;
    std::unique_ptr<VetraStore> store;
    TileContext ctx;
    std::unique_ptr<UsageService> service;
    double now = 1'900'000'000'000;

    void SetUp() override {
        store = std::make_unique<VetraStore>(dir.file("store"));
        service = std::make_unique<UsageService>(*store, ctx, UsageService::Paths{dir.file(".claude"), dir.file("data")},
                                                 server.base());
        service->clock = [this] { return now; };
    }
    void token(const char* value) {
        dir.write(".claude/.credentials.json",
                  QStringLiteral(R"({"claudeAiOauth":{"accessToken":"%1","refreshToken":"r"}})").arg(value).toUtf8());
    }
    bool settle(int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (service->fetching() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !service->fetching();
    }
};

} // namespace

TEST_F(ExactFixture, NoSignInIsSaidWithoutARequest) {
    server.answer = [](const QByteArray&) { return FakeUsageServer::Reply{200, goodBody}; };
    service->connectExact();
    ASSERT_TRUE(settle());
    EXPECT_EQ(service->exactProblem(), UsageService::noSignIn);
    EXPECT_FALSE(service->exactAt());
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(store->value("claudeUsageExact"), JSONValue(true));
}

TEST_F(ExactFixture, RefusedTokenIsReadAgainOnce) {
    token("old");
    server.answer = [](const QByteArray& request) {
        return request.contains("Authorization: Bearer fresh") ? FakeUsageServer::Reply{200, goodBody}
                                                               : FakeUsageServer::Reply{401, "{}"};
    };
    service->connectExact();
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(service->exactProblem(), UsageService::expired);

    // Claude Code renewed its sign-in: the cached token is refused once, the fresh one works.
    token("fresh");
    service->connectExact();
    ASSERT_TRUE(settle());
    ASSERT_EQ(server.requests.size(), 4);
    EXPECT_FALSE(service->exactProblem());
    EXPECT_EQ(service->exactAt(), now);
    const QByteArray& request = server.requests.last();
    EXPECT_TRUE(request.startsWith("GET /api/oauth/usage "));
    EXPECT_TRUE(request.contains("anthropic-beta: oauth-2025-04-20"));
    EXPECT_TRUE(request.contains("Accept: application/json"));

    // Within five minutes of a success, reports and panel openings ask nothing.
    now += 299'000;
    service->fetchExact(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests.size(), 4);
    now += 1'000;
    service->fetchExact(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests.size(), 5);
}

TEST_F(ExactFixture, FailuresBackOffUpToHalfAnHour) {
    token("t");
    server.answer = [](const QByteArray&) { return FakeUsageServer::Reply{500, "oops"}; };
    service->connectExact();
    ASSERT_TRUE(settle());
    EXPECT_EQ(service->exactProblem(), "Anthropic answered 500; showing the estimate.");
    EXPECT_EQ(service->exactAt(), now);
    const double expected[] = {300'000, 600'000, 1'200'000, 1'800'000, 1'800'000};
    for (double pause : expected) {
        SCOPED_TRACE(pause);
        ASSERT_TRUE(service->nextTry());
        EXPECT_EQ(*service->nextTry() - now, pause);
        const auto asked = server.requests.size();
        now += pause - 1;
        service->fetchExact(false); // too early: nothing
        ASSERT_TRUE(settle());
        EXPECT_EQ(server.requests.size(), asked);
        now += 1;
        service->fetchExact(false);
        ASSERT_TRUE(settle());
        EXPECT_EQ(server.requests.size(), asked + 1);
    }
    // A success resets the pause to five minutes.
    server.answer = [](const QByteArray&) { return FakeUsageServer::Reply{200, goodBody}; };
    now += 1'800'000;
    service->fetchExact(false);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(service->exactProblem());
    EXPECT_EQ(*service->nextTry() - now, 300'000);
}

TEST_F(ExactFixture, UnreachableAndUnparsableReplies) {
    token("t");
    server.answer = [](const QByteArray&) { return FakeUsageServer::Reply{200, R"({"seven_day_opus":{"utilization":1}})"}; };
    service->connectExact();
    ASSERT_TRUE(settle());
    EXPECT_EQ(service->exactProblem(), "Anthropic answered 200; showing the estimate.");

    // Nothing listens on the port any more.
    UsageService unreachable(*store, ctx, UsageService::Paths{dir.file(".claude"), dir.file("data")},
                             QStringLiteral("http://127.0.0.1:1"));
    unreachable.connectExact();
    QElapsedTimer t;
    t.start();
    while (unreachable.fetching() && t.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(unreachable.exactProblem(), UsageService::offline);
}

TEST_F(ExactFixture, AReadingThatEndsAfterDisconnectIsIgnored) {
    token("t");
    server.answer = [](const QByteArray&) { return FakeUsageServer::Reply{200, goodBody, 300}; };
    service->connectExact();
    EXPECT_TRUE(service->fetching());
    service->disconnectExact();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(service->exactAt());
    EXPECT_FALSE(service->exactProblem());
    EXPECT_FALSE(service->exactOn());
    EXPECT_EQ(store->value("claudeUsageExact"), JSONValue(false));
}

// ---- plan and peeks ----

namespace {

ClaudeUsage::Report withWindow(double percent, double startedAt, double resetsAt) {
    ClaudeUsage::Report r;
    r.fiveHour = ClaudeUsage::Meter{percent, resetsAt, startedAt, 0, 0, ClaudeUsage::Source::plan()};
    return r;
}

struct PeekFixture : ExactFixture {
    test::RecordingPill pill{ctx};
    QStringList peeks() const {
        for (const auto& p : pill.peeks)
            EXPECT_EQ(p.ms, 4'000);
        return pill.peekLines(" | ");
    }
};

} // namespace

TEST_F(PeekFixture, EachWindowWarnsOnceAndAnnouncesItsReset) {
    const double hour = 3'600'000;
    service->apply(withWindow(90, now - hour, now + 4 * hour)); // high at launch: silent
    service->apply(withWindow(95, now - hour, now + 4 * hour));
    EXPECT_TRUE(peeks().isEmpty());
    service->apply(withWindow(79.9, now + 5 * hour, now + 10 * hour));
    EXPECT_TRUE(peeks().isEmpty());
    service->apply(withWindow(80, now + 5 * hour, now + 7 * hour));
    ASSERT_EQ(peeks().size(), 1);
    EXPECT_EQ(peeks()[0], "Claude at 80% of this window | Resets in 7 h");

    // The warned window ends 2 minutes from now while a new one shows: not yet.
    const double end = now + 2 * 60'000;
    service->apply(withWindow(85, now - hour, end));
    ASSERT_EQ(peeks().size(), 2); // a new window (another start) at 85 % warns
    service->apply(withWindow(10, now + hour, now + 6 * hour));
    EXPECT_EQ(peeks().size(), 2);
    // The warned window again (no second warning), then 30 s before its end a new one:
    // that counts as reset.
    service->apply(withWindow(86, now - hour, end));
    EXPECT_EQ(peeks().size(), 2);
    now = end - 30'000;
    service->apply(withWindow(10, now + hour, now + 6 * hour));
    ASSERT_EQ(peeks().size(), 3);
    EXPECT_EQ(peeks()[2], "Claude is fresh again | A new 5-hour window starts with your next prompt");
}

TEST_F(PeekFixture, ReportFollowsThePanelAndPlanChoiceIsStored) {
    ctx.setPanelOpen(false);
    service->apply(withWindow(10, now, now + 1));
    EXPECT_FALSE(service->report());
    service->panelOpened();
    EXPECT_EQ(service->report(), service->latest());

    EXPECT_EQ(service->planChoice(), "auto");
    service->setPlan("max20");
    EXPECT_EQ(store->value("claudeUsagePlan"), JSONValue("max20"));
    store->write({{"claudeUsagePlan", 5}});
    UsageService other(*store, ctx, UsageService::Paths{dir.file(".claude"), dir.file("data")});
    EXPECT_EQ(other.planChoice(), "auto");
}
