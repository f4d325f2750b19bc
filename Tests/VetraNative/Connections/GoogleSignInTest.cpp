#include "Support/LocalHTTP.h"
#include "Support/StderrCapture.h"
#include "Support/TestEnv.h"
#include "VetraCore/Mail/GoogleAuth.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Connections/SecretServiceSlot.h"
#include "VetraNative/Connections/LoopbackServer.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>

using namespace vetra;
using namespace vetra::test;

namespace {

const QString gmailScope = "https://www.googleapis.com/auth/gmail.readonly";
const QString calendarScope = "https://www.googleapis.com/auth/calendar.readonly";

QMap<QString, QString> formOf(const QByteArray& body) {
    QMap<QString, QString> out;
    for (const auto& [k, v] : QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded))
        out.insert(k, v);
    return out;
}

// Plays the user's browser: reads the consent address and, as if the user agreed, calls the
// redirect with the sign-in's state and a code.
struct Browser {
    QUrl consent;
    QList<QTcpSocket*> sockets;
    QByteArray page;                   // what the tab shows
    std::function<void()> onFirstByte; // runs when the page starts to arrive
    bool open(const QString& url) {
        consent = QUrl(url);
        const QUrlQuery q(consent);
        const QUrl redirect(q.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        const QByteArray target =
            "/callback?state=" + QUrl::toPercentEncoding(q.queryItemValue("state", QUrl::FullyDecoded)) +
            "&code=" + QUrl::toPercentEncoding("4/SECRET-CODE") + "&scope=x";
        auto* socket = new QTcpSocket;
        sockets.append(socket);
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, target] {
            socket->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (page.isEmpty() && onFirstByte) onFirstByte();
            page += socket->readAll();
        });
        socket->connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        return true;
    }
    ~Browser() { qDeleteAll(sockets); }
};

template <class T> struct Outcome {
    std::optional<T> value;
    std::optional<GmailError> error;
};
template <class T> QCoro::Task<Outcome<T>> catching(QCoro::Task<T> task) {
    Outcome<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (const GmailError& e) {
        out.error = e;
    }
    co_return out;
}

class SignIn : public ::testing::Test {
protected:
    LocalHTTP endpoint;
    std::shared_ptr<SecretServiceSlot> slot =
        std::make_shared<SecretServiceSlot>(SecretServiceSlot::service(), "google-tokens", "Pindle Google sign-in");
    NetworkHTTP http;
    double now = 1'700'000'000'000;
    std::unique_ptr<GoogleAuth> auth;
    ScopedEnv log{"VETRA_LOG", QByteArray("1")};

    void SetUp() override {
        Env::resetForTesting();
        slot->write(std::nullopt);
        auth = std::make_unique<GoogleAuth>(
            [] {
                return GoogleClient{"id.apps.googleusercontent.com", QString("GOCSPX-SECRET-CLIENT")};
            },
            TokenStore(slot), http, [this] { return now; }, googleScopes(),
            [](const QString& state) -> std::unique_ptr<LoopbackListener> {
                return LoopbackServer::start(state);
            },
            GoogleAuth::Endpoints{"https://accounts.invalid/o/oauth2/v2/auth", endpoint.url("/token")}, 10);
    }
    void TearDown() override {
        slot->write(std::nullopt);
        Env::resetForTesting();
    }
    std::optional<StoredTokens> stored() { return TokenStore(slot).read(); }
};

} // namespace

