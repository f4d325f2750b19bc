#include "VetraCore/Connections/Connections.h"
#include "FakeHTTP.h"
#include "FakeSlot.h"
#include "Support/TempDir.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Store/VetraStore.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

const QString bullet8 = QString(8, QChar(0x2022));

struct Hub {
    TempDir dir;
    VetraStore store{dir.path()};
    std::shared_ptr<FakeSlot> values;
    std::shared_ptr<FakeSlot> tokens = std::make_shared<FakeSlot>();
    FakeHTTP http;
    double now = 5000;
    std::shared_ptr<Vault> vault;
    std::shared_ptr<GoogleAuth> google;
    std::unique_ptr<Connections> hub;
    QList<QList<ConnectionId>> heard;
    Subscription listening;

    explicit Hub(QMap<QString, QString> env = {}, std::optional<QByteArray> blob = std::nullopt,
                 GoogleAuth::ListenFn listen = {})
        : values(std::make_shared<FakeSlot>(std::move(blob))) {
        vault = std::make_shared<Vault>(values, env, &store);
        Vault* v = vault.get();
        if (!listen)
            listen = [](const QString&) -> std::unique_ptr<LoopbackListener> {
                throw LoopbackFailure(QString(), "no listener in this test");
            };
        google =
            std::make_shared<GoogleAuth>([v] { return Connections::googleClient(*v); }, TokenStore(tokens),
                                         http, [this] { return now; }, googleScopes(), std::move(listen));
        hub = std::make_unique<Connections>(
            Connections::Parts{vault, &store, &http, google, [this] { return now; }, dir.path()});
        listening = hub->onChange([this](const QList<ConnectionId>& ids) { heard.append(ids); });
    }
    ConnectionView view(ConnectionId id) { return hub->view(*Registry::find(id)); }
    void signIn(const QString& scope, std::optional<QString> account = std::nullopt) {
        TokenStore(tokens).write({"a-tok", QString("r-tok"), now + 3600000, scope, "Bearer", account});
    }
};

// A redirect catcher whose browser brings the code at once.
struct CodeAtOnce : LoopbackListener {
    quint16 port() const override { return 4321; }
    QCoro::Task<QString> waitForCode(double) override { co_return QStringLiteral("the-code"); }
    void conclude(const std::optional<QString>&) override {}
    void stop() override {}
};

} // namespace

TEST(Connections, ListsTenViewsOnAnEmptyMachine) {
    Hub h;
    const auto views = h.hub->list();
    ASSERT_EQ(views.size(), 10);
    for (qsizetype i = 0; i < 10; ++i)
        EXPECT_EQ(views[i].id, allConnectionIds()[i]);
    const ConnectionView yt = views[9];
    EXPECT_EQ(yt.state, ConnectionState::ready);
    EXPECT_EQ(yt.detail, "No key needed: songs are found on YouTube over the network and play in the Music card.");
    EXPECT_TRUE(yt.fields.isEmpty() && yt.values.isEmpty() && yt.sources.isEmpty());
    EXPECT_FALSE(yt.google || yt.testedAt);
    EXPECT_EQ(views[6].google, (ConnectionView::GoogleView{false, false, false, ""}));
    EXPECT_EQ(*run(h.hub->test(ConnectionId::youtube)).value, TestResult::pass(yt.detail));
    EXPECT_TRUE(h.hub->records().isEmpty());
    const auto coded = fromJSON<ConnectionView>(JSONCodec<ConnectionView>::encode(views[6]));
    EXPECT_EQ(coded, views[6]);
    EXPECT_FALSE(JSONCodec<ConnectionView>::encode(yt).members().contains("google"));
}

