#include "VetraNative/Connections/SecretServiceSlot.h"

#include "Support/EventLoop.h"
#include "Support/TestEnv.h"
#include "VetraCore/Connections/BackgroundSlot.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/VaultError.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Connections/SecretSlots.h"
#include "VetraNative/Support/FirstFrame.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QWidget>

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define SECRET_API_SUBJECT_TO_CHANGE
#include <gio/gio.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <chrono>
#include <functional>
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
    for (const QString& service : {SecretServiceSlot::service(), SecretServiceSlot::legacyService()})
        ChildProcess::run(secretTool, {"clear", "service", service, "account", account});
}

// The methods called on the Secret Service while `work` runs, in order, as a monitor of the
// bus sees them (every caller's, the keyring library's own connection among them).
QStringList secretCallsDuring(const std::function<void()>& work) {
    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::MergedChannels);
    monitor.start(QStringLiteral("/usr/bin/dbus-monitor"),
                  {QStringLiteral("--session"),
                   QStringLiteral("type='method_call',destination='org.freedesktop.secrets'")});
    QByteArray seen;
    const auto until = [&](const char* text) {
        QElapsedTimer waited;
        waited.start();
        while (!seen.contains(text) && waited.elapsed() < 20000) {
            monitor.waitForReadyRead(200);
            seen += monitor.readAll();
        }
        return seen.contains(text);
    };
    // The bus tells a new monitor that it lost its own name: from then on it sees the calls.
    if (!until("member=NameLost")) {
        ADD_FAILURE() << "the bus monitor never started: " << seen.toStdString();
        monitor.kill();
        monitor.waitForFinished();
        return {};
    }
    work();
    // A last call of this thread's own, once the monitor has it every call before it is in.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusConnection::sessionBus().call(ping);
    const bool whole = until("member=Ping");
    monitor.terminate();
    monitor.waitForFinished();
    EXPECT_TRUE(whole) << "the bus monitor never saw the last call: " << seen.toStdString();
    QStringList members;
    for (const QByteArray& line : seen.split('\n')) {
        if (!line.startsWith("method call")) continue;
        const qsizetype at = line.indexOf("member=");
        if (at >= 0) members << QString::fromLatin1(line.mid(at + 7)).trimmed();
    }
    members.removeAll(QStringLiteral("Ping"));
    return members;
}

class KeyringTest : public ::testing::Test {
protected:
    const QString account = QStringLiteral("credentials");
    void SetUp() override {
        ASSERT_TRUE(SecretSlots::secretServiceAnswers()) << "no Secret Service on the test bus";
        clearAll(account);
    }
    void TearDown() override { clearAll(account); }
};

} // namespace

