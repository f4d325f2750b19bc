#include "VetraNative/Platform/ProcFS.h"

#include "VetraCore/Terminal/TerminalHost.h"

#include "Support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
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

// A listing as ps prints one: the parent and the start time from the stat line (clock ticks
// after the boot), the arguments joined by spaces, a process without arguments by its name in
// brackets; a process whose stat line does not read (gone meanwhile) is left out.
TEST(ProcFSListing, ReadsParentStartAndCommandOfEveryProcess) {
    test::TempDir root;
    root.write(QStringLiteral("stat"), "cpu  1 2 3 4\nintr 5\nbtime 1700000000\nprocesses 9\n");
    const long hz = ::sysconf(_SC_CLK_TCK);
    const QByteArray startTicks = QByteArray::number(qint64(hz) * 25 + hz / 2);
    root.write(QStringLiteral("31/stat"),
               "31 (claude code) S 7 31 31 34816 31 0 0 0 0 0 1 2 0 0 20 0 3 0 " + startTicks + " 100 200\n");
    root.write(QStringLiteral("31/cmdline"), QByteArray("claude\0--resume\0x y\0", 20));
    root.write(QStringLiteral("2/stat"), "2 (kthreadd) S 0 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 3 0 0\n");
    root.write(QStringLiteral("2/cmdline"), "");
    root.write(QStringLiteral("40/stat"), "garbage\n");
    root.write(QStringLiteral("40/cmdline"), QByteArray("claude\0", 7));

    const QList<ProcLine> listing = ProcFS::listing(root.path());
    ASSERT_EQ(listing.size(), 2);
    EXPECT_EQ(listing[0], (ProcLine{2, 0, 1'700'000'000'000.0 + 3000.0 / double(hz), QStringLiteral("[kthreadd]")}));
    EXPECT_EQ(listing[1], (ProcLine{31, 7, 1'700'000'025'500.0, QStringLiteral("claude --resume x y")}));

    // Without the boot time the start cannot be told; the rest still reads.
    root.write(QStringLiteral("stat"), "cpu  1 2 3 4\n");
    const QList<ProcLine> noBoot = ProcFS::listing(root.path());
    ASSERT_EQ(noBoot.size(), 2);
    EXPECT_EQ(noBoot[1].startedAt, std::nullopt);
    EXPECT_EQ(noBoot[1].command, QStringLiteral("claude --resume x y"));
}

TEST(ProcFSListing, ListsAProcessWithItsParentCommandAndStart) {
    const double before = double(QDateTime::currentMSecsSinceEpoch());
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const double after = double(QDateTime::currentMSecsSinceEpoch());
    const qint32 pid = qint32(child.processId());

    const QList<ProcLine> listing = ProcFS::listing();
    const auto it = std::find_if(listing.begin(), listing.end(), [&](const ProcLine& l) { return l.pid == pid; });
    child.kill();
    child.waitForFinished();
    ASSERT_NE(it, listing.end());
    EXPECT_EQ(it->ppid, qint32(::getpid()));
    EXPECT_EQ(it->command, QStringLiteral("/bin/sleep 30"));
    ASSERT_TRUE(it->startedAt.has_value());
    // The kernel gives the boot time in whole seconds, so a start may read up to one early.
    EXPECT_GE(*it->startedAt, before - 1000);
    EXPECT_LE(*it->startedAt, after + 1000);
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
