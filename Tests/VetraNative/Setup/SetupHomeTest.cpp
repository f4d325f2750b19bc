// The setup home driven through its pages: rows, panels, fields and switches are pressed and
// typed into as a user would, over a connections hub of the test's own (a memory vault and a
// scripted web client) and the real approval-hook, usage and workspace code.
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Connections/FakeHTTP.h"

#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/VaultError.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Mail/Loopback.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchLive.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupGroupPage.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupNotchPage.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupRowActions.h"
#include "VetraNative/Setup/SetupNav.h"
#include "VetraNative/Setup/SetupWorkspacePage.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Usage/UsageWiring.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QDesktopServices>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <atomic>
#include <QScopeGuard>

using namespace vetra;
using Setup::RowId;

namespace {

// A keyring in memory that can be told to refuse writes, as a locked one whose unlock was
// declined does.
struct RefusingSlot : MemorySlot {
    std::atomic<bool> refuse = false;
    void write(const std::optional<QByteArray>& blob) override {
        if (refuse) throw VaultError::locked();
        MemorySlot::write(blob);
    }
};

// A hub of the test's own: vault values in memory, Google's endpoints answered by script.
struct HomeHub {
    test::TempDir dir;
    VetraStore store{dir.path()};
    std::shared_ptr<RefusingSlot> values = std::make_shared<RefusingSlot>();
    std::shared_ptr<MemorySlot> tokens = std::make_shared<MemorySlot>();
    test::FakeHTTP http;
    std::shared_ptr<Vault> vault = std::make_shared<Vault>(values, QMap<QString, QString>(), &store);
    std::shared_ptr<GoogleAuth> google;
    std::unique_ptr<Connections> hub;
    HomeHub() {
        Vault* v = vault.get();
        google = std::make_shared<GoogleAuth>(
            [v] { return Connections::googleClient(*v); }, TokenStore(tokens), http, [] { return 5000.0; }, googleScopes(),
            [](const QString&) -> std::unique_ptr<LoopbackListener> {
                struct CodeNow : LoopbackListener {
                    quint16 port() const override { return 4321; }
                    QCoro::Task<QString> waitForCode(double) override { co_return QStringLiteral("the-code"); }
                    void conclude(const std::optional<QString>&) override {}
                    void stop() override {}
                };
                return std::make_unique<CodeNow>();
            });
        hub = std::make_unique<Connections>(
            Connections::Parts{vault, &store, &http, google, [] { return 5000.0; }, dir.path()});
    }
};

struct HomeRig {
    HomeHub h;
    ApproveSetup hooks{ApproveSetup::systemDeps()};
    SetupModel m;
    SetupNav nav;
    HomeRig() {
        m.approveSetup = &hooks;
        m.hub = [this]() -> Connections& { return *h.hub; };
        m.loadViews = [this] { return h.hub->list(); };
        m.loadConnections = [this] { return setupConnectionViews(h.hub->list()); };
        m.watchConnections = {};
        m.hookTimeoutMs = 200;
        m.reloadConnections();
    }
    template <class T = QWidget> T* find(QWidget* root, const QString& name) { return root->findChild<T*>(name); }
};

// Every file the app writes goes into a folder of the test's own, never the user's.
void homeTestFolders() {
    static test::TempDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_DATA_HOME", home.file("data").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.file("config").toUtf8().constData(), 1);
    ::setenv("XDG_STATE_HOME", home.file("state").toUtf8().constData(), 1);
    ::setenv("VETRA_DATA_DIR", home.file("vetra").toUtf8().constData(), 1);
}

QAbstractButton* buttonIn(QWidget* root, const QString& name) { return root->findChild<QAbstractButton*>(name); }

QString fileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(SetupHome, TheSidebarShowsPagesAndFocusOpensARow) {
    homeTestFolders();
    Theme::registerFonts();
    HomeRig rig;
    // The page status reads the rig's facts alone; the app's own reader is back for the next
    // case however this one ends.
    const auto appInputs = SetupHome::statusInputs;
    const auto restore = qScopeGuard([&] { SetupHome::statusInputs = appInputs; });
    SetupHome::statusInputs = [](const SetupModel& m) {
        Setup::StatusInputs in;
        in.setup = Setup::State{m.connections(), m.facts()};
        return in;
    };
    SetupHome home(rig.m, rig.nav);
    home.resize(1040, 720);
    EXPECT_EQ(home.body()->objectName(), QStringLiteral("generalPage"));
    auto* agents = home.findChild<QAbstractButton*>(QStringLiteral("nav-agents"));
    ASSERT_NE(agents, nullptr);
    agents->click();
    ASSERT_TRUE(test::waitFor([&] { return home.findChild<QWidget*>(QStringLiteral("group-agents")); }));
    // Four approval rows, in the agents' order.
    auto* approve = home.findChild<SetupCard*>(QStringLiteral("approveCard"));
    ASSERT_NE(approve, nullptr);
    QStringList agentsShown;
    for (auto* row : approve->findChildren<ApproveRow*>()) agentsShown << row->objectName();
    EXPECT_EQ(agentsShown, (QStringList{"approve-claude", "approve-codex", "approve-grok", "approve-gemini"}));
    EXPECT_EQ(home.status(Setup::Page::agents).count, QStringLiteral("0/4"));
    // A row's name opens its group's page with the row open; Escape folds it.
    rig.nav.focus(QStringLiteral("gmail"));
    ASSERT_TRUE(test::waitFor([&] { return home.findChild<QWidget*>(QStringLiteral("panel-gmail")); }));
    EXPECT_EQ(rig.nav.page(), QStringLiteral("day"));
    rig.nav.setOpenRow(std::nullopt);
    ASSERT_TRUE(test::waitFor([&] { return !home.findChild<QWidget*>(QStringLiteral("panel-gmail")); }));
}

// The sidebar's attention dot is only painted: its item tells a reader what it means, and
// stops saying so once the page no longer needs the user.
TEST(SetupHome, TheAttentionDotIsNamedToAReader) {
    homeTestFolders();
    Theme::registerFonts();
    HomeRig rig;
    const auto appInputs = SetupHome::statusInputs;
    const auto restore = qScopeGuard([&] { SetupHome::statusInputs = appInputs; });
    auto audio = std::make_shared<Setup::StatusInputs::Audio>(Setup::StatusInputs::Audio::denied);
    SetupHome::statusInputs = [audio](const SetupModel& m) {
        Setup::StatusInputs in;
        in.audio = *audio;
        in.setup = Setup::State{m.connections(), m.facts()};
        return in;
    };
    SetupHome home(rig.m, rig.nav);
    home.resize(1040, 720);
    const auto said = [&](const char* page) {
        auto* item = buttonIn(&home, QStringLiteral("nav-") + QLatin1String(page));
        return item ? item->accessibleDescription() : QStringLiteral("(no item)");
    };
    ASSERT_TRUE(test::waitFor([&] { return said("notch") == QStringLiteral("Needs attention"); }));
    // A page without the dot, and a connection page whose trail is its count, say nothing more.
    EXPECT_EQ(said("general"), QString());
    EXPECT_EQ(said("agents"), QString());
    // Any change of the model redraws the trails.
    *audio = Setup::StatusInputs::Audio::granted;
    rig.m.setDraft(QStringLiteral("any"), QStringLiteral("typed"));
    ASSERT_TRUE(test::waitFor([&] { return said("notch").isEmpty(); }));
}

TEST(SetupHome, TypingIsADraftInMemoryAndTheRowSavesItThroughTheHub) {
    homeTestFolders();
    Theme::registerFonts();
    HomeRig rig;
    int probes = 0;
    rig.h.hub->installProbe(ConnectionId::claude_code, [&probes]() -> QCoro::Task<TestResult> {
        ++probes;
        co_return TestResult::pass(QStringLiteral("claude 2.1 at /opt/claude."));
    });
    HomeRow row(RowId::claude_code, rig.nav, rig.m);
    buttonIn(&row, QStringLiteral("expand"))->click();
    ASSERT_TRUE(test::waitFor([&] { return row.findChild<QLineEdit*>(); }));
    const int builds = row.builds();
    auto* input = row.findChild<QLineEdit*>();
    input->setFocus();
    input->insert(QStringLiteral("/opt/claude"));
    test::turnTheLoop();
    EXPECT_EQ(rig.m.drafts().value(QStringLiteral("claude_code:CLAUDE_CLI_PATH")), QStringLiteral("/opt/claude"));
    // The row is not built again while the user types (the field keeps the keyboard), and
    // the primary's words say the draft will be saved.
    EXPECT_EQ(row.builds(), builds);
    EXPECT_EQ(row.findChild<QLineEdit*>(), input);
    EXPECT_EQ(buttonIn(&row, QStringLiteral("primary"))->text(), QStringLiteral("Save and find it"));
    EXPECT_FALSE(fileText(rig.h.store.file()).contains(QStringLiteral("/opt/claude")));
    buttonIn(&row, QStringLiteral("primary"))->click();
    ASSERT_TRUE(test::waitFor([&] { return rig.m.results().contains(QStringLiteral("claude_code")) &&
                                           !rig.m.results().value(QStringLiteral("claude_code")).pending; }));
    EXPECT_EQ(rig.h.vault->get(SecretKey::claudeCli), QStringLiteral("/opt/claude"));
    EXPECT_TRUE(rig.m.rowDrafts(QStringLiteral("claude_code")).isEmpty());
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(rig.m.results().value(QStringLiteral("claude_code")).message, QStringLiteral("claude 2.1 at /opt/claude."));
    ASSERT_TRUE(test::waitFor([&] { return buttonIn(&row, QStringLiteral("primary")) &&
                                           buttonIn(&row, QStringLiteral("primary"))->text() == u"Find it"; }));
}

// The Grok Bot row keeps the companion app's folder beside the bridge file: Choose asks for
// a folder and saves it in the vault, and the row's test runs on it.
TEST(SetupHome, TheGrokBotRowChoosesTheCompanionAppsFolder) {
    homeTestFolders();
    Theme::registerFonts();
    HomeRig rig;
    int probes = 0;
    rig.h.hub->installProbe(ConnectionId::grok_bot, [&probes]() -> QCoro::Task<TestResult> {
        ++probes;
        co_return TestResult::pass(QStringLiteral("Grok Bot, running, signed in."));
    });
    const QString chosen = QDir::homePath() + QStringLiteral("/bots/Grok Bot");
    std::optional<SetupRowActions::PickRequest> asked;
    const auto realPicker = SetupRowActions::picker;
    SetupRowActions::picker = [&](const SetupRowActions::PickRequest& r) -> std::optional<QString> {
        asked = r;
        return chosen;
    };
    HomeRow row(RowId::grok_bot, rig.nav, rig.m);
    buttonIn(&row, QStringLiteral("expand"))->click();
    QWidget* field = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return field = row.findChild<QWidget*>(QStringLiteral("field-VETRA_GROK_BOT_DIR")); }));
    EXPECT_TRUE(row.findChild<QWidget*>(QStringLiteral("field-VETRA_BOTS_BRIDGE_PATH")));
    QAbstractButton* choose = nullptr;
    for (QAbstractButton* b : field->findChildren<QAbstractButton*>())
        if (b->text() == u"Choose") choose = b;
    ASSERT_NE(choose, nullptr);
    choose->click();
    ASSERT_TRUE(test::waitFor([&] { return rig.h.vault->get(SecretKey::grokBotFolder) == chosen && probes == 1; }));
    ASSERT_TRUE(asked.has_value());
    EXPECT_TRUE(asked->folders);
    EXPECT_EQ(asked->title, QStringLiteral("Choose Grok Bot's folder"));
    SetupRowActions::picker = realPicker;
}