TEST_F(KeyringTest, WriteCreatesThenUpdatesInPlaceThenDeletes) {
    SecretServiceSlot slot(SecretServiceSlot::service(), account, "Pindle connections");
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

TEST_F(KeyringTest, AccountsAreSeparateItems) {
    SecretServiceSlot credentials(SecretServiceSlot::service(), account, "Pindle connections");
    SecretServiceSlot tokens(SecretServiceSlot::service(), "google-tokens", "Pindle Google sign-in");
    credentials.write(QByteArray("a"));
    tokens.write(QByteArray("b"));
    EXPECT_EQ(credentials.read(), QByteArray("a"));
    EXPECT_EQ(tokens.read(), QByteArray("b"));
    EXPECT_EQ(labels("app.pindle.mac", "google-tokens"), QStringList{"Pindle Google sign-in"});
    clearAll("google-tokens");
}

TEST_F(KeyringTest, LegacyItemIsCopiedForwardOnceAndKept) {
    store(SecretServiceSlot::legacyService(), account, "old label", R"({"GITHUB_USERNAME":"octo"})");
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

    // Clearing removes both items, not emptying either, so the legacy one cannot come back.
    slot->write(std::nullopt);
    EXPECT_EQ(slot->read(), std::nullopt);
    EXPECT_TRUE(labels("app.pindle.mac", "credentials").isEmpty());
    EXPECT_TRUE(labels("com.vetra.native.connections", "credentials").isEmpty());
    auto again = SecretSlots::make(account, SecretSlots::credentialsLabel());
    again->settle();
    EXPECT_EQ(again->read(), std::nullopt) << "a new start finds nothing to copy forward";
}

// Clearing an account that has no item, as an erase does for a Google sign-in that was never
// made, leaves the keyring without one: no empty item is made.
TEST_F(KeyringTest, ClearingAnAccountWithoutAnItemMakesNone) {
    ScopedEnv vault("VETRA_VAULT", std::nullopt);
    Env::resetForTesting();
    auto slot = SecretSlots::make(SecretSlots::googleTokensAccount(), SecretSlots::googleTokensLabel());
    Env::resetForTesting();
    slot->settle();
    ASSERT_EQ(slot->read(), std::nullopt);
    slot->write(std::nullopt);
    EXPECT_TRUE(labels("app.pindle.mac", "google-tokens").isEmpty());
    EXPECT_TRUE(labels("com.vetra.native.connections", "google-tokens").isEmpty());
    clearAll("google-tokens");
}

// A read opens a session with the keyring (and the key exchange that opens it) only where an
// item is kept: with none under the item's attributes it lists the items' paths and reads the
// default alias, and the keyring library stays closed until a save. Run in a process of its
// own, so no session an earlier case opened is still in the library's hands.
TEST_F(KeyringTest, AReadOpensASessionOnlyWhereAnItemIsKept) {
    if (qEnvironmentVariable("VETRA_TEST_FIRST_KEYRING_CALLS") != QLatin1String("1")) {
        QMap<QString, QString> env = thisEnvironment();
        env.insert("VETRA_TEST_FIRST_KEYRING_CALLS", "1");
        const auto r =
            ChildProcess::run(QCoreApplication::applicationFilePath(),
                              {"--gtest_filter=KeyringTest.AReadOpensASessionOnlyWhereAnItemIsKept"}, env,
                              std::nullopt, 120, true);
        EXPECT_TRUE(r.ok()) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
        return;
    }
    struct Case {
        const char* name;
        bool kept;
        std::optional<QByteArray> read;
    };
    // Nothing kept first: the library has opened no session in this process yet.
    for (const Case& c :
         {Case{"nothing kept", false, std::nullopt}, Case{"an item kept", true, QByteArray("blob")}}) {
        SCOPED_TRACE(c.name);
        clearAll(account);
        if (c.kept) store(SecretServiceSlot::service(), account, "Pindle connections", "blob");
        SecretServiceSlot slot(SecretServiceSlot::service(), account, "Pindle connections");
        std::optional<QByteArray> read;
        const QStringList calls = secretCallsDuring([&] { read = slot.read(); });
        EXPECT_EQ(read, c.read);
        const std::string all = calls.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(calls.contains(QStringLiteral("SearchItems"))) << all;
        EXPECT_EQ(calls.contains(QStringLiteral("OpenSession")), c.kept) << all;
        EXPECT_EQ(calls.contains(QStringLiteral("GetSecrets")) || calls.contains(QStringLiteral("GetSecret")),
                  c.kept)
            << all;
    }
    // Where a first save would go is known without a session too.
    EXPECT_TRUE(SecretServiceSlot::defaultKeyring().read);
}

TEST_F(KeyringTest, BackgroundSlotReadsOnTheKeychainQueue) {
    store(SecretServiceSlot::service(), account, "Pindle connections", "blob");
    ScopedEnv vault("VETRA_VAULT", std::nullopt);
    Env::resetForTesting();
    auto slot = SecretSlots::make(account, SecretSlots::credentialsLabel());
    Env::resetForTesting();
    slot->settle();
    EXPECT_EQ(slot->read(), QByteArray("blob"));
    EXPECT_TRUE(slot->available());
}

// The keyring's first read (its session key exchange with it) waits for the process's first
// frame: drained, the keychain queue has read nothing until a window has painted.
TEST_F(KeyringTest, TheFirstReadWaitsForTheFirstFrame) {
    store(SecretServiceSlot::service(), account, "Pindle connections", "blob");
    ScopedEnv vault("VETRA_VAULT", std::nullopt);
    Env::resetForTesting();
    FirstFrame::resetForTesting();
    bool loaded = false;
    auto slot = SecretSlots::make(account, SecretSlots::credentialsLabel(), [&] { loaded = true; });
    Env::resetForTesting();
    ASSERT_NE(std::dynamic_pointer_cast<BackgroundSlot>(slot), nullptr);
    BackgroundSlot::keyringQueue()->sync([] {});
    EXPECT_FALSE(FirstFrame::shown());
    std::optional<VaultError> early;
    try {
        slot->read();
    } catch (const VaultError& e) {
        early = e;
    }
    EXPECT_EQ(early, std::optional(VaultError::pending()));
    EXPECT_FALSE(loaded);

    QWidget window;
    window.resize(40, 20);
    window.show();
    ASSERT_TRUE(waitFor([&] { return loaded; }, 30000));
    EXPECT_TRUE(FirstFrame::shown());
    EXPECT_EQ(slot->read(), QByteArray("blob"));
}

TEST_F(KeyringTest, MemoryVaultNeverTouchesTheKeyring) {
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
            ChildProcess::run(QStringLiteral(VETRA_SOURCE_ROOT "/Tests/Tools/with-keyring.sh"),
                              {QCoreApplication::applicationFilePath(), "--gtest_filter=KeychainLocked.*"},
                              env, std::nullopt, 120, true);
        EXPECT_TRUE(r.ok()) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
        return;
    }
    store(SecretServiceSlot::service(), "credentials", "Pindle connections", R"({"GITHUB_TOKEN":"ghp_kept"})");
    SecretServiceSlot slot(SecretServiceSlot::service(), "credentials", "Pindle connections");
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

namespace {

// Runs the calling test again in a child over a keyring of its own (it deletes collections,
// which the other tests' keyring must keep).
void runOverOwnKeyring(const char* flag, const char* filter) {
    QMap<QString, QString> env = thisEnvironment();
    env.insert(QString::fromLatin1(flag), "1");
    // No display: a prompt (a new keyring's password) cannot be shown, as when it is dismissed.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const auto r = ChildProcess::run(QStringLiteral(VETRA_SOURCE_ROOT "/Tests/Tools/with-keyring.sh"),
                                     {QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter},
                                     env, std::nullopt, 120, true);
    EXPECT_TRUE(r.ok()) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

// A D-Bus call to the Secret Service on libsecret's own connection (its session included).
GVariant* secretsCall(SecretService* s, const char* path, const char* interface, const char* method, GVariant* args,
                      const char* reply) {
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(G_DBUS_PROXY(s)), "org.freedesktop.secrets",
                                              path, interface, method, args, G_VARIANT_TYPE(reply),
                                              G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return r;
}

// The keyring's collections, by object path.
QStringList collections(SecretService* s) {
    QStringList out;
    GVariant* r = secretsCall(s, "/org/freedesktop/secrets", "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", "org.freedesktop.Secret.Service", "Collections"), "(v)");
    if (!r) return out;
    GVariant* boxed = nullptr;
    g_variant_get(r, "(v)", &boxed);
    GVariantIter it;
    g_variant_iter_init(&it, boxed);
    const gchar* path = nullptr;
    while (g_variant_iter_next(&it, "&o", &path)) out.append(QString::fromUtf8(path));
    g_variant_unref(boxed);
    g_variant_unref(r);
    out.sort();
    return out;
}

QString readAlias(SecretService* s) {
    GVariant* r = secretsCall(s, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                              g_variant_new("(s)", "default"), "(o)");
    if (!r) return {};
    const gchar* path = nullptr;
    g_variant_get(r, "(&o)", &path);
    const QString out = QString::fromUtf8(path);
    g_variant_unref(r);
    return out;
}

// The keyring as some users have it: no "login" collection, where the default alias leads.
SecretService* withoutLogin() {
    GError* error = nullptr;
    SecretService* s = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return nullptr;
    }
    if (GVariant* r = secretsCall(s, "/org/freedesktop/secrets/collection/login", "org.freedesktop.Secret.Collection",
                                  "Delete", nullptr, "(o)"))
        g_variant_unref(r);
    return s;
}

