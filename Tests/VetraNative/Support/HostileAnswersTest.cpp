// Every web client against one stand-in server that answers badly: a huge body sent slowly,
// an endless one, a stall, a trickle, redirects to another port and to a file, bytes that
// are no UTF-8, nesting no parser takes, a page of the wrong type. Each client gives the
// user its sentence, takes no more than its cap, and sends nothing where it should not.
#include "VetraNative/Support/URLSessionHTTP.h"
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/HostileHTTP.h"
#include "Support/TempDir.h"

#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Music/YouTube.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Mail/AnthropicModel.h"
#include "VetraNative/Panel/Tiles/GitHub/GitHubService.h"
#include "VetraNative/System/WeatherService.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QNetworkReply>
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
    }
    return "";
}

// What every client meets; a stall and a trickle wait on each client's own time-outs, so
// they are played against the web client alone, with short ones.
const Mode clientModes[] = {Mode::slowHuge,     Mode::endless, Mode::redirectAway, Mode::redirectFile,
                            Mode::badUTF8, Mode::deepNesting, Mode::wrongType};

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
    };
    for (const Case& c : cases) {
        test::HostileHTTP server, other;
        server.mode = c.mode;
        other.mode = Mode::wrongType;
        server.elsewhere = other.url(QStringLiteral("/collect"));
        URLSessionHTTP client;
        HTTPRequest request{c.method, server.url(QStringLiteral("/x")), {{"Authorization", "Bearer t"}}, c.body, c.timeout};
        request.deadline = c.deadline;
        const HostileOutcome outcome = hostileExchange(client, request);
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
    URLSessionHTTP client;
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
        URLSessionHTTP http;
        AnthropicModel model("claude-sonnet-5", "sk-test-key", std::nullopt, http, 64, server.url(QStringLiteral("/v1/messages")));
        const auto r = test::run(model.generateText(QStringLiteral("sys"), QStringLiteral("private prompt")));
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
        URLSessionHTTP http;
        YouTube site(http, YouTubeHosts::fromSetting(server.url()), [] { return 0.0; });
        const auto hits = test::run(site.search(QStringLiteral("night drive")));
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
        URLSessionHTTP http;
        WeatherService::Deps d;
        d.store = &store;
        d.http = &http;
        d.now = [] { return 1'790'000'000'000.0; };
        d.zone = [] { return QByteArray("Europe/Rome"); };
        d.fahrenheit = [] { return false; };
        d.forecastHost = server.url();
        d.geocodeHost = server.url();
        WeatherService weather(std::move(d));
        QCoro::waitFor(weather.use({QStringLiteral("Rome"), 41.9, 12.5}));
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
        URLSessionHTTP http;
        GitHubService::Deps d;
        d.store = &store;
        d.http = &http;
        d.now = [] { return 1'790'000'000'000.0; };
        d.webHost = server.url();
        d.fallbackHost = server.url();
        GitHubService hub(std::move(d));
        QCoro::waitFor(hub.refresh(true));
        EXPECT_TRUE(hub.problem() && !hub.problem()->isEmpty()) << modeName(mode);
        ASSERT_TRUE(hub.mine()) << modeName(mode);
        EXPECT_EQ(hub.mine()->fetched, 1) << modeName(mode);
        EXPECT_LE(server.sent, HTTPRequest::defaultMaxBody + answerSlack) << modeName(mode);
    }
}