TEST(SetupHome, ASecretIsNeverShownStoredInTheClearOrCopiedOut) {
    homeTestFolders();
    Theme::registerFonts();
    HomeRig rig;
    rig.h.hub->installProbe(ConnectionId::anthropic,
                            []() -> QCoro::Task<TestResult> { co_return TestResult::pass(QStringLiteral("Key works.")); });
    rig.nav.setOpenRow(RowId::anthropic);
    HomeRow row(RowId::anthropic, rig.nav, rig.m);
    auto* key = row.findChild<SetupField*>(QStringLiteral("input-ANTHROPIC_API_KEY"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key->input()->contextMenuPolicy(), Qt::NoContextMenu);
    const QString secret = QStringLiteral("sk-ant-api03-very-secret-value");
    key->input()->insert(secret);
    test::turnTheLoop();
    EXPECT_FALSE(fileText(rig.h.store.file()).contains(secret));
    buttonIn(&row, QStringLiteral("primary"))->click();
    ASSERT_TRUE(test::waitFor([&] { return rig.m.results().contains(QStringLiteral("anthropic")) &&
                                           !rig.m.results().value(QStringLiteral("anthropic")).pending; }));
    EXPECT_EQ(rig.h.vault->get(SecretKey::anthropicKey), secret);
    EXPECT_FALSE(fileText(rig.h.store.file()).contains(secret));
    // Built again with the saved key: the field is empty and names only the masked value.
    ASSERT_TRUE(test::waitFor([&] {
        auto* f = row.findChild<SetupField*>(QStringLiteral("input-ANTHROPIC_API_KEY"));
        return f && f->input()->placeholderText().startsWith(u"Saved as ");
    }));
    auto* saved = row.findChild<SetupField*>(QStringLiteral("input-ANTHROPIC_API_KEY"));
    EXPECT_TRUE(saved->input()->text().isEmpty());
    EXPECT_FALSE(saved->input()->placeholderText().contains(secret));
    EXPECT_FALSE(rig.m.fullView(RowId::anthropic)->values.value(SecretKey::anthropicKey).contains(secret));
}

TEST(SetupHome, DisconnectIsOfferedForTheVaultsOwnValuesAndClearsThem) {
    homeTestFolders();
    Theme::registerFonts();
    HomeRig rig;
    rig.nav.setOpenRow(RowId::github);
    {
        HomeRow row(RowId::github, rig.nav, rig.m);
        EXPECT_EQ(buttonIn(&row, QStringLiteral("disconnect")), nullptr);
    }
    rig.h.vault->set(SecretKey::githubUser, QStringLiteral("octo"));
    rig.m.reloadConnections();
    HomeRow row(RowId::github, rig.nav, rig.m);
    auto* off = buttonIn(&row, QStringLiteral("disconnect"));
    ASSERT_NE(off, nullptr);
    // A keyring that refuses keeps the value, and the row says so rather than "disconnected".
    rig.h.values->refuse = true;
    off->click();
    ASSERT_TRUE(test::waitFor([&] { return rig.m.results().contains(QStringLiteral("github")) &&
                                           !rig.m.results().value(QStringLiteral("github")).pending; }));
    EXPECT_TRUE(rig.h.vault->has(SecretKey::githubUser));
    EXPECT_FALSE(rig.m.results().value(QStringLiteral("github")).ok);
    EXPECT_EQ(rig.m.results().value(QStringLiteral("github")).message,
              QStringLiteral("Still connected: the desktop keyring is not available, so the keys saved there stay."));
    rig.h.values->refuse = false;
    off = buttonIn(&row, QStringLiteral("disconnect"));
    ASSERT_NE(off, nullptr) << "a refused disconnect took its button away";
    off->click();
    ASSERT_TRUE(test::waitFor([&] { return !rig.h.vault->has(SecretKey::githubUser) &&
                                           !rig.m.results().value(QStringLiteral("github")).pending; }));
    EXPECT_FALSE(rig.h.vault->has(SecretKey::githubUser));
    EXPECT_EQ(rig.m.results().value(QStringLiteral("github")).message,
              QStringLiteral("GitHub disconnected. Needs your GitHub username."));
}

TEST(SetupHome, TheGoogleRowSignsInThroughTheLoopbackListener) {
    homeTestFolders();
    // The demo-inbox switch below writes the app's store: one of the case's own, so the switch
    // starts off on every run.
    test::ScopedTestStore store;
    Theme::registerFonts();
    HomeRig rig;
    rig.h.vault->setMany({{SecretKey::gmailClientId, QStringLiteral("id.apps")}, {SecretKey::gmailClientSecret, QStringLiteral("s")}});
    rig.h.http.onJSON("https://oauth2.googleapis.com/token", 200,
                      JSONValue::object({{"access_token", "a-1"},
                                         {"expires_in", 3599},
                                         {"scope", "https://www.googleapis.com/auth/gmail.readonly"}}));
    rig.h.http.onJSON("https://gmail.googleapis.com/", 200, JSONValue::object({{"emailAddress", "me@example.com"}}));
    QStringList opened;
    const auto keep = ConnectionsHub::browser();
    ConnectionsHub::browser() = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    rig.m.reloadConnections();
    rig.nav.setOpenRow(RowId::gmail);
    HomeRow row(RowId::gmail, rig.nav, rig.m);
    auto* primary = buttonIn(&row, QStringLiteral("primary"));
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->text(), QStringLiteral("Sign in with Google"));
    primary->click();
    ASSERT_TRUE(test::waitFor([&] { return rig.m.results().contains(QStringLiteral("gmail")) &&
                                           !rig.m.results().value(QStringLiteral("gmail")).pending; }));
    ConnectionsHub::browser() = keep;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(u"https://accounts.google.com/o/oauth2/v2/auth?client_id=id.apps&"));
    EXPECT_EQ(rig.m.results().value(QStringLiteral("gmail")).message,
              QStringLiteral("me@example.com. Gmail connected. Calendar not added yet. Tap Add Calendar."));
    ASSERT_TRUE(test::waitFor([&] {
        auto* b = buttonIn(&row, QStringLiteral("primary"));
        return b && b->text() == u"Add Calendar";
    }));
    // The demo inbox the report's mail row names is switched in the same panel.
    auto* demo = row.findChild<QWidget*>(QStringLiteral("demoInbox"));
    ASSERT_NE(demo, nullptr);
    buttonIn(demo, QStringLiteral("switch"))->click();
    EXPECT_EQ(VetraStore::shared().value(QStringLiteral("mailDemoInbox")), JSONValue(true));
}

