#include "VetraNative/Approve/ApproveSetup.h"

#include "Support/ElfFixture.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

using namespace vetra;
using Agent = ApproveWire::Agent;
using State = HookInstaller::State;

namespace {

// A home folder of its own, a hook tool in a folder whose name needs quoting, and a
// confirmation that answers as told and remembers what it was asked.
class ApproveSetupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        helper_ = home_.write(QStringLiteral("apps/it's \"my\" tools/pindle-approve"),
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/ran\"\n");
        QFile::setPermissions(helper_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ApproveSetup make(std::optional<QString> helper) {
        ApproveSetup::Deps deps;
        deps.home = home_.path();
        deps.helperPath = [helper] { return helper; };
        deps.confirm = [this](const ApproveSetup::Question& q) {
            asked_.append(q);
            return answer_;
        };
        return ApproveSetup(deps);
    }

    test::TempDir home_;
    QString helper_;
    bool answer_ = true;
    QList<ApproveSetup::Question> asked_;
};

} // namespace

TEST_F(ApproveSetupFixture, TurningOnAsksThenInstallsACommandAShellRuns) {
    ApproveSetup setup = make(helper_);
    int changed = 0;
    QObject::connect(&setup, &ApproveSetup::changed, [&] { ++changed; });
    setup.refresh(Agent::claude);
    EXPECT_EQ(setup.state(Agent::claude), State::off);

    setup.turnOn(Agent::claude);
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_EQ(asked_[0].title, "Answer Claude Code's permission prompts from the pill?");
    EXPECT_TRUE(asked_[0].body.startsWith("Pindle adds one hook to ~/.claude/settings.json. When Claude Code asks"));
    // There was no settings file: no copy is promised, and none is made.
    EXPECT_TRUE(asked_[0].body.endsWith("Nothing is ever approved without you.")) << asked_[0].body.toStdString();
    EXPECT_EQ(setup.message(Agent::claude),
              (ApproveSetup::Result{true, "Added. It takes effect in Claude Code sessions started from now.", false}));
    EXPECT_EQ(setup.state(Agent::claude), State::on);
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(home_.exists(".claude/settings.json.pindle-backup"));

    // The command written into the settings runs the tool at its odd path with the agent.
    const auto settings = JSONValue::parse(home_.read(".claude/settings.json"));
    ASSERT_TRUE(settings);
    const JSONValue entries = settings->member("hooks")->member("PermissionRequest").value_or(JSONValue());
    ASSERT_EQ(entries.items().size(), 1);
    const JSONValue hooks = entries.items()[0].member("hooks").value_or(JSONValue());
    ASSERT_EQ(hooks.items().size(), 1);
    const auto command = hooks.items()[0].member("command");
    ASSERT_TRUE(command && command->string());
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), *command->string()});
    ASSERT_TRUE(sh.waitForFinished());
    EXPECT_EQ(sh.exitCode(), 0);
    EXPECT_EQ(home_.read(QStringLiteral("apps/it's \"my\" tools/ran")), "claude\n");
}

TEST_F(ApproveSetupFixture, DecliningChangesNothing) {
    const QByteArray before = "{\n  \"theme\": \"dark\"\n}\n";
    home_.write(".claude/settings.json", before);
    answer_ = false;
    ApproveSetup setup = make(helper_);
    setup.turnOn(Agent::claude);
    setup.turnOn(Agent::grok);
    EXPECT_EQ(asked_.size(), 2);
    EXPECT_TRUE(setup.states().empty());
    EXPECT_TRUE(setup.messages().empty());
    EXPECT_EQ(home_.read(".claude/settings.json"), before);
    EXPECT_FALSE(home_.exists(".claude/settings.json.pindle-backup"));
    EXPECT_FALSE(home_.exists(".grok"));
}

TEST_F(ApproveSetupFixture, AMissingHelperBlocksOnlyTurningOn) {
    ApproveSetup setup = make(std::nullopt);
    setup.turnOn(Agent::codex);
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_EQ(setup.message(Agent::codex),
              (ApproveSetup::Result{false, "The helper is missing from this copy of Pindle.", false}));
    EXPECT_EQ(setup.state(Agent::codex), std::nullopt);
    EXPECT_FALSE(home_.exists(".codex"));

    setup.turnOff(Agent::codex);
    EXPECT_EQ(setup.message(Agent::codex),
              (ApproveSetup::Result{true, "Removed. Codex asks only in its terminal again.", false}));
    EXPECT_EQ(setup.state(Agent::codex), State::off);
}