TEST(Connections, ValuesAreMaskedAndSayWhereTheyComeFrom) {
    Hub h({{"HOME_ASSISTANT_URL", "http://ha.local:8123"}, {"ANTHROPIC_API_KEY", "sk-ant-0123456789abcdef"}},
          Vault::encode({{"GITHUB_TOKEN", "ghp_short"},
                         {"GITHUB_USERNAME", "  "},
                         {"HOME_ASSISTANT_TOKEN", "eyJ0123456789ABCDEFGH"}}));
    const auto ha = h.view(ConnectionId::home_assistant);
    EXPECT_EQ(ha.values["HOME_ASSISTANT_URL"], "http://ha.local:8123"); // text fields are not masked
    EXPECT_EQ(ha.sources["HOME_ASSISTANT_URL"], ValueSource::env);
    EXPECT_EQ(ha.values["HOME_ASSISTANT_TOKEN"], "eyJ0" + QString(10, QChar(0x2022)) + "EFGH");
    EXPECT_EQ(ha.sources["HOME_ASSISTANT_TOKEN"], ValueSource::vault);
    EXPECT_EQ(ha.detail, "Saved but never checked. Tap Test."); // an env value counts as present
    const auto gh = h.view(ConnectionId::github);
    EXPECT_EQ(gh.values["GITHUB_TOKEN"], bullet8);
    EXPECT_EQ(gh.values["GITHUB_USERNAME"], "");
    EXPECT_EQ(gh.sources["GITHUB_USERNAME"], ValueSource::none); // blank does not count
    EXPECT_EQ(gh.state, ConnectionState::not_set_up);
    EXPECT_EQ(h.view(ConnectionId::anthropic).values["ANTHROPIC_API_KEY"],
              "sk-a" + QString(10, QChar(0x2022)) + "cdef");
    EXPECT_EQ(h.hub->vaultFacts(), (std::pair<int, bool>{2, true})); // the blank username is not a value
}

TEST(Connections, WhileTheKeyringLoadsViewsSaySoAndTestsWaitForIt) {
    Hub h;
    h.values->readError = VaultError::pending();
    EXPECT_EQ(h.view(ConnectionId::github).detail, "Waiting for the desktop keyring.");
    EXPECT_EQ(h.view(ConnectionId::youtube).detail, "No key needed: songs are found on YouTube over the network and play in the Music card.");
}

TEST(Connections, SaveWritesTestsRemembersAndAnnouncesTwice) {
    Hub h;
    h.http.onJSON("https://github-contributions-api.jogruber.de/v4/octo", 200,
                  JSONValue::object({{"contributions", JSONValue::array({1})}}));
    h.now = 7000;
    const auto views =
        run(h.hub->save(ConnectionId::github, {{"GITHUB_USERNAME", "octo"}, {"GITHUB_TOKEN", ""}})).value;
    ASSERT_TRUE(views);
    EXPECT_EQ((*views)[5].state, ConnectionState::connected);
    EXPECT_EQ((*views)[5].detail, "octo: 1 contributions over 1 days.");
    EXPECT_EQ((*views)[5].testedAt, 7000.0);
    EXPECT_EQ(h.heard, (QList<QList<ConnectionId>>{{ConnectionId::github}, {ConnectionId::github}}));
    EXPECT_EQ(Vault::decode(*h.values->blob), (QMap<QString, QString>{{"GITHUB_USERNAME", "octo"}}));

    // Sending the masked form back changes nothing at all.
    h.heard.clear();
    const int writes = h.values->writes;
    run(h.hub->save(ConnectionId::github, {{"GITHUB_TOKEN", bullet8}}));
    EXPECT_EQ(h.values->writes, writes);
    EXPECT_TRUE(h.heard.isEmpty());
    EXPECT_EQ(h.http.sent.size(), 1);

    // A refused write is remembered with its sentence, announced once, and nothing is tested.
    h.values->isAvailable = false;
    const auto refused = run(h.hub->save(ConnectionId::github, {{"GITHUB_USERNAME", "other"}})).value;
    EXPECT_EQ((*refused)[5].detail,
              "The desktop keyring is not available, so Pindle will not write this key to disk.");
    EXPECT_EQ(h.heard.size(), 1);
    EXPECT_EQ(h.http.sent.size(), 1);
}

