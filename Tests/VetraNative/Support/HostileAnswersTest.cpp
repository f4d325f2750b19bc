// Every web client against one stand-in server that answers badly: a huge body sent slowly,
// an endless one, a stall, a trickle, redirects to another port and to a file, bytes that
// are no UTF-8, nesting no parser takes, a page of the wrong type, a head that never ends.
// Each client gives the user its sentence, takes no more than its cap, and sends nothing
// where it should not; against a head without end it also fails within its deadline, in
// flat memory, while a normal request through the same web client comes back.
#include "VetraNative/Support/NetworkHTTP.h"
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/HostileHTTP.h"
#include "Support/LocalHTTP.h"
#include "Support/NotesSyncRig.h"
#include "Support/TempDir.h"

#include "../Home/HomeRig.h"
#include "Support/EventLoop.h"

#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Music/YouTube.h"
#include "VetraCore/Notes/NotesModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Sync/SyncPass.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Mail/AnthropicModel.h"
#include "VetraNative/Mail/GmailProvider.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/System/WeatherService.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QThread>
#include <variant>

using namespace vetra;
using Mode = test::HostileHTTP::Mode;

namespace hostileAnswersDetail {

using HostileOutcome = std::variant<HTTPResponse, HTTPTransportError>;

QCoro::Task<HostileOutcome> hostileAttempt(HTTPClient& client, HTTPRequest request) {
    try {
        co_return co_await client.send(std::move(request));
    } catch (const HTTPTransportError& e) {
        co_return e;
    }
}

HostileOutcome hostileExchange(HTTPClient& client, const HTTPRequest& request) {
    return QCoro::waitFor(hostileAttempt(client, request));
}

// No more than the cap and what the sockets between hold while the client hangs up.
constexpr qint64 answerSlack = 8 * 1024 * 1024;

const char* modeName(Mode m) {
    switch (m) {
    case Mode::slowHuge: return "a huge body sent slowly";
    case Mode::endless: return "an endless body";
    case Mode::stall: return "a stall";
    case Mode::trickle: return "a trickle";
    case Mode::redirectAway: return "a redirect to another port";
    case Mode::redirectFile: return "a redirect to a file";
    case Mode::badUTF8: return "bytes that are no UTF-8";
    case Mode::deepNesting: return "10 MB of nesting";
    case Mode::wrongType: return "a page of the wrong type";
    case Mode::endlessHeader: return "an endless header line";
    case Mode::hugeHeader: return "header lines without end";
    case Mode::headerTrickle: return "a header line a byte at a time";
    }
    return "";
}

// What every client meets; a stall and a trickle wait on each client's own time-outs, so
// they are played against the web client alone, with short ones.
const Mode clientModes[] = {Mode::slowHuge,    Mode::endless,   Mode::redirectAway,  Mode::redirectFile,
                            Mode::badUTF8,     Mode::deepNesting, Mode::wrongType, Mode::endlessHeader,
                            Mode::hugeHeader};

bool headWithoutEnd(Mode m) { return m == Mode::endlessHeader || m == Mode::hugeHeader || m == Mode::headerTrickle; }

// This process's resident memory, as the kernel counts it.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The shortest deadline a client's request has: three idle limits, at least a minute.
const qint64 shortestDeadlineMs = qint64(HTTPRequest::defaultDeadline(0) * 1000);
// What the process may grow by while a head pours in: the stand-in's own socket buffers and
// then some. Taken whole, the head grows without end.
constexpr qint64 flatMemory = 96 * 1024 * 1024;
// How late a loaded machine may run a deadline's timer.
constexpr qint64 deadlineSlackMs = 3000;

// Beside a client's exchange with a server whose head never ends: the time it takes, the
// process's memory while it runs, and a normal request through the same web client, sent as
// the exchange starts and answered a little later, which must come back meanwhile.
class Meanwhile {
public:
    explicit Meanwhile(HTTPClient& http, qint64 deadlineMs = shortestDeadlineMs) : deadlineMs_(deadlineMs) {
        normal_.delayMs = 200;
        normal_.answer = [](const test::LocalHTTP::Seen&) { return test::LocalHTTP::Reply{200, R"({"ok":true})"}; };
        base_ = most_ = residentBytes();
        QObject::connect(&sample_, &QTimer::timeout, &sample_, [this] { most_ = std::max(most_, residentBytes()); });
        sample_.start(20);
        clock_.start();
        QCoro::connect(hostileAttempt(http, HTTPRequest{"GET", normal_.url(QStringLiteral("/fine")), {}, std::nullopt, 30}),
                       &sample_, [this](HostileOutcome o) {
                           normal_at_ = clock_.elapsed();
                           outcome_ = std::move(o);
                       });
    }
    // Once the client's call has come back.
    void check(const char* what) {
        const qint64 took = clock_.elapsed();
        EXPECT_LT(took, deadlineMs_) << what << ": the exchange outlived its deadline";
        ASSERT_TRUE(test::waitFor([this] { return outcome_.has_value(); }, 15'000))
            << what << ": the normal request never came back";
        const auto* response = std::get_if<HTTPResponse>(&*outcome_);
        ASSERT_NE(response, nullptr) << what << ": " << std::get<HTTPTransportError>(*outcome_).what();
        EXPECT_EQ(response->text(), QStringLiteral(R"({"ok":true})")) << what;
        most_ = std::max(most_, residentBytes());
        EXPECT_LT(most_ - base_, flatMemory) << what << ": memory grew by " << (most_ - base_) / 1024 << " KiB";
    }
    // When the normal request came back, in ms from the start; -1 while it has not.
    qint64 normalAt() const { return outcome_ ? normal_at_ : -1; }

private:
    test::LocalHTTP normal_;
    qint64 deadlineMs_;
    QElapsedTimer clock_;
    QTimer sample_;
    qint64 base_ = 0, most_ = 0, normal_at_ = -1;
    std::optional<HostileOutcome> outcome_;
};

} // namespace hostileAnswersDetail

using namespace hostileAnswersDetail;

TEST(HostileAnswers, TheWebClientCapsTimesAndRefusesWhatItMust) {
    struct Case {
        Mode mode;
        const char* method;
        std::optional<QByteArray> body;
        double timeout, deadline;
        std::optional<QString> error; // the sentence, or nothing for an answer
    };
    const Case cases[] = {
        {Mode::slowHuge, "GET", std::nullopt, 5, 60, QStringLiteral("The answer was larger than expected.")},
        {Mode::endless, "GET", std::nullopt, 5, 60, QStringLiteral("The answer was larger than expected.")},
        {Mode::stall, "GET", std::nullopt, 0.5, 60, QStringLiteral("The request timed out.")},
        {Mode::trickle, "GET", std::nullopt, 5, 1, QStringLiteral("The request timed out.")},
        {Mode::redirectAway, "POST", QByteArray(R"({"notes":["private"]})"), 5, 60,
         QStringLiteral("The server sent the request on to another address.")},
        {Mode::redirectFile, "GET", std::nullopt, 5, 60, QStringLiteral("The server redirected to an address that is not sent to.")},
        {Mode::badUTF8, "GET", std::nullopt, 5, 60, std::nullopt},
        {Mode::deepNesting, "GET", std::nullopt, 5, 60, std::nullopt},
        {Mode::wrongType, "GET", std::nullopt, 5, 60, std::nullopt},
        {Mode::endlessHeader, "GET", std::nullopt, 5, 60, QStringLiteral("The answer's headers were larger than expected.")},
        {Mode::hugeHeader, "GET", std::nullopt, 5, 60, QStringLiteral("The answer's headers were larger than expected.")},
        {Mode::headerTrickle, "GET", std::nullopt, 5, 1, QStringLiteral("The request timed out.")},
    };
    for (const Case& c : cases) {
        test::HostileHTTP server, other;
        server.mode = c.mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/collect"));
        NetworkHTTP client;
        HTTPRequest request{c.method, server.url(QStringLiteral("/x")), {{"Authorization", "Bearer t"}}, c.body, c.timeout};
        request.deadline = c.deadline;
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(c.mode)) meanwhile.emplace(client, qint64(c.deadline * 1000) + deadlineSlackMs);
        const HostileOutcome outcome = hostileExchange(client, request);
        if (meanwhile) {
            // A head that trickles in till the deadline: the normal request was answered first.
            if (c.mode == Mode::headerTrickle) {
                EXPECT_GE(meanwhile->normalAt(), 0) << modeName(c.mode) << ": the normal request waited for the bad one";
            }
            meanwhile->check(modeName(c.mode));
        }
        if (c.error) {
            const auto* error = std::get_if<HTTPTransportError>(&outcome);
            ASSERT_NE(error, nullptr) << modeName(c.mode);
            EXPECT_EQ(error->message(), *c.error) << modeName(c.mode);
        } else {
            const auto* response = std::get_if<HTTPResponse>(&outcome);
            ASSERT_NE(response, nullptr) << modeName(c.mode);
            EXPECT_EQ(response->status, 200) << modeName(c.mode);
            EXPECT_FALSE(response->json()) << modeName(c.mode);
            if (c.mode == Mode::badUTF8) {
                EXPECT_TRUE(response->text().isEmpty());
            }
        }
        EXPECT_LE(server.sent, HTTPRequest::defaultMaxBody + answerSlack) << modeName(c.mode);
        // The body meant for one server never reaches another.
        EXPECT_EQ(other.requests, 0) << modeName(c.mode);
    }
}

TEST(HostileAnswers, AFeatureMaySetAHigherOrLowerCap) {
    test::HostileHTTP server;
    server.mode = Mode::endless;
    NetworkHTTP client;
    HTTPRequest request{"GET", server.url(), {}, std::nullopt, 5};
    request.maxBody = 256 * 1024;
    const HostileOutcome low = hostileExchange(client, request);
    ASSERT_TRUE(std::holds_alternative<HTTPTransportError>(low));
    EXPECT_LE(server.sent, request.maxBody + answerSlack);
    // A declared length over the cap ends the exchange before its body arrives.
    test::HostileHTTP huge;
    huge.mode = Mode::slowHuge;
    const HostileOutcome refused = hostileExchange(client, HTTPRequest{"GET", huge.url(), {}, std::nullopt, 5});
    ASSERT_TRUE(std::holds_alternative<HTTPTransportError>(refused));
    EXPECT_LT(huge.sent, answerSlack);
}

TEST(HostileAnswers, TheLanguageModelSaysWhatWentWrong) {
    for (Mode mode : clientModes) {
        test::HostileHTTP server, other;
        server.mode = mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/v1/messages"));
        NetworkHTTP http;
        AnthropicModel model("claude-sonnet-5", "sk-test-key", std::nullopt, http, 64, server.url(QStringLiteral("/v1/messages")));
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(mode)) meanwhile.emplace(http);
        const auto r = test::run(model.generateText(QStringLiteral("sys"), QStringLiteral("private prompt")));
        if (meanwhile) meanwhile->check(modeName(mode));
        EXPECT_FALSE(r.value) << modeName(mode);
        ASSERT_TRUE(r.error) << modeName(mode);
        EXPECT_FALSE(describeError(r.error).isEmpty()) << modeName(mode);
        EXPECT_LE(server.sent, HTTPRequest::defaultMaxBody + answerSlack) << modeName(mode);
        EXPECT_EQ(other.requests, 0) << modeName(mode) << ": the prompt went to another server";
    }
}

