#include "VetraNative/Connections/KeychainSlot.h"
#include "Support/EventLoop.h"
#include "Support/TestEnv.h"
#include "VetraCore/Connections/BackgroundSlot.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/VaultError.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Connections/SecretSlots.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QDBusConnection>
#include <QThread>

#include <chrono>
#include <future>
#include <thread>

using namespace vetra;
using vetra::test::ScopedEnv;
using vetra::test::waitFor;

namespace {

const QString secretTool = QStringLiteral("/usr/bin/secret-tool");

// This process's environment, to hand on to a child run of this test program.
QMap<QString, QString> thisEnvironment() {
    QMap<QString, QString> env;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        env.insert(key, system.value(key));
    return env;
}

QString lookup(const QString& service, const QString& account) {
    return ChildProcess::run(secretTool, {"lookup", "service", service, "account", account}).out;
}

// "label = ..." lines of the items under service and account, one per item.
QStringList labels(const QString& service, const QString& account) {
    const auto r = ChildProcess::run(secretTool, {"search", "--all", "service", service, "account", account},
                                     std::nullopt, std::nullopt, 10, true);
    QStringList found;
    for (const QString& line : r.out.split('\n'))
        if (line.startsWith("label = ")) found.append(line.mid(8));
    return found;
}

void store(const QString& service, const QString& account, const QString& label, const QString& secret) {
    // secret-tool reads the secret from standard input, which ChildProcess keeps empty: go through sh.
    const auto r = ChildProcess::run(
        "/bin/sh",
        {"-c", "printf %s \"$3\" | " + secretTool + " store --label=\"$2\" service \"$0\" account \"$1\"",
         service, account, label, secret});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
}

void clearAll(const QString& account) {
    for (const QString& service : {KeychainSlot::service(), KeychainSlot::legacyService()})
        ChildProcess::run(secretTool, {"clear", "service", service, "account", account});
}

class KeychainTest : public ::testing::Test {
protected:
    const QString account = QStringLiteral("credentials");
    void SetUp() override {
        ASSERT_TRUE(SecretSlots::secretServiceAnswers()) << "no Secret Service on the test bus";
        clearAll(account);
    }
    void TearDown() override { clearAll(account); }
};

} // namespace

TEST_F(KeychainTest, WriteCreatesThenUpdatesInPlaceThenDeletes) {
    KeychainSlot slot(KeychainSlot::service(), account, "Pindle connections");
    EXPECT_EQ(slot.read(), std::nullopt);
    slot.write(QByteArray(R"({"GITHUB_TOKEN":"ghp_one"})"));
    EXPECT_EQ(lookup("app.pindle.mac", "credentials"), R"({"GITHUB_TOKEN":"ghp_one"})");
    EXPECT_EQ(labels("app.pindle.mac", "credentials"), QStringList{"Pindle connections"});

    slot.write(QByteArray(R"({"GITHUB_TOKEN":"ghp_two"})"));
    EXPECT_EQ(slot.read(), QByteArray(R"({"GITHUB_TOKEN":"ghp_two"})"));
    EXPECT_EQ(labels("app.pindle.mac", "credentials").size(), 1);

    slot.write(std::nullopt);
    EXPECT_EQ(slot.read(), std::nullopt);
    EXPECT_TRUE(labels("app.pindle.mac", "credentials").isEmpty());
    EXPECT_NO_THROW(slot.write(std::nullopt)); // deleting a missing item is no error
}

TEST_F(KeychainTest, AccountsAreSeparateItems) {
    KeychainSlot credentials(KeychainSlot::service(), account, "Pindle connections");
    KeychainSlot tokens(KeychainSlot::service(), "google-tokens", "Pindle Google sign-in");
    credentials.write(QByteArray("a"));
    tokens.write(QByteArray("b"));
    EXPECT_EQ(credentials.read(), QByteArray("a"));
    EXPECT_EQ(tokens.read(), QByteArray("b"));
    EXPECT_EQ(labels("app.pindle.mac", "google-tokens"), QStringList{"Pindle Google sign-in"});
    clearAll("google-tokens");
}

