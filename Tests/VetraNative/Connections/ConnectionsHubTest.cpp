#include "VetraNative/Connections/ConnectionsHub.h"
#include "Support/LocalHTTP.h"
#include "Support/StderrCapture.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>

using namespace vetra;
using namespace vetra::test;

namespace {

QString keyring(const QString& account) {
    return ChildProcess::run("/usr/bin/secret-tool",
                             {"lookup", "service", "app.pindle.mac", "account", account})
        .out;
}
void clearKeyring() {
    for (const char* account : {"credentials", "google-tokens"})
        ChildProcess::run("/usr/bin/secret-tool", {"clear", "service", "app.pindle.mac", "account", account});
}

// The hub of this process, built with the vault mode of the environment at first use.
Connections& hubWithVault(std::optional<QByteArray> mode) {
    ScopedEnv vault("VETRA_VAULT", std::move(mode));
    ScopedEnv log("VETRA_LOG", QByteArray("1"));
    Env::resetForTesting();
    Connections& hub = ConnectionsHub::shared();
    hub.vault().settle();
    return hub;
}

// The hub is built once per process, at first use, with the vault of that moment, and its first
// keyring loads come only then: a case that needs a hub of its own runs again in a child
// process, which builds it afresh (on every repeat of a run, not only the first). True in the
// child, where the case goes on; in the parent the child's verdict is the case's.
bool inAFreshHub(const char* test, std::optional<QString> vault) {
    if (qEnvironmentVariable("VETRA_TEST_HUB_CHILD") == QLatin1String(test)) return true;
    QMap<QString, QString> env;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        env.insert(key, system.value(key));
    env.insert("VETRA_TEST_HUB_CHILD", test);
    if (vault) env.insert("VETRA_VAULT", *vault);
    const auto r = ChildProcess::run(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--gtest_filter=ConnectionsHub.") + test}, env, std::nullopt, 60);
    EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString() << r.err.toStdString();
    return false;
}

const QString token = "eyJ-SECRET-TOKEN-1234567890";
const QString masked = "eyJ-" + QString(10, QChar(0x2022)) + "7890";

QList<ConnectionView> saveHomeAssistant(Connections& hub, const QString& url) {
    QMap<QString, QString> values{{"HOME_ASSISTANT_URL", url}, {"HOME_ASSISTANT_TOKEN", token}};
    return QCoro::waitFor(hub.save(ConnectionId::home_assistant, values));
}

} // namespace

TEST(ConnectionsHub, KeepsValuesInTheKeyringShowsThemMaskedTestsAndDisconnects) {
    if (!inAFreshHub("KeepsValuesInTheKeyringShowsThemMaskedTestsAndDisconnects", std::nullopt)) return;
    clearKeyring();
    Connections& hub = hubWithVault(std::nullopt);
    LocalHTTP ha;
    ha.answer = [](const LocalHTTP::Seen& s) {
        return s.path == "/api/states" ? LocalHTTP::Reply{200, "[1,2]"}
                                       : LocalHTTP::Reply{404, "", "text/plain"};
    };
    QList<QList<ConnectionId>> heard;
    Subscription listening = hub.onChange([&](const QList<ConnectionId>& ids) { heard.append(ids); });
    // The two keyring loads end on the main thread, each with its announcement.
    QElapsedTimer clock;
    clock.start();
    while (heard.size() < 2 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(heard, (QList<QList<ConnectionId>>{allConnectionIds(), {ConnectionId::gmail}}));
    heard.clear();

    StderrCapture capture;
    const auto views = saveHomeAssistant(hub, ha.url());
    const QByteArray log = capture.text();
    const ConnectionView& view = views[7];
    EXPECT_EQ(view.state, ConnectionState::connected);
    EXPECT_EQ(view.detail, "2 entities visible.");
    EXPECT_EQ(view.values["HOME_ASSISTANT_TOKEN"], masked);
    EXPECT_EQ(view.sources["HOME_ASSISTANT_TOKEN"], ValueSource::vault);
    EXPECT_EQ(heard,
              (QList<QList<ConnectionId>>{{ConnectionId::home_assistant}, {ConnectionId::home_assistant}}));
    EXPECT_TRUE(keyring("credentials").contains("\"HOME_ASSISTANT_TOKEN\":\"" + token + "\""))
        << keyring("credentials").toStdString();
    EXPECT_TRUE(log.contains("[vetra] connections: saved home_assistant")) << log.constData();
    EXPECT_FALSE(log.contains("SECRET")) << log.constData();

    // The masked value sent back as it was shown leaves the stored token alone.
    QCoro::waitFor(hub.save(ConnectionId::home_assistant, {{"HOME_ASSISTANT_TOKEN", masked}}));
    EXPECT_EQ(hub.get("HOME_ASSISTANT_TOKEN"), token);

    const auto after = QCoro::waitFor(hub.disconnect(ConnectionId::home_assistant));
    EXPECT_EQ(after[7].state, ConnectionState::not_set_up);
    EXPECT_EQ(after[7].values["HOME_ASSISTANT_TOKEN"], "");
    EXPECT_FALSE(keyring("credentials").contains("HOME_ASSISTANT"));
    EXPECT_FALSE(hub.records().contains("home_assistant"));
    clearKeyring();
}

TEST(ConnectionsHub, TheMemoryVaultNeverTouchesTheKeyring) {
    if (!inAFreshHub("TheMemoryVaultNeverTouchesTheKeyring", QStringLiteral("memory"))) return;
    clearKeyring();
    Connections& hub = hubWithVault(QByteArray("memory"));
    LocalHTTP ha;
    ha.answer = [](const LocalHTTP::Seen&) { return LocalHTTP::Reply{200, "[]"}; };
    const auto views = saveHomeAssistant(hub, ha.url());
    EXPECT_EQ(views[7].state, ConnectionState::connected);
    EXPECT_EQ(hub.get("HOME_ASSISTANT_TOKEN"), token);
    EXPECT_TRUE(hub.vault().available());
    EXPECT_TRUE(keyring("credentials").isEmpty());
}