TEST(Connections, TestsWithoutAProbeAndWithAnInstalledOne) {
    Hub h({{"ANTHROPIC_API_KEY", "sk-ant-k"}});
    EXPECT_EQ(*run(h.hub->test(ConnectionId::claude_code)).value,
              TestResult::fail("No test for claude_code."));
    EXPECT_EQ(h.hub->records().value("claude_code").message, "No test for claude_code.");
    h.hub->installProbe(ConnectionId::claude_code,
                        []() -> QCoro::Task<TestResult> { co_return TestResult::pass("claude 2.1"); });
    EXPECT_EQ(*run(h.hub->test(ConnectionId::claude_code)).value, TestResult::pass("claude 2.1"));
    EXPECT_EQ(h.view(ConnectionId::claude_code).state, ConnectionState::connected);
    EXPECT_TRUE(h.heard.isEmpty()); // test alone announces nothing

    h.http.onText("https://api.anthropic.com/v1/messages", 401, "");
    run(h.hub->test(ConnectionId::anthropic));
    ASSERT_EQ(h.http.sent.size(), 1);
    EXPECT_EQ(h.http.sent[0].bodyJSON()->member("model")->string(), "claude-sonnet-5");
}

TEST(Connections, ARevealedFieldShowsUntilAPassingTest) {
    Hub h({}, Vault::encode({{"ANTHROPIC_API_KEY", "sk-ant-key"}}));
    h.http.onText("https://api.anthropic.com/v1/messages", 400, "workspace needed");
    h.http.onJSON("https://api.anthropic.com/v1/organizations/workspaces", 200,
                  JSONValue::object(
                      {{"data", JSONValue::array({JSONValue::object({{"id", "w1"}, {"name", "Main"}})})}}));
    run(h.hub->test(ConnectionId::anthropic));
    auto fields = h.view(ConnectionId::anthropic).fields;
    EXPECT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[1].kind, FieldKind::choice);
    EXPECT_EQ(fields[1].choices, (QList<Choice>{{"w1", "Main"}}));

    h.http.onText("https://api.anthropic.com/v1/messages", 500, "");
    run(h.hub->test(ConnectionId::anthropic));
    EXPECT_EQ(h.view(ConnectionId::anthropic).fields[1].kind,
              FieldKind::choice); // failed without reveal: kept
    h.http.onText("https://api.anthropic.com/v1/messages", 200, "{}");
    run(h.hub->test(ConnectionId::anthropic));
    EXPECT_EQ(h.view(ConnectionId::anthropic).fields[1].kind, FieldKind::text);
}

TEST(Connections, AMalformedRecordIsLeftOutAndTheGoodOnesAreKept) {
    Hub h;
    h.store.write(JSONObject{
        {"connectionTests",
         JSONValue::object({{"github", JSONValue::object({{"ok", true}, {"message", "m"}, {"at", 1}})},
                            {"anthropic", JSONValue::object({{"ok", "yes"}})},
                            {"obsidian", JSONValue("not a record")}})}});
    EXPECT_EQ(h.hub->records(), (QMap<QString, TestRecord>{{"github", TestRecord{true, "m", 1}}}));
    run(h.hub->test(ConnectionId::codex));
    EXPECT_EQ(h.hub->records().keys(), (QStringList{"codex", "github"}));
    EXPECT_EQ(h.hub->records().value("github"), (TestRecord{true, "m", 1}));
    // Not an object at all: nothing to read, and the next test starts afresh.
    h.store.write(JSONObject{{"connectionTests", JSONValue("garbage")}});
    EXPECT_TRUE(h.hub->records().isEmpty());
    run(h.hub->test(ConnectionId::codex));
    EXPECT_EQ(h.hub->records().keys(), QStringList{"codex"});
}

TEST(Connections, DisconnectGoogleSignsOutButKeepsTheClient) {
    Hub h({},
          Vault::encode({{"GMAIL_CLIENT_ID", "id.apps"}, {"GMAIL_CLIENT_SECRET", "GOCSPX-abcdefghijkl"}}));
    h.signIn("");
    EXPECT_EQ(h.view(ConnectionId::gmail).google, (ConnectionView::GoogleView{true, true, false, ""}));
    const auto views = *run(h.hub->disconnect(ConnectionId::gmail)).value;
    EXPECT_EQ(views[6].google, (ConnectionView::GoogleView{false, false, false, ""}));
    EXPECT_TRUE(h.vault->has("GMAIL_CLIENT_SECRET"));
    EXPECT_EQ(h.heard, (QList<QList<ConnectionId>>{{ConnectionId::gmail}}));

    run(h.hub->disconnect(ConnectionId::github));
    h.vault->set("GITHUB_USERNAME", "octo");
    run(h.hub->disconnect(ConnectionId::github));
    EXPECT_FALSE(h.vault->has("GITHUB_USERNAME"));
}