// A collection made with its password given, as gnome-keyring lets its own tools do, so no
// prompt is needed.
QString makeCollection(SecretService* s, const char* label) {
    SecretValue* password = secret_value_new("pw", 2, "text/plain");
    GVariant* master = secret_service_encode_dbus_secret(s, password);
    secret_value_unref(password);
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Collection.Label", g_variant_new_string(label));
    GVariant* r = secretsCall(s, "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                              "CreateWithMasterPassword", g_variant_new("(a{sv}@(oayays))", &props, master), "(o)");
    if (!r) return {};
    const gchar* path = nullptr;
    g_variant_get(r, "(&o)", &path);
    const QString out = QString::fromUtf8(path);
    g_variant_unref(r);
    return out;
}

} // namespace

TEST(KeychainWithoutLogin, KeysGoToTheCollectionTheKeyringHas) {
    if (qEnvironmentVariable("VETRA_TEST_NO_LOGIN_KEYRING") != QLatin1String("1"))
        return runOverOwnKeyring("VETRA_TEST_NO_LOGIN_KEYRING", "KeychainWithoutLogin.KeysGoToTheCollectionTheKeyringHas");
    SecretService* s = withoutLogin();
    ASSERT_TRUE(s);
    const QString personal = makeCollection(s, "Personal");
    ASSERT_FALSE(personal.isEmpty());
    ASSERT_EQ(collections(s).join(' ').toStdString(),
              QStringList({personal, "/org/freedesktop/secrets/collection/session"}).join(' ').toStdString());
    ASSERT_EQ(readAlias(s).toStdString(), "/") << "the default alias leads nowhere";

    SecretServiceSlot slot(SecretServiceSlot::service(), "credentials", "Pindle connections");
    // A read sees that a save has no default keyring to go to yet.
    EXPECT_EQ(slot.read(), std::nullopt);
    EXPECT_EQ(SecretServiceSlot::defaultKeyring(), (SecretServiceSlot::DefaultKeyring{true, QString()}));
    ASSERT_NO_THROW(slot.write(QByteArray(R"({"GITHUB_TOKEN":"ghp_kept"})")));
    EXPECT_FALSE(SecretServiceSlot::nowhereToStore());
    EXPECT_EQ(readAlias(s).toStdString(), personal.toStdString()) << "the collection it has is the default now";
    // The save saw where it went, and that collection's file is the one shown for the keys.
    EXPECT_EQ(SecretServiceSlot::defaultKeyring(), (SecretServiceSlot::DefaultKeyring{true, personal}));
    const QString file = SecretServiceSlot::keyringFile(personal, qEnvironmentVariable("XDG_DATA_HOME"));
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(slot.read(), QByteArray(R"({"GITHUB_TOKEN":"ghp_kept"})"));
    EXPECT_EQ(lookup("app.pindle.mac", "credentials"), R"({"GITHUB_TOKEN":"ghp_kept"})");
    g_object_unref(s);
}

