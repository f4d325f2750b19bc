#include "VetraCore/Approve/HookInstaller.h"

#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

using namespace vetra;
using HookConfig::Target;

namespace {

const QString helper = QStringLiteral("/opt/pindle/pindle-approve");

QByteArray claudeEntryFile(const QString& command = QStringLiteral("'/opt/pindle/pindle-approve' claude")) {
    return "{\n  \"hooks\": {\n    \"PermissionRequest\": [\n      {\n        \"hooks\": [\n          {\n"
           "            \"command\": \"" +
           command.toUtf8() +
           "\",\n            \"timeout\": 120,\n            \"type\": \"command\"\n          }\n        ]\n"
           "      }\n    ]\n  }\n}\n";
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

struct HomeFixture : ::testing::Test {
    test::TempDir home;
    Target claude = Target::claude(home.path());
    Target grok = Target::grok(home.path());
    QString rel(const Target& t) const { return t.path.mid(home.path().size() + 1); }
};

TEST(HookConfigTargets, FourAgentsInOrder) {
    const auto all = Target::all(QStringLiteral("/h"));
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].path, QStringLiteral("/h/.claude/settings.json"));
    EXPECT_EQ(all[1].path, QStringLiteral("/h/.codex/hooks.json"));
    EXPECT_EQ(all[2].path, QStringLiteral("/h/.grok/hooks/pindle.json"));
    EXPECT_EQ(all[2].matcher, QStringLiteral("permission_prompt"));
    EXPECT_TRUE(all[2].ownsFile);
    EXPECT_EQ(all[3].event, QStringLiteral("Notification"));
    EXPECT_EQ(all[3].timeout, 10000);
    EXPECT_EQ(HookInstaller::backupPath(all[0]), QStringLiteral("/h/.claude/settings.json.pindle-backup"));
}

TEST(HookConfigCommand, AShellReadsThePathAsOneArgument) {
    const QString odd = QStringLiteral("/tmp/it's a \"tool\" $HOME/pindle-approve");
    const QString command = HookConfig::command(odd, ApproveWire::Agent::codex);
    EXPECT_EQ(
        HookConfig::command(QStringLiteral("/Applications/Tools/pindle-approve"), ApproveWire::Agent::claude),
        QStringLiteral("'/Applications/Tools/pindle-approve' claude"));
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + command});
    ASSERT_TRUE(sh.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), odd + QStringLiteral("\ncodex\n"));
}

TEST(HookConfigCommand, TheToolsPathReadsBackFromTheCommand) {
    const QString paths[] = {QStringLiteral("/usr/bin/pindle-approve"), QStringLiteral("/opt/it's \"my\" tools/pindle-approve"),
                             QStringLiteral("/tmp/a b/pindle-approve'"), QStringLiteral("/x/''/pindle-approve")};
    for (const QString& path : paths)
        for (ApproveWire::Agent agent : {ApproveWire::Agent::claude, ApproveWire::Agent::gemini})
            EXPECT_EQ(HookConfig::helperOf(HookConfig::command(path, agent)), path) << qPrintable(path);
    // Commands in any other form are not ours to read.
    const QString others[] = {QStringLiteral("pindle-approve claude"), QStringLiteral("'/usr/bin/pindle-approve'"),
                              QStringLiteral("'/usr/bin/pindle-approve' claude --debug"), QStringLiteral("'' claude"),
                              QStringLiteral("'/usr/bin/pindle-approve claude"), QString()};
    for (const QString& other : others) EXPECT_EQ(HookConfig::helperOf(other), std::nullopt) << qPrintable(other);
}

TEST(HookConfigEdits, InstalledCommandsListTheAppsHooksOnly) {
    const Target t = Target::claude(QStringLiteral("/home/u"));
    const QByteArray settings = R"({"hooks":{"PermissionRequest":[
        {"hooks":[{"type":"command","command":"other-tool"},{"type":"command","command":"'/a/pindle-approve' claude"}]},
        {"hooks":[{"type":"command","command":"'/b/pindle-approve' claude"}]}],
        "Notification":[{"hooks":[{"type":"command","command":"'/c/pindle-approve' claude"}]}]}})";
    EXPECT_EQ(HookConfig::installedCommands(settings, t),
              (QStringList{QStringLiteral("'/a/pindle-approve' claude"), QStringLiteral("'/b/pindle-approve' claude")}));
    EXPECT_TRUE(HookConfig::installedCommands(QByteArray("not json"), t).isEmpty());
    EXPECT_TRUE(HookConfig::installedCommands(std::nullopt, t).isEmpty());
}

