#include "VetraCore/Mail/GoogleAuth.h"
#include "../Connections/FakeHTTP.h"
#include "VetraCore/Connections/MemorySlot.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QUrlQuery>

using namespace vetra;
using namespace vetra::test;

namespace {

const QString tokenURL = "https://oauth2.googleapis.com/token";

// What the browser was told of the sign-in's outcome, and how many requests had been sent by then.
struct Concluded {
    std::optional<QString> failure;
    qsizetype sentBefore = 0;
};

struct FakeListener : LoopbackListener {
    QString code;
    bool* stopped;
    std::function<void(const std::optional<QString>&)> onConclude;
    FakeListener(QString c, bool* s, std::function<void(const std::optional<QString>&)> concluded)
        : code(std::move(c)), stopped(s), onConclude(std::move(concluded)) {}
    quint16 port() const override { return 4321; }
    QCoro::Task<QString> waitForCode(double) override { co_return code; }
    void conclude(const std::optional<QString>& failure) override {
        if (onConclude) onConclude(failure);
    }
    void stop() override { *stopped = true; }
};

struct Rig {
    std::shared_ptr<MemorySlot> slot = std::make_shared<MemorySlot>();
    FakeHTTP http;
    double now = 1'000'000;
    std::optional<GoogleClient> client = GoogleClient{"id.apps", QString("shh-secret")};
    int listens = 0;
    bool stopped = false;
    QList<Concluded> concluded;
    GoogleAuth auth{[this] { return client; },
                    TokenStore(slot),
                    http,
                    [this] { return now; },
                    googleScopes(),
                    [this](const QString&) -> std::unique_ptr<LoopbackListener> {
                        ++listens;
                        return std::make_unique<FakeListener>(
                            "the-code", &stopped, [this](const std::optional<QString>& failure) {
                                concluded.append({failure, http.sent.size()});
                            });
                    }};

    void store(const StoredTokens& t) { TokenStore(slot).write(t); }
    std::optional<StoredTokens> stored() { return TokenStore(slot).read(); }
    QMap<QString, QString> form(qsizetype i) {
        QMap<QString, QString> out;
        for (const auto& [k, v] :
             QUrlQuery(QString::fromUtf8(*http.sent[i].body)).queryItems(QUrl::FullyDecoded))
            out.insert(k, v);
        return out;
    }
};

StoredTokens record(double expiresAt, std::optional<QString> refresh = QString("r-1"), QString scope = "s") {
    return {"a-old", refresh, expiresAt, scope, "Bearer", std::nullopt};
}

std::optional<GmailError> gmailError(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const GmailError& g) {
        return g;
    } catch (...) {
    }
    return std::nullopt;
}

// A keyring slot that answers only as a value: a reader that reaches for the throwing read
// fails the case.
struct AnswerSlot : SecretSlot {
    explicit AnswerSlot(Outcome answer) : answer(std::move(answer)) {}
    bool available() const override { return true; }
    std::optional<QByteArray> read() override {
        ADD_FAILURE() << "read the slot with a throw";
        throw VaultError::pending();
    }
    void write(const std::optional<QByteArray>&) override { ADD_FAILURE() << "wrote the slot"; }
    Outcome peek() override { return answer; }
    Outcome answer;
};

} // namespace

TEST(GoogleAuth, GrantsFromScopeText) {
    const QString cal = "https://www.googleapis.com/auth/calendar";
    const std::tuple<std::optional<QString>, bool, bool> cases[] = {
        {std::nullopt, true, false},
        {QString(""), true, false},
        {QString(" \n\t"), true, false},
        {QString("gmail.compose"), false, false},
        {QString("https://www.googleapis.com/auth/gmail.compose"), false, false},
        {QString("https://www.googleapis.com/auth/gmail.readonly ") + cal, true, true},
        {cal + ".readonly", false, true},
        {QString("x/https://www.googleapis.com/auth/gmail.modify"), false, false},
    };
    for (const auto& [scope, gmail, calendar] : cases)
        EXPECT_EQ(GoogleAuth::grantsOf(scope), (GoogleGrants{gmail, calendar}))
            << scope.value_or("(none)").toStdString();
    Rig rig;
    EXPECT_EQ(rig.auth.grants(), (GoogleGrants{false, false}));
}

