// The bots hub over a temporary home: live snapshots, opening bots, Setup's test and facts.
#include "VetraNative/Bots/BotsHub.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Bots/DuzaZedApp.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vetra;

namespace {

struct HubRig {
    test::TempDir dir;
    QString home = QDir(dir.path()).canonicalPath();
    QString app = home + QStringLiteral("/.config/Grok Bot");
    QString bridge = home + QStringLiteral("/.local/share/vetra/bots-bridge.json");
    std::optional<QString> setting;
    QStringList opened;
    QList<qint32> asked;
    TileContext ctx;
    int watches = 0;

    std::unique_ptr<BotsHub> make() {
        BotsHub::Deps d;
        d.home = home;
        d.dataHome = home + QStringLiteral("/.local/share");
        d.appFolder = [this] { return app; };
        d.setting = [this] { return setting; };
        d.open = [this](QString url) -> QCoro::Task<bool> {
            opened.append(url);
            co_return true;
        };
        d.watch = [this](const QString&, std::function<void(const std::optional<QString>&)>,
                         std::function<void()>) -> std::optional<BotsLive::Cancel> {
            ++watches;
            return [] {};
        };
        d.isDuzaZed = [this](qint32 pid) {
            asked.append(pid);
            return false;
        };
        d.ctx = &ctx;
        return std::make_unique<BotsHub>(std::move(d));
    }
    void put(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

} // namespace

TEST(BotsHub, WatchingPublishesOnlyChanges) {
    HubRig rig;
    rig.put(rig.bridge,
            R"({"version":1,"bots":[{"id":"b1","name":"Ada","status":"waiting"},{"id":"b2","unread":2}]})");
    auto hub = rig.make();
    int changed = 0;
    QObject::connect(hub.get(), &BotsHub::changed, [&changed] { ++changed; });
    hub->watch(true);
    hub->watch(true); // one target, two full sends
    ASSERT_TRUE(
        test::waitFor([&] { return hub->snapshot().has_value() && hub->live() && !hub->live()->busy(); }));
    EXPECT_EQ(changed, 1); // the second, equal snapshot woke nobody
    EXPECT_EQ(hub->rows().size(), 2);
    EXPECT_EQ(rig.watches, 2); // the bridge folder and the store, once
    hub->watch(false);
    EXPECT_FALSE(hub->live()->watching());
    EXPECT_TRUE(hub->snapshot().has_value()); // kept after the panel closes
}

TEST(BotsHub, OpeningABotThatCannotOpenSaysWhy) {
    HubRig rig;
    rig.put(rig.bridge, R"({"version":1,"bots":[{"id":"b1"},{"id":"b2","agentId":"g2"}]})");
    auto hub = rig.make();
    hub->open(BotRow::named(QStringLiteral("b1")));
    ASSERT_TRUE(test::waitFor([&] { return rig.ctx.toastText().has_value(); }));
    EXPECT_EQ(rig.ctx.toastText(), QStringLiteral("This bot has no Grok Bot id"));
    hub->open(BotRow::named(QStringLiteral("nobody")));
    ASSERT_TRUE(test::waitFor([&] { return rig.ctx.toastText() == QStringLiteral("unknown bot"); }));
    hub->open(BotRow::named(QStringLiteral("b2")));
    ASSERT_TRUE(test::waitFor([&] { return !rig.opened.isEmpty(); }));
    EXPECT_EQ(rig.opened, QStringList{QStringLiteral("duzazed://app/v1/sidebar?agent=g2")});
}

TEST(BotsHub, ConnectionTest) {
    HubRig rig;
    // Not installed, though a status file is there and names a process of another program.
    auto hub = rig.make();
    rig.put(rig.home + QStringLiteral("/elsewhere/desktop-status.json"), R"({"pid":1,"signedIn":true})");
    auto check = hub->check();
    const TestResult missing = QCoro::waitFor(std::move(check));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, QStringLiteral("Grok Bot is not on this computer."));