// A keyring that refuses to clear keeps what it holds, and nothing says it is gone: the
// disconnect names why, and an erase answers false, whichever of its two writes was refused.
TEST(Connections, AClearTheKeyringRefusesIsNeverCalledDone) {
    struct Case {
        const char* name;
        bool refuseTokens, refuseValues;
        bool erased;
    };
    for (const Case& c : {Case{"both cleared", false, false, true}, Case{"sign-in refused", true, false, false},
                          Case{"saved keys refused", false, true, false}}) {
        SCOPED_TRACE(c.name);
        // The client comes from the environment, so the vault itself holds only the handle.
        Hub h({{"GMAIL_CLIENT_ID", "id.apps"}}, Vault::encode({{"GITHUB_USERNAME", "octo"}}));
        h.signIn("");
        if (c.refuseTokens) h.tokens->writeError = VaultError::locked();
        if (c.refuseValues) h.values->writeError = VaultError::locked();
        EXPECT_EQ(*run(h.hub->eraseKeys()).value, c.erased);
        EXPECT_EQ(h.tokens->blob.has_value(), c.refuseTokens) << "the sign-in's place in the keyring";
        EXPECT_EQ(h.vault->has("GITHUB_USERNAME"), c.refuseValues);
        EXPECT_EQ(h.hub->saveFailure(ConnectionId::gmail).has_value(), c.refuseTokens);
    }
    // Setup's own disconnect: refused, it says why; once the keyring lets it, the why goes.
    Hub h({{"GMAIL_CLIENT_ID", "id.apps"}});
    h.signIn("");
    h.tokens->writeError = VaultError::locked();
    run(h.hub->disconnect(ConnectionId::gmail));
    EXPECT_EQ(h.hub->saveFailure(ConnectionId::gmail), VaultError::locked().description());
    EXPECT_TRUE(h.tokens->blob.has_value());
    h.tokens->writeError.reset();
    run(h.hub->disconnect(ConnectionId::gmail));
    EXPECT_FALSE(h.hub->saveFailure(ConnectionId::gmail));
    EXPECT_FALSE(h.tokens->blob.has_value());
}

TEST(Connections, SentencesForTheAssistant) {
    Hub h;
    EXPECT_EQ(h.hub->statusSentence(), "Connected: YouTube music. Not set up: Anthropic, Claude Code, Codex "
                                       "CLI, Grok CLI, Grok Bot, GitHub, "
                                       "Google, Home Assistant, Obsidian.");
    EXPECT_EQ(*run(h.hub->testSentence("weather")).value, "Pindle has no connection called \"weather\".");
    EXPECT_TRUE(h.heard.isEmpty());
    EXPECT_EQ(*run(h.hub->testSentence("check my mail")).value,
              "Google: not working. Needs the client ID and secret.");
    EXPECT_EQ(h.heard, (QList<QList<ConnectionId>>{{ConnectionId::gmail}}));
    h.listening.cancel();
    run(h.hub->testSentence("mail"));
    EXPECT_EQ(h.heard.size(), 1);
}