TEST(GoogleAuth, FormPKCEAndConsentAddress) {
    EXPECT_EQ(
        GoogleAuth::form({{"refresh_token", "1//a/b+c d~"},
                          {"grant_type", "refresh_token"},
                          {"client_secret", "s"},
                          {"client_id", "Ωid"}}),
        QByteArray(
            "client_id=Ωid&client_secret=s&grant_type=refresh_token&refresh_token=1%2F%2Fa%2Fb%2Bc%20d%7E"));
    const auto pkce = GoogleAuth::PKCE::make();
    EXPECT_EQ(pkce.verifier.size(), 86);
    EXPECT_EQ(pkce.state.size(), 32);
    EXPECT_EQ(pkce.challenge, GoogleAuth::base64url(QCryptographicHash::hash(pkce.verifier.toUtf8(),
                                                                             QCryptographicHash::Sha256)));
    EXPECT_EQ(pkce.challenge.size(), 43);
    EXPECT_NE(pkce.state, GoogleAuth::PKCE::make().state);

    Rig rig;
    const QUrl url(rig.auth.consentURL("id.apps", "http://127.0.0.1:5/callback", pkce));
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), "https://accounts.google.com/o/oauth2/v2/auth");
    QStringList names, values;
    for (const auto& [k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        names.append(k);
        values.append(v);
    }
    ASSERT_EQ(names,
              (QStringList{"client_id", "redirect_uri", "response_type", "scope", "include_granted_scopes",
                           "code_challenge", "code_challenge_method", "state", "access_type", "prompt"}));
    EXPECT_EQ(values[1], "http://127.0.0.1:5/callback");
    EXPECT_EQ(values[3], googleScopes().join(' '));
    EXPECT_EQ(values[7], pkce.state);
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("gmail.readonly%20https"));
}

TEST(GoogleAuth, AccessTokenFreshnessAndExpiry) {
    {
        Rig rig;
        rig.store(record(rig.now + 60001));
        EXPECT_EQ(run(rig.auth.accessToken()).value, "a-old");
        EXPECT_TRUE(rig.http.sent.isEmpty());
    }
    {
        Rig rig;
        rig.store(record(rig.now + 60000));
        rig.http.onJSON(
            tokenURL, 200,
            JSONValue::object({{"access_token", "a-new"}, {"expires_in", 3600}, {"scope", "s2"}}));
        EXPECT_EQ(run(rig.auth.accessToken()).value, "a-new");
        ASSERT_EQ(rig.http.sent.size(), 1);
        EXPECT_EQ(rig.form(0), (QMap<QString, QString>{{"client_id", "id.apps"},
                                                       {"client_secret", "shh-secret"},
                                                       {"grant_type", "refresh_token"},
                                                       {"refresh_token", "r-1"}}));
        EXPECT_EQ(rig.stored(),
                  (StoredTokens{"a-new", QString("r-1"), rig.now + 3600000, "s2", "Bearer", std::nullopt}));
    }
    {
        Rig rig;
        rig.store(record(rig.now + 30000, std::nullopt));
        EXPECT_EQ(run(rig.auth.accessToken()).value, "a-old");
        rig.now += 30000;
        EXPECT_EQ(gmailError(run(rig.auth.accessToken()).error),
                  GmailError(GmailFailureKind::token_expired, QString("no refresh token stored")));
        EXPECT_EQ(gmailError(run(rig.auth.forceRefresh()).error),
                  GmailError(GmailFailureKind::token_expired, QString("no refresh token stored")));
        EXPECT_TRUE(rig.http.sent.isEmpty());
    }
    Rig none;
    EXPECT_EQ(gmailError(run(none.auth.accessToken(true)).error),
              GmailError(GmailFailureKind::not_connected));
    EXPECT_EQ(gmailError(run(none.auth.forceRefresh()).error), GmailError(GmailFailureKind::not_connected));
}

