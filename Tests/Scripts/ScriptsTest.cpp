// The CI scripts say what they saw: over build folders of stand-in tests (ScriptsFixture,
// which crashes, hangs, prints a sanitizer report or fails a parameterised case on demand, and a shell that exits 1
// without a word), scripts/hunt-flaky.sh names every case that failed, how, with the shuffle
// seed of the failing pass, and exits non-zero; scripts/run-suite.sh (the suite runner of
// scripts/test.sh) names a case that failed once and passed when run again as flaky; the
// tests' X wrapper gives a run a session bus of its own, which starts none of the machine's
// services.
#include "Support/RerunCases.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <sched.h>
#include <thread>

using namespace vetra;

namespace {

struct Ran {
    int code = -1;
    QString output;
};

Ran script(const QString& name, const QStringList& args, const QMap<QString, QString>& env = {}) {
    QProcess p;
    auto e = QProcessEnvironment::systemEnvironment();
    // The stand-ins run as written, whatever filter or seed this program was given.
    for (const QString& key : e.keys())
        if (key.startsWith(QLatin1String("GTEST_"))) e.remove(key);
    // A null value takes the variable out of the script's environment.
    for (auto it = env.begin(); it != env.end(); ++it)
        it.value().isNull() ? e.remove(it.key()) : e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A bare name is one of scripts/; a path is from the source root.
    const QString path = name.contains(u'/') ? QStringLiteral(VETRA_SOURCE_ROOT "/") + name
                                             : QStringLiteral(VETRA_SOURCE_ROOT "/scripts/") + name;
    p.start(QStringLiteral("bash"), QStringList{path} + args);
    if (!p.waitForStarted(10000)) return {-1, QStringLiteral("bash did not start")};
    // Far past what the stand-ins take (a few seconds): a script that waits for a hung case
    // forever fails here instead of holding the suite.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return {-1, QStringLiteral("did not end within two minutes:\n") + QString::fromUtf8(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// A build folder whose ctest runs the given stand-ins.
struct StandIns {
    test::TempDir dir;
    QString build = dir.file(QStringLiteral("build"));
    QString state = dir.file(QStringLiteral("state"));
    QByteArray tests;

    // The fixture program under `fault` ("" passes), shuffled as the suite's programs run.
    void program(const char* name, const char* fault) {
        tests += QByteArray("add_test([=[") + name + "]=] \"" VETRA_SCRIPTS_FIXTURE "\" \"--gtest_shuffle\")\n";
        tests += QByteArray("set_tests_properties([=[") + name + "]=] PROPERTIES ENVIRONMENT \"FIXTURE_FAULT=" + fault +
                 ";FIXTURE_STATE=" + state.toUtf8() + "\")\n";
    }
    // The fixture run by a shell script, as the tests' wrappers run their programs: a signal
    // that ends the program reaches ctest as the script's plain exit status.
    void wrapped(const char* name, const char* fault) {
        // "$@"; status=$?; exit $status
        const QByteArray script = "\"\\\"\\$@\\\"; status=\\$?; exit \\$status\"";
        tests += QByteArray("add_test([=[") + name + "]=] \"/bin/bash\" \"-c\" " + script +
                 " \"wrapper\" \"" VETRA_SCRIPTS_FIXTURE "\" \"--gtest_shuffle\")\n";
        tests += QByteArray("set_tests_properties([=[") + name + "]=] PROPERTIES ENVIRONMENT \"FIXTURE_FAULT=" + fault +
                 ";FIXTURE_STATE=" + state.toUtf8() + "\")\n";
    }
    // A program that exits 1 and prints nothing.
    void silent(const char* name) { tests += QByteArray("add_test([=[") + name + "]=] \"/bin/sh\" \"-c\" \"exit 1\")\n"; }
    // A check that passes but leaves a process of its own behind, out of its group.
    void leaving(const char* name) {
        tests += QByteArray("add_test([=[") + name +
                 "]=] \"/bin/sh\" \"-c\" \"setsid sleep 297 >/dev/null 2>&1 </dev/null & echo left\")\n";
    }
    // No GoogleTest program: a check ctest judges by what it prints.
    void printing(const char* name) {
        tests += QByteArray("add_test([=[") + name + "]=] \"/bin/sh\" \"-c\" \"echo all good\")\n";
        tests += QByteArray("set_tests_properties([=[") + name + "]=] PROPERTIES PASS_REGULAR_EXPRESSION \"all good\")\n";
    }
    QString ready() {
        dir.write(QStringLiteral("build/CTestTestfile.cmake"), tests);
        dir.write(QStringLiteral("state/.keep"), {});
        return build;
    }
};

// A processor this test may run on, for the scripts' taskset.
QString aProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set)) return QString::number(i);
    return QStringLiteral("0");
}