TEST(Connections, SweepTestsCompleteUntestedConnectionsOnce) {
    Hub h({{"GITHUB_USERNAME", "from-env"}},
          Vault::encode({{"HOME_ASSISTANT_URL", "https://ha"}, {"HOME_ASSISTANT_TOKEN", "t"}}));
    h.http.onJSON("https://ha/api/states", 200, JSONValue::array({}));
    h.hub->sweep();
    ASSERT_TRUE(waitFor([&] { return !h.heard.isEmpty(); }));
    // GitHub's username is only in the environment, which does not count; connections
    // without required fields are complete as they are.
    using C = ConnectionId;
    EXPECT_EQ(h.heard, (QList<QList<ConnectionId>>{{C::claude_code, C::codex, C::grok_cli, C::grok_bot,
                                                    C::home_assistant, C::obsidian}}));
    EXPECT_EQ(h.hub->records().value("home_assistant").message, "0 entities visible.");
    h.hub->sweep();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.heard.size(), 1);
    h.hub->reset();
    EXPECT_EQ(h.heard.last(), allConnectionIds());
    EXPECT_FALSE(h.vault->has("HOME_ASSISTANT_URL"));
    EXPECT_EQ(h.store.value("connectionTests"), JSONValue(JSONObject()));
}

TEST(Connections, GoogleCheckSentences) {
    const QString gmail = "https://gmail.googleapis.com/gmail/v1/users/me/profile";
    const QString calendar = "https://www.googleapis.com/calendar/v3/users/me/calendarList/primary";
    struct Case {
        const char* name;
        GoogleGrants grants;
        std::optional<FakeHTTP::Answer> gmailAnswer, calendarAnswer;
        TestResult want;
        QString stored;
    };
    const auto profile = HTTPResponse::withJSON(200, JSONValue::object({{"emailAddress", "me@example.com"}}));
    const auto primary = HTTPResponse::withJSON(200, JSONValue::object({{"id", "cal@example.com"}}));
    const Case cases[] = {
        {"both",
         {true, true},
         profile,
         primary,
         TestResult::pass("me@example.com. Gmail and Calendar connected."),
         "me@example.com"},
        {"gmail only",
         {true, false},
         profile,
         std::nullopt,
         TestResult::pass("me@example.com. Gmail connected. Calendar not added yet. Tap Add Calendar."),
         "me@example.com"},
        {"calendar only",
         {false, true},
         std::nullopt,
         primary,
         TestResult::pass("cal@example.com. Calendar connected. Gmail was not granted."),
         "cal@example.com"},
        {"gmail 401",
         {true, true},
         HTTPResponse::withText(401, ""),
         primary,
         TestResult::pass("cal@example.com. Calendar connected. Gmail failed: Gmail answered 401."),
         "cal@example.com"},
        {"calendar off",
         {true, true},
         profile,
         HTTPResponse::withText(403, "reason: service_disabled"),
         TestResult::pass(
             "me@example.com. Gmail connected. Calendar: the Calendar API is off in your Cloud project. "
             "Enable it, then tap Test."),
         "me@example.com"},
        {"calendar refused",
         {true, true},
         profile,
         HTTPResponse::withText(403, "nope"),
         TestResult::pass("me@example.com. Gmail connected. Calendar: Google refused Calendar. Tap Add "
                          "Calendar and approve it."),
         "me@example.com"},
        {"calendar 500",
         {true, true},
         profile,
         HTTPResponse::withText(500, ""),
         TestResult::pass("me@example.com. Gmail connected. Calendar: Calendar answered 500"),
         "me@example.com"},
        {"profile without address",
         {true, false},
         HTTPResponse::withJSON(200, JSONValue::object({})),
         std::nullopt,
         TestResult::pass("connected. Gmail connected. Calendar not added yet. Tap Add Calendar."),
         ""},
        {"neither",
         {false, false},
         std::nullopt,
         std::nullopt,
         TestResult::fail("Gmail was not granted. Calendar not added yet. Tap Add Calendar."),
         ""},
        {"offline",
         {true, false},
         HTTPTransportError("Could not connect to the server."),
         std::nullopt,
         TestResult::fail(
             "Gmail failed: Could not connect to the server.. Calendar not added yet. Tap Add Calendar."),
         ""},
    };
    for (const Case& c : cases) {
        Hub h;
        h.signIn("x");
        if (c.gmailAnswer) h.http.on(gmail, *c.gmailAnswer);
        if (c.calendarAnswer) h.http.on(calendar, *c.calendarAnswer);
        EXPECT_EQ(*run(h.hub->googleCheck("a-tok", c.grants)).value, c.want) << c.name;
        EXPECT_EQ(h.google->account(), c.stored) << c.name;
        EXPECT_EQ(h.http.sent.size(), int(c.gmailAnswer.has_value()) + int(c.calendarAnswer.has_value()))
            << c.name;
        for (const HTTPRequest& r : h.http.sent)
            EXPECT_EQ(r.headers.value("authorization"), "Bearer a-tok");
    }
}