TEST(HostileAnswers, TheVideoSiteFindsNothingAndStaysSmall) {
    for (Mode mode : clientModes) {
        test::HostileHTTP server, other;
        server.mode = mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/results"));
        NetworkHTTP http;
        YouTube site(http, YouTubeHosts::fromSetting(server.url()), [] { return 0.0; });
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(mode)) meanwhile.emplace(http);
        const auto hits = test::run(site.search(QStringLiteral("night drive")));
        if (meanwhile) meanwhile->check(modeName(mode));
        ASSERT_TRUE(hits.value) << modeName(mode);
        EXPECT_TRUE(hits.value->isEmpty()) << modeName(mode);
        const auto related = test::run(site.related(QStringLiteral("dQw4w9WgXcQ")));
        ASSERT_TRUE(related.value) << modeName(mode);
        EXPECT_TRUE(!*related.value || (*related.value)->isEmpty()) << modeName(mode);
        EXPECT_LE(server.sent, 2 * (8 * 1024 * 1024 + answerSlack)) << modeName(mode);
    }
}

TEST(HostileAnswers, TheWeatherSaysItCouldNotReachTheService) {
    for (Mode mode : clientModes) {
        test::HostileHTTP server, other;
        server.mode = mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/v1/forecast"));
        test::TempDir dir;
        VetraStore store(dir.path());
        NetworkHTTP http;
        WeatherService::Deps d;
        d.store = &store;
        d.http = &http;
        d.now = [] { return 1'790'000'000'000.0; };
        d.zone = [] { return QByteArray("Europe/Rome"); };
        d.fahrenheit = [] { return false; };
        d.forecastHost = server.url();
        d.geocodeHost = server.url();
        WeatherService weather(std::move(d));
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(mode)) meanwhile.emplace(http);
        QCoro::waitFor(weather.use({QStringLiteral("Rome"), 41.9, 12.5}));
        if (meanwhile) meanwhile->check(modeName(mode));
        EXPECT_EQ(weather.problem(), WeatherService::unreachable) << modeName(mode);
        EXPECT_LE(server.sent, HTTPRequest::defaultMaxBody + answerSlack) << modeName(mode);
    }
}