    rig.put(rig.app + QStringLiteral("/desktop-status.json"),
            R"({"pid":4242,"signedIn":true,"appVersion":"1.4.2"})");
    rig.put(rig.bridge, R"({"version":1,"bots":[{"id":"b1"}]})");
    auto hub2 = rig.make();
    auto check2 = hub2->check();
    const TestResult ok = QCoro::waitFor(std::move(check2));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, QStringLiteral("Grok Bot 1.4.2, not running now, signed in. 1 bot. Bridge at "
                                         "~/.local/share/vetra/bots-bridge.json."));
    EXPECT_EQ(rig.asked, QList<qint32>{4242});
}

// A folder saved while this run reads another one, or one outside the home folder, is told
// as such; the run keeps reading the folder it started with.
TEST(BotsHub, ConnectionTestOfAFolderSavedDuringTheRun) {
    HubRig rig;
    auto hub = rig.make();
    EXPECT_EQ(hub->appFolder(), rig.app);
    const QString started = rig.app;
    rig.app = QString(); // what the setting gives for a folder outside the home folder
    auto refused = hub->check();
    EXPECT_EQ(QCoro::waitFor(std::move(refused)).message,
              QStringLiteral("Grok Bot's folder must be inside your home folder. Pindle does not read a folder "
                             "outside it."));
    rig.app = rig.home + QStringLiteral("/bots");
    auto later = hub->check();
    EXPECT_EQ(QCoro::waitFor(std::move(later)).message,
              QStringLiteral("Pindle reads Grok Bot from ~/bots when it starts again. Restart Pindle to use it."));
    EXPECT_EQ(hub->appFolder(), started);
    // A hub over a refused folder reads no companion store at all.
    rig.app = QString();
    auto none = rig.make();
    EXPECT_EQ(none->service().folders().size(), 1); // the bridge folder only
}