TEST_F(ApproveSetupFixture, OnThenOff) {
    ApproveSetup setup = make(helper_);
    setup.turnOn(Agent::grok);
    EXPECT_EQ(setup.state(Agent::grok), State::on);
    EXPECT_TRUE(home_.exists(".grok/hooks/pindle.json"));
    setup.turnOff(Agent::grok);
    EXPECT_EQ(setup.state(Agent::grok), State::off);
    EXPECT_EQ(setup.message(Agent::grok)->message, "Removed. Grok asks only in its terminal again.");
    EXPECT_FALSE(home_.exists(".grok/hooks/pindle.json"));
    // A later refresh keeps the last outcome.
    setup.refresh(Agent::grok);
    EXPECT_TRUE(setup.message(Agent::grok)->ok);
}

// The dialog names the copy the change is about to make, and that copy then holds the
// file exactly as it was when the user said yes.
TEST_F(ApproveSetupFixture, TheDialogNamesTheCopyThatKeepsTheFileAsItIsNow) {
    const QByteArray user = "{\n  \"theme\": \"dark\"\n}\n";
    home_.write(".codex/hooks.json", user);
    ApproveSetup setup = make(helper_);
    const auto keptAt = [](const QString& body) {
        const QString lead = "The file as it is now is kept at ~/";
        const qsizetype at = body.indexOf(lead);
        return at < 0 ? QString() : body.mid(at + lead.size()).chopped(1);
    };
    for (int round = 0; round < 3; ++round) {
        const QByteArray now = home_.read(".codex/hooks.json");
        setup.turnOn(Agent::codex);
        ASSERT_EQ(asked_.size(), round + 1);
        const QString named = keptAt(asked_.last().body);
        EXPECT_EQ(named,
                  round == 0 ? ".codex/hooks.json.pindle-backup" : ".codex/hooks.json.pindle-backup.1");
        EXPECT_EQ(home_.read(named), now) << "round " << round;
        setup.turnOff(Agent::codex);
    }
    EXPECT_EQ(home_.read(".codex/hooks.json.pindle-backup"), user);
}

TEST_F(ApproveSetupFixture, AnUnreadableFileIsNeverWrittenAndTheRowSaysSo) {
    const QByteArray broken = "{ \"hooks\": [ not json";
    home_.write(".gemini/settings.json", broken);
    ApproveSetup setup = make(helper_);
    setup.refresh(Agent::gemini);
    EXPECT_EQ(setup.state(Agent::gemini), State::unreadable);
    const ApproveSetup::Result want{
        false, "~/.gemini/settings.json is not JSON Pindle can safely edit. Nothing was changed.", false};
    setup.turnOn(Agent::gemini);
    EXPECT_EQ(setup.message(Agent::gemini), want);
    setup.turnOff(Agent::gemini);
    EXPECT_EQ(setup.message(Agent::gemini), want);
    EXPECT_EQ(setup.state(Agent::gemini), State::unreadable);
    EXPECT_EQ(home_.read(".gemini/settings.json"), broken);
    EXPECT_FALSE(home_.exists(".gemini/settings.json.pindle-backup"));
}

TEST_F(ApproveSetupFixture, AFailedWriteGivesTheSystemsReason) {
    // A folder where the backup goes: the backup cannot be written, so neither is the file.
    home_.write(".codex/hooks.json", "{}\n");
    ASSERT_TRUE(QDir().mkpath(home_.file(".codex/hooks.json.pindle-backup/x")));
    ApproveSetup setup = make(helper_);
    setup.turnOn(Agent::codex);
    ASSERT_TRUE(setup.message(Agent::codex));
    EXPECT_EQ(setup.message(Agent::codex),
              (ApproveSetup::Result{false, "Could not write the settings: Is a directory", false}));
    EXPECT_EQ(setup.state(Agent::codex), State::off);
    EXPECT_EQ(home_.read(".codex/hooks.json"), "{}\n");
}