TEST(HookConfigEdits, InstallRemoveAndCheck) {
    const Target t = Target::claude(QStringLiteral("/h"));
    struct Case {
        const char* name;
        std::optional<QByteArray> old;
        QByteArray installed;
        std::optional<QByteArray> removed;
        bool wasInstalled;
    };
    const QByteArray other =
        R"({"hooks":{"PermissionRequest":[{"hooks":[{"type":"command","command":"other"}]}]}})";
    const QByteArray otherPretty =
        "{\n  \"hooks\": {\n    \"PermissionRequest\": [\n      {\n        \"hooks\": [\n"
        "          {\n            \"command\": \"other\",\n            \"type\": \"command\"\n"
        "          }\n        ]\n      }\n    ]\n  }\n}\n";
    const Case cases[] = {
        {"no file", std::nullopt, claudeEntryFile(), QByteArray("{}\n"), false},
        {"blank file", QByteArray(" \n\t\r\n"), claudeEntryFile(), QByteArray("{}\n"), false},
        {"older entry of ours", claudeEntryFile(QStringLiteral("'/old/pindle-approve' claude")),
         claudeEntryFile(), QByteArray("{}\n"), true},
        {"another hook stays", other, QByteArray(), otherPretty, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HookConfig::isInstalled(c.old, t), c.wasInstalled) << c.name;
        const QByteArray in = HookConfig::install(c.old, t, helper);
        if (!c.installed.isEmpty()) {
            EXPECT_EQ(in, c.installed) << c.name;
        }
        EXPECT_TRUE(HookConfig::isInstalled(in, t)) << c.name;
        EXPECT_EQ(HookConfig::install(in, t, helper), in) << c.name << ": installing twice leaves one entry";
        EXPECT_EQ(HookConfig::remove(in, t), c.removed) << c.name;
        EXPECT_EQ(HookConfig::remove(c.old, t), c.removed) << c.name;
    }
}

TEST(HookConfigEdits, OtherKeysAndNumbersAreKeptExactly) {
    const Target t = Target::claude(QStringLiteral("/h"));
    const QByteArray old =
        R"({"model":"opus","big":9007199254740993,"ratio":1.50,"hooks":{"PermissionRequest":[)"
        R"({"matcher":"*","hooks":[{"type":"command","command":"audit"},{"type":"command","command":"'/x/pindle-approve' claude"}]}],)"
        R"("Stop":[{"hooks":[]}]}})";
    const QByteArray out = HookConfig::install(old, t, helper);
    const auto parsed = PlainJSON::parse(out.toStdString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->find("big")->text(), "9007199254740993");
    EXPECT_EQ(parsed->find("ratio")->text(), "1.50");
    EXPECT_TRUE(out.endsWith("}\n"));
    EXPECT_TRUE(out.indexOf("\"big\"") < out.indexOf("\"hooks\"")); // sorted keys
    EXPECT_FALSE(out.contains("\\/"));
    const PlainJSON& entries = *parsed->find("hooks")->find("PermissionRequest");
    ASSERT_EQ(entries.items().size(), 2u);
    // The mixed entry keeps the other command and its matcher; ours comes last.
    EXPECT_EQ(entries.items()[0].find("matcher")->text(), "*");
    ASSERT_EQ(entries.items()[0].find("hooks")->items().size(), 1u);
    EXPECT_EQ(entries.items()[0].find("hooks")->items()[0].find("command")->text(), "audit");
    EXPECT_EQ(entries.items()[1].find("hooks")->items()[0].find("command")->text(),
              "'/opt/pindle/pindle-approve' claude");
    EXPECT_TRUE(parsed->find("hooks")->find("Stop"));
}

TEST(HookConfigEdits, GrokAndGeminiEntries) {
    const QByteArray grok = HookConfig::install(std::nullopt, Target::grok(QStringLiteral("/h")), helper);
    EXPECT_TRUE(grok.contains("\"matcher\": \"permission_prompt\""));
    EXPECT_TRUE(grok.contains("\"Notification\""));
    EXPECT_EQ(HookConfig::remove(grok, Target::grok(QStringLiteral("/h"))), std::nullopt); // delete the file
    const QByteArray gemini = HookConfig::install(std::nullopt, Target::gemini(QStringLiteral("/h")), helper);
    EXPECT_TRUE(gemini.contains("\"timeout\": 10000"));
    EXPECT_TRUE(gemini.contains("'/opt/pindle/pindle-approve' gemini"));
}