// An answer that leaves out "expires_in" gives a token that lasts Google's usual hour: the
// requests of that hour use it as it is, and only the one that comes when it is about to run
// out refreshes it.
TEST(GoogleAuth, ATokenWithoutALifetimeLastsTheUsualHour) {
    Rig rig;
    rig.store(record(rig.now));
    rig.http.onJSON(tokenURL, 200, JSONValue::object({{"access_token", "a-hour"}}));
    EXPECT_EQ(run(rig.auth.accessToken()).value, "a-hour");
    ASSERT_EQ(rig.http.sent.size(), 1);
    ASSERT_TRUE(rig.stored());
    EXPECT_EQ(rig.stored()->expires_at, rig.now + 3600000);
    const double signedAt = rig.now;
    for (const double later : {1000.0, 1800000.0, 3539999.0}) {
        rig.now = signedAt + later;
        EXPECT_EQ(run(rig.auth.accessToken()).value, "a-hour") << later;
    }
    EXPECT_EQ(rig.http.sent.size(), 1) << "no refresh within the hour";
    rig.now = signedAt + 3540000; // a minute before the hour ends
    rig.http.onJSON(tokenURL, 200, JSONValue::object({{"access_token", "a-next"}, {"expires_in", 3599}}));
    EXPECT_EQ(run(rig.auth.accessToken()).value, "a-next");
    EXPECT_EQ(rig.http.sent.size(), 2);
}

TEST(GoogleAuth, ConcurrentCallersShareOneRefresh) {
    Rig rig;
    rig.store(record(rig.now));
    rig.http.delayMs = 50;
    rig.http.onJSON(tokenURL, 200, JSONValue::object({{"access_token", "a-shared"}, {"expires_in", 3600}}));
    auto both = [&]() -> QCoro::Task<QStringList> {
        auto a = rig.auth.accessToken();
        auto b = rig.auth.accessToken();
        auto c = rig.auth.forceRefresh();
        QStringList out;
        out.append(co_await std::move(a));
        out.append(co_await std::move(b));
        out.append(co_await std::move(c));
        co_return out;
    };
    EXPECT_EQ(run(both()).value, (QStringList{"a-shared", "a-shared", "a-shared"}));
    EXPECT_EQ(rig.http.sent.size(), 1);
    // Later callers read the new record and need no refresh.
    EXPECT_EQ(run(rig.auth.accessToken()).value, "a-shared");
    EXPECT_EQ(rig.http.sent.size(), 1);
}

TEST(GoogleAuth, TokenEndpointFailuresLeaveTheRecordAlone) {
    using K = GmailFailureKind;
    struct Case {
        const char* name;
        FakeHTTP::Answer answer;
        GmailError want;
    };
    const Case cases[] = {
        {"revoked", HTTPResponse::withJSON(400, JSONValue::object({{"error", "invalid_grant"}})),
         GmailError(K::consent_revoked, QString("invalid_grant"), 400)},
        {"rate limited", HTTPResponse::withText(429, ""), GmailError(K::rate_limited, std::nullopt, 429)},
        {"server", HTTPResponse::withJSON(503, JSONValue::object({{"error", "backend"}})),
         GmailError(K::server, QString("backend"), 503)},
        {"bare 400", HTTPResponse::withText(400, ""),
         GmailError(K::token_expired, QString("token endpoint 400"), 400)},
        {"401 code", HTTPResponse::withJSON(401, JSONValue::object({{"error", "invalid_client"}})),
         GmailError(K::token_expired, QString("invalid_client"), 401)},
        {"other status", HTTPResponse::withText(404, "<html>"),
         GmailError(K::unknown, QString("token endpoint 404"), 404)},
        {"offline", HTTPTransportError("Could not connect to the server.", QString("1")),
         GmailError(K::offline, QString("1"))},
        {"offline without code", HTTPTransportError(QString(70, 'x')),
         GmailError(K::offline, QString(60, 'x'))},
        {"2xx without JSON", HTTPResponse::withText(200, "<html>ok</html>"),
         GmailError(K::unknown, QString("token endpoint sent no access token"), 200)},
        {"2xx without a token", HTTPResponse::withJSON(200, JSONValue::object({{"expires_in", 3600}})),
         GmailError(K::unknown, QString("token endpoint sent no access token"), 200)},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.store(record(rig.now));
        rig.http.on(tokenURL, c.answer);
        EXPECT_EQ(gmailError(run(rig.auth.accessToken()).error), c.want) << c.name;
        EXPECT_EQ(rig.stored(), record(rig.now)) << c.name;
    }
}