TEST(ApproveSetupQuestion, InTheAgentsOwnTerms) {
    test::TempDir dir;
    const QString home = dir.path();
    dir.write(".codex/hooks.json", "{}\n");
    dir.write(".gemini/settings.json", "{}\n");
    const auto codex = ApproveSetup::question(Agent::codex, home);
    EXPECT_TRUE(codex.body.contains(
        "as usual. Nothing is ever approved without you. Codex asks you to review the new hook the next time it starts. "
        "The file as it is now is kept at ~/.codex/hooks.json.pindle-backup."));
    const auto grok = ApproveSetup::question(Agent::grok, home);
    EXPECT_EQ(grok.title, "Show Grok's permission prompts on the pill?");
    EXPECT_EQ(grok.body, "Pindle adds the hook file ~/.grok/hooks/pindle.json. Grok's hooks cannot answer its prompts, "
                         "so the pill shows that it is waiting and takes you to its terminal to answer.");
    const auto gemini = ApproveSetup::question(Agent::gemini, home + "/");
    EXPECT_TRUE(gemini.body.startsWith("Pindle adds one Notification hook to ~/.gemini/settings.json. Gemini CLI's"));
    EXPECT_TRUE(gemini.body.endsWith("kept at ~/.gemini/settings.json.pindle-backup."));
    EXPECT_EQ(gemini.accept, "Add the hook");
    EXPECT_EQ(gemini.cancel, "Cancel");
    EXPECT_EQ(ApproveSetup::tilde("/home/anabel/x", "/home/ana"), "/home/anabel/x");
}

// A settings file that is not there yet has nothing to keep a copy of, so the question
// promises none; once the file is there, it names the copy.
TEST(ApproveSetupQuestion, PromisesACopyOnlyOfAFileThatIsThere) {
    test::TempDir dir;
    for (const Agent agent : {Agent::claude, Agent::codex, Agent::gemini}) {
        const auto before = ApproveSetup::question(agent, dir.path());
        EXPECT_FALSE(before.body.contains("pindle-backup")) << before.body.toStdString();
        EXPECT_FALSE(before.body.contains("The file as it is now")) << before.body.toStdString();
    }
    dir.write(".claude/settings.json", "{}\n");
    EXPECT_TRUE(ApproveSetup::question(Agent::claude, dir.path())
                    .body.endsWith("The file as it is now is kept at ~/.claude/settings.json.pindle-backup."));
}

TEST(ApproveSetupHelper, OnlyTheToolBesideTheAppCounts) {
    test::TempDir dir;
    const auto tool = [&](const QString& folder, bool executable) {
        const QString p = dir.write(folder + "/pindle-approve", "#!/bin/sh\n");
        QFile::setPermissions(p, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            : QFile::ReadOwner | QFile::WriteOwner);
        return p;
    };
    const QString app = dir.file("app");
    tool("app", false);
    EXPECT_EQ(ApproveSetup::findHelper(app), std::nullopt) << "not executable";
    tool("app", true);
    EXPECT_EQ(ApproveSetup::findHelper(app), app + "/pindle-approve");
    EXPECT_EQ(ApproveSetup::findHelper(app + "/../app/"), app + "/pindle-approve");
    EXPECT_EQ(ApproveSetup::findHelper(dir.file("elsewhere")), std::nullopt);
    EXPECT_EQ(ApproveSetup::findHelper(QString()), std::nullopt);
    // A relative folder would make the hook command depend on the agent's working folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(ApproveSetup::findHelper("app"), std::nullopt);
    QDir::setCurrent(before);
}