TEST(KeychainWithoutLogin, NowhereToKeepKeysIsSaidPlainly) {
    if (qEnvironmentVariable("VETRA_TEST_NO_COLLECTION_KEYRING") != QLatin1String("1"))
        return runOverOwnKeyring("VETRA_TEST_NO_COLLECTION_KEYRING", "KeychainWithoutLogin.NowhereToKeepKeysIsSaidPlainly");
    SecretService* s = withoutLogin();
    ASSERT_TRUE(s);
    ASSERT_EQ(collections(s), QStringList({"/org/freedesktop/secrets/collection/session"}));
    SecretServiceSlot slot(SecretServiceSlot::service(), "credentials", "Pindle connections");
    try {
        slot.write(QByteArray("secret"));
        ADD_FAILURE() << "the write claimed to keep the key";
    } catch (const VaultError& e) {
        EXPECT_EQ(e.kind(), VaultError::Kind::saveFailed);
        EXPECT_EQ(e.description(), "Could not save credentials: the keyring has no place to keep keys. Make a default "
                                   "keyring in your desktop's passwords app, then save again.");
    }
    EXPECT_TRUE(SecretServiceSlot::nowhereToStore());
    EXPECT_EQ(collections(s), QStringList({"/org/freedesktop/secrets/collection/session"})) << "nothing went to the session";
    EXPECT_EQ(lookup("app.pindle.mac", "credentials"), "");
    // Once the user makes a keyring, the next save goes in.
    const QString made = makeCollection(s, "Made later");
    ASSERT_FALSE(made.isEmpty());
    EXPECT_NO_THROW(slot.write(QByteArray("secret")));
    EXPECT_FALSE(SecretServiceSlot::nowhereToStore());
    // Its name's space is an underscore in the file, which the collection's path escapes.
    const QString file = SecretServiceSlot::keyringFile(made, qEnvironmentVariable("XDG_DATA_HOME"));
    EXPECT_TRUE(QFile::exists(file)) << made.toStdString() << " -> " << file.toStdString();
    EXPECT_EQ(lookup("app.pindle.mac", "credentials"), "secret");
    g_object_unref(s);
}