TEST_F(SignIn, TradesTheCodeAndKeepsTheTokensInTheKeyringWithoutLoggingThem) {
    endpoint.answer = [](const LocalHTTP::Seen& s) {
        const auto form = formOf(s.body);
        if (s.path != "/token" || form.value("grant_type") != "authorization_code")
            return LocalHTTP::Reply{400, "{}"};
        return LocalHTTP::Reply{
            200, R"({"access_token":"ya29.SECRET-ACCESS","refresh_token":"1//SECRET-REFRESH","expires_in":3599,)"
            R"("scope":"https://www.googleapis.com/auth/gmail.readonly https://www.googleapis.com/auth/calendar.readonly","token_type":"Bearer"})"};
    };
    Browser browser;
    StderrCapture capture;
    const auto out =
        QCoro::waitFor(catching(auth->authorize([&](const QString& url) { return browser.open(url); })));
    const QByteArray log = capture.text();
    ASSERT_TRUE(out.value) << (out.error ? out.error->description().toStdString() : "");
    EXPECT_EQ(out.value->access_token, "ya29.SECRET-ACCESS");
    EXPECT_EQ(out.value->expires_at, now + 3599000);
    EXPECT_EQ(auth->grants(), (GoogleGrants{true, true}));

    ASSERT_EQ(endpoint.seen.size(), 1);
    const auto form = formOf(endpoint.seen[0].body);
    EXPECT_EQ(form.value("code"), "4/SECRET-CODE");
    EXPECT_EQ(form.value("client_secret"), "GOCSPX-SECRET-CLIENT");
    EXPECT_TRUE(form.value("redirect_uri").startsWith("http://127.0.0.1:"));
    EXPECT_EQ(QUrlQuery(browser.consent).queryItemValue("code_challenge_method"), "S256");

    const auto keyring = ChildProcess::run(
        "/usr/bin/secret-tool", {"lookup", "service", "app.pindle.mac", "account", "google-tokens"});
    EXPECT_TRUE(keyring.out.contains("\"refresh_token\":\"1//SECRET-REFRESH\"")) << keyring.out.toStdString();

    EXPECT_TRUE(log.contains("[vetra] google: signed in")) << log.constData();
    EXPECT_FALSE(log.contains("SECRET")) << log.constData();
}

// The browser shows "connected" only after the code was traded at the token endpoint, and a
// failure page (never "connected") when the trade fails.
TEST_F(SignIn, TheBrowserShowsTheOutcomeOfTheCodeExchange) {
    for (const bool trades : {true, false}) {
        slot->write(std::nullopt);
        endpoint.seen.clear();
        endpoint.answer = [trades](const LocalHTTP::Seen&) {
            if (!trades) return LocalHTTP::Reply{400, R"({"error":"invalid_grant"})"};
            return LocalHTTP::Reply{200, R"({"access_token":"ya29.SECRET","expires_in":3599,"scope":"x"})"};
        };
        Browser browser;
        qsizetype tradedBeforePage = -1;
        browser.onFirstByte = [&] { tradedBeforePage = endpoint.seen.size(); };
        const auto out =
            QCoro::waitFor(catching(auth->authorize([&](const QString& url) { return browser.open(url); })));
        EXPECT_EQ(out.value.has_value(), trades);
        QElapsedTimer clock;
        clock.start();
        while (!browser.page.contains("</p>") && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(tradedBeforePage, 1) << "the page comes after the exchange";
        if (trades) {
            EXPECT_TRUE(browser.page.startsWith("HTTP/1.1 200 OK")) << browser.page.constData();
            EXPECT_TRUE(browser.page.contains("Pindle is connected. You can close this tab."));
        } else {
            EXPECT_TRUE(browser.page.startsWith("HTTP/1.1 400")) << browser.page.constData();
            EXPECT_TRUE(
                browser.page.contains("Pindle could not finish signing in. Google access was withdrawn."));
            EXPECT_FALSE(browser.page.contains("Pindle is connected"));
        }
    }
}

// No browser opens: the address is handed on at once, the sign-in waits for it to be opened
// by hand and then finishes; with nobody to hand it to, the sign-in fails at once instead of
// waiting the whole ten minutes for a page nobody sees.
TEST_F(SignIn, ABrowserThatDoesNotOpenIsReportedAtOnce) {
    GoogleAuth patient(
        [] {
            return GoogleClient{"id.apps.googleusercontent.com", QString("GOCSPX-SECRET-CLIENT")};
        },
        TokenStore(slot), http, [this] { return now; }, googleScopes(),
        [](const QString& state) -> std::unique_ptr<LoopbackListener> {
            return LoopbackServer::start(state);
        },
        GoogleAuth::Endpoints{"https://accounts.invalid/o/oauth2/v2/auth", endpoint.url("/token")},
        GoogleAuth::consentTimeoutSeconds);
    endpoint.answer = [](const LocalHTTP::Seen&) {
        return LocalHTTP::Reply{200, R"({"access_token":"ya29.SECRET","expires_in":3599})"};
    };
    const auto runFor = [](QCoro::Task<Outcome<StoredTokens>> task, bool& done, Outcome<StoredTokens>& out) {
        [](QCoro::Task<Outcome<StoredTokens>> t, bool& d, Outcome<StoredTokens>& o) -> QCoro::Task<> {
            o = co_await std::move(t);
            d = true;
        }(std::move(task), done, out);
    };
    {
        Browser byHand;
        QStringList told;
        bool done = false;
        Outcome<StoredTokens> out;
        runFor(catching(patient.authorize([](const QString&) { return false; },
                                          [&](const QString& url) { told.append(url); })),
               done, out);
        ASSERT_EQ(told.size(), 1) << "told before any wait";
        EXPECT_FALSE(done);
        byHand.open(told[0]); // the user pastes the address
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done);
        EXPECT_TRUE(out.value) << (out.error ? out.error->description().toStdString() : "");
    }
    {
        bool done = false;
        Outcome<StoredTokens> out;
        runFor(catching(patient.authorize([](const QString&) { return false; })), done, out);
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done) << "not left waiting";
        EXPECT_EQ(out.error,
                  GmailError(GmailFailureKind::not_connected, QString("the browser could not be opened")));
    }
}

