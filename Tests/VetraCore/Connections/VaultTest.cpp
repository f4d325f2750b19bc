#include "VetraCore/Connections/Vault.h"
#include "FakeSlot.h"
#include "ThrowCount.h"
#include "Support/TempDir.h"
#include "VetraCore/Connections/BackgroundSlot.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/SerialQueue.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {
const QString bullets(int n) { return QString(QChar(0x2022)).repeated(n); }
} // namespace

class VaultTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSlot> slot = std::make_shared<FakeSlot>();
    TempDir dir;
    VetraStore store{dir.path(), [] { return 0.0; }};

    Vault vault(const QMap<QString, QString>& env = {}) { return Vault(slot, env, &store); }
    QMap<QString, QString> slotValues() {
        return slot->blob ? Vault::decode(*slot->blob) : QMap<QString, QString>{};
    }
};

TEST_F(VaultTest, OwnValueWinsOverTheEnvironmentUntilCleared) {
    slot->blob = QByteArray(R"({"GITHUB_TOKEN":"  from-keyring \n"})");
    Vault v(slot, {{"GITHUB_TOKEN", "from-env"}}, &store);
    EXPECT_EQ(v.get("GITHUB_TOKEN"), "from-keyring");
    EXPECT_EQ(v.source("GITHUB_TOKEN"), ValueSource::vault);
    v.set("GITHUB_TOKEN", "");
    EXPECT_EQ(v.get("GITHUB_TOKEN"), "from-env");
    EXPECT_EQ(v.source("GITHUB_TOKEN"), ValueSource::env);
    EXPECT_EQ(v.source("NOTHING"), ValueSource::none);
    EXPECT_FALSE(v.has("NOTHING"));
}

TEST_F(VaultTest, BlankKeyringValueFallsBackToTheEnvironment) {
    slot->blob = QByteArray(R"({"A":"   ","B":5,"C":"c"})");
    Vault v(slot, {{"A", " env-a "}, {"EMPTY", "  "}}, &store);
    EXPECT_EQ(v.get("A"), "env-a");
    EXPECT_EQ(v.get("B"), std::nullopt);
    EXPECT_EQ(v.get("C"), "c");
    EXPECT_EQ(v.get("EMPTY"), std::nullopt);
    EXPECT_EQ(v.source("EMPTY"), ValueSource::none);
}

TEST_F(VaultTest, BrokenBlobReadsAsNoValues) {
    for (const char* blob : {"not json", "[1,2]", "\"text\""}) {
        slot->blob = QByteArray(blob);
        Vault v(slot, {{"K", "env"}}, &store);
        EXPECT_EQ(v.get("K"), "env") << blob;
        EXPECT_EQ(v.keys(), QStringList{"K"});
    }
}

TEST_F(VaultTest, WritesAreTrimmedSortedCompactAndEscaped) {
    auto v = vault();
    v.setMany({{"Z_KEY", "  z  "}, {"HOME_ASSISTANT_URL", "http://hub.local/api"}});
    EXPECT_EQ(*slot->blob, R"({"HOME_ASSISTANT_URL":"http:\/\/hub.local\/api","Z_KEY":"z"})");
    EXPECT_EQ(v.get("Z_KEY"), "z");
}

TEST_F(VaultTest, WritesThatChangeNothingDoNotTouchTheSlot) {
    auto v = vault();
    v.set("NOT_STORED", "");
    EXPECT_EQ(slot->writes, 0);
    v.set("A", "a");
    v.set("A", " a ");
    EXPECT_EQ(slot->writes, 1);
}

TEST_F(VaultTest, ClearingTheLastKeyRemovesTheBlob) {
    slot->blob = QByteArray(R"({"A":"a"})");
    auto v = vault();
    v.set("A", "");
    EXPECT_EQ(slot->blob, std::nullopt);
    EXPECT_EQ(slot->writes, 1);
}

TEST_F(VaultTest, UnavailableSlotRefusesWrites) {
    slot->isAvailable = false;
    auto v = vault();
    try {
        v.set("A", "a");
        FAIL() << "no error";
    } catch (const VaultError& e) {
        EXPECT_EQ(e, VaultError::locked());
    }
    EXPECT_EQ(slot->writes, 0);
}

TEST_F(VaultTest, FailedWritesChangeNothing) {
    slot->blob = QByteArray(R"({"A":"a"})");
    auto v = vault();
    EXPECT_EQ(v.get("A"), "a");
    slot->writeError = VaultError::saveFailed("keyring full");
    try {
        v.setMany({{"A", "new"}, {"OBSIDIAN_VAULT_PATH", "/notes"}});
        FAIL() << "no error";
    } catch (const VaultError& e) {
        EXPECT_EQ(e, VaultError::saveFailed("keyring full"));
    }
    EXPECT_EQ(v.get("A"), "a");
    EXPECT_EQ(store.value("OBSIDIAN_VAULT_PATH"), std::nullopt);

    slot->writeError.reset();
    slot->readError = VaultError::locked();
    v.reload();
    EXPECT_THROW(v.set("A", "new"), VaultError);
    EXPECT_EQ(slot->writes, 1); // only the failed attempt above
}