// GNOME Keyring keeps a collection in a file named after it, which its object path spells with
// every byte outside letters and digits escaped.
TEST(SecretServiceSlotFiles, ACollectionsFileIsNamedAfterItsPath) {
    const QString data = QStringLiteral("/home/ann/.local/share");
    const std::pair<const char*, const char*> cases[] = {
        {"/org/freedesktop/secrets/collection/login", "/home/ann/.local/share/keyrings/login.keyring"},
        {"/org/freedesktop/secrets/collection/Login", "/home/ann/.local/share/keyrings/Login.keyring"},
        {"/org/freedesktop/secrets/collection/Made_5flater", "/home/ann/.local/share/keyrings/Made_later.keyring"},
        {"/org/freedesktop/secrets/collection/a_2fb", ""},
        {"/org/freedesktop/secrets/collection/", ""},
        {"/org/freedesktop/secrets/aliases/default", ""},
        {"", ""},
    };
    for (const auto& [path, file] : cases)
        EXPECT_EQ(SecretServiceSlot::keyringFile(QString::fromLatin1(path), data), QString::fromLatin1(file)) << path;
}

TEST(KeychainQuit, AReadWaitingOnAServiceThatDoesNotAnswerEndsWhenReadsAreGivenUp) {
    if (qEnvironmentVariable("VETRA_TEST_SILENT_SECRETS") != QLatin1String("1")) {
        // Over a bus of its own, where this process owns the Secret Service's name itself.
        QMap<QString, QString> env = thisEnvironment();
        env.insert("VETRA_TEST_SILENT_SECRETS", "1");
        const auto r = ChildProcess::run(QStringLiteral(VETRA_SOURCE_ROOT "/Tests/Tools/with-bus.sh"),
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
        SecretServiceSlot slot(SecretServiceSlot::service(), QStringLiteral("credentials"), QStringLiteral("Pindle connections"));
        try {
            const auto blob = slot.read();
            outcome.set_value(blob ? QStringLiteral("a secret") : QStringLiteral("nothing"));
        } catch (const VaultError& e) {
            outcome.set_value(e.kind() == VaultError::Kind::locked ? QStringLiteral("locked") : QStringLiteral("failed"));
        }
    });
    // The read is under way and waiting.
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    SecretServiceSlot::giveUpReads();
    const bool ended = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    reader.join();
    EXPECT_TRUE(ended) << "the read still waited for the service after it was given up";
    EXPECT_EQ(read.get().toStdString(), "locked");
    // A read after the quit began does not ask the service at all.
    SecretServiceSlot later(SecretServiceSlot::service(), QStringLiteral("credentials"), QStringLiteral("Pindle connections"));
    EXPECT_THROW(later.read(), VaultError);
}