TEST_F(KeychainTest, LegacyItemIsCopiedForwardOnceAndKept) {
    store(KeychainSlot::legacyService(), account, "old label", R"({"GITHUB_USERNAME":"octo"})");
    ScopedEnv vault("VETRA_VAULT", std::nullopt);
    Env::resetForTesting();
    bool loaded = false;
    auto slot = SecretSlots::make(account, SecretSlots::credentialsLabel(), [&] { loaded = true; });
    Env::resetForTesting();
    ASSERT_NE(std::dynamic_pointer_cast<BackgroundSlot>(slot), nullptr);
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_EQ(slot->read(), QByteArray(R"({"GITHUB_USERNAME":"octo"})"));
    EXPECT_EQ(lookup("app.pindle.mac", "credentials"), R"({"GITHUB_USERNAME":"octo"})");
    EXPECT_EQ(labels("app.pindle.mac", "credentials"), QStringList{"Pindle connections"});
    EXPECT_EQ(lookup("com.vetra.native.connections", "credentials"), R"({"GITHUB_USERNAME":"octo"})");

    // Clearing leaves an empty current item, so the legacy item does not come back.
    slot->write(std::nullopt);
    EXPECT_EQ(slot->read(), std::nullopt);
    KeychainSlot current(KeychainSlot::service(), account, "Pindle connections");
    EXPECT_EQ(current.read(), QByteArray(""));
    EXPECT_EQ(lookup("com.vetra.native.connections", "credentials"), R"({"GITHUB_USERNAME":"octo"})");
}

TEST_F(KeychainTest, BackgroundSlotReadsOnTheKeychainQueue) {
    store(KeychainSlot::service(), account, "Pindle connections", "blob");
    ScopedEnv vault("VETRA_VAULT", std::nullopt);
    Env::resetForTesting();
    auto slot = SecretSlots::make(account, SecretSlots::credentialsLabel());
    Env::resetForTesting();
    slot->settle();
    EXPECT_EQ(slot->read(), QByteArray("blob"));
    EXPECT_TRUE(slot->available());
}

TEST_F(KeychainTest, MemoryVaultNeverTouchesTheKeyring) {
    ScopedEnv vault("VETRA_VAULT", QByteArray("memory"));
    Env::resetForTesting();
    auto slot = SecretSlots::make(account, SecretSlots::credentialsLabel());
    Env::resetForTesting();
    ASSERT_NE(std::dynamic_pointer_cast<MemorySlot>(slot), nullptr);
    EXPECT_TRUE(slot->available());
    slot->write(QByteArray("kept in memory"));
    EXPECT_EQ(slot->read(), QByteArray("kept in memory"));
    EXPECT_TRUE(labels("app.pindle.mac", "credentials").isEmpty());
}

TEST(SecretSlotsWithoutService, MemorySlotThatRefusesWrites) {
    if (qEnvironmentVariable("VETRA_TEST_NO_SECRET_SERVICE") != QLatin1String("1")) {
        // Run this test again in a child whose session bus does not exist.
        QMap<QString, QString> env = thisEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        env.insert("VETRA_TEST_NO_SECRET_SERVICE", "1");
        env.insert("VETRA_VAULT", "keyring"); // anything but "memory"
        const auto r =
            ChildProcess::run(QCoreApplication::applicationFilePath(),
                              {"--gtest_filter=SecretSlotsWithoutService.*"}, env, std::nullopt, 60);
        EXPECT_TRUE(r.ok()) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
        return;
    }
    EXPECT_FALSE(SecretSlots::secretServiceAnswers());
    bool loaded = false;
    auto slot = SecretSlots::make("credentials", SecretSlots::credentialsLabel(), [&] { loaded = true; });
    ASSERT_NE(std::dynamic_pointer_cast<MemorySlot>(slot), nullptr);
    EXPECT_FALSE(slot->available());
    EXPECT_EQ(slot->read(), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return loaded; }));
}

