#include "VetraCore/Connections/Probes.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Home/HubAddress.h"
#include "FakeHTTP.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using namespace vetra;
using namespace vetra::test;

namespace {
const QString messages = "https://api.anthropic.com/v1/messages";
const QString workspaces = "https://api.anthropic.com/v1/organizations/workspaces";

TestResult anthropic(FakeHTTP& http, std::optional<QString> key = QString(" sk-ant-k "),
                     std::optional<QString> workspace = std::nullopt,
                     std::optional<QString> model = std::nullopt) {
    return *run(Probes::testAnthropic(key, workspace, model, http)).value;
}
} // namespace

TEST(Probes, AnthropicAnswers) {
    struct Case {
        const char* name;
        QList<FakeHTTP::Answer> answers;
        bool ok;
        QString message;
    };
    const QString opening = "This key is not scoped to a workspace, so every call has to name one. ";
    const Case cases[] = {
        {"works", {HTTPResponse::withText(200, "{}")}, true, "Key works."},
        {"rate limited",
         {HTTPResponse::withText(429, "")},
         true,
         "Key works. Rate limited right now, so Pindle will be slow."},
        {"rejected",
         {HTTPResponse::withText(401, "")},
         false,
         "That key was rejected. Check it in the Anthropic console."},
        {"thinking retried once",
         {HTTPResponse::withText(400, "thinking is not supported"), HTTPResponse::withText(200, "{}")},
         true,
         "Key works."},
        {"JSON error message",
         {HTTPResponse::withJSON(
             500, JSONValue::object({{"error", JSONValue::object({{"message", "Overloaded"}})}}))},
         false,
         "Overloaded"},
        {"HTML page",
         {HTTPResponse::withText(502, "<html>" + QString(200, 'x'))},
         false,
         "502: <html>" + QString(114, 'x')},
        {"JSON without error",
         {HTTPResponse::withJSON(404, JSONValue::object({{"type", "x"}}))},
         false,
         "404"},
        {"long message",
         {HTTPResponse::withJSON(
             400, JSONValue::object({{"error", JSONValue::object({{"message", QString(300, 'm')}})}}))},
         false,
         QString(160, 'm')},
        {"unreachable",
         {HTTPTransportError("The request timed out.", QString("5"))},
         false,
         "Could not reach api.anthropic.com: The request timed out."},
    };
    for (const Case& c : cases) {
        FakeHTTP http;
        for (const auto& a : c.answers)
            http.on(messages, a);
        const TestResult r = anthropic(http);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.reveal, std::nullopt) << c.name;
        ASSERT_FALSE(http.sent.isEmpty());
        const auto body = http.sent[0].bodyJSON();
        EXPECT_EQ((*body)["model"]->string(), "claude-sonnet-5") << c.name;
        EXPECT_EQ((*body)["max_tokens"]->number(), 1.0);
        EXPECT_TRUE((*body)["thinking"].has_value());
        EXPECT_EQ(http.sent[0].headers.value("x-api-key"), "sk-ant-k");
        if (c.answers.size() == 2) {
            EXPECT_FALSE(http.sent[1].bodyJSON()->member("thinking").has_value());
        }
    }

    FakeHTTP none;
    EXPECT_EQ(anthropic(none, QString("   ")), TestResult::fail("No API key yet."));
    EXPECT_TRUE(none.sent.isEmpty());

    FakeHTTP scoped;
    scoped.onText(messages, 200, "{}");
    EXPECT_EQ(anthropic(scoped, QString("k"), QString(" wrk_1 "), QString(" claude-opus-5 ")).message,
              "Key works, scoped to wrk_1.");
    EXPECT_EQ(scoped.sent[0].headers.value("anthropic-workspace-id"), "wrk_1");
    EXPECT_EQ(scoped.sent[0].bodyJSON()->member("model")->string(), " claude-opus-5 ");
    FakeHTTP blank;
    blank.onText(messages, 200, "{}");
    anthropic(blank, QString("k"), QString("  "));
    EXPECT_FALSE(blank.sent[0].headers.contains("anthropic-workspace-id"));

    FakeHTTP pick;
    pick.onText(messages, 400, "Please pass a Workspace id");
    pick.onJSON(workspaces, 200,
                JSONValue::object(
                    {{"data", JSONValue::array({JSONValue::object({{"id", "w1"}, {"name", "Main"}}),
                                                JSONValue::object({{"id", "w2"}, {"name", ""}}), 7})}}));
    const TestResult picked = anthropic(pick);
    EXPECT_EQ(picked.message, opening + "Pick the workspace below and save.");
    ASSERT_TRUE(picked.reveal);
    EXPECT_EQ(picked.reveal->kind, FieldKind::choice);
    EXPECT_EQ(picked.reveal->choices, (QList<Choice>{{"w1", "Main"}, {"w2", "w2"}}));

    FakeHTTP paste;
    paste.onText(messages, 400, "workspace required");
    paste.onText(workspaces, 403, "");
    const TestResult pasted = anthropic(paste);
    EXPECT_EQ(pasted.message, opening + "Paste the workspace ID below and save.");
    EXPECT_EQ(pasted.reveal, Probes::workspaceField());
}

