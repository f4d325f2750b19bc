#include "VetraNative/Voice/LinuxMachine.h"

#include "VetraCore/Assistant/AssistantTools.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/DesktopApps.h"
#include "VetraNative/Platform/UrlOpener.h"

#include "Support/ContextStandIns.h"
#include "Support/TempDir.h"

#include <QCoroTask>
#include <QDir>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

class MachineApps : public DesktopApps {
public:
    QList<Entry> list{{"firefox-esr.desktop", "Firefox ESR", "Web Browser", "/usr/bin/firefox-esr", "firefox-esr %u"},
                      {"org.gnome.Nautilus.desktop", "Files", "File Manager", "nautilus", "nautilus --new-window"},
                      {"code.desktop", "Visual Studio Code", "Text Editor", "/usr/share/code/code", "code %F"}};
    QStringList launched;
    QList<Entry> entries() override { return list; }
    bool launch(const QString& id) override {
        launched.append(id);
        return true;
    }
    bool launchSchemeHandler(const QString&) override { return false; }
};

class MachineUrls : public UrlOpener {
public:
    QStringList opened;
    std::optional<QString> open(const QString& url, const QStringList& schemes) override {
        if (!schemes.contains(url.section(u':', 0, 0))) return QString("refused");
        opened.append(url);
        return std::nullopt;
    }
};

struct MachineRig {
    test::TempDir home;
    TileContext ctx{false};
    std::shared_ptr<MachineApps> apps = std::make_shared<MachineApps>();
    MachineUrls urls;
    std::shared_ptr<LinuxMachine> machine;

    explicit MachineRig(double shellSeconds = 8, double askSeconds = 20) {
        LinuxMachine::Deps d;
        d.ctx = &ctx;
        d.apps = apps;
        d.urls = &urls;
        d.environment = {{"PATH", qEnvironmentVariable("PATH")},
                         {"ANTHROPIC_API_KEY", "sk-secret"},
                         {"GITHUB_TOKEN", "ghp-secret"},
                         {"HOME_ASSISTANT_TOKEN", "ha-secret"},
                         {"GMAIL_CLIENT_SECRET", "g-secret"},
                         {"VETRA_DATA_DIR", "/tmp/x"},
                         {"PINDLE_APPROVE_SOCKET", "/tmp/s"},
                         {"LANG", "C.UTF-8"}};
        d.home = home.path();
        d.shellSeconds = shellSeconds;
        d.askSeconds = askSeconds;
        machine = std::make_shared<LinuxMachine>(std::move(d));
    }
    std::optional<MachineHost::ShellRun> shell(const QString& command) {
        return QCoro::waitFor(machine->shell(command));
    }
};

} // namespace

TEST(LinuxMachine, ACommandRunsInPlainShInTheHomeFolderWithoutTheAppsSecrets) {
    MachineRig rig;
    const auto env = rig.shell("env; echo \"0=$0\"; pwd");
    ASSERT_TRUE(env);
    EXPECT_EQ(env->exit, 0);
    for (const char* secret : {"sk-secret", "ghp-secret", "ha-secret", "g-secret", "VETRA_", "PINDLE_"})
        EXPECT_FALSE(env->output.contains(secret)) << secret;
    EXPECT_TRUE(env->output.contains("LANG=C.UTF-8"));
    EXPECT_TRUE(env->output.contains("0=/bin/sh")) << "not a login shell";
    EXPECT_TRUE(env->output.trimmed().endsWith(QDir(rig.home.path()).canonicalPath()));

    const auto failing = rig.shell("echo oops >&2; exit 3");
    EXPECT_EQ(failing, (MachineHost::ShellRun{"oops\n", 3}));
}

TEST(LinuxMachine, ACommandPastItsTimeIsEndedAndReadsExitMinusOne) {
    MachineRig rig(0.3);
    const auto slow = rig.shell("echo started; sleep 20");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->exit, -1);
    EXPECT_TRUE(slow->output.startsWith("started"));
}

