#include "VetraCore/Bots/BotsService.h"

#include "BotsFixtures.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QDir>

#include <cmath>

using namespace vetra;
using namespace vetra::botsfixture;

namespace {

const double kServiceNow = *Clock::parseISO(QStringLiteral("2025-03-10T12:00:00.000Z"));

struct ServiceRig {
    test::TempDir dir;
    QString home = QDir(dir.path()).canonicalPath();
    QString bridge = home + QStringLiteral("/.local/share/vetra/bots-bridge.json");
    QString app = home + QStringLiteral("/.config/Grok Bot");
    QString store = GrokScanner::storeFolder(app);
    QStringList opened;
    bool opens = true;
    double now = kServiceNow;
    std::optional<QString> setting;

    std::unique_ptr<BotsService> make() {
        auto env = BotsService::Env::live(
            home, home + QStringLiteral("/.local/share"), app, [this] { return setting; },
            [this](QString url) -> QCoro::Task<bool> {
                opened.append(url);
                co_return opens;
            },
            [this] { return now; });
        return std::make_unique<BotsService>(GrokScanner(store), env, QStringLiteral("test.bots"));
    }
    void putBridge(const char* json) const { writeFile(bridge, QByteArray(json)); }
    BotsBridge read() const { return BotsBridgeFile::read(bridge).asOk()->bridge; }
    void said(const QString& agent, const JSONArray& entries) const {
        writeFile(store + u'/' + transcriptName(agent), transcript(entries));
    }
    void roster(const JSONArray& rows) const {
        writeFile(store + u'/' + rosterName(), json(rosterDoc(rows)));
    }
};

BotsSnapshot serviceSnap(BotsService& s, std::optional<QString> selected = std::nullopt) {
    auto task = s.snapshot(selected);
    return QCoro::waitFor(std::move(task)).value();
}

QStringList serviceIds(const BotsSnapshot& s) {
    QStringList ids;
    for (const auto& r : s.bots)
        ids.append(r.id);
    return ids;
}

} // namespace

TEST(BotsService, EmptyWorld) {
    ServiceRig rig;
    auto service = rig.make();
    const BotsSnapshot s = serviceSnap(*service);
    EXPECT_TRUE(s.bots.isEmpty());
    EXPECT_EQ(s.selectedId, std::nullopt);
    EXPECT_EQ(s.pendingOut, 0);
    EXPECT_EQ(s.bridgeState, BotsSnapshot::BridgeState::ok);
    EXPECT_EQ(s.grokInstalled, false);
    EXPECT_EQ(s.bridgePath, rig.bridge);
    EXPECT_TRUE(std::isinf(service->nextExpiry()));
}