TEST(SetupHome, TheApprovalRowOfGrokAddsItsHookAfterTheConfirmation) {
    homeTestFolders();
    Theme::registerFonts();
    test::TempDir home;
    const QString tool = home.file("pindle-approve");
    QFile exe(tool);
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int asked = 0;
    bool accept = false;
    ApproveSetup approve({home.path(), [tool] { return std::optional<QString>(tool); },
                          [&](const ApproveSetup::Question&) {
                              ++asked;
                              return accept;
                          }});
    ApproveRow row(ApproveWire::Agent::grok, approve);
    auto* toggle = row.findChild<PindleToggle*>(QStringLiteral("switch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->on());
    // Cancelling the confirmation changes nothing and adds no result line.
    toggle->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(toggle->on());
    EXPECT_FALSE(approve.message(ApproveWire::Agent::grok));
    accept = true;
    toggle->click();
    EXPECT_TRUE(toggle->on());
    EXPECT_TRUE(fileText(home.file(".grok/hooks/pindle.json")).contains(tool));
    auto* result = row.findChild<ResultLine*>(QStringLiteral("result"));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisibleTo(&row));
    EXPECT_EQ(result->text(), QStringLiteral("Added. It takes effect in Grok sessions started from now."));
}

TEST(SetupHome, TheUsageCardsConnectTheStatusLineAndCodexLiveLimits) {
    homeTestFolders();
    Theme::registerFonts();
    test::TempDir dir;
    VetraStore store(dir.path());
    TileContext ctx;
    UsageService claude(store, ctx, UsageService::Paths{dir.file(".claude"), dir.file("data")});
    CodexUsageService codex(store, ctx);
    int liveReads = 0;
    codex.readLiveFn = [&liveReads](const std::optional<QString>&) {
        ++liveReads;
        return CodexUsageService::LiveRead{std::nullopt, QStringLiteral("Codex did not answer.")};
    };
    std::unique_ptr<QWidget> cards(SetupPageViews::usage(claude, codex, nullptr));
    auto* line = buttonIn(cards.get(), QStringLiteral("lineButton"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Connect"));
    line->click();
    EXPECT_TRUE(claude.lineOn());
    EXPECT_TRUE(fileText(dir.file(".claude/settings.json")).contains(QStringLiteral("claude-status.json")));
    ASSERT_TRUE(test::waitFor([&] {
        auto* b = buttonIn(cards.get(), QStringLiteral("lineButton"));
        return b && b->text() == u"Disconnect";
    }));
    auto* live = buttonIn(cards.get(), QStringLiteral("liveButton"));
    ASSERT_NE(live, nullptr);
    live->click();
    EXPECT_TRUE(codex.liveOn());
    EXPECT_EQ(store.value(QStringLiteral("codexUsageLive")), JSONValue(true));
    ASSERT_TRUE(test::waitFor([&] {
        auto* b = buttonIn(cards.get(), QStringLiteral("liveButton"));
        return b && b->text() == u"Disconnect";
    }));
}

TEST(SetupHome, CodexIsFoundThroughTheAgentToolsSearchAndTheVaultsOverride) {
    homeTestFolders();
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().toUtf8());
    const QString bin = home.file(".nvm/versions/node/v22.3.0/bin");
    QDir().mkpath(bin);
    QFile exe(bin + QStringLiteral("/codex"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(CodexUsageService::binary(std::nullopt), bin + QStringLiteral("/codex"));
    // The Codex row's path wins, and the environment the app server runs in finds its node.
    EXPECT_EQ(CodexUsageService::binary(bin + QStringLiteral("/codex")), bin + QStringLiteral("/codex"));
    EXPECT_TRUE(CodexUsageService::environment(bin + QStringLiteral("/codex")).value(QStringLiteral("PATH")).startsWith(bin));
    // The run's meter reads the override from the run's connections hub; a meter over none has
    // no override.
    const std::shared_ptr<Connections> hub = ConnectionsHub::forApp();
    hub->vault().set(SecretKey::codexCli, bin + QStringLiteral("/codex"));
    test::TempDir dir;
    VetraStore store(dir.path());
    TileContext ctx;
    UsageWiring::Meters meters = UsageWiring::build(store, ctx, UsageService::Paths{dir.path(), dir.path()}, hub.get());
    EXPECT_EQ(meters.codex->overridePath(), bin + QStringLiteral("/codex"));
    CodexUsageService alone(store, ctx);
    EXPECT_EQ(alone.overridePath(), std::nullopt);
}

TEST(SetupHome, TheNotchPageChangesTheRunningPillAtOnce) {
    homeTestFolders();
    Theme::registerFonts();
    QScreen* screen = NotchScreen::screen();
    ASSERT_NE(screen, nullptr);
    IslandView island(NotchScreen::metrics(*screen));
    NotchLive::install(&island, nullptr);
    island.setWidth(PillWidth::compact);
    const AppSettings settings(VetraStore::shared());
    settings.setPillWidth(PillWidth::compact);
    settings.setPillPlacement(PillPlacement{});
    settings.setNotchStyle(NotchStyle::alwaysOn);
    settings.setVetraDances(true);
    SetupModel setup;
    NotchPage page(setup);
    page.change([](NotchPageState& s) { s.width = PillWidth::wide; });
    EXPECT_EQ(island.widthCap(), PillWidth::wide);
    EXPECT_EQ(AppSettings(VetraStore::shared()).pillWidth(), PillWidth::wide);
    page.change([](NotchPageState& s) {
        s.placement.faces = PillPlacement::Side::left;
        s.style = NotchStyle::minimal;
        s.dances = false;
    });
    EXPECT_EQ(island.placement().faces, PillPlacement::Side::left);
    EXPECT_EQ(island.style(), NotchStyle::minimal);
    EXPECT_FALSE(island.dances());
    EXPECT_EQ(AppSettings(VetraStore::shared()).pillPlacement().faces, PillPlacement::Side::left);
    NotchLive::install(nullptr, nullptr);
    // Without a notch the settings are still kept.
    page.change([](NotchPageState& s) { s.width = PillWidth::compact; });
    EXPECT_EQ(AppSettings(VetraStore::shared()).pillWidth(), PillWidth::compact);
}

// Each choice of the pill page is a row of pills; a reader hears what the choice is about.
TEST(SetupHome, ThePillPageNamesEachChoiceToAReader) {
    homeTestFolders();
    Theme::registerFonts();
    SetupModel setup;
    NotchPage page(setup);
    page.resize(760, 2400);
    const struct {
        const char* control;
        const char* name;
    } cases[] = {
        {"style", "At the top of the screen"},
        {"width", "Pill width"},
        {"faces", "Agents\u2019 wing"},
        {"bars", "Music bars\u2019 wing"},
        {"barsOuter", "Where the bars sit"},
    };
    for (const auto& c : cases) {
        auto* control = page.findChild<QWidget*>(QLatin1String(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(control->accessibleName(), QString::fromUtf8(c.name)) << c.control;
    }
    // The call row's choice comes with the cards below the first screen, a turn later.
    QWidget* callPill = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        auto* row = page.findChild<QWidget*>(QStringLiteral("callPill"));
        callPill = row ? row->findChild<SetupSeg*>() : nullptr;
        return callPill != nullptr;
    }));
    EXPECT_EQ(callPill->accessibleName(), QStringLiteral("During a call, the pill shows"));
}

TEST(SetupHome, TheWorkspacePageMovesAndHidesTilesInTheRail) {
    homeTestFolders();
    Theme::registerFonts();
    TileContext ctx;
    TileRegistry registry(ctx, TileLayout{});
    struct Plain : Tile {
        TileSpec s;
        explicit Plain(QString id, qint64 order) { s = {id, id, id, 100, QStringLiteral("tone-sky"), order, true}; }
        const TileSpec& spec() const override { return s; }
        QWidget* body(TileContext&) override { return nullptr; }
    };
    for (const auto& [id, order] : QList<std::pair<QString, qint64>>{{"today", 1}, {"mail", 2}, {"settings", 3}})
        registry.registerTile(std::make_shared<Plain>(id, order));
    int rearranged = 0;
    QObject::connect(&registry, &TileRegistry::tilesChanged, [&] { ++rearranged; });
    std::unique_ptr<QWidget> page(SetupPageViews::workspace(registry, ctx, nullptr));
    auto* today = page->findChild<QWidget*>(QStringLiteral("tile-today"));
    ASSERT_NE(today, nullptr);
    buttonIn(today, QStringLiteral("down"))->click();
    EXPECT_EQ(registry.layout().order, (QStringList{"mail", "today", "settings"}));
    EXPECT_EQ(VetraStore::shared().decode<TileLayout>(TileLayout::storeKey)->order, (QStringList{"mail", "today", "settings"}));
    EXPECT_GE(rearranged, 1);
    ASSERT_TRUE(test::waitFor([&] { return page->findChild<QAbstractButton*>(QStringLiteral("reset")) &&
                                           page->findChild<QAbstractButton*>(QStringLiteral("reset"))->isEnabled(); }));
    // Hiding a tile takes it off the rail; the Setup tile cannot be hidden.
    auto* mail = page->findChild<QWidget*>(QStringLiteral("tile-mail"));
    buttonIn(mail, QStringLiteral("show"))->click();
    EXPECT_EQ(registry.layout().hidden, QStringList{"mail"});
    QStringList shown;
    for (const Tile* t : registry.tiles()) shown << t->spec().id;
    EXPECT_EQ(shown, (QStringList{"today", "settings"}));
    ASSERT_TRUE(test::waitFor([&] { return page->findChild<QWidget*>(QStringLiteral("tile-settings")); }));
    EXPECT_FALSE(buttonIn(page->findChild<QWidget*>(QStringLiteral("tile-settings")), QStringLiteral("show"))->isEnabled());
    // Text dragged in from another app moves nothing.
    auto* row = page->findChild<WorkspaceRow*>(QStringLiteral("tile-today"));
    EXPECT_FALSE(row->drop({QStringLiteral("hello")}));
    EXPECT_TRUE(row->drop({QStringLiteral("settings")}));
}

TEST(SetupHome, TypedAddressesOpenOnlyAsWebAddresses) {
    QStringList opened;
    const auto open = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {{"http://homeassistant.local:8123/config", true}, {"https://ha.example.com", true},
                          {"HTTPS://HA.example.com", true},           {"httpfoo://ha", false},
                          {"file:///etc/passwd", false},              {"javascript:alert(1)", false},
                          {"ha.local:8123", false},                   {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SetupRowActions::openTypedAddress(QString::fromUtf8(c.address), open), c.opens);
    }
    EXPECT_EQ(opened.size(), 3);
}

// An agent row whose check failed says why once, closed or open: the sentence the check gave
// is the row's status already, and it sends the user nowhere else than where they are.
TEST(SetupHome, AFailedCheckIsSaidOnceOnItsRow) {
    homeTestFolders();
    HomeRig rig;
    const QString why = QStringLiteral("Could not find grok. Install it, or give its path.");
    rig.m.loadViews = {};
    rig.m.loadConnections = [why] {
        return QList<Setup::ConnectionView>{{QStringLiteral("grok_cli"), QStringLiteral("Grok CLI"), QStringLiteral("error"), why}};
    };
    rig.m.reloadConnections();
    QCoro::waitFor(rig.m.act(QStringLiteral("grok_cli"), QStringLiteral("Looking"),
                             [why]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                                 co_return SetupModel::Result{false, why, false};
                             }));
    ASSERT_EQ(rig.m.results().value(QStringLiteral("grok_cli")).message, why);
    ASSERT_EQ(rig.m.status(RowId::grok_cli).detail, why);
    HomeRow row(RowId::grok_cli, rig.nav, rig.m);
    row.resize(640, 400);
    row.show();
    const auto saying = [&] {
        test::turnTheLoop();
        int n = 0;
        for (const QLabel* label : row.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == why) ++n;
        return n;
    };
    EXPECT_EQ(saying(), 1) << "closed";
    rig.nav.setOpenRow(RowId::grok_cli);
    EXPECT_EQ(saying(), 1) << "open";
    EXPECT_FALSE(why.contains(QStringLiteral("Agents page")));
}

// A choice offers what it chooses between, once each: the plain-http choice starts at its
// own "No, use https", the model at the default model, and none of them at a placeholder of
// another field. The demo home is no field of the hub's: its switch works without one.
TEST(SetupHome, EveryChoiceStartsAtItsOwnFirstOption) {
    homeTestFolders();
    HomeRig rig;
    std::optional<ConnectionView> home, ai;
    for (const ConnectionView& v : rig.h.hub->list()) {
        if (v.id == ConnectionId::home_assistant) home = v;
        if (v.id == ConnectionId::anthropic) ai = v;
    }
    ASSERT_TRUE(home && ai);
    const auto labels = [&](const ConnectionView& view, const QString& key) {
        Fields fields(view, {}, rig.m);
        QStringList out;
        if (auto* select = fields.findChild<SetupSelect*>(QStringLiteral("select-") + key))
            for (const SegmentOption& o : select->options()) out << o.second;
        return out;
    };
    EXPECT_EQ(labels(*home, SecretKey::homeAssistantPlainHTTP),
              (QStringList{"No, use https", "Allow it: the token can be read on the network"}));
    EXPECT_EQ(labels(*home, SecretKey::homeDemo), QStringList());
    EXPECT_EQ(labels(*ai, SecretKey::assistantModel), (QStringList{"Default, Claude Sonnet 5", "Claude Sonnet 5", "Claude Opus 5"}));
}

// Before the first key is saved, the fields say that the desktop may ask for a new keyring's
// password at the save; once a key is kept there, they no longer do.
TEST(SetupHome, TheFirstSaveSaysTheDesktopMayAskForAKeyringPassword) {
    homeTestFolders();
    HomeRig rig;
    rig.m.keyPlaceNow = [] { return Setup::KeyPlace::keyring; }; // a desktop keyring answers
    const auto note = [&] {
        std::optional<ConnectionView> home;
        for (const ConnectionView& v : rig.h.hub->list())
            if (v.id == ConnectionId::home_assistant) home = v;
        EXPECT_TRUE(home);
        if (!home) return QString();
        Fields fields(*home, {}, rig.m);
        auto* label = fields.findChild<QLabel*>(QStringLiteral("keyringNote"));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(note(), Setup::firstSaveNote());
    EXPECT_TRUE(note().contains(QStringLiteral("password"))) << note().toStdString();
    QCoro::waitFor(rig.h.hub->save(ConnectionId::github, {{QStringLiteral("GITHUB_USERNAME"), QStringLiteral("octo")}}));
    EXPECT_EQ(note(), QString());
    // Keys kept in memory raise no prompt, and nothing is said of one.
    rig.m.keyPlaceNow = [] { return Setup::KeyPlace::memory; };
    QCoro::waitFor(rig.h.hub->disconnect(ConnectionId::github));
    EXPECT_EQ(note(), QString());
}

namespace {

QStringList textsIn(const QWidget* root) {
    QStringList out;
    for (const SetupText* t : root->findChildren<SetupText*>()) out << t->text();
    return out;
}
QStringList linksIn(const QWidget* root) {
    QStringList out;
    for (const SetupLink* l : root->findChildren<SetupLink*>()) out << l->text();
    return out;
}
SetupLink* linkIn(const QWidget* root, const QString& title) {
    for (SetupLink* l : root->findChildren<SetupLink*>())
        if (l->text() == title) return l;
    return nullptr;
}

// The addresses the setup asks the desktop to open, caught before a browser does.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "take");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "take");
        was = ConnectionsHub::browser();
        ConnectionsHub::browser() = [this](const QString& url) {
            opened << url;
            return true;
        };
    }
    ~OpenedLinks() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        ConnectionsHub::browser() = was;
    }
    QStringList opened;
public slots:
    void take(const QUrl& url) { opened << url.toString(); }

private:
    ConnectionsHub::Opener was;
};

} // namespace