TEST(KeychainLocked, AnItemInAKeyringThatStaysLockedReadsAsLockedNotAsMissing) {
    if (qEnvironmentVariable("VETRA_TEST_LOCKED_KEYRING") != QLatin1String("1")) {
        // Locking cannot be undone without a prompt, so run this again over a keyring of its own.
        QMap<QString, QString> env = thisEnvironment();
        env.insert("VETRA_TEST_LOCKED_KEYRING", "1");
        // No display: the unlock prompt cannot be shown, which is what dismissing it amounts to.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        const auto r =
            ChildProcess::run("/usr/bin/dbus-run-session",
                              {"--", QStringLiteral(VETRA_SOURCE_ROOT "/Tests/Tools/with-keyring.sh"),
                               QCoreApplication::applicationFilePath(), "--gtest_filter=KeychainLocked.*"},
                              env, std::nullopt, 120, true);
        EXPECT_TRUE(r.ok()) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
        return;
    }
    store(KeychainSlot::service(), "credentials", "Pindle connections", R"({"GITHUB_TOKEN":"ghp_kept"})");
    KeychainSlot slot(KeychainSlot::service(), "credentials", "Pindle connections");
    ASSERT_EQ(slot.read(), QByteArray(R"({"GITHUB_TOKEN":"ghp_kept"})"));
    const auto lock = ChildProcess::run("/usr/bin/dbus-send",
                                        {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                         "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                                         "array:objpath:/org/freedesktop/secrets/aliases/default"});
    ASSERT_TRUE(lock.ok()) << lock.err.toStdString();

    // Read as empty, the next save of one key would replace the item and every credential in it.
    try {
        const auto blob = slot.read();
        ADD_FAILURE() << "read gave " << (blob ? blob->toStdString() : std::string("nothing"));
    } catch (const VaultError& e) {
        EXPECT_EQ(e.kind(), VaultError::Kind::locked);
    }
}

TEST(KeychainQuit, AReadWaitingOnAServiceThatDoesNotAnswerEndsWhenReadsAreGivenUp) {
    if (qEnvironmentVariable("VETRA_TEST_SILENT_SECRETS") != QLatin1String("1")) {
        // Over a bus of its own, where this process owns the Secret Service's name itself.
        QMap<QString, QString> env = thisEnvironment();
        env.insert("VETRA_TEST_SILENT_SECRETS", "1");
        const auto r = ChildProcess::run("/usr/bin/dbus-run-session",
                                         {"--", QCoreApplication::applicationFilePath(), "--gtest_filter=KeychainQuit.*"},
                                         env, std::nullopt, 120, true);
        EXPECT_TRUE(r.ok()) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
        return;
    }
    // The name is this process's, and its calls are dispatched on this thread, which does not
    // turn its event loop below: a service that takes the call and never answers, as one
    // still starting up or stuck does. Left alone, the read waits out the bus's 25 s.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.secrets")));
    std::promise<QString> outcome;
    auto read = outcome.get_future();
    std::thread reader([&outcome] {
        KeychainSlot slot(KeychainSlot::service(), QStringLiteral("credentials"), QStringLiteral("Pindle connections"));
        try {
            const auto blob = slot.read();
            outcome.set_value(blob ? QStringLiteral("a secret") : QStringLiteral("nothing"));
        } catch (const VaultError& e) {
            outcome.set_value(e.kind() == VaultError::Kind::locked ? QStringLiteral("locked") : QStringLiteral("failed"));
        }
    });
    // The read is under way and waiting.
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    KeychainSlot::giveUpReads();
    const bool ended = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    reader.join();
    EXPECT_TRUE(ended) << "the read still waited for the service after it was given up";
    EXPECT_EQ(read.get().toStdString(), "locked");
    // A read after the quit began does not ask the service at all.
    KeychainSlot later(KeychainSlot::service(), QStringLiteral("credentials"), QStringLiteral("Pindle connections"));
    EXPECT_THROW(later.read(), VaultError);
}