TEST(HookConfigEdits, UnreadableContentIsNeverEdited) {
    const Target t = Target::claude(QStringLiteral("/h"));
    for (const QByteArray& bad : {QByteArray("[1,2]"), QByteArray("{\"a\":"), QByteArray("\"text\"")}) {
        EXPECT_THROW(HookConfig::install(bad, t, helper), HookConfig::Failure) << bad.constData();
        EXPECT_THROW(HookConfig::remove(bad, t), HookConfig::Failure) << bad.constData();
        EXPECT_FALSE(HookConfig::isInstalled(bad, t));
    }
    try {
        HookConfig::install(QByteArray("nope"), t, helper);
    } catch (const HookConfig::Failure& f) {
        EXPECT_EQ(f.path, t.path);
    }
}

TEST_F(HomeFixture, InstallIntoAMissingFileCreatesItWithoutBackup) {
    HookInstaller::install(claude, helper);
    EXPECT_EQ(home.read(rel(claude)), claudeEntryFile());
    EXPECT_FALSE(QFileInfo::exists(HookInstaller::backupPath(claude)));
    EXPECT_EQ(HookInstaller::state(claude), HookInstaller::State::on);
    EXPECT_EQ(modeOf(claude.path), 0600u);
}

TEST_F(HomeFixture, ReinstallAndRemoveKeepTheUsersSettingsAndTheirModes) {
    const QByteArray user =
        R"({"theme":"dark","id":12345678901234567890,"hooks":{"PreToolUse":[{"hooks":[]}]}})";
    home.write(rel(claude), user);
    ::chmod(QFile::encodeName(claude.path).constData(), 0640);
    HookInstaller::install(claude, helper);
    EXPECT_EQ(modeOf(claude.path), 0640u);
    EXPECT_EQ(home.read(rel(claude) + QStringLiteral(".pindle-backup")), user);
    EXPECT_EQ(modeOf(HookInstaller::backupPath(claude)), 0640u);
    const QByteArray once = home.read(rel(claude));
    EXPECT_TRUE(once.contains("12345678901234567890"));
    HookInstaller::install(claude, helper);
    EXPECT_EQ(home.read(rel(claude)), once);
    HookInstaller::remove(claude);
    EXPECT_EQ(HookInstaller::state(claude), HookInstaller::State::off);
    const QByteArray removed = home.read(rel(claude));
    EXPECT_TRUE(removed.contains("\"theme\": \"dark\""));
    EXPECT_TRUE(removed.contains("\"PreToolUse\""));
    EXPECT_TRUE(removed.contains("12345678901234567890"));
    EXPECT_EQ(modeOf(claude.path), 0640u);
}

TEST_F(HomeFixture, RemovingWhatIsNotThereWritesOnlyWhenBytesChange) {
    const QByteArray tidy = "{\n  \"a\": 1\n}\n";
    home.write(rel(claude), tidy);
    HookInstaller::remove(claude);
    EXPECT_FALSE(QFileInfo::exists(HookInstaller::backupPath(claude)));
    home.write(rel(claude), "{\"b\":2,\"a\":1}");
    HookInstaller::remove(claude);
    EXPECT_EQ(home.read(rel(claude)), QByteArray("{\n  \"a\": 1,\n  \"b\": 2\n}\n"));
    EXPECT_TRUE(QFileInfo::exists(HookInstaller::backupPath(claude)));
    // No file at all: nothing happens.
    const Target codex = Target::codex(home.path());
    HookInstaller::remove(codex);
    EXPECT_FALSE(QFileInfo::exists(codex.path));
}

