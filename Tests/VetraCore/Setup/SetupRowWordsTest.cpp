#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Setup/SetupRowWords.h"

#include <gtest/gtest.h>

// Named one by one: a using-directive for the whole module would reach the other files of
// the unity batch, where Setup's own ConnectionView is meant.
using namespace vetra::SetupRowWords;
using vetra::ConnectionId;
using vetra::ValueSource;
using vetra::Setup::RowId;
namespace Registry = vetra::Registry;
namespace SecretKey = vetra::SecretKey;
namespace Setup = vetra::Setup;

namespace {

vetra::ConnectionView rowWordsView(ConnectionId id, QMap<QString, QString> values = {}, QMap<QString, ValueSource> sources = {}) {
    vetra::ConnectionView v;
    v.id = id;
    v.name = Registry::find(id)->name;
    v.unlocks = Registry::find(id)->unlocks;
    v.fields = Registry::find(id)->fields;
    v.values = std::move(values);
    v.sources = std::move(sources);
    return v;
}

Setup::Facts rowWordsFacts(qint64 sessions, qint64 projects) {
    Setup::Facts f;
    f.home = QStringLiteral("/home/ann");
    f.agents.liveSessions = sessions;
    f.agents.claudeProjects = {QStringLiteral("/home/ann/.claude/projects"), projects};
    f.agents.codexSessions = {QStringLiteral("/home/ann/.codex/sessions"), false};
    return f;
}

} // namespace