TEST(DuzaZedApp, TheFolderSettingStaysInTheHomeFolder) {
    test::TempDir dir;
    const QString home = QDir(dir.path()).canonicalPath() + QStringLiteral("/home");
    const QString outside = QDir(dir.path()).canonicalPath() + QStringLiteral("/outside");
    QDir().mkpath(home + QStringLiteral("/bots"));
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/link")));
    struct Case {
        std::optional<QString> setting;
        QString folder;
    };
    const Case cases[] = {
        {std::nullopt, DuzaZedApp::defaultFolder()},
        {QStringLiteral("  "), DuzaZedApp::defaultFolder()},
        {QStringLiteral("~/bots/"), home + QStringLiteral("/bots")},
        {home + QStringLiteral("/not-yet/Grok Bot"), home + QStringLiteral("/not-yet/Grok Bot")},
        {QStringLiteral("/etc"), QString()},
        {QStringLiteral("~"), QString()},
        {home + QStringLiteral("/../x"), QString()},
        {QStringLiteral("~/link"), QString()}, // a link out of the home folder
        {QStringLiteral("bots"), QString()},   // not a full path
    };
    for (const Case& c : cases)
        EXPECT_EQ(DuzaZedApp::folderFor(c.setting, home), c.folder)
            << c.setting.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(BotsHub, SetupFacts) {
    HubRig rig;
    rig.put(rig.bridge,
            R"({"version":1,"bots":[{"id":"b1","name":"Ada"},{"id":"b2","name":"Max","status":"waiting"}]})");
    rig.setting = QStringLiteral(" \t ");
    auto hub = rig.make();
    auto fact = hub->fact();
    const Setup::GrokFact f = QCoro::waitFor(std::move(fact));
    EXPECT_TRUE(f.isDefault);
    EXPECT_EQ(f.path, rig.bridge);
    EXPECT_FALSE(f.appInstalled);
    EXPECT_EQ(f.bots, (QStringList{"Max", "Ada"}));
    rig.setting = rig.home + QStringLiteral("/b.json");
    auto hub2 = rig.make();
    auto fact2 = hub2->fact();
    EXPECT_FALSE(QCoro::waitFor(std::move(fact2)).isDefault);
}

TEST(DuzaZedApp, WhichProcessIsTheCompanionApp) {
    const std::pair<const char*, bool> cases[] = {
        {"/opt/Grok Bot/grok-bot", true}, {"/home/u/Applications/Grok Bot/chrome-sandbox", true},
        {"/usr/bin/grok-bot", true},      {"/opt/Grok Bot Tools/helper", false},
        {"/usr/bin/grok", false},
    };
    for (const auto& [path, is] : cases)
        EXPECT_EQ(DuzaZedApp::isAppExecutable(QLatin1String(path)), is) << path;
    EXPECT_FALSE(DuzaZedApp::isRunning(0));
    EXPECT_FALSE(DuzaZedApp::isRunning(-5));
    EXPECT_FALSE(DuzaZedApp::isRunning(qint32(QCoreApplication::applicationPid()))); // a test program
}

// A draft waits in the hub and touches no file; sent, it lands in the bridge's outbox once and
// leaves the hub. Opening a bot with unread messages clears its count in the file.
TEST(BotsHub, ADraftReachesTheBridgeOnlyWhenSentAndOpeningClearsUnread) {
    HubRig rig;
    rig.put(rig.bridge, R"({"version":1,"bots":[{"id":"b1","name":"Ada","agentId":"g1","unread":4}],"outbox":[]})");
    const auto outbox = [&] {
        QFile f(rig.bridge);
        if (!f.open(QIODevice::ReadOnly)) return JSONArray();
        return JSONValue::parse(f.readAll()).value_or(JSONValue())[QStringLiteral("outbox")].value_or(JSONValue()).items();
    };
    auto hub = rig.make();
    int changed = 0;
    QObject::connect(hub.get(), &BotsHub::changed, [&changed] { ++changed; });
    hub->keepDraft({QStringLiteral("b1"), QStringLiteral("Ada"), QStringLiteral("first")});
    hub->keepDraft({QStringLiteral("b1"), QStringLiteral("Ada"), QStringLiteral("second")});
    EXPECT_EQ(hub->drafts().size(), 1);
    EXPECT_EQ(hub->draftFor(QStringLiteral("b1"))->text, "second");
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(outbox().isEmpty());

    const BotsService::SendResult r = QCoro::waitFor(hub->sendDraft(QStringLiteral("b1")));
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(outbox().size(), 1);
    EXPECT_EQ(outbox().at(0)[QStringLiteral("text")]->string(), "second");
    EXPECT_FALSE(hub->draftFor(QStringLiteral("b1")));
    EXPECT_EQ(rig.opened, QStringList{QStringLiteral("duzazed://app/v1/sidebar?agent=g1")});
    // Nothing waits any more: a second send writes nothing.
    EXPECT_FALSE(QCoro::waitFor(hub->sendDraft(QStringLiteral("b1"))).ok);
    EXPECT_EQ(outbox().size(), 1);

    QCoro::waitFor(hub->refresh());
    ASSERT_EQ(hub->rows().size(), 1);
    EXPECT_EQ(hub->rows()[0].unread, 4);
    hub->open(hub->rows()[0]);
    ASSERT_TRUE(test::waitFor([&] { return !hub->rows().isEmpty() && hub->rows()[0].unread == 0; }));
    // The bot opens in the app after the count is cleared; the case ends only once it has, so
    // nothing of it is left running into the next case of the program.
    ASSERT_TRUE(test::waitFor([&] { return rig.opened.size() == 2; }));
    QFile f(rig.bridge);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const JSONValue doc = *JSONValue::parse(f.readAll());
    EXPECT_EQ(doc[QStringLiteral("bots")]->items().at(0)[QStringLiteral("unread")]->number(), 0.0);
}