// One line of the calendar row says what the desktop's calendar service answered for its
// kind, and offers the one step that helps: nothing once allowed, the desktop's settings for a
// refusal it has a page for, else a check again. No answer yet reads as not asked.
TEST(SetupHome, APermissionLineSaysWhatTheServiceAnsweredAndTheOneStepThatHelps) {
    using S = Setup::PermissionState;
    struct Case {
        const char* what;
        const char* kind;
        std::optional<Setup::PermissionFact> fact; // none: no facts gathered
        bool settingsPage;
        const char* name;
        const char* line;
        const char* action; // empty: none
    };
    const Case cases[] = {
        {"no facts yet", "calendar", std::nullopt, true, "Calendar", "Not asked yet.", "Check"},
        {"allowed", "calendar", Setup::PermissionFact{S::ok, QStringLiteral("Reads 3 calendars.")}, true, "Calendar", "Allowed", ""},
        {"an empty sentence", "reminders", Setup::PermissionFact{S::denied, QString()}, true, "Reminders", "Not asked yet.", "Check"},
        {"the not-asked sentence", "calendar", Setup::PermissionFact{S::off, QStringLiteral("Not asked yet.")}, true, "Calendar",
         "Not asked yet.", "Check"},
        {"no calendar service", "calendar", Setup::PermissionFact{S::unavailable, QString()}, true, "Calendar",
         "Not on this computer.", "Check"},
        {"a refusal the desktop has a page for", "reminders",
         Setup::PermissionFact{S::denied, QStringLiteral("Tasks are turned off in the desktop's settings.")}, true, "Reminders",
         "Tasks are turned off in the desktop's settings.", "Open Settings"},
        {"a refusal with no page to open", "calendar", Setup::PermissionFact{S::error, QStringLiteral("The calendar service failed.")},
         false, "Calendar", "The calendar service failed.", "Check"},
    };
    const auto settingsWas = FlowPermissions::settingsFor;
    const auto openWas = FlowPermissions::openSettings;
    const auto restore = qScopeGuard([&] {
        FlowPermissions::settingsFor = settingsWas;
        FlowPermissions::openSettings = openWas;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool page = c.settingsPage;
        QList<Setup::PermissionKind> opened;
        FlowPermissions::settingsFor = [&page](Setup::PermissionKind) -> std::optional<Setup::SettingsCommand> {
            if (!page) return std::nullopt;
            return Setup::SettingsCommand{QStringLiteral("settings-tool"), {}};
        };
        FlowPermissions::openSettings = [&opened](Setup::PermissionKind k) { opened << k; };
        SetupModel m;
        if (c.fact) {
            Setup::Facts facts;
            // The other kind reads otherwise, so a line that read the wrong one would show it.
            const Setup::PermissionFact other{S::denied, QStringLiteral("The other kind's sentence.")};
            facts.desktopCalendar.calendar = QString::fromLatin1(c.kind) == u"calendar" ? *c.fact : other;
            facts.desktopCalendar.reminders = QString::fromLatin1(c.kind) == u"calendar" ? other : *c.fact;
            m.setFacts(facts);
        }
        PermissionLine line(QString::fromLatin1(c.kind), m);
        EXPECT_EQ(textsIn(&line).value(0), QString::fromLatin1(c.name));
        EXPECT_EQ(line.line(), QString::fromUtf8(c.line));
        EXPECT_EQ(line.findChild<SetupText*>(QStringLiteral("permissionState"))->text(), QString::fromUtf8(c.line));
        EXPECT_EQ(line.allowed(), QString::fromLatin1(c.line) == u"Allowed");
        auto* action = qobject_cast<QAbstractButton*>(line.action());
        if (!*c.action) {
            EXPECT_EQ(line.action(), nullptr);
            continue;
        }
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(c.action));
        EXPECT_TRUE(action->isEnabled());
        if (QString::fromLatin1(c.action) == u"Open Settings") {
            action->click();
            EXPECT_EQ(opened, QList<Setup::PermissionKind>{*Setup::parsePermissionKind(QString::fromLatin1(c.kind))});
        }
    }
}

