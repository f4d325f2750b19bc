#include "VetraCore/Support/ChildProcess.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace vetra;
using vetra::test::ScopedEnv;
using vetra::test::TempDir;

namespace {

const QString sh = QStringLiteral("/bin/sh");

ChildProcess::Result shell(const QString& script, double timeout = 10, bool mergeErr = false) {
    return ChildProcess::run(sh, {QStringLiteral("-c"), script}, std::nullopt, std::nullopt, timeout,
                             mergeErr);
}

// True once the process is gone (or only a zombie waiting for its new parent), within 5 s.
bool vanishes(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (::kill(pid, 0) != 0) return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close > 0 && line.mid(close + 2, 1) == "Z") return true;
        }
        QThread::msleep(10);
    }
    return false;
}

} // namespace

TEST(ChildProcess, ExitCodeAndOutput) {
    const auto r = shell(QStringLiteral("echo word; echo oops >&2; exit 3"));
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit, 3);
    EXPECT_EQ(r.out, "word\n");
    EXPECT_EQ(r.err, "oops\n");
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(shell(QStringLiteral("true")).ok());
}

TEST(ChildProcess, TimeOutKillsTheWholeGroup) {
    TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("grandchild.pid"));
    QElapsedTimer clock;
    clock.start();
    const auto r = shell(QStringLiteral("sleep 30 & echo $! > '%1'; echo started; wait").arg(pidFile), 1);
    EXPECT_LT(clock.elapsed(), 20'000); // far below the 30 s the child would sleep
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exit, 137);
    EXPECT_EQ(r.out, "started\n");
    EXPECT_FALSE(r.ok());
    const pid_t grandchild = dir.read(QStringLiteral("grandchild.pid")).trimmed().toInt();
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(vanishes(grandchild));
}

TEST(ChildProcess, OutputIsCappedWhileTheChildRunsToItsEnd) {
    // 3 MiB on each stream: the child only finishes (and writes its marker) when never blocked.
    TempDir dir;
    const QString marker = dir.file(QStringLiteral("finished"));
    const auto r = shell(QStringLiteral("head -c 3145728 /dev/zero | tr '\\0' a; "
                                        "head -c 3145728 /dev/zero | tr '\\0' b >&2; touch '%1'")
                             .arg(marker),
                         60);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out.size(), ChildProcess::cap);
    EXPECT_EQ(r.out, QString(ChildProcess::cap, QLatin1Char('a')));
    EXPECT_EQ(r.err, QString(ChildProcess::cap, QLatin1Char('b')));
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(ChildProcess, MergedErrorGoesToOutputInOrder) {
    const auto r = shell(QStringLiteral("echo a; echo b >&2; echo c"), 10, true);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out, "a\nb\nc\n");
    EXPECT_EQ(r.err, "");
}

TEST(ChildProcess, StandardInputIsEmpty) {
    const auto r = shell(QStringLiteral("cat; echo done"), 10);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "done\n");
}

TEST(ChildProcess, EnvironmentGivenOrInherited) {
    const auto only =
        ChildProcess::run(QStringLiteral("/usr/bin/env"), {}, QMap<QString, QString>{{"ONLY", "one"}});
    EXPECT_EQ(only.out, "ONLY=one\n");
    ScopedEnv inherited("CHILD_PROCESS_TEST_VALUE", QByteArray("from parent"));
    const auto parent = shell(QStringLiteral("printf %s \"$CHILD_PROCESS_TEST_VALUE\""));
    EXPECT_EQ(parent.out, "from parent");
}

TEST(ChildProcess, WorkingFolder) {
    TempDir dir;
    const auto r =
        ChildProcess::run(sh, {QStringLiteral("-c"), QStringLiteral("pwd -P")}, std::nullopt, dir.path());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out.trimmed(), QFileInfo(dir.path()).canonicalFilePath());
    const auto missing = ChildProcess::run(sh, {QStringLiteral("-c"), QStringLiteral("true")}, std::nullopt,
                                           dir.file(QStringLiteral("no-such-folder")));
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.exit, -1);
    EXPECT_FALSE(missing.err.isEmpty());
}