TEST(GoogleAuth, RefreshKeepsTheRefreshTokenTheAccountAndTheGrantedScopes) {
    Rig rig;
    StoredTokens before = record(rig.now, QString("r-1"),
                                 "https://www.googleapis.com/auth/gmail.readonly "
                                 "https://www.googleapis.com/auth/calendar.readonly");
    before.account = "me@example.com";
    rig.store(before);
    rig.http.onJSON(tokenURL, 200, JSONValue::object({{"access_token", "a-2"}, {"expires_in", 3599}}));
    EXPECT_EQ(run(rig.auth.forceRefresh()).value, "a-2");
    const auto after = rig.stored();
    EXPECT_EQ(after->refresh_token, "r-1");
    EXPECT_EQ(after->account, "me@example.com");
    EXPECT_EQ(after->scope, before.scope);
    EXPECT_EQ(rig.auth.grants(), (GoogleGrants{true, true}));
}

TEST(GoogleAuth, SignInWithoutAClientTouchesNothing) {
    Rig rig;
    rig.client.reset();
    int opened = 0;
    EXPECT_EQ(gmailError(run(rig.auth.authorize([&](const QString&) { return ++opened > 0; })).error),
              GmailError(GmailFailureKind::no_client));
    EXPECT_EQ(rig.listens, 0);
    EXPECT_EQ(opened, 0);
}

TEST(GoogleAuth, SignInKeepsThePreviousRefreshTokenAndSendsNoEmptySecret) {
    Rig rig;
    StoredTokens old = record(0, QString("r-old"));
    old.account = "me@example.com";
    rig.store(old);
    rig.client = GoogleClient{"id.apps", QString("")};
    EXPECT_FALSE(rig.auth.configured());
    rig.http.onJSON(tokenURL, 200, JSONValue::object({{"access_token", "a-1"}, {"scope", ""}}));
    QString opened;
    const auto signedIn = run(rig.auth.authorize([&](const QString& url) {
        opened = url;
        return true;
    }));
    ASSERT_TRUE(signedIn.value);
    EXPECT_TRUE(opened.contains("redirect_uri=http%3A%2F%2F127.0.0.1%3A4321%2Fcallback"));
    EXPECT_TRUE(rig.stopped);
    // No "expires_in": the token counts as living Google's usual hour.
    EXPECT_EQ(*signedIn.value, (StoredTokens{"a-1", QString("r-old"), rig.now + 3600000, "", "Bearer",
                                             QString("me@example.com")}));
    ASSERT_EQ(rig.http.sent.size(), 1);
    const auto sent = rig.form(0);
    EXPECT_EQ(sent.value("grant_type"), "authorization_code");
    EXPECT_EQ(sent.value("code"), "the-code");
    EXPECT_EQ(sent.value("redirect_uri"), "http://127.0.0.1:4321/callback");
    EXPECT_EQ(sent.value("code_verifier").size(), 86);
    EXPECT_FALSE(sent.contains("client_secret"));
}

// The browser that brought the code hears "connected" only once the code was traded, and the
// failure when it could not be.
TEST(GoogleAuth, TheBrowserHearsTheOutcomeOnlyAfterTheCodeIsTraded) {
    {
        Rig rig;
        rig.http.onJSON(tokenURL, 200, JSONValue::object({{"access_token", "a-1"}, {"expires_in", 3599}}));
        ASSERT_TRUE(run(rig.auth.authorize([](const QString&) { return true; })).value);
        ASSERT_EQ(rig.concluded.size(), 1);
        EXPECT_EQ(rig.concluded[0].failure, std::nullopt);
        EXPECT_EQ(rig.concluded[0].sentBefore, 1) << "after the exchange";
        EXPECT_TRUE(rig.stopped);
    }
    {
        Rig rig;
        rig.http.onJSON(tokenURL, 400, JSONValue::object({{"error", "invalid_grant"}}));
        EXPECT_EQ(gmailError(run(rig.auth.authorize([](const QString&) { return true; })).error),
                  GmailError(GmailFailureKind::consent_revoked, QString("invalid_grant"), 400));
        ASSERT_EQ(rig.concluded.size(), 1);
        EXPECT_EQ(rig.concluded[0].failure, "Google access was withdrawn. Connect again to restore it.");
        EXPECT_EQ(rig.concluded[0].sentBefore, 1);
        EXPECT_TRUE(rig.stopped);
        EXPECT_EQ(rig.stored(), std::nullopt);
    }
}