TEST_F(SignIn, RefreshAnswers) {
    struct Case {
        const char* name;
        LocalHTTP::Reply reply;
        std::optional<GmailError> error;
        QString scope; // what the record holds afterwards
    };
    const QString both = gmailScope + " " + calendarScope;
    const Case cases[] = {
        {"fresh token",
         {200, R"({"access_token":"ya29.SECRET-NEW","expires_in":3599,"scope":")" + gmailScope.toUtf8() + R"("})"},
         std::nullopt,
         gmailScope},
        {"no scope keeps the calendar grant",
         {200, R"({"access_token":"ya29.SECRET-NEW","expires_in":3599})"},
         std::nullopt,
         both},
        {"revoked grant",
         {400, R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})"},
         GmailError(GmailFailureKind::consent_revoked, QString("invalid_grant"), 400),
         both},
        {"2xx that is not JSON",
         {200, "<html>SECRET-PORTAL</html>", "text/html"},
         GmailError(GmailFailureKind::unknown, QString("token endpoint sent no access token"), 200),
         both},
    };
    for (const Case& c : cases) {
        TokenStore(slot).write({"ya29.SECRET-OLD", QString("1//SECRET-REFRESH"), now + 1000, both, "Bearer",
                                QString("me@example.com")});
        endpoint.seen.clear();
        endpoint.answer = [&](const LocalHTTP::Seen&) { return c.reply; };
        StderrCapture capture;
        const auto out = QCoro::waitFor(catching(auth->accessToken()));
        const QByteArray log = capture.text();
        EXPECT_EQ(out.error, c.error) << c.name;
        EXPECT_EQ(out.value.has_value(), !c.error) << c.name;
        ASSERT_EQ(endpoint.seen.size(), 1) << c.name;
        EXPECT_EQ(formOf(endpoint.seen[0].body).value("refresh_token"), "1//SECRET-REFRESH");
        const auto record = stored();
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->scope, c.scope) << c.name;
        EXPECT_EQ(record->refresh_token, "1//SECRET-REFRESH") << c.name;
        EXPECT_EQ(record->account, "me@example.com") << c.name;
        EXPECT_EQ(record->access_token, c.error ? "ya29.SECRET-OLD" : "ya29.SECRET-NEW") << c.name;
        EXPECT_FALSE(log.contains("SECRET")) << c.name << ": " << log.constData();
        if (c.error) {
            EXPECT_FALSE(c.error->description().contains("SECRET"));
        }
    }
}

TEST(BrowserSeam, OnlyWebPagesAreOpened) {
    auto& opener = ConnectionsHub::browser();
    EXPECT_FALSE(opener("file:///etc/passwd"));
    EXPECT_FALSE(opener("javascript:alert(1)"));
    QStringList opened;
    const auto real = opener;
    opener = [&](const QString& url) {
        opened.append(url);
        return true;
    };
    ConnectionsHub::openInBrowser("https://accounts.google.com/o/oauth2/v2/auth?x=1");
    EXPECT_EQ(opened, QStringList{"https://accounts.google.com/o/oauth2/v2/auth?x=1"});
    opener = real;
}