// Whether a process is gone (or only a zombie left for its new parent to reap) within `ms`.
bool endsWithin(int pid, int ms) {
    for (int waited = 0;; waited += 50) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray line = stat.readAll();
        if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z") return true;
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

QStringList hunt(const QString& build, QStringList more) {
    return QStringList{QStringLiteral("--build"), build, QStringLiteral("--cpus"), aProcessor(),
                       QStringLiteral("--no-load"), QStringLiteral("--timeout"), QStringLiteral("3")} + more;
}

// The closing list's line of one name: "  <name>: <count> (<how>...)".
QRegularExpressionMatch summary(const QString& output, const QString& name) {
    const QString closing = output.mid(output.lastIndexOf(QStringLiteral("hunt-flaky: cases that failed")));
    return QRegularExpression(QStringLiteral("^  ") + QRegularExpression::escape(name) + QStringLiteral(": (\\d+) \\((.*)\\)$"),
                              QRegularExpression::MultilineOption)
        .match(closing);
}

TEST(HuntFlaky, NamesACrashAHangAFailedParameterisedCaseAndASilentExitAndFailsTheRun) {
    StandIns s;
    s.program("crash", "crash");
    s.program("hang", "hang");
    s.program("report", "report");
    s.program("param", "param");
    s.silent("silent");
    s.program("fine", "");
    const Ran ran = script(QStringLiteral("hunt-flaky.sh"),
                           hunt(s.ready(), {QStringLiteral("--runs"), QStringLiteral("1"), QStringLiteral("--repeat"), QStringLiteral("3")}));
    const std::string out = ran.output.toStdString();
    EXPECT_EQ(ran.code, 1) << out;
    struct Case {
        const char* name;
        const char* how;
        int count; // once in the whole run, then in the repeats until the program ended
        const char* program;
    };
    const Case cases[] = {
        {"Fixture.Crashes", "crashed", 2, "crash"},
        {"Fixture.Hangs", "hung", 2, "hang"},
        {"Fixture.Reports", "crashed (AddressSanitizer: heap-use-after-free)", 2, "report"},
        {"Small/Sizes.Fit/1", "failed", 4, "param"},
        {"silent", "exited", 2, nullptr},
    };
    for (const Case& c : cases) {
        const auto line = summary(ran.output, QString::fromLatin1(c.name));
        ASSERT_TRUE(line.hasMatch()) << c.name << " is not in the list of what failed:\n" << out;
        EXPECT_EQ(line.captured(1).toInt(), c.count) << c.name << "\n" << out;
        EXPECT_TRUE(line.captured(2).contains(QLatin1String(c.how))) << c.name << ": " << line.captured(2).toStdString();
        if (c.program) {
            EXPECT_TRUE(line.captured(2).contains(QStringLiteral("in ") + QLatin1String(c.program))) << c.name;
        }
    }
    EXPECT_FALSE(summary(ran.output, QStringLiteral("fine")).hasMatch()) << out;
    EXPECT_TRUE(ran.output.contains(QStringLiteral("hung (no end within 3 s) while it ran"))) << "a hanging repeat is cut off\n" << out;

    // The seed of the whole run's failing pass is the one that program printed, so its order
    // can be replayed.
    const auto seen = QRegularExpression(QStringLiteral("case Small/Sizes\\.Fit/1: failed in param, seed (\\d+)")).match(ran.output);
    ASSERT_TRUE(seen.hasMatch()) << out;
    QFile kept(s.build + QStringLiteral("/flaky-logs/run1-tests.log"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the failed run's output is kept";
    EXPECT_TRUE(kept.readAll().contains(("with a seed of " + seen.captured(1) + " .").toUtf8())) << out;
}

// A run whose tests all pass but leave a process behind fails: the process is named, and it is
// ended before the script ends.
TEST(HuntFlaky, ARunThatLeavesAProcessBehindFailsAndTheProcessIsEnded) {
    StandIns s;
    s.program("fine", "");
    s.leaving("leaves");
    const Ran ran = script(QStringLiteral("hunt-flaky.sh"),
                           hunt(s.ready(), {QStringLiteral("--runs"), QStringLiteral("1"), QStringLiteral("--repeat"), QStringLiteral("0")}));
    const std::string out = ran.output.toStdString();
    EXPECT_EQ(ran.code, 1) << out;
    EXPECT_TRUE(ran.output.contains(QStringLiteral("run 1 left 1 process(es) behind"))) << out;
    EXPECT_TRUE(ran.output.contains(QStringLiteral("sleep 297"))) << out;
    QProcess ps;
    ps.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), QStringLiteral("^sleep 297$")});
    ps.waitForFinished(10000);
    EXPECT_TRUE(ps.readAllStandardOutput().trimmed().isEmpty()) << "the left process was not ended";
}