// Google answers 401 although the stored token still has time left (revoked, or ended
// early): the check trades the refresh token once and asks again with the new token.
TEST(Connections, CheckGoogleRefreshesOnceOnA401) {
    const QString gmail = "https://gmail.googleapis.com/gmail/v1/users/me/profile";
    const QString calendar = "https://www.googleapis.com/calendar/v3/users/me/calendarList/primary";
    const QString token = "https://oauth2.googleapis.com/token";
    const QString both =
        "https://www.googleapis.com/auth/gmail.readonly https://www.googleapis.com/auth/calendar.readonly";
    {
        Hub h({{"GMAIL_CLIENT_ID", "id.apps"}, {"GMAIL_CLIENT_SECRET", "s"}});
        h.signIn(both);
        h.http.onText(gmail, 401, "");
        h.http.onJSON(token, 200, JSONValue::object({{"access_token", "a-new"}, {"expires_in", 3599}}));
        h.http.onJSON(gmail, 200, JSONValue::object({{"emailAddress", "me@example.com"}}));
        h.http.onJSON(calendar, 200, JSONValue::object({{"id", "me@example.com"}}));
        EXPECT_EQ(*run(h.hub->checkGoogle()).value,
                  TestResult::pass("me@example.com. Gmail and Calendar connected."));
        ASSERT_EQ(h.http.sent.size(), 4);
        EXPECT_EQ(h.http.sent[0].headers.value("authorization"), "Bearer a-tok");
        EXPECT_EQ(h.http.sent[1].url, token);
        EXPECT_EQ(h.http.sent[2].headers.value("authorization"), "Bearer a-new");
        EXPECT_EQ(h.http.sent[3].headers.value("authorization"), "Bearer a-new");
        EXPECT_EQ(TokenStore(h.tokens).read()->access_token, "a-new");
    }
    {
        // The refresh is refused: the 401 stands, and no second refresh is tried.
        Hub h({{"GMAIL_CLIENT_ID", "id.apps"}, {"GMAIL_CLIENT_SECRET", "s"}});
        h.signIn(both);
        h.http.onText(gmail, 401, "");
        h.http.onJSON(token, 400, JSONValue::object({{"error", "invalid_grant"}}));
        h.http.onText(calendar, 401, "");
        EXPECT_EQ(*run(h.hub->checkGoogle()).value,
                  TestResult::fail("Gmail failed: Gmail answered 401. Calendar: Calendar answered 401"));
        ASSERT_EQ(h.http.sent.size(), 3);
        EXPECT_EQ(h.http.sent[2].url, calendar);
        EXPECT_EQ(h.http.sent[2].headers.value("authorization"), "Bearer a-tok");
    }
}

// The browser does not open: the user reads at once where to sign in by hand, and the sign-in
// still finishes when they do; with nobody to tell, the sign-in fails at once.
TEST(Connections, ConnectGoogleTellsTheAddressWhenTheBrowserDoesNotOpen) {
    const QMap<QString, QString> client{{"GMAIL_CLIENT_ID", "id.apps"}, {"GMAIL_CLIENT_SECRET", "s"}};
    const auto listen = [](const QString&) -> std::unique_ptr<LoopbackListener> {
        return std::make_unique<CodeAtOnce>();
    };
    {
        Hub h(client, std::nullopt, listen);
        h.http.onJSON("https://oauth2.googleapis.com/token", 200,
                      JSONValue::object({{"access_token", "a-1"},
                                         {"expires_in", 3599},
                                         {"scope", "https://www.googleapis.com/auth/gmail.readonly"}}));
        h.http.onJSON("https://gmail.googleapis.com/", 200,
                      JSONValue::object({{"emailAddress", "me@example.com"}}));
        QStringList told;
        const auto result = run(h.hub->connectGoogle([](const QString&) { return false; },
                                                     [&](const QString& s) { told.append(s); }));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(
            told[0].startsWith("Your browser did not open. To sign in, open this address in a browser: "
                               "https://accounts.google.com/o/oauth2/v2/auth?client_id=id.apps&"))
            << told[0].toStdString();
        EXPECT_EQ(
            *result.value,
            TestResult::pass("me@example.com. Gmail connected. Calendar not added yet. Tap Add Calendar."));
    }
    {
        Hub h(client, std::nullopt, listen);
        const auto result = run(h.hub->connectGoogle([](const QString&) { return false; }));
        EXPECT_EQ(*result.value,
                  TestResult::fail("Gmail is not connected yet. (the browser could not be opened)"));
        EXPECT_TRUE(h.http.sent.isEmpty());
        EXPECT_EQ(h.heard, (QList<QList<ConnectionId>>{{ConnectionId::gmail}}));
    }
}