TEST(ChildProcess, ProgramsThatCannotStart) {
    TempDir dir;
    const QString notExecutable = dir.write(QStringLiteral("plain.txt"), "echo hi\n");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/no/such/program"), QStringLiteral("No such file or directory")},
        // A bare name is a path relative to the working folder, never looked up on PATH.
        {QStringLiteral("sh"), QStringLiteral("No such file or directory")},
        {notExecutable, QStringLiteral("Permission denied")},
    };
    for (const auto& [program, message] : cases) {
        const auto r = ChildProcess::run(program, {QStringLiteral("-c"), QStringLiteral("true")});
        EXPECT_FALSE(r.started) << program.toStdString();
        EXPECT_EQ(r.exit, -1);
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.timedOut);
    }
}

TEST(ChildProcess, EndedBySignal) {
    const std::pair<QString, int> cases[] = {
        {"kill -TERM $$", 143}, {"kill -KILL $$", 137}, {"kill -INT $$", 130}};
    for (const auto& [script, exit] : cases) {
        const auto r = shell(script);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exit, exit) << script.toStdString();
        EXPECT_FALSE(r.timedOut);
    }
}

TEST(ChildProcess, DescendantHoldingThePipeDoesNotHoldTheRun) {
    const auto r = shell(QStringLiteral("sleep 30 & echo $!"), 20);
    EXPECT_TRUE(r.ok());
    const pid_t leftover = r.out.trimmed().toInt();
    ASSERT_GT(leftover, 0);
    ::kill(leftover, SIGKILL);
}

TEST(ChildProcess, OnlyStandardDescriptorsAreInherited) {
    const int open = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(open, 3);
    const auto r = shell(QStringLiteral("ls /proc/$$/fd"));
    ::close(open);
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), (QStringList{"0", "1", "2"}));
}

TEST(ChildProcess, StartsWithDefaultSignalsWhateverTheAppIgnoresOrBlocks) {
    // An ignored signal survives exec, so a child of an app that ignores SIGTERM could not be
    // stopped by the time-out or by the user; a blocked one would be held the same way.
    struct sigaction ignore = {}, oldInt = {}, oldTerm = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGTERM, &ignore, &oldTerm);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &block, &oldMask);
    const auto r = ChildProcess::run(QStringLiteral("/bin/cat"), {QStringLiteral("/proc/self/status")});
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);

    ASSERT_TRUE(r.ok());
    // The C library keeps its own two real-time signals (32 and 33) ignored in every child,
    // so only the standard signals 1 to 31 are compared.
    const auto standard = [&](const char* field) -> std::optional<quint64> {
        for (const QString& line : r.out.split(u'\n'))
            if (line.startsWith(QLatin1String(field))) {
                bool ok = false;
                const quint64 mask = line.section(u':', 1).trimmed().toULongLong(&ok, 16);
                if (ok) return mask & 0x7fffffffULL;
            }
        return std::nullopt;
    };
    EXPECT_EQ(standard("SigIgn:"), 0u);
    EXPECT_EQ(standard("SigBlk:"), 0u);
}

TEST(ChildProcess, InvalidUtf8IsReplaced) {
    const auto r = shell(QStringLiteral("printf 'a\\377b'"));
    EXPECT_EQ(r.out, QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
}

TEST(ChildProcess, ArgumentsArePassedUnchanged) {
    const auto r =
        ChildProcess::run(sh, {QStringLiteral("-c"), QStringLiteral("printf '[%s]' \"$@\""),
                               QStringLiteral("zero"), QStringLiteral("a b"), QStringLiteral("$HOME;*")});
    EXPECT_EQ(r.out, "[a b][$HOME;*]");
}

TEST(ChildProcess, RunsFromSeveralThreadsAtOnce) {
    QList<QThread*> threads;
    QList<ChildProcess::Result> results(6);
    for (int i = 0; i < 6; ++i) {
        threads.append(QThread::create([&results, i] {
            results[i] = shell(QStringLiteral("sleep 0.2; echo %1; echo e%1 >&2").arg(i));
        }));
        threads.last()->start();
    }
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(results[i].ok());
        EXPECT_EQ(results[i].out, QStringLiteral("%1\n").arg(i));
        EXPECT_EQ(results[i].err, QStringLiteral("e%1\n").arg(i));
    }
}
