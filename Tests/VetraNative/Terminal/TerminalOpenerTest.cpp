#include "VetraNative/Terminal/TerminalOpener.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace vetra;

namespace {

class FakeActivator : public WindowActivator {
public:
    bool activate(const QList<qint32>& pids) override {
        calls.append(pids);
        return answer;
    }
    QList<QList<qint32>> calls;
    bool answer = true;
};

struct Launch {
    QString program;
    QStringList args;
};

// A world of fake processes and programs, recording what the opener asks of it.
struct World {
    ProcTable table;
    QHash<qint32, QString> commandLines;
    QStringList onPath;
    QList<Launch> launches;
    QList<QStringList> runs;
    QHash<QString, QString> tmuxReplies; // tmux subcommand to its output
    bool launchWorks = true;
    std::shared_ptr<FakeActivator> activator = std::make_shared<FakeActivator>();
    test::TempDir tmp;

    TerminalOpener opener() {
        TerminalOpener::System s;
        s.procTable = [this] { return table; };
        s.commandLine = [this](qint32 pid) -> std::optional<QString> {
            if (!commandLines.contains(pid)) return std::nullopt;
            return commandLines.value(pid);
        };
        s.run = [this](const QString& program, const QStringList& args, double) {
            runs.append(QStringList{program} + args);
            ChildProcess::Result r;
            r.started = true;
            r.exit = 0;
            for (const auto& a : args)
                if (tmuxReplies.contains(a)) r.out = tmuxReplies.value(a);
            return r;
        };
        s.startDetached = [this](const QString& program, const QStringList& args) {
            launches.append({program, args});
            return launchWorks;
        };
        s.findExecutable = [this](const QString& name) -> std::optional<QString> {
            if (!onPath.contains(name)) return std::nullopt;
            return QStringLiteral("/usr/bin/") + name;
        };
        s.activator = activator;
        s.tempRoot = tmp.path();
        return TerminalOpener(s);
    }
};

void addRow(ProcTable& t, qint32 pid, qint32 ppid, std::optional<QString> tty, const QString& comm) {
    t.insert(pid, ProcRow{pid, ppid, std::move(tty), comm});
}

// An agent (100) in a shell (50) in the tmux server 30, whose executable is a real program
// named tmux in `bin`; gives that program's path.
QString agentInTmux(World& w, const test::TempDir& bin) {
    const QString tmux = bin.write(QStringLiteral("tmux"), "#!/bin/sh\n");
    QFile::setPermissions(tmux, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    addRow(w.table, 100, 50, QStringLiteral("pts/5"), QStringLiteral("/usr/bin/claude"));
    addRow(w.table, 50, 30, QStringLiteral("pts/5"), QStringLiteral("/usr/bin/zsh"));
    addRow(w.table, 30, 1, std::nullopt, tmux);
    return tmux;
}

TEST(TerminalOpenerShow, GoneProcessIsGone) {
    World w;
    const auto r = w.opener().show(1234);
    EXPECT_TRUE(r.gone);
    EXPECT_FALSE(r.ok);
}

TEST(TerminalOpenerShow, RaisesTheTerminalWindowUpTheChain) {
    World w;
    addRow(w.table, 100, 50, QStringLiteral("pts/2"), QStringLiteral("/usr/bin/claude"));
    addRow(w.table, 50, 40, QStringLiteral("pts/2"), QStringLiteral("/usr/bin/bash"));
    addRow(w.table, 40, 30, std::nullopt, QStringLiteral("/usr/share/code/code"));
    addRow(w.table, 30, 1, std::nullopt, QStringLiteral("/usr/share/code/code"));
    const auto r = w.opener().show(100);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.exact);
    EXPECT_EQ(r.app, QStringLiteral("VS Code"));
    ASSERT_EQ(w.activator->calls.size(), 1);
    EXPECT_EQ(w.activator->calls.first(), (QList<qint32>{40, 30}));
    EXPECT_EQ(
        r.message(QStringLiteral("/w/app")),
        QStringLiteral(
            "Brought VS Code forward. Pindle cannot pick the tab in VS Code, so look for the one in app."));
}

TEST(TerminalOpenerShow, SelectsTheTmuxPaneThroughTheServersOwnTmux) {
    World w;
    test::TempDir bin;
    const QString tmux = agentInTmux(w, bin);
    addRow(w.table, 70, 60, QStringLiteral("pts/1"), tmux);
    addRow(w.table, 60, 20, QStringLiteral("pts/1"), QStringLiteral("/usr/bin/bash"));
    addRow(w.table, 20, 1, std::nullopt, QStringLiteral("/usr/bin/konsole"));
    addRow(w.table, 71, 61, QStringLiteral("pts/9"), tmux);
    addRow(w.table, 61, 21, QStringLiteral("pts/9"), QStringLiteral("/usr/bin/bash"));
    addRow(w.table, 21, 1, std::nullopt, QStringLiteral("/usr/bin/kitty"));
    w.commandLines.insert(30, QStringLiteral("tmux -L work new-session"));
    w.tmuxReplies.insert(QStringLiteral("list-panes"), QStringLiteral("44 %1 other\n50 %7 main\n"));
    w.tmuxReplies.insert(QStringLiteral("list-clients"),
                         QStringLiteral("70 100 main\n71 200 main\n72 999 other\n"));

    const auto r = w.opener().show(100);
    // The client that was active last decides which window shows the pane.
    EXPECT_EQ(r.app, QStringLiteral("kitty"));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.tmux);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.message(QStringLiteral("/w")), QStringLiteral("Showing its tmux pane in kitty"));
    ASSERT_EQ(w.runs.size(), 4);
    for (const auto& run : w.runs) {
        EXPECT_EQ(run[0], tmux);
        EXPECT_EQ(run.mid(1, 2), (QStringList{"-L", "work"}));
    }
    EXPECT_EQ(w.runs[2].mid(3), (QStringList{"select-window", "-t", "%7"}));
    EXPECT_EQ(w.runs[3].mid(3), (QStringList{"select-pane", "-t", "%7"}));
    EXPECT_EQ(w.activator->calls.first().first(), 21);
}

