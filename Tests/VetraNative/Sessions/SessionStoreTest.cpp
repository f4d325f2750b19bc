#include "VetraNative/Sessions/SessionStore.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

using namespace vetra;

namespace {

constexpr double kNow = 1'700'000'000'000.0;

QStringList field(const QList<LiveSession>& list, QString LiveSession::*member) {
    QStringList out;
    for (const auto& s : list)
        out.append(s.*member);
    return out;
}

TEST(SessionStoreFakes, FiveDemoSessions) {
    const auto list = SessionStore::fakes(5, kNow);
    QStringList ends;
    for (const auto& s : list)
        ends.append(s.id.section(u'-', 4));
    EXPECT_EQ(ends, (QStringList{"000000000001", "000000000002", "000000000003", "000000000001-3",
                                 "000000000002-4"}));
    EXPECT_EQ(field(list, &LiveSession::folder),
              (QStringList{"checkout-api", "vetra", "ledger-web", "checkout-api-3", "vetra-4"}));
    // Colours stay distinct down the list.
    const QStringList colors = field(list, &LiveSession::color);
    EXPECT_EQ(QSet<QString>(colors.begin(), colors.end()).size(), 5);
    EXPECT_TRUE(SessionStore::fakes(0, kNow).isEmpty());
}

TEST(SessionStoreFakes, WorkingOnes) {
    for (const auto& s : SessionStore::fakes(2, true, kNow)) {
        EXPECT_EQ(s.activity, LiveActivity::tool);
        EXPECT_EQ(s.tool, QStringLiteral("Edit"));
        EXPECT_EQ(s.waitingFor, std::nullopt);
    }
}

TEST(SessionStoreSnapshot, WritesAPrivateJsonArray) {
    test::TempDir tmp;
    const QString path = tmp.file(QStringLiteral("snap.json"));
    const auto list = SessionStore::fakes(3, kNow);
    ASSERT_TRUE(SessionStore::write(list, path));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.endsWith('\n'));
    const auto arr = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(arr.size(), 3);
    const auto third = arr[2].toObject();
    EXPECT_EQ(third.value(QStringLiteral("waitingFor")).toString(), QStringLiteral("answer"));
    EXPECT_EQ(third.value(QStringLiteral("questions")).toArray().size(), 0);
    EXPECT_FALSE(arr[1].toObject().contains(QStringLiteral("tool")));
    EXPECT_EQ(
        arr[0].toObject().value(QStringLiteral("host")).toObject().value(QStringLiteral("app")).toString(),
        QStringLiteral("GNOME Terminal"));

    ASSERT_TRUE(SessionStore::write({}, path));
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(again.readAll()).array().size(), 0);
}

TEST(SessionStoreSnapshot, TheFileIsTheStoresJsonForm) {
    test::TempDir tmp;
    const QString path = tmp.file(QStringLiteral("snap.json"));
    LiveSession s;
    s.id = QStringLiteral("a/b");
    s.folder = QStringLiteral("w");
    s.cwd = QStringLiteral("/home/u/w");
    s.startedAt = 1700000000000;
    s.lastActivityAt = 1700000001500;
    s.tokens = 12;
    s.activity = LiveActivity::waiting;
    s.detail = QStringLiteral("rm -r ./out/");
    s.waitingFor = WaitReason::approval;
    s.color = QStringLiteral("#FF8A3D");
    s.pid = 42;
    s.host = SessionHost{QStringLiteral("kitty"), true};
    ASSERT_TRUE(SessionStore::write({s}, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keys sorted, two-space indents, "key" : value, slashes escaped, no final line feed.
    EXPECT_EQ(f.readAll().toStdString(), R"([
  {
    "activity" : "waiting",
    "agent" : "claude",
    "color" : "#FF8A3D",
    "cwd" : "\/home\/u\/w",
    "detail" : "rm -r .\/out\/",
    "folder" : "w",
    "host" : {
      "app" : "kitty",
      "exact" : true
    },
    "id" : "a\/b",
    "lastActivityAt" : 1700000001500,
    "partial" : false,
    "pid" : 42,
    "resumed" : false,
    "source" : "transcript",
    "startedAt" : 1700000000000,
    "stopped" : false,
    "tail" : [],
    "tokens" : 12,
    "turns" : 0,
    "waitingFor" : "approval"
  }
])");
}

TEST(SessionStoreApply, ListenersInOrderAndScreenCopyOnlyWhileShown) {
    test::TempDir tmp;
    test::ScopedEnv snap("VETRA_SNAPSHOT", tmp.file(QStringLiteral("s.json")).toUtf8());
    Env::resetForTesting();
    SessionStore store;
    bool showing = false;
    store.agentsScreenShowing = [&] { return showing; };
    QStringList calls;
    auto a =
        store.addListener([&](const QList<LiveSession>& l) { calls << QStringLiteral("a%1").arg(l.size()); });
    auto b =
        store.addListener([&](const QList<LiveSession>& l) { calls << QStringLiteral("b%1").arg(l.size()); });
    int changes = 0;
    QObject::connect(&store, &SessionStore::onScreenChanged, [&] { ++changes; });

    store.apply(SessionStore::fakes(2, kNow));
    EXPECT_EQ(calls, (QStringList{"a2", "b2"}));
    EXPECT_EQ(store.sessions().size(), 2);
    EXPECT_TRUE(store.onScreen().isEmpty());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(QFile::exists(tmp.file(QStringLiteral("s.json"))));

    showing = true;
    store.show();
    EXPECT_TRUE(store.eager());
    EXPECT_EQ(store.onScreen().size(), 2);
    EXPECT_EQ(changes, 1);
    store.apply(SessionStore::fakes(2, kNow)); // the same for the user
    EXPECT_EQ(changes, 1);

    a.cancel();
    auto c =
        store.addListener([&](const QList<LiveSession>& l) { calls << QStringLiteral("c%1").arg(l.size()); });
    store.apply({});
    EXPECT_EQ(calls, (QStringList{"a2", "b2", "a2", "b2", "b0", "c0"}));
    EXPECT_TRUE(store.onScreen().isEmpty());

    showing = false;
    store.show();
    EXPECT_FALSE(store.eager());
    Env::resetForTesting();
}

TEST(SessionStoreStart, DemoSessionsReplaceTheWatcher) {
    test::ScopedEnv n("VETRA_FAKE_SESSIONS", QByteArray("3"));
    test::ScopedEnv w("VETRA_FAKE_WORKING", QByteArray("TRUE"));
    Env::resetForTesting();
    SessionStore store;
    store.start();
    EXPECT_EQ(store.watcher(), nullptr);
    EXPECT_EQ(store.sessions().size(), 3);
    for (const auto& s : store.sessions())
        EXPECT_EQ(s.activity, LiveActivity::tool);
    Env::resetForTesting();
}

TEST(SessionStoreStart, DemoSessionCountIsCapped) {
    // A count past 32 bits must neither wrap to nothing nor try to build billions of rows.
    test::ScopedEnv n("VETRA_FAKE_SESSIONS", QByteArray("4294967297"));
    Env::resetForTesting();
    SessionStore store;
    store.start();
    EXPECT_EQ(store.sessions().size(), 10000);
    Env::resetForTesting();
}

} // namespace