TEST(HuntFlaky, RepeatsEveryProgramWholeAndExitsZeroOnlyWhenNothingFailed) {
    struct Case {
        const char* fault;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"", 0, "hunt-flaky: no case failed"},
        {"param", 1, "  Small/Sizes.Fit/1: 2 (failed; in program; seeds "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        StandIns s;
        s.program("program", c.fault);
        s.printing("printing"); // judged by ctest on what it prints: nothing to repeat
        const Ran ran = script(QStringLiteral("hunt-flaky.sh"),
                               hunt(s.ready(), {QStringLiteral("--runs"), QStringLiteral("0"), QStringLiteral("--repeat"),
                                                QStringLiteral("2"), QStringLiteral("--every")}));
        EXPECT_EQ(ran.code, c.code) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QLatin1String(c.says))) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QStringLiteral("2 of 2 passes finished"))) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QStringLiteral("no GoogleTest program, not repeated: printing"))) << ran.output.toStdString();
    }
}

// A case that failed once and passed when run again is named as flaky and the run goes on; one
// that fails twice fails the run; and so does a program a signal ended the first time (a
// crash is not flaky), whether ctest saw the signal or a wrapping shell turned it into an
// exit status.
TEST(RunSuite, NamesAFailureThatPassesWhenRunAgainAsFlakyAndFailsOnARepeatedFailureOrACrash) {
    struct Case {
        const char* fault;
        bool wrapped;
        int code;
        const char* says;
    };
#if defined(__SANITIZE_ADDRESS__)
    // In a sanitized build the sanitizer catches the stand-in's fault itself, and its report of
    // the deadly signal is what names the crash, wrapped or not.
    const char* const crashed = "test: CRASHED:   program (SEGV)\n";
    const char* const crashedWrapped = crashed;
#else
    const char* const crashed = "test: CRASHED:   program (SEGFAULT)\n";
    const char* const crashedWrapped = "test: CRASHED:   program (Segmentation fault)\n";
#endif
    const Case cases[] = {
        {"param-once", false, 0, "test: FLAKY:     Small/Sizes.Fit/1\n"},
        {"param", false, 1, "test:   Small/Sizes.Fit/1\n"},
        // The second run is of the case that failed alone: another that passed the first time
        // and would fail now is not run again.
        {"param-once-then-elsewhere", false, 0, "test: FLAKY:     Small/Sizes.Fit/1\n"},
        {"crash-once", false, 1, crashed},
        {"abort-once", false, 1, "test: CRASHED:   program ("},
        {"crash-once", true, 1, crashedWrapped},
        {"abort-once", true, 1, "test: CRASHED:   program (Aborted)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.wrapped ? " wrapped" : ""));
        StandIns s;
        c.wrapped ? s.wrapped("program", c.fault) : s.program("program", c.fault);
        const Ran ran = script(QStringLiteral("run-suite.sh"), {s.ready(), QStringLiteral("--timeout"), QStringLiteral("60")},
                               {{QStringLiteral("JOBS"), QStringLiteral("1")}});
        EXPECT_EQ(ran.code, c.code) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QLatin1String(c.says))) << ran.output.toStdString();
        EXPECT_EQ(ran.output.contains(QLatin1String("FLAKY")), c.code == 0) << ran.output.toStdString();
        // The crash is found in the first run; the second still runs and passes.
        if (QByteArray(c.fault).endsWith("-once")) {
            EXPECT_TRUE(ran.output.contains(QLatin1String("once more"))) << ran.output.toStdString();
        }
    }
}

// The second run keeps to the filter a program was given: of the cases that failed, a program
// runs those its own filter lets run (two tests of one program, each with a filter, share the
// file of names), as GoogleTest reads a filter.
TEST(RunSuite, ASecondRunKeepsToTheFilterAProgramWasGiven) {
    struct Case {
        const char* filter;
        const char* name;
        bool runs;
    };
    const Case cases[] = {
        {"*", "Desktops/Motion.Frames/NoCompositor", true},
        {"", "Suite.Case", true},
        {"-*Shadows*", "Desktops/Motion.Frames/WithXcompmgrShadows", false},
        {"-*Shadows*", "Desktops/Motion.Frames/NoCompositor", true},
        {"*Shadows*", "Desktops/Motion.Frames/WithXcompmgrShadows", true},
        {"*Shadows*", "Desktops/Motion.Frames/NoCompositor", false},
        {"Picker.*:Motion.*", "Motion.Frames", true},
        {"Picker.*:Motion.*", "Desktops/Motion.Frames", false},
        {"Suite.Ca?e", "Suite.Case", true},
        {"Suite.Ca?e", "Suite.Cases", false},
        {"*-Suite.Slow*:Other.*", "Suite.SlowOne", false},
        {"*-Suite.Slow*:Other.*", "Suite.Quick", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.name);
        EXPECT_EQ(test::filterRuns(c.filter, c.name), c.runs);
    }
}