// The running app installs only the tool beside itself: a copy on PATH (stale, or someone
// else's) never ends up in the agents' settings. This test's own folder holds no tool.
TEST(ApproveSetupHelper, ACopyOnThePathIsNeverInstalled) {
    test::TempDir dir;
    const QString stale = dir.write("bin/pindle-approve", "#!/bin/sh\n");
    QFile::setPermissions(stale, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/pindle-approve"));
    test::ScopedEnv path("PATH", (dir.file("bin") + ":/usr/bin:/bin").toUtf8());
    Env::resetForTesting();
    const ApproveSetup::Deps deps = ApproveSetup::systemDeps();
    EXPECT_EQ(deps.helperPath(), std::nullopt);

    ApproveSetup::Deps asked = deps;
    asked.home = dir.file("home");
    int questions = 0;
    asked.confirm = [&](const ApproveSetup::Question&) { return ++questions > 0; };
    ApproveSetup setup(asked);
    setup.turnOn(Agent::claude);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(setup.message(Agent::claude)->message, "The helper is missing from this copy of Pindle.");
    EXPECT_FALSE(QFileInfo::exists(dir.file("home/.claude/settings.json")));
    Env::resetForTesting();
}

// The built app finds the built tool with no PATH at all, as `scripts/setup.sh --run` starts it.
TEST(ApproveSetupHelper, TheBuildPutsTheToolBesideTheApp) {
    const QString app = test::builtProgram("VETRA_NATIVE_BIN");
    const QString tool = test::builtProgram("PINDLE_APPROVE_BIN");
    if (app.isEmpty() || tool.isEmpty()) GTEST_SKIP() << "VETRA_NATIVE_BIN or PINDLE_APPROVE_BIN is not set";
    EXPECT_EQ(ApproveSetup::findHelper(QFileInfo(app).absolutePath()), QDir::cleanPath(tool));
}

TEST_F(ApproveSetupFixture, RepairPointsHooksWhoseToolIsGoneAtThisCopysTool) {
    const QString gone = home_.file(QStringLiteral("old build/Sources/VetraNative/pindle-approve"));
    const QString other = home_.write(QStringLiteral("other/pindle-approve"), "#!/bin/sh\n");
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto settingsWith = [](const QString& event, const QStringList& commands) {
        QByteArray hooks;
        for (const QString& c : commands) {
            if (!hooks.isEmpty()) hooks += ',';
            hooks += R"({"hooks":[{"type":"command","command":)" +
                     QJsonDocument(QJsonArray{c}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}]}";
        }
        return R"({"model":"keep me","hooks":{")" + event.toUtf8() + R"(":[)" + hooks + "]}}";
    };
    struct Case {
        const char* what;
        QStringList commands; // the app's hook commands in Claude Code's settings
        bool repaired;
    };
    const Case cases[] = {
        {"the tool is gone", {HookConfig::command(gone, Agent::claude)}, true},
        {"the tool still runs", {HookConfig::command(other, Agent::claude)}, false},
        {"one of two still runs", {HookConfig::command(gone, Agent::claude), HookConfig::command(other, Agent::claude)},
         false},
        {"a command of the user's own form", {QStringLiteral("exec pindle-approve claude")}, false},
        {"no hook", {}, false},
    };
    for (const Case& c : cases) {
        home_.write(QStringLiteral(".claude/settings.json"), settingsWith(QStringLiteral("PermissionRequest"), c.commands));
        ApproveSetup setup = make(helper_);
        const QList<Agent> repaired = setup.repair();
        EXPECT_EQ(repaired, c.repaired ? QList<Agent>{Agent::claude} : QList<Agent>{}) << c.what;
        const QByteArray after = home_.read(QStringLiteral(".claude/settings.json"));
        const QStringList commands = HookConfig::installedCommands(after, setup.target(Agent::claude));
        if (c.repaired) {
            EXPECT_EQ(commands, QStringList{HookConfig::command(helper_, Agent::claude)}) << c.what;
            EXPECT_TRUE(after.contains("keep me")) << c.what;
            EXPECT_EQ(setup.state(Agent::claude), State::on) << c.what;
        } else {
            EXPECT_EQ(commands, c.commands) << c.what;
        }
        EXPECT_TRUE(asked_.isEmpty()) << c.what; // the user had already said yes
    }
    // Without a tool of its own this copy changes nothing.
    home_.write(QStringLiteral(".claude/settings.json"),
                settingsWith(QStringLiteral("PermissionRequest"), {HookConfig::command(gone, Agent::claude)}));
    ApproveSetup bare = make(std::nullopt);
    EXPECT_TRUE(bare.repair().isEmpty());
    EXPECT_EQ(HookConfig::installedCommands(home_.read(QStringLiteral(".claude/settings.json")),
                                            bare.target(Agent::claude)),
              QStringList{HookConfig::command(gone, Agent::claude)});
}

