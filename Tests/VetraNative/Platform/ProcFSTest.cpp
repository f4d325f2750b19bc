#include "VetraNative/Platform/ProcFS.h"

#include "VetraCore/Terminal/TerminalHost.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <unistd.h>

using namespace vetra;

namespace {

TEST(ProcFSTty, DecodesTerminalNumbers) {
    EXPECT_EQ(ProcFS::ttyName(0), std::nullopt);
    EXPECT_EQ(ProcFS::ttyName((136 << 8) | 3), QStringLiteral("pts/3"));
    EXPECT_EQ(ProcFS::ttyName((137 << 8) | 1), QStringLiteral("pts/257"));
    // Minor numbers above 255 live in the high bits.
    EXPECT_EQ(ProcFS::ttyName((136 << 8) | (1 << 20)), QStringLiteral("pts/256"));
    EXPECT_EQ(ProcFS::ttyName((4 << 8) | 2), QStringLiteral("tty2"));
    EXPECT_EQ(ProcFS::ttyName((4 << 8) | 64), QStringLiteral("ttyS0"));
}

TEST(ProcFSTable, KnowsThisProcessAndItsParent) {
    const auto table = ProcFS::table();
    const qint32 self = qint32(::getpid());
    ASSERT_TRUE(table.contains(self));
    EXPECT_EQ(table.value(self).ppid, qint32(::getppid()));
    EXPECT_EQ(table.value(self).comm, QCoreApplication::applicationFilePath());
    EXPECT_EQ(ProcFS::cwd(self), QDir::currentPath());
    EXPECT_TRUE(ProcFS::commandLine(self)->startsWith(QCoreApplication::arguments().first()));
    EXPECT_EQ(ProcFS::cwd(-5), std::nullopt);
}

// Without a readable executable link (another user's process) only the process's own account of
// itself is left. A path in it is what that process chose, and the tmux server's binary is run by
// its path, so only the file name is kept: it still names the host.
TEST(ProcFSTable, ANameThatAProcessGaveItselfIsNeverAPath) {
    struct Case {
        const char* args; // "|" between arguments
        const char* comm;
    };
    const Case cases[] = {
        {"/home/other/bin/tmux|new-session|", "tmux"},
        {"-/home/other/tmux|", "tmux"},
        {"/usr/bin/kitty|", "kitty"},
        {"-zsh|", "-zsh"},
        {"sshd: me@pts/0|", "sshd: me@pts/0"},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        root.write(QStringLiteral("4242/stat"), "4242 (x) S 7 4242 4242 34816 0 0\n");
        root.write(QStringLiteral("4242/cmdline"), QByteArray(c.args).replace('|', '\0'));
        const ProcTable table = ProcFS::table(root.path());
        ASSERT_TRUE(table.contains(4242));
        EXPECT_EQ(table.value(4242).comm, QString::fromUtf8(c.comm)) << c.args;
        EXPECT_EQ(table.value(4242).ppid, 7);
    }
}

// A script named like a host is still recognised by that name, but the row says the name
// came from the process's arguments, so nothing runs it as a program.
TEST(ProcFSTable, AScriptRunByAnInterpreterIsMarkedAsSuch) {
    struct Case {
        const char* exe;
        const char* args; // "|" between arguments
        const char* comm;
        bool byScript;
    };
    const Case cases[] = {
        {"/usr/bin/python3.11", "python3|-u|/tmp/x/tmux|new-session|", "/tmp/x/tmux", true},
        {"/usr/bin/node", "node|/home/o/tmux|", "/home/o/tmux", true},
        {"/usr/bin/tmux", "tmux|new-session|", "/usr/bin/tmux", false},
        {"/usr/bin/perl", "perl|", "/usr/bin/perl", false},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        root.write(QStringLiteral("4242/stat"), "4242 (x) S 7 4242 4242 34816 0 0\n");
        root.write(QStringLiteral("4242/cmdline"), QByteArray(c.args).replace('|', '\0'));
        ASSERT_TRUE(QFile::link(QString::fromUtf8(c.exe), root.file(QStringLiteral("4242/exe"))));
        const ProcRow row = ProcFS::table(root.path()).value(4242);
        EXPECT_EQ(row.comm, QString::fromUtf8(c.comm)) << c.args;
        EXPECT_EQ(row.byScript, c.byScript) << c.args;
    }
}

} // namespace

namespace {

// Terminator is a Python program: the script, not the interpreter, names the host.
TEST(ProcFSTable, ScriptsRunByAnInterpreterGoByTheScriptsName) {
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "needs python3";
    test::TempDir tmp;
    const QString script = tmp.write(QStringLiteral("terminator"), "import time\ntime.sleep(60)\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), script});
    ASSERT_TRUE(p.waitForStarted());
    // The start is reported as soon as exec has closed the child's descriptors, a moment
    // before the kernel fills in its argument list: look until the arguments are there.
    ProcRow row;
    QElapsedTimer waited;
    waited.start();
    do {
        row = ProcFS::table().value(qint32(p.processId()));
        if (row.comm == script) break;
        QThread::msleep(5);
    } while (waited.elapsed() < 5000);
    EXPECT_EQ(row.comm, script);
    EXPECT_EQ(TerminalHost::appFromComm(row.comm)->kind, HostKind::terminator);
    p.kill();
    p.waitForFinished();
}

} // namespace