TEST(Probes, GithubAndHomeAssistant) {
    FakeHTTP gh;
    gh.onJSON("https://github-contributions-api.jogruber.de/v4/a%2Fb?y=last", 404, JSONValue::object({}));
    EXPECT_EQ(*run(Probes::testGithub(QString(" a/b "), gh)).value,
              TestResult::fail("No GitHub user called a/b."));
    ASSERT_EQ(gh.sent.size(), 1);

    const std::tuple<const char*, FakeHTTP::Answer, TestResult> githubCases[] = {
        {"total by first key",
         HTTPResponse::withJSON(
             200, JSONValue::object({{"total", JSONValue::object({{"2024", 10.9}, {"lastYear", 3}})},
                                     {"contributions", JSONValue::array({1, 2, 3})}})),
         TestResult::pass("octo: 10 contributions over 3 days.")},
        {"no total",
         HTTPResponse::withJSON(200, JSONValue::object({{"contributions", JSONValue::array({1, 2})}})),
         TestResult::pass("octo: 2 contributions over 2 days.")},
        {"empty", HTTPResponse::withJSON(200, JSONValue::object({{"contributions", JSONArray()}})),
         TestResult::fail("No contribution data for octo.")},
        {"server", HTTPResponse::withText(500, ""), TestResult::fail("Contribution graph answered 500.")},
        {"offline", HTTPTransportError("Could not connect to the server."),
         TestResult::fail("Could not reach GitHub: Could not connect to the server.")},
    };
    for (const auto& [name, answer, want] : githubCases) {
        FakeHTTP http;
        http.on("https://", answer);
        EXPECT_EQ(*run(Probes::testGithub(QString("octo"), http)).value, want) << name;
    }
    FakeHTTP nobody;
    EXPECT_EQ(*run(Probes::testGithub(std::nullopt, nobody)).value, TestResult::fail("No username yet."));

    const std::tuple<const char*, QString, FakeHTTP::Answer, TestResult> haCases[] = {
        {"three slashes", "http://ha.local:8123///", HTTPResponse::withJSON(200, JSONValue::array({1, 2})),
         TestResult::pass("2 entities visible.")},
        {"one entity", "http://ha", HTTPResponse::withJSON(200, JSONValue::array({1})),
         TestResult::pass("1 entity visible.")},
        {"capital scheme", "HTTPS://ha", HTTPResponse::withJSON(200, JSONValue::object({})),
         TestResult::pass("0 entities visible.")},
        {"no scheme", "ha.local", HTTPResponse(),
         TestResult::fail("The URL has to start with http or https.")},
        {"rejected", "http://ha", HTTPResponse::withText(401, ""),
         TestResult::fail("Home Assistant rejected that token.")},
        {"forbidden", "http://ha", HTTPResponse::withText(403, ""),
         TestResult::fail("Home Assistant answered 403.")},
        {"offline", "http://ha/", HTTPTransportError("Could not connect to the server."),
         TestResult::fail("Could not reach http://ha: Could not connect to the server.")},
    };
    for (const auto& [name, url, answer, want] : haCases) {
        FakeHTTP http;
        http.on("http", answer);
        http.on("HTTP", answer);
        // Plain http confirmed, so the hosts of these cases are reached.
        EXPECT_EQ(*run(Probes::testHomeAssistant(url, QString(" tok "), std::nullopt, QString("allow"), http)).value, want)
            << name;
        if (want.ok) {
            EXPECT_TRUE(http.sent[0].url.endsWith("/api/states") && !http.sent[0].url.contains("///"))
                << name;
            EXPECT_EQ(http.sent[0].headers.value("authorization"), "Bearer tok");
        }
    }
    FakeHTTP half;
    EXPECT_EQ(*run(Probes::testHomeAssistant(QString("http://ha"), QString(" "), std::nullopt, std::nullopt, half)).value,
              TestResult::fail("Needs both the URL and a token."));
}