TEST(HostileAnswers, GitHubSaysWhatWentWrongAndKeepsTheOldCalendar) {
    for (Mode mode : clientModes) {
        test::HostileHTTP server, other;
        server.mode = mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/users/octocat/contributions"));
        test::TempDir dir;
        VetraStore store(dir.path());
        store.write(JSONObject{{QStringLiteral("github.user"), "octocat"}});
        store.encode(QStringLiteral("github.cache"), GitHubCalendar{"octocat", {{"2025-06-10", 1, 1}}, 1});
        NetworkHTTP http;
        GitHubService::Deps d;
        d.store = &store;
        d.http = &http;
        d.now = [] { return 1'790'000'000'000.0; };
        d.webHost = server.url();
        d.fallbackHost = server.url();
        GitHubService hub(std::move(d));
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(mode)) meanwhile.emplace(http);
        QCoro::waitFor(hub.refresh(true));
        if (meanwhile) meanwhile->check(modeName(mode));
        EXPECT_TRUE(hub.problem() && !hub.problem()->isEmpty()) << modeName(mode);
        ASSERT_TRUE(hub.mine()) << modeName(mode);
        EXPECT_EQ(hub.mine()->fetched, 1) << modeName(mode);
        EXPECT_LE(server.sent, HTTPRequest::defaultMaxBody + answerSlack) << modeName(mode);
    }
}

