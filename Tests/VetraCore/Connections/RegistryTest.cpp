#include "VetraCore/Connections/Registry.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
const ConnectionDef& def(ConnectionId id) { return *Registry::find(id); }
const TestRecord passed{true, "Key works.", 1};
const TestRecord failed{false, "That key was rejected.", 1};
} // namespace

TEST(Registry, TableListsTheTenIdsInOrderAndFindsEachByIdAndRawValue) {
    ASSERT_EQ(Registry::connections().size(), 10);
    for (qsizetype i = 0; i < 10; ++i) {
        const ConnectionId id = allConnectionIds()[i];
        EXPECT_EQ(Registry::connections()[i].id, id);
        EXPECT_EQ(Registry::find(id), &Registry::connections()[i]);
        EXPECT_EQ(Registry::find(rawValue(id)), &Registry::connections()[i]);
    }
    EXPECT_EQ(Registry::find(QStringLiteral("home_assistant"))->name, "Home Assistant");
    for (const char* text : {"Home_Assistant", "GitHub", ""})
        EXPECT_EQ(Registry::find(QString::fromUtf8(text)), nullptr) << text;
    EXPECT_EQ(parseConnectionState("not_set_up"), ConnectionState::not_set_up);
    EXPECT_EQ(parseFieldKind("number"), std::nullopt);
}

TEST(Registry, StatusRules) {
    struct Case {
        const char* name;
        ConnectionId id;
        QMap<QString, bool> present;
        std::optional<TestRecord> last;
        ConnectionState state;
        QString detail;
    };
    const QString never = "Saved but never checked. Tap Test.";
    const QMap<QString, bool> bothGoogle{{"GMAIL_CLIENT_ID", true}, {"GMAIL_CLIENT_SECRET", true}};
    const Case cases[] = {
        {"youtube ready even after a failed test",
         ConnectionId::youtube,
         {},
         failed,
         ConnectionState::ready,
         "No key needed: songs are found on YouTube over the network and play in the Music card."},
        {"github empty present",
         ConnectionId::github,
         {},
         passed,
         ConnectionState::not_set_up,
         "Needs your GitHub username."},
        {"github user false",
         ConnectionId::github,
         {{"GITHUB_USERNAME", false}},
         passed,
         ConnectionState::not_set_up,
         "Needs your GitHub username."},
        {"github token missing does not matter",
         ConnectionId::github,
         {{"GITHUB_USERNAME", true}},
         passed,
         ConnectionState::connected,
         "Key works."},
        {"anthropic saved, no record",
         ConnectionId::anthropic,
         {{"ANTHROPIC_API_KEY", true}},
         std::nullopt,
         ConnectionState::not_set_up,
         never},
        {"anthropic passed",
         ConnectionId::anthropic,
         {{"ANTHROPIC_API_KEY", true}},
         passed,
         ConnectionState::connected,
         "Key works."},
        {"anthropic failed",
         ConnectionId::anthropic,
         {{"ANTHROPIC_API_KEY", true}},
         failed,
         ConnectionState::error,
         "That key was rejected."},
        {"claude code never reports its empty detail",
         ConnectionId::claude_code,
         {},
         std::nullopt,
         ConnectionState::not_set_up,
         never},
        {"obsidian with nothing",
         ConnectionId::obsidian,
         {},
         std::nullopt,
         ConnectionState::not_set_up,
         never},
        {"google needs both",
         ConnectionId::gmail,
         {{"GMAIL_CLIENT_ID", true}},
         passed,
         ConnectionState::not_set_up,
         def(ConnectionId::gmail).emptyDetail},
        {"google both and a pass", ConnectionId::gmail, bothGoogle, passed, ConnectionState::connected,
         "Key works."},
        {"keys of other connections are ignored",
         ConnectionId::home_assistant,
         {{"GITHUB_USERNAME", true}},
         std::nullopt,
         ConnectionState::not_set_up,
         def(ConnectionId::home_assistant).emptyDetail},
    };
    for (const Case& c : cases) {
        const auto s = Registry::status(def(c.id), c.present, c.last);
        EXPECT_EQ(s.state, c.state) << c.name;
        EXPECT_EQ(s.detail, c.detail) << c.name;
    }
    ConnectionDef bare = def(ConnectionId::youtube);
    bare.readyDetail.reset();
    EXPECT_EQ(Registry::status(bare, {}, std::nullopt).detail, "Ready.");
}

TEST(Registry, CleanPatchKeepsOnlyTheConnectionsKeysAndNeverAMaskedValue) {
    const QMap<QString, QString> patch{{"ANTHROPIC_API_KEY", "sk-ant-\u2022\u2022\u2022\u2022abcd"},
                                       {"ANTHROPIC_WORKSPACE_ID", "  wrkspc_1 "},
                                       {"VETRA_ASSISTANT_MODEL", ""},
                                       {"GITHUB_TOKEN", "ghp_x"}};
    EXPECT_EQ(
        Registry::cleanPatch(def(ConnectionId::anthropic), std::nullopt, patch),
        (QMap<QString, QString>{{"ANTHROPIC_WORKSPACE_ID", "  wrkspc_1 "}, {"VETRA_ASSISTANT_MODEL", ""}}));
    EXPECT_TRUE(Registry::cleanPatch(def(ConnectionId::youtube), std::nullopt, patch).isEmpty());
    const ConnectionField revealed{"GITHUB_TOKEN", "Token", FieldKind::text};
    EXPECT_EQ(Registry::cleanPatch(def(ConnectionId::youtube), revealed, patch),
              (QMap<QString, QString>{{"GITHUB_TOKEN", "ghp_x"}}));
}