TEST_F(VaultTest, OtherSlotFailuresBecomeSaveFailed) {
    class ThrowingSlot : public MemorySlot {
    public:
        void write(const std::optional<QByteArray>&) override { throw std::runtime_error("bus gone"); }
    };
    Vault v(std::make_shared<ThrowingSlot>(), {}, &store);
    try {
        v.set("A", "a");
        FAIL() << "no error";
    } catch (const VaultError& e) {
        EXPECT_EQ(e, VaultError::saveFailed("bus gone"));
        EXPECT_EQ(e.description(), "Could not save credentials: bus gone");
    }
}

TEST_F(VaultTest, PlainKeyLivesInTheStore) {
    auto v = vault();
    v.set("OBSIDIAN_VAULT_PATH", " /home/me/notes ");
    EXPECT_EQ(store.value("OBSIDIAN_VAULT_PATH"), JSONValue("/home/me/notes"));
    EXPECT_EQ(slot->blob, std::nullopt);
    EXPECT_EQ(v.get("OBSIDIAN_VAULT_PATH"), "/home/me/notes");
    EXPECT_EQ(v.keys(), QStringList{"OBSIDIAN_VAULT_PATH"});
    v.set("OBSIDIAN_VAULT_PATH", "");
    EXPECT_EQ(store.value("OBSIDIAN_VAULT_PATH"), JSONValue());
    EXPECT_EQ(v.get("OBSIDIAN_VAULT_PATH"), std::nullopt);
}

TEST_F(VaultTest, PlainKeyStillInTheKeyringMovesToTheStore) {
    slot->blob = QByteArray(R"({"OBSIDIAN_VAULT_PATH":" /old/notes ","A":"a"})");
    store.write({{"OBSIDIAN_VAULT_PATH", JSONValue()}});
    auto v = vault();
    EXPECT_EQ(v.get("OBSIDIAN_VAULT_PATH"), "/old/notes");
    EXPECT_EQ(store.value("OBSIDIAN_VAULT_PATH"), JSONValue("/old/notes"));
    // The next write that touches the key drops the keyring copy.
    v.set("OBSIDIAN_VAULT_PATH", "/new/notes");
    EXPECT_EQ(slotValues(), (QMap<QString, QString>{{"A", "a"}}));
    EXPECT_EQ(v.get("OBSIDIAN_VAULT_PATH"), "/new/notes");
}

TEST_F(VaultTest, WithoutAStorePlainKeysAreOrdinary) {
    Vault v(slot, {}, nullptr);
    v.set("OBSIDIAN_VAULT_PATH", "/notes");
    EXPECT_EQ(slotValues(), (QMap<QString, QString>{{"OBSIDIAN_VAULT_PATH", "/notes"}}));
}

TEST_F(VaultTest, KeysAreTheSortedUnion) {
    slot->blob = QByteArray(R"({"B":"b","A":"a"})");
    store.write({{"OBSIDIAN_VAULT_PATH", JSONValue("/n")}});
    Vault v(slot, {{"A", "env"}, {"C", "c"}, {"BLANK", " "}}, &store);
    EXPECT_EQ(v.keys(), (QStringList{"A", "B", "C", "OBSIDIAN_VAULT_PATH"}));
}

TEST_F(VaultTest, DisplayMasksSecrets) {
    Vault v(slot, {{"GITHUB_TOKEN", "ghp_1234567890abcdef"}, {"GITHUB_USERNAME", "octo"}}, &store);
    EXPECT_EQ(v.display("GITHUB_TOKEN", true), "ghp_" + bullets(10) + "cdef");
    EXPECT_EQ(v.display("GITHUB_USERNAME", false), "octo");
    EXPECT_EQ(v.display("MISSING", true), "");
}

TEST_F(VaultTest, ReadsWhileTheKeyringLoads) {
    auto inner = std::make_shared<FakeSlot>(QByteArray(R"({"ONLY_IN_KEYRING":"k","BOTH":"keyring"})"));
    inner->holdReads = true;
    auto background = std::make_shared<BackgroundSlot>(inner, std::make_shared<SerialQueue>("test.vault"));
    Vault v(background, {{"BOTH", "env"}}, &store);
    EXPECT_EQ(v.get("ONLY_IN_KEYRING"), std::nullopt);
    EXPECT_EQ(v.get("BOTH"), "env");
    EXPECT_TRUE(v.waiting());
    inner->gate.release();
    ASSERT_TRUE(waitFor([&] { return !v.waiting(); }));
    EXPECT_EQ(v.get("ONLY_IN_KEYRING"), "k"); // no reload needed
    EXPECT_EQ(v.get("BOTH"), "keyring");
}