TEST(Probes, HomeAssistantKeepsTheTokenSafe) {
    // A plain address off this computer sends nothing until the user allows it.
    FakeHTTP none;
    const TestResult plain =
        *run(Probes::testHomeAssistant(QString("http://ha.local:8123"), QString("tok"), std::nullopt, std::nullopt, none)).value;
    EXPECT_FALSE(plain.ok);
    EXPECT_EQ(plain.message, HubAddress::plainSentence);
    ASSERT_TRUE(plain.reveal);
    EXPECT_EQ(plain.reveal->key, SecretKey::homeAssistantPlainHTTP);
    EXPECT_TRUE(none.sent.isEmpty());
    FakeHTTP local;
    local.onJSON("http://127.0.0.1", 200, JSONValue::array({}));
    EXPECT_TRUE(run(Probes::testHomeAssistant(QString("http://127.0.0.1:8123"), QString("tok"), std::nullopt, std::nullopt, local))
                    .value->ok);

    // A refused certificate is shown by its fingerprint, with the pin field to paste it in.
    const QByteArray shown(32, char(0xAB));
    FakeHTTP selfSigned;
    selfSigned.on("https://", HTTPTransportError("SSL handshake failed", QString("6"), shown));
    const TestResult refused =
        *run(Probes::testHomeAssistant(QString("https://ha.local"), QString("tok"), std::nullopt, std::nullopt, selfSigned)).value;
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(HubAddress::fingerprintText(shown))) << refused.message.toStdString();
    ASSERT_TRUE(refused.reveal);
    EXPECT_EQ(refused.reveal->key, SecretKey::homeAssistantCertificate);

    // A pin goes with the request; one that is no fingerprint sends nothing.
    FakeHTTP pinned;
    pinned.onJSON("https://", 200, JSONValue::array({1}));
    const QString typed = HubAddress::fingerprintText(shown).toLower();
    EXPECT_TRUE(run(Probes::testHomeAssistant(QString("https://ha.local"), QString("tok"), typed, std::nullopt, pinned)).value->ok);
    EXPECT_EQ(pinned.sent[0].pinnedCertificate, shown);
    FakeHTTP bad;
    const TestResult badPin =
        *run(Probes::testHomeAssistant(QString("https://ha.local"), QString("tok"), QString("AB:CD"), std::nullopt, bad)).value;
    EXPECT_EQ(badPin.message, "That certificate fingerprint is not 64 hexadecimal digits.");
    EXPECT_TRUE(bad.sent.isEmpty());
}

TEST(Probes, ObsidianWritesAndRemovesItsNote) {
    TempDir dir;
    dir.write("file.md", "x");
    EXPECT_EQ(Probes::testObsidian(QString(" ")), TestResult::fail("No vault folder chosen."));
    EXPECT_EQ(Probes::testObsidian(dir.file("missing")), TestResult::fail("That folder does not exist."));
    EXPECT_EQ(Probes::testObsidian(dir.file("file.md")), TestResult::fail("That path is not a folder."));
    const QString notes = dir.file("Vetra/Notes");
    EXPECT_EQ(Probes::testObsidian(dir.path()), TestResult::pass("Writable. Notes go to " + notes + "."));
    EXPECT_TRUE(QDir(notes).exists());
    EXPECT_FALSE(QFile::exists(notes + "/.vetra-write-test.md"));

    QFile::setPermissions(notes, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) { // root writes anywhere
        const TestResult refused = Probes::testObsidian(dir.path());
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.message.startsWith("Cannot write there: ")) << refused.message.toStdString();
    }
    QFile::setPermissions(notes, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A vault as a synced or shared folder may hold it: a link planted where the probe writes.
// The probe never writes through one, and says the vault is not writable exactly where the
// note writer would refuse a note.
TEST(Probes, ObsidianNeverWritesThroughAPlantedLink) {
    struct Case {
        const char* name;
        const char* link;  // the planted link, inside the vault
        bool targetIsFolder;
        bool writable;
    };
    const Case cases[] = {
        {"the probe's own name", "Vetra/Notes/.vetra-write-test.md", false, true},
        {"the notes folder", "Vetra/Notes", true, false},
        {"the folder above it", "Vetra", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir vault, outside;
        // What the user can write elsewhere: a file that must keep its bytes, a folder that must stay empty.
        const QString target = c.targetIsFolder ? outside.path() : outside.write("authorized_keys", "ssh-ed25519 AAAA kept\n");
        const QString at = vault.file(c.link);
        QDir().mkpath(QFileInfo(at).absolutePath());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);

        const TestResult r = Probes::testObsidian(vault.path());
        EXPECT_EQ(r.ok, c.writable) << r.message.toStdString();
        if (!c.writable) {
            EXPECT_TRUE(r.message.startsWith("Cannot write there: ")) << r.message.toStdString();
        }
        if (c.targetIsFolder) {
            EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                << "the probe wrote outside the vault";
        } else {
            EXPECT_EQ(outside.read("authorized_keys"), "ssh-ed25519 AAAA kept\n") << "the probe wrote through the link";
        }
    }
}

// Something that is not a folder where the notes folder should be is refused, as the note
// writer refuses it.
TEST(Probes, ObsidianRefusesAFileWhereTheNotesFolderGoes) {
    TempDir vault;
    vault.write("Vetra/Notes", "not a folder");
    const TestResult r = Probes::testObsidian(vault.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("Cannot write there: ")) << r.message.toStdString();
    EXPECT_EQ(vault.read("Vetra/Notes"), "not a folder");
}