TEST(BotsService, SnapshotJoinsBothSourcesInOrder) {
    ServiceRig rig;
    rig.putBridge(
        R"({"version":1,"bots":[{"id":"b1","name":"Ada","agentId":"g1"},{"id":"b2","name":"Max","status":"waiting"}],
                      "outbox":[null,{"delivered":true},{"delivered":false},{},"text"]})");
    rig.roster({JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("g1")}}),
                JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("g9")},
                                     {QStringLiteral("name"), JSONValue("Gus")}})});
    rig.said(QStringLiteral("g1"), {message("user", QStringLiteral("do it"), kServiceNow - 120'000)});
    rig.said(QStringLiteral("g9"), {message("user", QStringLiteral("and you"), kServiceNow - 300'000)});
    auto service = rig.make();
    const BotsSnapshot s = serviceSnap(*service, QStringLiteral("gone"));
    EXPECT_EQ(serviceIds(s), (QStringList{"b2", "b1", "g9"}));
    EXPECT_EQ(s.selectedId, QStringLiteral("b2")); // an unknown selection falls to the first row
    EXPECT_EQ(s.pendingOut, 3);
    EXPECT_EQ(s.grokInstalled, true);
    EXPECT_EQ(s.bots[1].status, BotStatus::active);
    // The earliest working state to run out times the next look.
    EXPECT_EQ(service->nextExpiry(), kServiceNow - 300'000 + 600'000);
    EXPECT_EQ(serviceSnap(*service, QStringLiteral("b1")).selectedId, QStringLiteral("b1"));
}

TEST(BotsService, LastGoodContentWhileTheFileIsBroken) {
    ServiceRig rig;
    rig.putBridge(R"({"version":1,"bots":[{"id":"b1"}]})");
    auto service = rig.make();
    EXPECT_EQ(serviceIds(serviceSnap(*service)), QStringList{QStringLiteral("b1")});
    rig.putBridge(R"({"version":1,"bots":[{"id")");
    const BotsSnapshot broken = serviceSnap(*service);
    EXPECT_EQ(serviceIds(broken), QStringList{QStringLiteral("b1")});
    EXPECT_EQ(broken.bridgeState, BotsSnapshot::BridgeState::retrying);
    rig.putBridge(R"({"version":3,"bots":[]})");
    EXPECT_EQ(serviceSnap(*service).bridgeState, BotsSnapshot::BridgeState::unsupported);
    rig.putBridge(R"({"version":1,"bots":[{"id":"b2"}]})");
    const BotsSnapshot back = serviceSnap(*service);
    EXPECT_EQ(serviceIds(back), QStringList{QStringLiteral("b2")});
    EXPECT_EQ(back.bridgeState, BotsSnapshot::BridgeState::ok);
}

TEST(BotsService, ABridgeOutsideTheHomeFolderIsNotUsed) {
    ServiceRig rig;
    test::TempDir elsewhere;
    writeFile(elsewhere.file(QStringLiteral("b.json")), R"({"version":1,"bots":[{"id":"x"}]})");
    rig.setting = elsewhere.file(QStringLiteral("b.json"));
    auto service = rig.make();
    const BotsSnapshot s = serviceSnap(*service);
    EXPECT_TRUE(s.bots.isEmpty());
    auto sending = service->sendMessage(QStringLiteral("x"), QStringLiteral("hello"));
    EXPECT_FALSE(QCoro::waitFor(std::move(sending)).ok);
    // Only the companion store is watched.
    ASSERT_EQ(service->folders().size(), 1);
    EXPECT_EQ(service->folders().at(0).dir, rig.store);
}

TEST(BotsService, SendingMessages) {
    ServiceRig rig;
    rig.roster({JSONValue(
        JSONObject{{QStringLiteral("id"), JSONValue("g9")}, {QStringLiteral("name"), JSONValue("Gus")}})});
    auto service = rig.make();
    serviceSnap(*service); // learns the roster

    auto blank = service->sendMessage(QStringLiteral("g9"), QStringLiteral("  \n "));
    const auto empty = QCoro::waitFor(std::move(blank));
    EXPECT_EQ(empty.error, QStringLiteral("empty"));
    EXPECT_FALSE(QFileInfo::exists(rig.bridge));

    // To a bot known only from the roster: the file is created, the item names its agent id.
    auto toRoster = service->sendMessage(QStringLiteral("g9"), QString(2500, u'x'));
    const auto sent = QCoro::waitFor(std::move(toRoster));
    EXPECT_TRUE(sent.ok);
    EXPECT_EQ(sent.opened, true);
    EXPECT_EQ(rig.opened, QStringList{QStringLiteral("duzazed://app/v1/sidebar?agent=g9")});
    const JSONArray outbox = rig.read().outbox();
    ASSERT_EQ(outbox.size(), 1);
    const auto item = fromJSON<BotOutboxItem>(outbox.at(0));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->botId, QStringLiteral("g9"));
    EXPECT_EQ(item->text.size(), 2000);
    EXPECT_EQ(item->createdAt, JSDate::iso(kServiceNow));
    EXPECT_EQ(item->updatedAt, item->createdAt);
    EXPECT_FALSE(item->delivered);
    EXPECT_TRUE(item->id.startsWith(QStringLiteral("out-")));
    EXPECT_EQ(sent.snapshot.pendingOut, 1);

    auto unknown = service->sendMessage(QStringLiteral("nobody"), QStringLiteral("hi"));
    EXPECT_EQ(QCoro::waitFor(std::move(unknown)).error, QStringLiteral("unknown bot"));

    // A bridge row without an agent id still counts as sent.
    rig.putBridge(R"({"version":1,"bots":[{"id":"b1"}]})");
    auto plain = service->sendMessage(QStringLiteral("b1"), QStringLiteral("hi"));
    const auto queued = QCoro::waitFor(std::move(plain));
    EXPECT_TRUE(queued.ok);
    EXPECT_EQ(queued.opened, false);

    rig.putBridge(R"({"version":2,"bots":[{"id":"b1"}]})");
    auto newer = service->sendMessage(QStringLiteral("b1"), QStringLiteral("hi"));
    EXPECT_EQ(QCoro::waitFor(std::move(newer)).error,
              QStringLiteral("The bots bridge is from a newer version, so Pindle will not write to it"));
}

TEST(BotsService, MarkingRead) {
    ServiceRig rig;
    rig.putBridge(R"({"version":1,"bots":[{"id":"zero","unread":0},{"id":"none"},{"id":"text","unread":"4"},
                                          {"id":"four","unread":4,"custom":true}]})");
    auto service = rig.make();
    for (const char* id : {"zero", "none", "text"}) {
        const QByteArray was = [&] {
            QFile f(rig.bridge);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        auto t = service->markRead(QLatin1String(id));
        QCoro::waitFor(std::move(t));
        QFile f(rig.bridge);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), was) << id;
    }
    rig.now = kServiceNow + 1000;
    auto four = service->markRead(QStringLiteral("four"));
    const auto after = QCoro::waitFor(std::move(four));
    const JSONValue row = rig.read().bots().at(3);
    EXPECT_EQ(row[QStringLiteral("unread")], JSONValue(0));
    EXPECT_EQ(row[QStringLiteral("updatedAt")], JSONValue(JSDate::iso(kServiceNow + 1000)));
    EXPECT_EQ(row[QStringLiteral("custom")], JSONValue(true));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->selectedId, QStringLiteral("four"));
}