TEST(LinuxMachine, TheAskIsAHeldUrgentCardAndATimeOutIsNo) {
    MachineRig rig(8, 0.05);
    const MachineHost::Ask ask{"Run this command?", "ls -la", "Run", "Don't run"};
    EXPECT_FALSE(QCoro::waitFor(rig.machine->approve(ask))) << "no notch: no";
    test::RecordingPill pill(rig.ctx);
    const QList<PeekAsk>& cards = pill.asks;
    const QStringList& retracted = pill.retracted;
    EXPECT_FALSE(QCoro::waitFor(rig.machine->approve(ask))) << "nobody answered";
    ASSERT_EQ(cards.size(), 1);
    const PeekAsk& card = cards[0];
    EXPECT_EQ(card.title, "Run this command?");
    EXPECT_EQ(card.sub, "ls -la");
    EXPECT_EQ(card.yes, "Run");
    EXPECT_EQ(card.no, "Don't run");
    EXPECT_TRUE(card.hold);
    EXPECT_TRUE(card.urgent) << "it shows over the open panel the assistant is asked from";
    EXPECT_EQ(retracted, QStringList{card.id});

    auto pending = rig.machine->approve(ask);
    cards.last().approve();
    EXPECT_TRUE(QCoro::waitFor(std::move(pending)));
    auto denied = rig.machine->approve(ask);
    cards.last().deny();
    cards.last().approve();
    EXPECT_FALSE(QCoro::waitFor(std::move(denied))) << "the first answer wins";
}

TEST(LinuxMachine, AppsAreFoundByTheirEntriesAndLinksOpenOnlyOverTheWeb) {
    MachineRig rig;
    const auto app = QCoro::waitFor(rig.machine->findApp("firefox"));
    ASSERT_TRUE(app);
    EXPECT_EQ(*app, (MachineHost::App{"firefox-esr.desktop", "Firefox ESR", "firefox-esr %u"}));
    EXPECT_TRUE(QCoro::waitFor(rig.machine->openApp(*app)));
    EXPECT_EQ(rig.apps->launched, QStringList{"firefox-esr.desktop"});
    EXPECT_FALSE(QCoro::waitFor(rig.machine->findApp("spreadsheet")));

    EXPECT_TRUE(QCoro::waitFor(rig.machine->openURL(QUrl("https://example.org/a b"))));
    EXPECT_EQ(rig.urls.opened, QStringList{"https://example.org/a%20b"});
    EXPECT_FALSE(QCoro::waitFor(rig.machine->openURL(QUrl("file:///etc/passwd"))));
}

TEST(DesktopApps, SpokenNamesMatchNamesThenProgramsThenKindsThenBeginnings) {
    const QList<DesktopApps::Entry> list = MachineApps().list;
    struct Case {
        const char* said;
        const char* id;
    };
    for (const Case& c : {Case{"Files", "org.gnome.Nautilus.desktop"}, Case{"visual-studio code", "code.desktop"},
                          Case{"nautilus", "org.gnome.Nautilus.desktop"}, Case{"code", "code.desktop"},
                          Case{"web browser", "firefox-esr.desktop"}, Case{"Visual", "code.desktop"},
                          Case{"firefox", "firefox-esr.desktop"}}) {
        const auto found = DesktopApps::match(list, c.said);
        ASSERT_TRUE(found) << c.said;
        EXPECT_EQ(found->id, c.id) << c.said;
    }
    EXPECT_FALSE(DesktopApps::match(list, " - "));
    EXPECT_FALSE(DesktopApps::match(list, "gimp"));
}

TEST(LinuxMachine, TheRoastDialIsANumberInTheStore) {
    test::TempDir dir;
    VetraStore store(dir.path());
    RoastSetting roast(store);
    EXPECT_EQ(roast.roastLevel(), RoastLevel::normal);
    roast.setRoastLevel(RoastLevel::spicy);
    EXPECT_EQ(store["roastLevel"], JSONValue(3));
    EXPECT_EQ(roast.roastLevel(), RoastLevel::spicy);
}