TEST(Registry, AllKeysAreTheEighteenVaultNamesInTableOrder) {
    const QStringList keys = Registry::allKeys();
    ASSERT_EQ(keys.size(), 18);
    EXPECT_EQ(keys.mid(0, 3),
              (QStringList{"ANTHROPIC_API_KEY", "ANTHROPIC_WORKSPACE_ID", "VETRA_ASSISTANT_MODEL"}));
    EXPECT_EQ(keys.mid(3, 10),
              (QStringList{"CLAUDE_CLI_PATH", "CODEX_CLI_PATH", "GROK_CLI_PATH", "VETRA_BOTS_BRIDGE_PATH",
                           "VETRA_GROK_BOT_DIR", "GITHUB_USERNAME", "GITHUB_TOKEN", "GMAIL_CLIENT_ID",
                           "GMAIL_CLIENT_SECRET", "HOME_ASSISTANT_URL"}));
    // The demo home's old vault value, which no field edits now, comes last.
    EXPECT_EQ(keys.mid(13), (QStringList{"HOME_ASSISTANT_TOKEN", "HOME_ASSISTANT_CERT_SHA256",
                                         "HOME_ASSISTANT_ALLOW_PLAIN_HTTP", "OBSIDIAN_VAULT_PATH", "HOME_DEMO"}));
}

TEST(Registry, Narrate) {
    using S = ConnectionState;
    EXPECT_EQ(Registry::narrate({}), "Nothing is connected yet.");
    EXPECT_EQ(Registry::narrate(
                  {{"GitHub", S::error, "No GitHub user called x."}, {"Anthropic", S::error, "Rejected."}}),
              "Nothing is connected yet. Broken: GitHub, No GitHub user called x. Anthropic, Rejected.");
    EXPECT_EQ(Registry::narrate({{"Anthropic", S::connected, "Key works."},
                                 {"Google", S::not_set_up, "Needs."},
                                 {"YouTube music", S::ready, "No key."},
                                 {"Obsidian", S::not_set_up, "No vault."}}),
              "Connected: Anthropic, YouTube music. Not set up: Google, Obsidian.");
}

TEST(Registry, ResolveSpokenAndBlockers) {
    const std::pair<const char*, std::optional<ConnectionId>> cases[] = {
        {"  Home \n", ConnectionId::home_assistant},
        {"claude code", ConnectionId::claude_code},
        {"open claude code", ConnectionId::anthropic},
        {"grok", ConnectionId::grok_bot},
        {"test my grok cli", ConnectionId::grok_cli},
        {"keyboard", ConnectionId::anthropic},
        {"Calendar", ConnectionId::gmail},
        {"weather", std::nullopt},
        {"   ", std::nullopt}};
    for (const auto& [text, want] : cases)
        EXPECT_EQ(Registry::resolveSpoken(QString::fromUtf8(text)), want) << text;

    for (ConnectionId id : allConnectionIds())
        for (ConnectionState s : {ConnectionState::connected, ConnectionState::error,
                                  ConnectionState::not_set_up, ConnectionState::ready})
            EXPECT_EQ(Registry::isBlocker(id, s),
                      id == ConnectionId::anthropic && s != ConnectionState::connected);
}

TEST(Registry, CodedFormsLeaveOutAbsentMembersAndRejectUnknownKinds) {
    const ConnectionField plain{"GITHUB_USERNAME", "Username", FieldKind::text};
    EXPECT_EQ(JSONCodec<ConnectionField>::encode(plain).members().keys(),
              (QStringList{"key", "kind", "label", "optional"}));
    EXPECT_FALSE(JSONCodec<TestResult>::encode(TestResult::pass("ok")).members().contains("reveal"));
    const ConnectionField full = def(ConnectionId::anthropic).fields[2];
    EXPECT_EQ(fromJSON<ConnectionField>(JSONCodec<ConnectionField>::encode(full)), full);
    const TestRecord record{false, "nope", 1700000000000.5};
    EXPECT_EQ(fromJSON<TestRecord>(JSONCodec<TestRecord>::encode(record)), record);

    auto json = *JSONValue::parse(QByteArray(R"({"key":"K","label":"L","kind":"number","optional":false})"));
    EXPECT_EQ(fromJSON<ConnectionField>(json), std::nullopt);
    EXPECT_EQ(fromJSON<TestRecord>(*JSONValue::parse(QByteArray(R"({"ok":true,"message":"m"})"))),
              std::nullopt);
}