// A copy installed from build 5 meets hooks left by other copies of the app and by other
// programs: it takes over from the gone and the older ones only, and says so on the row.
TEST_F(ApproveSetupFixture, RepairTakesOverFromOlderCopiesOnly) {
    using Owner = ApproveSetup::Owner;
    struct Case {
        const char* what;
        std::optional<Owner> owner; // whose the tool the hook runs is; nothing: not the app's
        bool moved;
    };
    const Case cases[] = {
        {"an older installed copy", Owner{4, true}, true},
        {"an older build folder", Owner{4, false}, true},
        {"a build folder of the same build", Owner{5, false}, true},
        {"another installed copy of the same build", Owner{5, true}, false},
        {"a newer build folder", Owner{6, false}, false},
        {"a newer installed copy", Owner{6, true}, false},
        {"another program's tool", std::nullopt, false},
    };
    const QString old = home_.write(QStringLiteral("old copy/bin/pindle-approve"), "#!/bin/sh\n");
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const Case& c : cases) {
        QDir(home_.file(QStringLiteral(".claude"))).removeRecursively();
        const QByteArray before = R"({"model":"keep me","hooks":{"PermissionRequest":[{"hooks":[{"type":"command","command":)" +
                                  QJsonDocument(QJsonArray{HookConfig::command(old, Agent::claude)})
                                      .toJson(QJsonDocument::Compact)
                                      .mid(1)
                                      .chopped(1) +
                                  "}]}]}}";
        home_.write(QStringLiteral(".claude/settings.json"), before);
        ApproveSetup::Deps deps;
        deps.home = home_.path();
        deps.helperPath = [this] { return std::optional<QString>(helper_); };
        QStringList asked;
        deps.ownerOf = [&](const QString& tool) {
            asked << tool;
            return c.owner;
        };
        deps.self = Owner{5, true};
        ApproveSetup setup(deps);
        EXPECT_EQ(setup.repair(), c.moved ? QList<Agent>{Agent::claude} : QList<Agent>{}) << c.what;
        EXPECT_EQ(asked, QStringList{old}) << c.what;
        const QByteArray after = home_.read(QStringLiteral(".claude/settings.json"));
        const QStringList commands = HookConfig::installedCommands(after, setup.target(Agent::claude));
        if (c.moved) {
            EXPECT_EQ(commands, QStringList{HookConfig::command(helper_, Agent::claude)}) << c.what;
            EXPECT_TRUE(after.contains("keep me")) << c.what;
            // The file as it was is kept, as for any change the app makes.
            EXPECT_EQ(home_.read(QStringLiteral(".claude/settings.json.pindle-backup")), before) << c.what;
            ASSERT_TRUE(setup.message(Agent::claude)) << c.what;
            EXPECT_EQ(setup.message(Agent::claude)->message,
                      QStringLiteral("Moved to this copy's helper; the old one was gone or older."))
                << c.what;
            // Once moved, the next start finds its own tool and says nothing more.
            ApproveSetup next(deps);
            EXPECT_TRUE(next.repair().isEmpty()) << c.what;
            EXPECT_FALSE(next.message(Agent::claude)) << c.what;
        } else {
            EXPECT_EQ(after, before) << c.what;
            EXPECT_FALSE(home_.exists(QStringLiteral(".claude/settings.json.pindle-backup"))) << c.what;
            EXPECT_FALSE(setup.message(Agent::claude)) << c.what;
        }
    }
}

// The system's owner test reads the app's program beside the tool, on disk.
TEST(ApproveSetupOwner, TheProgramBesideTheToolNamesItsCopy) {
    test::TempDir root;
    const auto tool = [&](const QString& folder, const QByteArray& app) {
        const QString path = root.write(folder + QStringLiteral("/pindle-approve"), "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!app.isNull()) root.write(folder + QStringLiteral("/pindle"), app);
        return path;
    };
    root.write(QStringLiteral("prefix/share/applications/app.pindle.Pindle.desktop"), "[Desktop Entry]\n");
    const auto ownerOf = ApproveSetup::systemDeps().ownerOf;
    ASSERT_TRUE(ownerOf);
    using Owner = ApproveSetup::Owner;
    EXPECT_EQ(ownerOf(tool(QStringLiteral("prefix/bin"), test::elfOfBuild("4"))), (Owner{4, true}));
    EXPECT_EQ(ownerOf(tool(QStringLiteral("build/Sources/VetraNative"), test::elfOfBuild("7"))), (Owner{7, false}));
    EXPECT_EQ(ownerOf(tool(QStringLiteral("alone"), QByteArray())), std::nullopt);
    EXPECT_EQ(ownerOf(tool(QStringLiteral("wrapper"), QByteArrayLiteral("#!/bin/sh\nexec true\n"))), std::nullopt);
}