TEST(TerminalOpenerShow, AScriptCalledTmuxIsNeverRun) {
    World w;
    w.onPath = {QStringLiteral("tmux")};
    // A script that calls itself tmux, run by python3: executable, and at a path it chose.
    test::TempDir bin;
    const QString script = agentInTmux(w, bin);
    w.table[30].byScript = true;
    w.commandLines.insert(30, QStringLiteral("python3 ") + script);
    w.opener().show(100);
    for (const auto& run : w.runs)
        EXPECT_NE(run[0], script);
}

TEST(TerminalOpenerShow, TmuxWithNothingAttached) {
    World w;
    addRow(w.table, 100, 50, QStringLiteral("pts/5"), QStringLiteral("/usr/bin/claude"));
    addRow(w.table, 50, 30, QStringLiteral("pts/5"), QStringLiteral("/usr/bin/zsh"));
    addRow(w.table, 30, 1, std::nullopt, QStringLiteral("/nonexistent/tmux"));
    const auto out = w.opener().open(
        QStringLiteral("s1"), AgentKind::claude, QStringLiteral("/w/app"),
        [] {
            LiveSession s;
            s.pid = 100;
            return s;
        }(),
        std::nullopt);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.contains(QStringLiteral("tmux session with nothing attached")));
    EXPECT_TRUE(w.launches.isEmpty());
}

TEST(TerminalOpenerOpen, RefusesABusySessionWithoutAProcess) {
    World w;
    LiveSession s;
    s.activity = LiveActivity::thinking;
    const auto out =
        w.opener().open(QStringLiteral("s1"), AgentKind::claude, QStringLiteral("/w"), s, std::nullopt);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.startsWith(QStringLiteral("It is still writing right now")));
}

TEST(TerminalOpenerOpen, ResumesAGoneProcessInThePreferredTerminal) {
    World w;
    w.onPath = {QStringLiteral("kitty"), QStringLiteral("x-terminal-emulator")};
    LiveSession s;
    s.pid = 4242; // not in the table: it has ended
    s.cwd = QStringLiteral("/home/me/it's my app");
    const auto out = w.opener().open(QStringLiteral("abc"), AgentKind::claude, QStringLiteral("/ignored"), s,
                                     HostKind::kitty);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.text, QStringLiteral("Resuming in kitty in it's my app"));
    ASSERT_EQ(w.launches.size(), 1);
    EXPECT_EQ(w.launches[0].program, QStringLiteral("/usr/bin/kitty"));
    ASSERT_EQ(w.launches[0].args.size(), 2);
    EXPECT_EQ(w.launches[0].args[0], QStringLiteral("/bin/sh"));
    const QString script = w.launches[0].args[1];
    const QFileInfo info(script);
    EXPECT_EQ(info.fileName(), QStringLiteral("resume.sh"));
    EXPECT_TRUE(info.dir().dirName().startsWith(QStringLiteral("vetra-open-")));
    EXPECT_EQ(QFileInfo(info.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(R"(cd '/home/me/it'\''s my app' && claude --resume 'abc')"));
}