TEST(SetupRowWords, PrimaryActionsByRowViewAndDrafts) {
    struct Case {
        RowId row;
        bool view;
        bool drafts;
        const char* label; // nullptr: no action
    };
    const Case cases[] = {
        {RowId::anthropic, false, false, nullptr},     {RowId::anthropic, true, false, "Save and test"},
        {RowId::gmail, false, false, nullptr},         {RowId::youtube, false, false, nullptr},
        {RowId::claude_code, false, false, "Find it"}, {RowId::codex, true, true, "Save and find it"},
        {RowId::grok_bot, false, false, "Check the bridge"}, {RowId::grok_bot, true, true, "Save and check"},
        {RowId::obsidian, false, false, "Choose your vault"}, {RowId::speech, false, false, "Listen"},
        {RowId::alexa, false, false, "Check for Alexa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Setup::rawValue(c.row).toStdString());
        Inputs in;
        if (c.view) in.view = rowWordsView(*vetra::parseConnectionId(Setup::rawValue(c.row)));
        in.hasDrafts = c.drafts;
        const auto p = primary(c.row, in);
        EXPECT_EQ(p ? std::optional(p->label) : std::nullopt, c.label ? std::optional(QString::fromUtf8(c.label)) : std::nullopt);
    }
    Inputs vault;
    vault.view = rowWordsView(ConnectionId::obsidian, {{SecretKey::obsidianVault, QStringLiteral("/home/ann/Vault")}});
    EXPECT_EQ(primary(RowId::obsidian, vault)->label, QStringLiteral("Choose another vault"));
    // With no microphone the speech row does not offer to listen: it checks for one.
    Inputs deaf;
    deaf.facts = rowWordsFacts(0, 0);
    deaf.facts->mic = Setup::MicAccess::absent;
    EXPECT_EQ(primary(RowId::speech, deaf)->label, QStringLiteral("Check the microphone"));
    EXPECT_EQ(testLabel(RowId::speech, deaf), QStringLiteral("Test"));
}

TEST(SetupRowWords, TheGoogleLabelFollowsTheClientAndTheSignIn) {
    const QMap<QString, QString> client{{SecretKey::gmailClientId, QStringLiteral("id")},
                                        {SecretKey::gmailClientSecret, QStringLiteral("\u2022\u2022\u2022\u2022")}};
    struct Case {
        QMap<QString, QString> values;
        std::optional<vetra::ConnectionView::GoogleView> google;
        bool drafts;
        const char* label;
    };
    const Case cases[] = {
        {{}, std::nullopt, false, "Save and sign in"},
        {{{SecretKey::gmailClientId, QStringLiteral("id")}}, std::nullopt, false, "Save and sign in"},
        {client, std::nullopt, true, "Save and sign in"},
        {client, vetra::ConnectionView::GoogleView{true, true, true, "a@b"}, false, "Sign in again"},
        {client, vetra::ConnectionView::GoogleView{true, true, false, "a@b"}, false, "Add Calendar"},
        {client, std::nullopt, false, "Sign in with Google"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        vetra::ConnectionView v = rowWordsView(ConnectionId::gmail, c.values);
        v.google = c.google;
        EXPECT_EQ(googleLabel(v, c.drafts), QString::fromUtf8(c.label));
    }
}

TEST(SetupRowWords, UsingSentencesCountAndShortenPaths) {
    Inputs in;
    in.home = QStringLiteral("/home/ann");
    in.view = rowWordsView(ConnectionId::claude_code);
    in.facts = rowWordsFacts(1, 1);
    EXPECT_EQ(usingSentence(RowId::claude_code, in),
              QStringLiteral("claude on your PATH. 1 session alive now, 1 project in ~/.claude/projects."));
    in.facts = rowWordsFacts(0, 2);
    EXPECT_EQ(usingSentence(RowId::claude_code, in),
              QStringLiteral("claude on your PATH. 0 sessions alive now, 2 projects in ~/.claude/projects."));
    in.view = rowWordsView(ConnectionId::codex, {{SecretKey::codexCli, QStringLiteral("/home/ann/bin/codex")}});
    EXPECT_EQ(usingSentence(RowId::codex, in), QStringLiteral("~/bin/codex. No Codex sessions on this computer yet."));
    in.view = rowWordsView(ConnectionId::anthropic, {{SecretKey::anthropicKey, QStringLiteral("sk-\u2022\u2022\u2022")},
                                                     {SecretKey::assistantModel, QStringLiteral("claude-opus-5")}});
    EXPECT_EQ(usingSentence(RowId::anthropic, in), QStringLiteral("Key sk-\u2022\u2022\u2022, Claude Opus 5"));
    in.view = rowWordsView(ConnectionId::obsidian);
    EXPECT_EQ(usingSentence(RowId::obsidian, in), QStringLiteral("~/Documents/Obsidian Vault, the default"));
    Setup::Facts alexa = rowWordsFacts(0, 0);
    alexa.alexa = Setup::AlexaFact{Setup::AlexaState::ready, std::nullopt, 1, 0, QString()};
    in.facts = alexa;
    EXPECT_EQ(usingSentence(RowId::alexa, in), QStringLiteral("Alexa Devices in Home Assistant, 1 Echo"));
    alexa.alexa = Setup::AlexaFact{Setup::AlexaState::ready, Setup::AlexaIntegration::alexaMedia, 2, 1, QString()};
    in.facts = alexa;
    EXPECT_EQ(usingSentence(RowId::alexa, in), QStringLiteral("Alexa Media Player in Home Assistant, 2 Echos, 1 routine"));
    EXPECT_TRUE(usingSentence(RowId::youtube, in).isEmpty());
}

TEST(SetupRowWords, DisconnectIsOfferedOnlyForTheAppsOwnValues) {
    EXPECT_FALSE(canDisconnect(std::nullopt));
    const QMap<QString, QString> handle{{SecretKey::githubUser, QStringLiteral("ann")}};
    EXPECT_FALSE(canDisconnect(rowWordsView(ConnectionId::github, handle, {{SecretKey::githubUser, ValueSource::env}})));
    EXPECT_TRUE(canDisconnect(rowWordsView(ConnectionId::github, handle, {{SecretKey::githubUser, ValueSource::vault}})));
    vetra::ConnectionView google = rowWordsView(ConnectionId::gmail);
    google.google = vetra::ConnectionView::GoogleView{true, true, false, QString()};
    EXPECT_TRUE(canDisconnect(google));
    vetra::ConnectionView youtube = rowWordsView(ConnectionId::youtube);
    youtube.passive = true;
    EXPECT_FALSE(canDisconnect(youtube));
    // An empty detail leaves no space at the end.
    EXPECT_EQ(disconnected(QStringLiteral("github"), rowWordsView(ConnectionId::github)), QStringLiteral("GitHub disconnected."));
    EXPECT_EQ(disconnected(QStringLiteral("grok_cli"), std::nullopt), QStringLiteral("grok_cli disconnected."));
}

TEST(SetupRowWords, TitlesTestsAndTheExpandButton) {
    EXPECT_EQ(title(RowId::speech, std::nullopt), QStringLiteral("Speech to text"));
    EXPECT_EQ(title(RowId::grok_cli, std::nullopt), QStringLiteral("grok_cli"));
    EXPECT_EQ(testLabel(RowId::speech, Inputs{}), QStringLiteral("Listen"));
    EXPECT_EQ(testLabel(RowId::github, Inputs{}), QStringLiteral("Test"));
    EXPECT_EQ(expand(true, Setup::RowState::connected), (Expand{QStringLiteral("Close"), true}));
    EXPECT_EQ(expand(false, Setup::RowState::error), (Expand{QStringLiteral("Connect"), false}));
    EXPECT_EQ(expand(false, Setup::RowState::checking), (Expand{QStringLiteral("Edit"), false}));
    EXPECT_EQ(cliKey(RowId::grok_cli), SecretKey::grokCli);
    EXPECT_EQ(cliKey(RowId::claude_code), SecretKey::claudeCli);
}