TEST_F(VaultTest, WriteDuringTheLoadStartsFromTheRealContent) {
    auto inner = std::make_shared<FakeSlot>(QByteArray(R"({"KEPT":"k"})"));
    auto background = std::make_shared<BackgroundSlot>(inner, std::make_shared<SerialQueue>("test.vault"));
    Vault v(background, {}, &store);
    v.set("NEW", "n");
    EXPECT_EQ(Vault::decode(*inner->blob), (QMap<QString, QString>{{"KEPT", "k"}, {"NEW", "n"}}));
}

// The reads the panel's tiles make, over a keyring that has not answered, cannot, or has:
// each answers from the slot's outcome without one exception thrown.
TEST_F(VaultTest, ReadsAskTheSlotWithoutAThrowWhateverItsState) {
    struct Case {
        const char* name;
        std::function<void(FakeSlot&)> arrange;
        std::optional<QString> token;
        bool waiting, locked;
    };
    const Case cases[] = {
        {"loading", [](FakeSlot& inner) { inner.holdReads = true; }, "env", true, false},
        {"locked", [](FakeSlot& inner) { inner.readError = VaultError::locked(); }, "env", false, true},
        {"failed oddly", [](FakeSlot& inner) { inner.readFailsOddly = true; }, "env", false, false},
        {"read", [](FakeSlot&) {}, "keyring", false, false},
    };
    const auto queue = std::make_shared<SerialQueue>("test.vault");
    for (const Case& c : cases) {
        const auto inner = std::make_shared<FakeSlot>(QByteArray(R"({"GITHUB_TOKEN":"keyring"})"));
        c.arrange(*inner);
        const auto background = std::make_shared<BackgroundSlot>(inner, queue);
        if (!inner->holdReads) background->settle();
        Vault v(background, {{"GITHUB_TOKEN", "env"}}, &store);
        const int before = throwsSoFar();
        EXPECT_EQ(v.get("GITHUB_TOKEN"), c.token) << c.name;
        EXPECT_EQ(v.display("GITHUB_TOKEN", false), c.token.value_or(QString())) << c.name;
        EXPECT_EQ(v.source("GITHUB_TOKEN"), c.token == "keyring" ? ValueSource::vault : ValueSource::env) << c.name;
        EXPECT_EQ(v.waiting(), c.waiting) << c.name;
        EXPECT_EQ(v.locked(), c.locked) << c.name;
        EXPECT_FALSE(v.silent()) << c.name;
        EXPECT_EQ(throwsSoFar(), before) << c.name;
        if (inner->holdReads) inner->gate.release();
        queue->sync([] {});
    }
}

TEST(ValueSource, RawValues) {
    for (auto s : {ValueSource::vault, ValueSource::env, ValueSource::none})
        EXPECT_EQ(parseValueSource(rawValue(s)), s);
    EXPECT_EQ(rawValue(ValueSource::env), "env");
    EXPECT_EQ(parseValueSource("Vault"), std::nullopt);
}

TEST(SecretsMask, Lengths) {
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"   ", ""},
        {"abc", bullets(8)},
        {"abcdefghij", bullets(8)},
        {"abcdefghijk", "abcd" + bullets(4) + "hijk"},
        {"abcdefghijkl", "abcd" + bullets(4) + "ijkl"},
        {"abcdefghijklm", "abcd" + bullets(5) + "jklm"},
        {"abcdefghijklmnopq", "abcd" + bullets(9) + "nopq"},
        {"abcdefghijklmnopqr", "abcd" + bullets(10) + "opqr"},
        {QString(40, 'x'), "xxxx" + bullets(10) + "xxxx"},
        {"  abcdefghijkl \n", "abcd" + bullets(4) + "ijkl"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Secrets::mask(in), out) << in.toStdString();
}

TEST(SecretKeyNames, ProgramKeys) {
    for (const char* key :
         {"CLAUDE_CLI_PATH", "CODEX_CLI_PATH", "GROK_CLI_PATH", "GEMINI_CLI_PATH", "AIDER_BIN", "PATH",
          "LD_PRELOAD", "EDITOR", "OPENCODE_EXECUTABLE", "PINDLE_MEDIA_LIB"})
        EXPECT_TRUE(SecretKey::namesProgram(key)) << key;
    for (const char* key : {"ANTHROPIC_API_KEY", "GITHUB_TOKEN", "OBSIDIAN_VAULT_PATH",
                            "VETRA_BOTS_BRIDGE_PATH", "HOME_ASSISTANT_URL", "CLIENT"})
        EXPECT_FALSE(SecretKey::namesProgram(key)) << key;
}