// While one line's check runs, neither line can start another: both go through the one key.
TEST(SetupHome, BothPermissionLinesWaitWhileEitherChecks) {
    SetupModel m;
    bool done = false;
    auto running = m.act(QStringLiteral("macos"), QStringLiteral("Asking the calendar service"),
                         [&done]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                             co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                             done = true;
                             co_return std::nullopt;
                         });
    ASSERT_TRUE(m.busy().contains(QStringLiteral("macos")));
    for (const char* kind : {"calendar", "reminders"}) {
        PermissionLine line(QString::fromLatin1(kind), m);
        auto* check = qobject_cast<QAbstractButton*>(line.action());
        ASSERT_NE(check, nullptr) << kind;
        EXPECT_FALSE(check->isEnabled()) << kind;
    }
    ASSERT_TRUE(test::waitFor([&] { return done && !m.busy().contains(QStringLiteral("macos")); }));
    PermissionLine after(QStringLiteral("calendar"), m);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(after.action())->isEnabled());
}

// The Alexa row says why Echo devices come through Home Assistant, then what was found (the
// devices and routines, each word by its count) or the four steps with their links; the
// hub's own page opens only for a connected hub at a web address, joined with one slash.
TEST(SetupHome, TheAlexaStepsFollowTheHubAndWhatWasFound) {
    homeTestFolders();
    const QString why = QStringLiteral("Amazon has no public API for apps like Pindle to reach your Echo. Home Assistant can: it "
                                       "signs in to Amazon itself, and Pindle drives your Echo through it.");
    const QString guide = QStringLiteral("https://www.home-assistant.io/integrations/alexa_devices/");
    const QStringList stepsAfterTheFirst{
        QStringLiteral("2. In Home Assistant, open Settings, Devices and services, Add integration, and pick Alexa Devices."),
        QStringLiteral("3. Sign in with your Amazon account. Amazon asks for a code from an authenticator app, not a text "
                       "message, so add one under Login and security, 2-step verification, first."),
        QStringLiteral("4. Press Check for Alexa here.")};
    const QString hacs = QStringLiteral("Already on the community Alexa Media Player from HACS? Pindle works with that too, and "
                                        "runs routines by name through it.");
    struct Case {
        const char* what;
        bool connected;
        QString address;
        std::optional<Setup::AlexaFact> alexa;
        QStringList texts;
        QStringList links;
        QList<std::pair<QString, bool>> chips;
        QStringList opened; // by the links, in order
    };
    const auto ready = [](qint64 devices, qint64 routines) {
        Setup::AlexaFact a;
        a.state = Setup::AlexaState::ready;
        a.devices = devices;
        a.routines = routines;
        return a;
    };
    Setup::AlexaFact notFound;
    notFound.state = Setup::AlexaState::notFound;
    const Case cases[] = {
        {"no hub, an address stored", false, QStringLiteral("http://ha.local:8123"), std::nullopt,
         QStringList{why, QStringLiteral("1. Connect Home Assistant above: its address and a long-lived token.")} + stepsAfterTheFirst +
             QStringList{hacs},
         {"The Alexa Devices guide"}, {}, {guide}},
        {"a connected hub whose address ends in a slash", true, QStringLiteral(" http://ha.local:8123/ "), notFound,
         QStringList{why, QStringLiteral("1. Home Assistant is connected.")} + stepsAfterTheFirst + QStringList{hacs},
         {"Open Home Assistant", "The Alexa Devices guide"}, {},
         {QStringLiteral("http://ha.local:8123/config/integrations/dashboard/add?domain=alexa_devices"), guide}},
        {"a connected hub at no web address", true, QStringLiteral("ha.local:8123"), notFound,
         QStringList{why, QStringLiteral("1. Home Assistant is connected.")} + stepsAfterTheFirst + QStringList{hacs},
         {"Open Home Assistant", "The Alexa Devices guide"}, {}, {guide}},
        {"one Echo, no routines", true, QStringLiteral("http://ha.local:8123"), ready(1, 0),
         {why, QStringLiteral("Speaking, announcing, volume and routines all wait for your Approve in the Home card.")}, {},
         {{QStringLiteral("1 Echo device"), true}, {QStringLiteral("0 routines"), false}}, {}},
        {"three Echos, one routine", true, QStringLiteral("http://ha.local:8123"), ready(3, 1),
         {why, QStringLiteral("Speaking, announcing, volume and routines all wait for your Approve in the Home card.")}, {},
         {{QStringLiteral("3 Echo devices"), true}, {QStringLiteral("1 routine"), true}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HomeRig rig;
        rig.h.vault->set(SecretKey::homeAssistantURL, c.address);
        const bool connected = c.connected;
        rig.m.loadViews = [&rig, connected] {
            QList<ConnectionView> views = rig.h.hub->list();
            for (ConnectionView& v : views)
                if (v.id == ConnectionId::home_assistant)
                    v.state = connected ? ConnectionState::connected : ConnectionState::not_set_up;
            return views;
        };
        rig.m.reloadConnections();
        if (c.alexa) {
            Setup::Facts facts;
            facts.alexa = c.alexa;
            rig.m.setFacts(facts);
        }
        AlexaSteps steps(rig.m);
        EXPECT_EQ(textsIn(&steps), c.texts);
        EXPECT_EQ(linksIn(&steps), c.links);
        QList<std::pair<QString, bool>> chips;
        for (const SetupChip* chip : steps.findChildren<SetupChip*>()) chips << std::pair(chip->text(), chip->on());
        EXPECT_EQ(chips, c.chips);
        OpenedLinks links;
        for (const QString& title : c.links) linkIn(&steps, title)->click();
        EXPECT_EQ(links.opened, c.opened);
    }
}

// The demo inbox switch starts where the store stands and writes each change of its own
// position there, where the mail service hears it.
TEST(SetupHome, TheDemoInboxSwitchStartsFromTheStoreAndWritesEachChange) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored on" : "stored off");
        test::TempDir dir;
        VetraStore store(dir.path());
        if (stored) store.write({{QStringLiteral("mailDemoInbox"), JSONValue(true)}});
        QStringList heard;
        const Subscription listen = store.onWrite([&](const JSONObject& patch) {
            if (patch.contains(QStringLiteral("mailDemoInbox")))
                heard << (patch.value(QStringLiteral("mailDemoInbox")) == JSONValue(true) ? QStringLiteral("on") : QStringLiteral("off"));
        });
        DemoInboxSwitch view(store);
        EXPECT_EQ(textsIn(&view), QStringList{QStringLiteral("Demo inbox: 25 sample mails instead of your Gmail")});
        ASSERT_NE(view.toggle(), nullptr);
        EXPECT_EQ(view.toggle()->accessibleName(), QStringLiteral("Demo inbox"));
        EXPECT_EQ(view.on(), stored);
        EXPECT_EQ(view.toggle()->on(), stored);
        view.toggle()->click();
        EXPECT_EQ(view.on(), !stored);
        EXPECT_EQ(store.value(QStringLiteral("mailDemoInbox")), JSONValue(!stored));
        view.toggle()->click();
        EXPECT_EQ(view.on(), stored);
        EXPECT_EQ(store.value(QStringLiteral("mailDemoInbox")), JSONValue(stored));
        EXPECT_EQ(heard, stored ? (QStringList{"off", "on"}) : (QStringList{"on", "off"}));
    }
}

#include "SetupHomeTest.moc"
