// The opener against a real tmux server: the pane of an agent is found and selected through
// the server's own tmux, and the window of the terminal that shows the session is raised.
#include "VetraNative/Terminal/TerminalOpener.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <unistd.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

class RecordingActivator : public WindowActivator {
public:
    bool activate(const QList<qint32>& pids) override {
        calls.append(pids);
        return true;
    }
    QList<QList<qint32>> calls;
};

class TmuxServer {
public:
    explicit TmuxServer(const QString& socket) : socket_(socket) {}
    ~TmuxServer() { run({QStringLiteral("kill-server")}); }

    QString run(const QStringList& args) const {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/tmux"), QStringList{QStringLiteral("-L"), socket_} + args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QString socket_;
};

TEST(TerminalOpenerTmux, SelectsTheAgentsPaneAndRaisesTheAttachedTerminal) {
    if (!QFile::exists(QStringLiteral("/usr/bin/tmux")) || !QFile::exists(QStringLiteral("/usr/bin/script")))
        GTEST_SKIP() << "needs tmux and script";
    test::TempDir tmp;
    // Copies, not links, so that each process's executable carries the name we gave it.
    const QString agent = tmp.file(QStringLiteral("claude"));
    const QString terminal = tmp.file(QStringLiteral("xterm"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), agent));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/script"), terminal));

    const QString socket = QStringLiteral("vetra-test-%1").arg(::getpid());
    TmuxServer tmux(socket);
    tmux.run({"new-session", "-d", "-s", "work", "-x", "80", "-y", "24", "sleep 600"});
    tmux.run({"new-window", "-d", "-t", "work", agent + QStringLiteral(" 600")});
    qint32 agentPid = 0;
    ASSERT_TRUE(waitFor([&] {
        for (const QString& line :
             tmux.run({"list-panes", "-a", "-F", "#{pane_id} #{pane_pid}"}).split(u'\n')) {
            const QString pid = line.section(u' ', 1);
            const auto exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (exe == agent) agentPid = pid.toInt();
        }
        return agentPid != 0;
    }));
    const QString agentPane = tmux.run({"list-panes", "-a", "-F", "#{pane_pid} #{pane_id}"})
                                  .split(u'\n')
                                  .filter(QString::number(agentPid) + u' ')
                                  .value(0)
                                  .section(u' ', 1);

    auto activator = std::make_shared<RecordingActivator>();
    TerminalOpener::System sys = TerminalOpener::realSystem();
    sys.activator = activator;
    sys.findExecutable = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    const TerminalOpener opener(sys);

    // Nobody attached: nothing to raise, and no second copy.
    ShowResult r = opener.show(agentPid);
    EXPECT_TRUE(r.noHost);
    EXPECT_TRUE(r.tmux);
    EXPECT_TRUE(activator->calls.isEmpty());

    // A terminal attaches to the session.
    QProcess client;
    client.start(terminal,
                 {QStringLiteral("-qfc"), QStringLiteral("/usr/bin/tmux -L %1 attach -t work").arg(socket),
                  QStringLiteral("/dev/null")});
    ASSERT_TRUE(client.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return !tmux.run({"list-clients", "-F", "#{client_pid}"}).isEmpty(); }));

    r = opener.show(agentPid);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.tmux);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.app, QStringLiteral("XTerm"));
    ASSERT_EQ(activator->calls.size(), 1);
    EXPECT_EQ(activator->calls.first().first(), qint32(client.processId()));
    EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "work", "#{pane_id}"}), agentPane);

    client.kill();
    client.waitForFinished();
}

} // namespace