TEST(HostileAnswers, HomeAssistantSaysWhatWentWrong) {
    for (Mode mode : clientModes) {
        test::HostileHTTP server, other;
        server.mode = mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/api/states"));
        NetworkHTTP http;
        auto owned = std::make_unique<test::RecordingTimers>();
        test::RecordingTimers* timers = owned.get();
        const QUrl dead = test::deadSocket();
        auto adapter = std::make_shared<HomeAssistantAdapter>(
            server.url(), "hub-token", http, [dead](const QUrl&) { return WebSocketHASocket::make(dead, std::nullopt); },
            HomeAssistantOptions{}, HubSecurity{}, std::move(owned));
        // Without the socket the listing waits for the first state list, then reads over REST.
        test::Started<QList<Device>> listing = test::start(adapter->listDevices());
        ASSERT_TRUE(test::waitFor([&] { return timers->pending() > 1; })) << modeName(mode);
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(mode)) meanwhile.emplace(http);
        timers->advance(4);
        ASSERT_TRUE(listing.wait(60'000)) << modeName(mode);
        if (meanwhile) meanwhile->check(modeName(mode));
        EXPECT_FALSE(listing.ran().value) << modeName(mode) << ": a listing out of a bad answer";
        EXPECT_FALSE(test::plainOf(listing.ran().error).isEmpty()) << modeName(mode);
        EXPECT_LE(server.sent, HTTPRequest::defaultMaxBody + answerSlack) << modeName(mode);
        EXPECT_FALSE(other.heads.contains("hub-token")) << modeName(mode) << ": the token went to another server";
        adapter->close();
        test::settle();
    }
}

// The hub's socket against a server whose handshake answer never ends: the socket says so
// and lets go at once, reading no more of it, in flat memory, while the web client answers.
TEST(HostileAnswers, TheHubSocketLetsAHeadWithoutEndGo) {
    for (Mode mode : {Mode::endlessHeader, Mode::hugeHeader}) {
        test::HostileHTTP server;
        server.mode = mode;
        NetworkHTTP http;
        Meanwhile meanwhile(http);
        QUrl url(server.url(QStringLiteral("/api/websocket")));
        url.setScheme(QStringLiteral("ws"));
        std::optional<std::optional<HASocketError>> closed;
        std::shared_ptr<HASocket> socket = WebSocketHASocket::make(url, std::nullopt);
        socket->onClose = [&closed](const std::optional<HASocketError>& error) { closed = error; };
        ASSERT_TRUE(test::waitFor([&] { return closed.has_value(); }, 30'000)) << modeName(mode);
        EXPECT_TRUE(*closed) << modeName(mode) << ": ended without saying why";
        // Once it has ended, nothing more of the answer is taken.
        const qint64 sentAtEnd = server.sent;
        test::waitFor([] { return false; }, 1000);
        EXPECT_LT(server.sent - sentAtEnd, 4 * 1024 * 1024) << modeName(mode) << ": still reading";
        meanwhile.check(modeName(mode));
        socket.reset();
        test::settle();
    }
}

TEST(HostileAnswers, GmailSaysWhatWentWrong) {
    const double now = 1'790'000'000'000;
    struct Case {
        Mode mode;
        GmailFailureKind kind;
        QString detail;
    };
    const Case cases[] = {
        {Mode::slowHuge, GmailFailureKind::unknown, QStringLiteral("The answer was larger than expected.")},
        {Mode::endless, GmailFailureKind::unknown, QStringLiteral("The answer was larger than expected.")},
        // A GET may follow to another port, without its bearer; what comes back there is no answer.
        {Mode::redirectAway, GmailFailureKind::unknown, QStringLiteral("GET /users/me/profile -> unreadable answer")},
        {Mode::redirectFile, GmailFailureKind::unknown,
         QStringLiteral("The server redirected to an address that is not sent to.")},
        {Mode::badUTF8, GmailFailureKind::unknown, QStringLiteral("GET /users/me/profile -> unreadable answer")},
        {Mode::deepNesting, GmailFailureKind::unknown, QStringLiteral("GET /users/me/profile -> unreadable answer")},
        {Mode::wrongType, GmailFailureKind::unknown, QStringLiteral("GET /users/me/profile -> unreadable answer")},
        {Mode::endlessHeader, GmailFailureKind::unknown, QStringLiteral("The answer's headers were larger than expected.")},
        {Mode::hugeHeader, GmailFailureKind::unknown, QStringLiteral("The answer's headers were larger than expected.")},
    };
    for (const Case& c : cases) {
        test::HostileHTTP server, other;
        server.mode = c.mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/gmail/v1/users/me/profile"));
        NetworkHTTP http;
        auto slot = std::make_shared<MemorySlot>();
        TokenStore(slot).write(StoredTokens{"gmail-token", QString("r-1"), now + 3'600'000, "s", "Bearer", std::nullopt});
        GoogleAuth auth([] { return std::optional<GoogleClient>(); }, TokenStore(slot), http, [now] { return now; },
                        googleScopes(), [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; });
        auto gmail = GmailProvider::create(
            auth, std::make_shared<HoldForApproval>(), http, 4, [](double) -> QCoro::Task<void> { co_return; },
            [now] { return now; }, server.url(QStringLiteral("/gmail/v1")));
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(c.mode)) meanwhile.emplace(http);
        const auto listed = test::run(gmail->listRecent({}));
        if (meanwhile) meanwhile->check(modeName(c.mode));
        EXPECT_FALSE(listed.value) << modeName(c.mode) << ": an inbox out of a bad answer";
        std::optional<GmailError> error;
        try {
            if (listed.error) std::rethrow_exception(listed.error);
        } catch (const GmailError& e) {
            error = e;
        } catch (...) {
        }
        ASSERT_TRUE(error) << modeName(c.mode);
        EXPECT_EQ(error->kind(), c.kind) << modeName(c.mode) << ": " << error->description().toStdString();
        EXPECT_EQ(error->detail(), c.detail) << modeName(c.mode);
        EXPECT_LE(server.sent, HTTPRequest::defaultMaxBody + answerSlack) << modeName(c.mode);
        EXPECT_FALSE(other.heads.contains("gmail-token")) << modeName(c.mode) << ": the token went to another server";
    }
}


TEST(HostileAnswers, NotesSyncFailsKeepsTheNotesAndWaits) {
    for (Mode mode : clientModes) {
        test::HostileHTTP server, other;
        server.mode = mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/sync/collect"));
        test::NotesSyncRig rig;
        rig.syncWith(server.url());
        rig.notes->start();
        rig.notes->setField(QStringLiteral("Private thought"));
        rig.notes->capture();
        // Stored at once, then again with the vault's answer: the sync starts after both.
        ASSERT_TRUE(test::waitFor([&] { return rig.stored().size() == 2 && rig.notes->busy() == 0; })) << modeName(mode);
        const auto fields = [&rig](const char* name) {
            QStringList out;
            for (const JSONObject& n : rig.stored())
                out.append(n.value(QString::fromLatin1(name)).string().value_or(QString()));
            return out.join(u'|').toStdString();
        };
        const std::string titles = fields("title");
        std::optional<Meanwhile> meanwhile;
        if (headWithoutEnd(mode)) meanwhile.emplace(rig.http);
        rig.sync->start();
        ASSERT_TRUE(test::waitFor([&] { return rig.sync->passes() >= 1 && !rig.sync->running(); }, 60'000))
            << modeName(mode);
        if (meanwhile) meanwhile->check(modeName(mode));
        test::waitFor([] { return false; }, 200);
        // The first pass gives the welcome note an id of the server's kind, once.
        const std::string ids = fields("id");
        for (int pass = 0; pass < 3; ++pass) {
            const SyncStatus status = rig.syncNow(60'000);
            ASSERT_TRUE(status.lastError) << modeName(mode) << ": a bad answer passed for a sync";
            EXPECT_FALSE(status.lastError->isEmpty()) << modeName(mode);
            EXPECT_GT(rig.sync->heldUntil(), rig.now) << modeName(mode) << ": no wait after a failed pass";
            rig.now += 700'000;
        }
        test::waitFor([] { return false; }, 200);
        // Nothing lost, nothing copied: the same two notes under the same ids.
        EXPECT_EQ(fields("title"), titles) << modeName(mode);
        EXPECT_EQ(fields("id"), ids) << modeName(mode);
        EXPECT_EQ(rig.notes->drafts().size(), 2) << modeName(mode);
        // Four passes, each cut off at the sync's own cap.
        EXPECT_LE(server.sent, 4 * (SyncService::maxAnswer + answerSlack)) << modeName(mode);
        EXPECT_FALSE(other.lastBody.contains("Private thought")) << modeName(mode) << ": the notes went to another server";
    }
}

TEST(HostileAnswers, TheMainThreadKeepsTurningThroughAnEndlessAnswer) {
    // The server pours from a thread of its own, so only the client can hold the main
    // thread up.
    QThread serverThread;
    QObject home;
    home.moveToThread(&serverThread);
    serverThread.start();
    std::unique_ptr<test::HostileHTTP> server;
    QMetaObject::invokeMethod(&home, [&server] {
        server = std::make_unique<test::HostileHTTP>();
        server->mode = Mode::endless;
    }, Qt::BlockingQueuedConnection);
    NetworkHTTP client;
    // A timer of the main thread, as the pill's own are: it must go on firing while the
    // answer pours in, not only once it has ended.
    bool exchanging = false;
    int ticksWhilePouring = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhilePouring += exchanging; });
    tick.start(5);
    exchanging = true;
    const HostileOutcome outcome = hostileExchange(client, HTTPRequest{"GET", server->url(), {}, std::nullopt, 5});
    exchanging = false;
    QMetaObject::invokeMethod(&home, [&server] { server.reset(); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    ASSERT_TRUE(std::holds_alternative<HTTPTransportError>(outcome));
    EXPECT_EQ(std::get<HTTPTransportError>(outcome).message(), QStringLiteral("The answer was larger than expected."));
    EXPECT_GE(ticksWhilePouring, 3);
}