TEST(TerminalOpenerOpen, FallsBackToTheDefaultTerminalAndSaysFreshStarts) {
    World w;
    w.onPath = {QStringLiteral("x-terminal-emulator")};
    const auto out = w.opener().open(QString(), AgentKind::codex, QStringLiteral("/w/proj"), std::nullopt,
                                     HostKind::kitty);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.text.startsWith(QStringLiteral("Codex opening in "))) << out.text.toStdString();
    ASSERT_EQ(w.launches.size(), 1);
    EXPECT_EQ(w.launches[0].args.mid(0, 2), (QStringList{"-e", "/bin/sh"}));
}

TEST(TerminalOpenerOpen, AnIdThatCannotBeResumedSaysTheAgentStartsAfresh) {
    World w;
    w.onPath = {QStringLiteral("kitty")};
    LiveSession s;
    s.pid = 4242; // ended
    s.cwd = QStringLiteral("/w/proj");
    const auto out =
        w.opener().open(QStringLiteral("--yolo"), AgentKind::gemini, QStringLiteral("/w/proj"), s, HostKind::kitty);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.text, QStringLiteral("Gemini CLI opening in kitty in proj"));
}

TEST(TerminalOpenerOpen, FailedLaunchRemovesTheScript) {
    World w;
    w.onPath = {QStringLiteral("xterm")};
    w.launchWorks = false;
    const auto out = w.opener().open(QStringLiteral("a"), AgentKind::claude, QStringLiteral("/w"),
                                     std::nullopt, std::nullopt);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, QStringLiteral("XTerm could not be opened"));
    EXPECT_TRUE(QDir(w.tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(TerminalOpenerOpen, CursorSessionsOpenTheirFolderInCursor) {
    // A folder beginning with "-" is never taken for one of Cursor's options.
    struct Case {
        const char* folder;
        const char* argument;
        const char* text;
    };
    const Case cases[] = {
        {"/w/site", "/w/site", "Opening site in Cursor"},
        {"--install-extension=x", "./--install-extension=x", "Opening --install-extension=x in Cursor"},
    };
    for (const Case& c : cases) {
        World w;
        w.onPath = {QStringLiteral("cursor")};
        const auto out = w.opener().open(QStringLiteral("cursor-cli:9"), AgentKind::cursor,
                                         QString::fromUtf8(c.folder), std::nullopt, std::nullopt);
        EXPECT_TRUE(out.ok) << c.folder;
        EXPECT_EQ(out.text, QString::fromUtf8(c.text)) << c.folder;
        ASSERT_EQ(w.launches.size(), 1) << c.folder;
        EXPECT_EQ(w.launches[0].args, QStringList{QString::fromUtf8(c.argument)}) << c.folder;
    }
}

// The helper script really runs the quoted command in a folder whose name holds spaces and
// quotes, passes the id through untouched, and removes itself and its folder.
TEST(TerminalOpenerScript, RunsTheQuotedCommandAndCleansUp) {
    World w;
    test::TempDir sandbox;
    const QString folder = sandbox.path() + QStringLiteral("/it's a \"dir\" $HOME");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString binDir = sandbox.path() + QStringLiteral("/bin");
    QDir().mkpath(binDir);
    const QString fake = binDir + QStringLiteral("/claude");
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\npwd > \"$OUT\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$OUT\"; done\n");
    }
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    w.onPath = {QStringLiteral("xterm")};
    const QString id = QStringLiteral("id with 'quote' and $(touch x)");
    const auto out = w.opener().open(id, AgentKind::claude, folder, std::nullopt, std::nullopt);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(w.launches.size(), 1);
    const QString script = w.launches[0].args.last();

    QProcess sh;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), binDir + QStringLiteral(":/usr/bin:/bin"));
    env.insert(QStringLiteral("OUT"), sandbox.path() + QStringLiteral("/out.txt"));
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/true"));
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("/bin/sh"), {script});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();

    QFile result(sandbox.path() + QStringLiteral("/out.txt"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(result.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{folder, QStringLiteral("--resume"), id}));
    EXPECT_FALSE(QFileInfo::exists(script));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(script).path()));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/x")));
}

} // namespace