TEST(Connections, CheckGoogleNeedsTheSetupFieldsAndATokenAndConnectFailsWithoutAClient) {
    Hub fallback({{"VETRA_GOOGLE_CLIENT_ID", "id.apps"}, {"VETRA_GOOGLE_CLIENT_SECRET", "s"}});
    fallback.signIn("x");
    EXPECT_EQ(*run(fallback.hub->checkGoogle()).value, TestResult::fail("Needs the client ID and secret."));
    EXPECT_EQ(Connections::googleClient(*fallback.vault), (GoogleClient{"id.apps", QString("s")}));

    Hub h({{"GMAIL_CLIENT_ID", "id.apps"}, {"GMAIL_CLIENT_SECRET", "s"}});
    EXPECT_EQ(*run(h.hub->checkGoogle()).value, TestResult::fail("Not connected yet. Tap Connect."));
    h.signIn("https://www.googleapis.com/auth/gmail.readonly");
    h.http.onJSON("https://gmail.googleapis.com/", 200,
                  JSONValue::object({{"emailAddress", "me@example.com"}}));
    EXPECT_EQ(*run(h.hub->test(ConnectionId::gmail)).value,
              TestResult::pass("me@example.com. Gmail connected. Calendar not added yet. Tap Add Calendar."));
    EXPECT_EQ(h.view(ConnectionId::gmail).google,
              (ConnectionView::GoogleView{true, true, false, "me@example.com"}));

    Hub none;
    int opened = 0;
    EXPECT_EQ(*run(none.hub->connectGoogle([&](const QString&) { return ++opened > 0; })).value,
              TestResult::fail("No Google client yet. Add one in Setup, then tap Connect."));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(none.hub->records().value("gmail").message,
              "No Google client yet. Add one in Setup, then tap Connect.");
    EXPECT_EQ(none.heard, (QList<QList<ConnectionId>>{{ConnectionId::gmail}}));
}

// Test with both fields typed and nothing saved: the hub is asked with what was typed (over
// https, the page's own example), the stored values win nowhere they were overtyped, and the
// row's remembered state is not the typed values' result.
TEST(Connections, ATestOfTypedValuesAsksWithThemAndRemembersNothing) {
    Hub h;
    h.http.onJSON("https://ha.example.org:8123/api/states", 200, JSONValue::array({}));
    const auto stored = run(h.hub->test(ConnectionId::home_assistant)).value;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->message, "Needs both the URL and a token.");
    const auto typed = run(h.hub->test(ConnectionId::home_assistant, {{"HOME_ASSISTANT_URL", " https://ha.example.org:8123/ "},
                                                                     {"HOME_ASSISTANT_TOKEN", "eyJtyped"}}))
                           .value;
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->ok) << typed->message.toStdString();
    ASSERT_EQ(h.http.sent.size(), 1);
    EXPECT_EQ(h.http.sent.first().url, "https://ha.example.org:8123/api/states");
    EXPECT_EQ(h.http.sent.first().headers.value("authorization"), "Bearer eyJtyped");
    EXPECT_FALSE(h.vault->has("HOME_ASSISTANT_URL")) << "a test saves nothing";
    EXPECT_NE(h.view(ConnectionId::home_assistant).state, ConnectionState::connected);
}
