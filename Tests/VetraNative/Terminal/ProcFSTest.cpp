#include "VetraNative/Terminal/ProcFS.h"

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