// Turning a hook on and off again and again: the first copy keeps what the user had before
// the app ever changed the file, and each later change keeps the file as it was just before
// it, the newest few only.
TEST_F(HomeFixture, EachChangeKeepsTheFileAsItWasBeforeIt) {
    const QByteArray user = R"({"env":{"TOKEN_LIMIT":"9000"},"model":"opus"})";
    home.write(rel(claude), user);
    ::chmod(QFile::encodeName(claude.path).constData(), 0640);
    const auto copy = [&](int n) {
        const QString path =
            n == 0 ? HookInstaller::backupPath(claude) : HookInstaller::recentBackupPath(claude, n);
        return QFileInfo::exists(path) ? std::optional(home.read(path.mid(home.path().size() + 1)))
                                       : std::nullopt;
    };
    EXPECT_EQ(HookInstaller::nextBackupPath(claude), HookInstaller::backupPath(claude));
    QList<QByteArray> before; // the file just before each change
    for (int change = 0; change < 6; ++change) {
        before.append(home.read(rel(claude)));
        const QString named = HookInstaller::nextBackupPath(claude);
        if (change % 2 == 0)
            HookInstaller::install(claude, helper);
        else
            HookInstaller::remove(claude);
        EXPECT_EQ(home.read(named.mid(home.path().size() + 1)), before.last()) << "change " << change;
    }
    EXPECT_EQ(copy(0), user) << "the first copy is never written again";
    EXPECT_EQ(copy(1), before[5]);
    EXPECT_EQ(copy(2), before[4]);
    EXPECT_EQ(copy(3), before[3]);
    EXPECT_EQ(copy(4), std::nullopt) << "only the newest few are kept";
    EXPECT_EQ(HookInstaller::nextBackupPath(claude), HookInstaller::recentBackupPath(claude, 1));
    EXPECT_EQ(modeOf(HookInstaller::recentBackupPath(claude, 3)), 0640u);
    EXPECT_TRUE(home.read(rel(claude)).contains("TOKEN_LIMIT"));
}

TEST_F(HomeFixture, GroksOwnFileIsDeletedWhenEmpty) {
    HookInstaller::install(grok, helper);
    ASSERT_TRUE(QFileInfo::exists(grok.path));
    HookInstaller::remove(grok);
    EXPECT_FALSE(QFileInfo::exists(grok.path));
    EXPECT_TRUE(home.read(rel(grok) + QStringLiteral(".pindle-backup")).contains("pindle-approve"));
    EXPECT_EQ(HookInstaller::state(grok), HookInstaller::State::off);
}

TEST_F(HomeFixture, AnUnparsableFileIsNeverWritten) {
    home.write(rel(claude), "[\"not\", \"an object\"]");
    EXPECT_EQ(HookInstaller::state(claude), HookInstaller::State::unreadable);
    EXPECT_THROW(HookInstaller::install(claude, helper), HookConfig::Failure);
    EXPECT_THROW(HookInstaller::remove(claude), HookConfig::Failure);
    EXPECT_EQ(home.read(rel(claude)), QByteArray("[\"not\", \"an object\"]"));
    EXPECT_FALSE(QFileInfo::exists(HookInstaller::backupPath(claude)));
}

TEST_F(HomeFixture, AFileThatCannotBeReadIsNeverWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    home.write(rel(claude), "{\"secret\":1}");
    ::chmod(QFile::encodeName(claude.path).constData(), 0200);
    EXPECT_EQ(HookInstaller::state(claude), HookInstaller::State::unreadable);
    EXPECT_THROW(HookInstaller::install(claude, helper), HookConfig::Failure);
    ::chmod(QFile::encodeName(claude.path).constData(), 0600);
    EXPECT_EQ(home.read(rel(claude)), QByteArray("{\"secret\":1}"));
}

TEST_F(HomeFixture, ALinkedSettingsFileStaysALink) {
    const QString real = home.write(QStringLiteral("dotfiles/claude.json"), "{\"a\":1}");
    QDir().mkpath(home.file(QStringLiteral(".claude")));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(claude.path).constData()), 0);
    HookInstaller::install(claude, helper);
    EXPECT_TRUE(QFileInfo(claude.path).isSymLink());
    EXPECT_TRUE(home.read(QStringLiteral("dotfiles/claude.json")).contains("pindle-approve"));
    EXPECT_EQ(HookInstaller::state(claude), HookInstaller::State::on);
}

TEST_F(HomeFixture, AFailedBackupLeavesTheSettingsAlone) {
    home.write(rel(claude), "{\"a\":1}");
    // A folder where the backup should go makes its replacement fail.
    QDir().mkpath(HookInstaller::backupPath(claude) + QStringLiteral("/x"));
    EXPECT_THROW(HookInstaller::install(claude, helper), HookInstaller::Error);
    EXPECT_EQ(home.read(rel(claude)), QByteArray("{\"a\":1}"));
}

} // namespace