// What a bus can start: the names it would start a service for on the first call.
QStringList activatable(const QString& output) {
    QStringList names;
    auto it = QRegularExpression(QStringLiteral("string \"([^\"]+)\"")).globalMatch(output);
    while (it.hasNext()) names << it.next().captured(1);
    names.removeAll(QStringLiteral("org.freedesktop.DBus"));
    return names;
}
const QString listActivatable = QStringLiteral(
    "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
    "org.freedesktop.DBus.ListActivatableNames 2>&1");

// A test's bus (Tests/Tools/with-bus.sh) starts nothing of the machine's: not a desktop portal,
// keyring or calendar store installed here (this machine's service folders hold several), only
// the one service a run names; a signal that ends its command is named and passed on.
TEST(WithBus, StartsOnlyTheServiceARunNames) {
    struct Case {
        QStringList options;
        QStringList starts;
    };
    const Case cases[] = {
        {{}, {}},
        {{QStringLiteral("--service"), QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--")},
         {QStringLiteral("org.freedesktop.secrets")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const Ran ran = script(QStringLiteral("Tests/Tools/with-bus.sh"),
                               c.options + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), listActivatable});
        EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
        ASSERT_TRUE(ran.output.contains(QLatin1String("org.freedesktop.DBus"))) << "the bus did not answer:\n"
                                                                                 << ran.output.toStdString();
        if (c.starts.isEmpty() || QFile::exists(QStringLiteral("/usr/share/dbus-1/services/") + c.starts[0] + ".service")) {
            EXPECT_EQ(activatable(ran.output), c.starts) << ran.output.toStdString();
        }
    }
    const Ran crash = script(QStringLiteral("Tests/Tools/with-bus.sh"), {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")});
    EXPECT_EQ(crash.code, 128 + 11) << crash.output.toStdString();
    EXPECT_TRUE(crash.output.contains(QLatin1String("Segmentation fault"))) << crash.output.toStdString();
}

// Every on-screen test runs inside Tests/Tools/with-xvfb.sh. A run given no session bus gets
// one of its own, which ends with it: without one, libdbus in the programs under test starts
// a bus through X11 autolaunch, forking from a threaded process (which can hang a sanitized
// child for good) and leaving its daemons behind. A bus the caller names is kept.
TEST(WithXvfb, ARunWithoutABusGetsOneOfItsOwnThatEndsWithItAndANamedOneIsKept) {
    const QString ask = QStringLiteral(
        "echo \"bus=[$DBUS_SESSION_BUS_ADDRESS]\"; "
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus 2>&1");
    struct Case {
        QString given;
        bool ownBus;
    };
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("unix:path=/nonexistent/bus"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        const Ran ran = script(QStringLiteral("Tests/Tools/with-xvfb.sh"), {QStringLiteral("sh"), QStringLiteral("-c"), ask},
                               {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), c.given}});
        const std::string out = ran.output.toStdString();
        const QRegularExpressionMatch bus = QRegularExpression(QStringLiteral("bus=\\[(.*)\\]")).match(ran.output);
        ASSERT_TRUE(bus.hasMatch()) << out;
        if (!c.ownBus) {
            EXPECT_EQ(bus.captured(1), c.given) << out;
            continue;
        }
        EXPECT_EQ(ran.code, 0) << out;
        EXPECT_TRUE(bus.captured(1).startsWith(QLatin1String("unix:"))) << out;
        const QRegularExpressionMatch daemon = QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(ran.output);
        ASSERT_TRUE(daemon.hasMatch()) << "the bus did not answer:\n" << out;
        // The wrapper ends its daemon as it ends; the daemon may take a moment to go.
        EXPECT_TRUE(endsWithin(daemon.captured(1).toInt(), 60000)) << "the run's bus outlived it";
        // And it is a test's bus, which starts none of the machine's services.
        const Ran listed = script(QStringLiteral("Tests/Tools/with-xvfb.sh"), {QStringLiteral("sh"), QStringLiteral("-c"), listActivatable},
                                  {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString()}});
        ASSERT_TRUE(listed.output.contains(QLatin1String("org.freedesktop.DBus"))) << listed.output.toStdString();
        EXPECT_EQ(activatable(listed.output), QStringList()) << listed.output.toStdString();
    }
}

} // namespace