// A browser that does not open is reported at once: with the address to open by hand while
// the sign-in goes on, or, with nobody to tell, as a failure without waiting.
TEST(GoogleAuth, ABrowserThatDoesNotOpenIsReportedAtOnce) {
    {
        Rig rig;
        rig.http.onJSON(tokenURL, 200, JSONValue::object({{"access_token", "a-1"}, {"expires_in", 3599}}));
        QStringList byHand;
        const auto out = run(rig.auth.authorize([](const QString&) { return false; },
                                                [&](const QString& url) { byHand.append(url); }));
        ASSERT_EQ(byHand.size(), 1);
        EXPECT_TRUE(byHand[0].startsWith("https://accounts.google.com/o/oauth2/v2/auth?client_id=id.apps"));
        EXPECT_TRUE(byHand[0].contains("redirect_uri=http%3A%2F%2F127.0.0.1%3A4321%2Fcallback"));
        ASSERT_TRUE(out.value) << "the address opened by hand still signs in";
        EXPECT_EQ(out.value->access_token, "a-1");
    }
    {
        Rig rig;
        const auto out = run(rig.auth.authorize([](const QString&) { return false; }));
        EXPECT_EQ(gmailError(out.error),
                  GmailError(GmailFailureKind::not_connected, QString("the browser could not be opened")));
        EXPECT_TRUE(rig.stopped);
        EXPECT_TRUE(rig.http.sent.isEmpty());
        EXPECT_TRUE(rig.concluded.isEmpty());
    }
}

// What the panel and Setup show of the account, over a keyring still loading, locked or read:
// asked of the slot's answer, never of a read that throws.
TEST(GoogleAuth, ShownFactsReadTheKeyringWithoutAThrow) {
    MemorySlot holder;
    StoredTokens t = record(5, QString("r-1"), "https://www.googleapis.com/auth/gmail.readonly");
    t.account = "me@example.com";
    TokenStore(std::shared_ptr<SecretSlot>(&holder, [](SecretSlot*) {})).write(t);
    struct Case {
        const char* name;
        SecretSlot::Outcome answer;
        bool connected;
        QString account;
        bool mail;
    };
    const Case cases[] = {
        {"loading", VaultError::pending(), false, "", false},
        {"locked", VaultError::locked(), false, "", false},
        {"empty", std::optional<QByteArray>(), false, "", false},
        {"signed in", holder.read(), true, "me@example.com", true},
    };
    for (const Case& c : cases) {
        Rig rig;
        const auto slot = std::make_shared<AnswerSlot>(c.answer);
        GoogleAuth auth{[&rig] { return rig.client; }, TokenStore(slot), rig.http, [] { return 0.0; },
                        googleScopes(), [](const QString&) { return std::unique_ptr<LoopbackListener>(); }};
        EXPECT_EQ(auth.connected(), c.connected) << c.name;
        EXPECT_EQ(auth.account(), c.account) << c.name;
        EXPECT_EQ(auth.grants().gmail, c.mail) << c.name;
        EXPECT_EQ(TokenStore(slot).known().has_value(), c.connected) << c.name;
    }
}

TEST(GoogleAuth, RememberAccountWritesOnlyAChange) {
    Rig rig;
    rig.auth.rememberAccount("me@example.com");
    EXPECT_EQ(rig.stored(), std::nullopt);
    StoredTokens t = record(5);
    t.account = "me@example.com";
    rig.store(t);
    const auto before = rig.slot->read();
    rig.auth.rememberAccount("me@example.com");
    EXPECT_EQ(rig.slot->read(), before);
    rig.auth.rememberAccount("you@example.com");
    EXPECT_EQ(rig.auth.account(), "you@example.com");
    rig.auth.signOut();
    EXPECT_FALSE(rig.auth.connected());
}