TEST(BotsService, OpeningBots) {
    ServiceRig rig;
    rig.putBridge(R"({"version":1,"bots":[{"id":"b1","agentId":"a b/\u00fc"},{"id":"b2"}]})");
    auto service = rig.make();
    auto byRow = service->open(QStringLiteral("b1"));
    EXPECT_EQ(QCoro::waitFor(std::move(byRow)), (BotsService::OpenResult{true, std::nullopt}));
    EXPECT_EQ(rig.opened, QStringList{QStringLiteral("duzazed://app/v1/sidebar?agent=a%20b%2F%C3%BC")});
    auto noId = service->open(QStringLiteral("b2"));
    EXPECT_EQ(QCoro::waitFor(std::move(noId)).error, QStringLiteral("This bot has no Grok Bot id"));
    auto unknown = service->open(QStringLiteral("zz"));
    EXPECT_EQ(QCoro::waitFor(std::move(unknown)).error, QStringLiteral("unknown bot"));
    rig.opens = false;
    auto failed = service->openBot(QStringLiteral("g"));
    EXPECT_EQ(QCoro::waitFor(std::move(failed)).error, QStringLiteral("Grok Bot did not open"));
    EXPECT_EQ(BotsService::botURL(QStringLiteral("x-_.!~*'()")),
              QStringLiteral("duzazed://app/v1/sidebar?agent=x-_.!~*'()"));
}

TEST(BotsService, OutboxIds) {
    const QString a = BotsService::outboxId(kServiceNow), b = BotsService::outboxId(kServiceNow);
    const QStringList pa = a.split(u'-'), pb = b.split(u'-');
    ASSERT_EQ(pa.size(), 3);
    EXPECT_EQ(pa[0], QStringLiteral("out"));
    EXPECT_EQ(pa[1].size(), 8);
    EXPECT_EQ(pa[1], pb[1]);
    EXPECT_EQ(pa[2].size(), 10);
    EXPECT_NE(pa[2], pb[2]);
    EXPECT_EQ(pa[1], QString::number(qint64(kServiceNow), 36));
}

TEST(BotsService, ResolvingNames) {
    BotRow ada = BotRow::named(QStringLiteral("ada"), QStringLiteral("Ada Bot"));
    BotRow max = BotRow::named(QStringLiteral("m1"), QStringLiteral("Max"));
    const QList<BotRow> rows{ada, max};
    for (const char* said : {"ada", "ada bot", "ADA  Bot", " Ada "})
        EXPECT_EQ(BotsTool::resolve(rows, QLatin1String(said), true).draft, ada) << said;
    EXPECT_EQ(BotsTool::resolve(rows, QStringLiteral("zed"), true).say,
              QStringLiteral("There is no bot called zed. The bots are Ada Bot, Max."));
    EXPECT_EQ(BotsTool::resolve(rows, QString(), true).say,
              QStringLiteral("Which bot? The bots are Ada Bot, Max."));
    EXPECT_EQ(BotsTool::resolve({max}, QString(), true).draft, max);
    EXPECT_EQ(BotsTool::resolve({}, QStringLiteral("x"), false).say,
              QStringLiteral("Grok Bot is not on this computer, so there are no bots to message."));
    EXPECT_EQ(BotsTool::findBot(rows, QStringLiteral("bot")), std::nullopt);
}
