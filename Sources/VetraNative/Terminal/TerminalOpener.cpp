#include "VetraNative/Terminal/TerminalOpener.h"

#include "VetraCore/Support/Text.h"
#include "VetraNative/Platform/ProcFS.h"

#include <algorithm>
#include <cstdlib>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "VetraCore/Support/SerialQueue.h"

namespace vetra {

namespace {

// Terminals tried, in order, when neither the preferred one nor Debian's default is there.
constexpr HostKind kFallbackTerminals[] = {
    HostKind::gnomeTerminal, HostKind::konsole,    HostKind::xfce4Terminal, HostKind::mateTerminal,
    HostKind::tilix,         HostKind::terminator, HostKind::kitty,         HostKind::alacritty,
    HostKind::wezterm,       HostKind::foot,       HostKind::ghostty,       HostKind::xterm};

QString displayNameOf(HostKind kind) {
    const auto args = TerminalHost::newWindowCommand(kind, QStringLiteral("x"));
    const QString exe = kind == HostKind::gnomeTerminal ? QStringLiteral("gnome-terminal-server")
                        : kind == HostKind::wezterm     ? QStringLiteral("wezterm-gui")
                        : args                          ? args->first()
                                                        : QString();
    const auto m = TerminalHost::appFromComm(exe);
    return m ? m->name : rawValue(kind);
}

} // namespace

TerminalOpener::System TerminalOpener::realSystem() {
    System s;
    s.procTable = [] { return ProcFS::table(); };
    s.commandLine = [](qint32 pid) { return ProcFS::commandLine(pid); };
    s.run = [](const QString& program, const QStringList& args, double timeout) {
        return ChildProcess::run(program, args, std::nullopt, std::nullopt, timeout, false);
    };
    s.startDetached = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    s.findExecutable = [](const QString& name) -> std::optional<QString> {
        const QString p = QStandardPaths::findExecutable(name);
        if (p.isEmpty()) return std::nullopt;
        return p;
    };
    s.activator = WindowActivator::system();
    s.tempRoot = QDir::tempPath();
    return s;
}

TerminalOpener::TerminalOpener(System system) : sys_(std::move(system)) {}

SerialQueue& TerminalOpener::queue() {
    // Never released: an opener still running at exit just ends with the process.
    static auto* queue = new SerialQueue(QStringLiteral("app.pindle.terminal"));
    return *queue;
}

QStringList TerminalOpener::tmuxBinaries(const ProcRow& server) const {
    QStringList out;
    const QString own = server.comm.startsWith(u'-') ? server.comm.mid(1) : server.comm;
    // A script run by an interpreter may call itself tmux: its path is no program of ours.
    if (own.startsWith(u'/') && !server.byScript) out.append(own);
    if (sys_.findExecutable)
        if (const auto onPath = sys_.findExecutable(QStringLiteral("tmux")); onPath && !out.contains(*onPath))
            out.append(*onPath);
    return out;
}

std::pair<bool, QString> TerminalOpener::tmux(const ProcRow& server, const QStringList& socketArgs,
                                              const QStringList& args) const {
    for (const QString& bin : tmuxBinaries(server)) {
        const QFileInfo fi(bin);
        if (!fi.isFile() || !fi.isExecutable()) continue;
        const auto r = sys_.run(bin, socketArgs + args, 5);
        if (r.ok()) return {true, r.out};
    }
    return {false, QString()};
}

bool TerminalOpener::activate(const DetectedHost& host, const ProcTable& table) const {
    if (!host.appPid || !sys_.activator) return false;
    // Editors draw their windows from a parent of the process that runs the terminal.
    QList<qint32> pids;
    for (const auto& row : TerminalHost::ancestry(table, *host.appPid))
        pids.append(row.pid);
    if (pids.isEmpty()) pids.append(*host.appPid);
    return sys_.activator->activate(pids);
}

ShowResult TerminalOpener::show(qint32 pid) const {
    ShowResult result;
    const ProcTable table = sys_.procTable ? sys_.procTable() : ProcTable();
    if (!table.contains(pid)) {
        result.gone = true;
        return result;
    }
    const auto chain = TerminalHost::ancestry(table, pid);
    auto host = TerminalHost::detectHost(chain);
    bool paneSelected = true;
    if (host && host->tmux && table.contains(host->tmux->serverPid)) {
        const ProcRow server = table.value(host->tmux->serverPid);
        const QStringList socket = TerminalHost::tmuxSocketArgs(
            sys_.commandLine ? sys_.commandLine(server.pid).value_or(QString()) : QString());
        const auto [panesOk, panesOut] =
            tmux(server, socket,
                 {QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                  QStringLiteral("#{pane_pid} #{pane_id} #{session_name}")});
        std::optional<TmuxPane> pane;
        if (panesOk)
            for (const auto& p : TerminalHost::parseTmuxPanes(panesOut))
                if (p.panePid == host->tmux->panePid) {
                    pane = p;
                    break;
                }
        if (!pane) {
            paneSelected = false;
        } else {
            const auto [clientsOk, clientsOut] =
                tmux(server, socket,
                     {QStringLiteral("list-clients"), QStringLiteral("-F"),
                      QStringLiteral("#{client_pid} #{client_activity} #{client_session}")});
            QList<TmuxClient> clients;
            if (clientsOk)
                for (const auto& c : TerminalHost::parseTmuxClients(clientsOut))
                    if (c.session == pane->session) clients.append(c);
            std::stable_sort(clients.begin(), clients.end(), [](const TmuxClient& a, const TmuxClient& b) {
                return a.activity > b.activity;
            });
            if (!clients.isEmpty())
                host = TerminalHost::detectHost(chain, TerminalHost::ancestry(table, clients.first().pid));
            else
                host = TerminalHost::hostFromTable(table, pid);
            const bool w =
                tmux(server, socket, {QStringLiteral("select-window"), QStringLiteral("-t"), pane->paneId})
                    .first;
            const bool p =
                tmux(server, socket, {QStringLiteral("select-pane"), QStringLiteral("-t"), pane->paneId})
                    .first;
            paneSelected = w && p;
        }
    }
    if (!host) {
        result.noHost = true;
        return result;
    }
    if (host->app.isEmpty()) {
        result.noHost = true;
        result.tmux = true;
        return result;
    }
    result.tmux = host->tmux.has_value();
    result.app = host->app;
    result.ok = activate(*host, table);
    // Without a terminal's own remote control only its window can be raised; inside tmux the
    // pane itself was selected, so the session is what the raised window shows.
    result.exact = result.ok && result.tmux && paneSelected;
    return result;
}

std::pair<bool, QString> TerminalOpener::run(const QString& command,
                                             std::optional<HostKind> preferred) const {
    // The helper script lives in a folder only we can read, and removes itself when it runs.
    QByteArray templ = QFile::encodeName(sys_.tempRoot + QStringLiteral("/vetra-open-XXXXXX"));
    if (!::mkdtemp(templ.data())) return {false, QStringLiteral("the terminal")};
    const QString folder = QFile::decodeName(templ);
    const QString script = folder + QStringLiteral("/resume.sh");
    const auto cleanUp = [&] { QDir(folder).removeRecursively(); };
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            f.write(TerminalHost::helperScript(command, script)) < 0 || !f.flush()) {
            cleanUp();
            return {false, QStringLiteral("the terminal")};
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    struct Choice {
        QStringList argv;
        QString app;
    };
    QList<Choice> choices;
    const auto onPath = [&](const QString& name) { return sys_.findExecutable && sys_.findExecutable(name); };
    if (preferred)
        if (const auto argv = TerminalHost::newWindowCommand(*preferred, script);
            argv && onPath(argv->first()))
            choices.append({*argv, displayNameOf(*preferred)});
    if (const auto def = onPath(QStringLiteral("x-terminal-emulator"))
                             ? sys_.findExecutable(QStringLiteral("x-terminal-emulator"))
                             : std::nullopt) {
        // Debian's alternative points at the terminal the user chose.
        QString target = QFileInfo(*def).canonicalFilePath();
        QString base = Text::basename(target);
        if (base.endsWith(u".wrapper")) base.chop(8);
        if (base == u"gnome-terminal") base = QStringLiteral("gnome-terminal-server");
        const auto m = TerminalHost::appFromComm(base);
        choices.append(
            {TerminalHost::defaultTerminalCommand(script), m ? m->name : QStringLiteral("the terminal")});
    }
    for (HostKind k : kFallbackTerminals)
        if (const auto argv = TerminalHost::newWindowCommand(k, script); argv && onPath(argv->first()))
            choices.append({*argv, displayNameOf(k)});

    for (const auto& c : choices) {
        const QString program = sys_.findExecutable(c.argv.first()).value_or(c.argv.first());
        if (sys_.startDetached && sys_.startDetached(program, c.argv.mid(1))) return {true, c.app};
    }
    cleanUp();
    return {false, choices.isEmpty() ? QStringLiteral("A terminal") : choices.first().app};
}

TerminalOpener::Outcome TerminalOpener::open(const QString& id, AgentKind agent, QString cwd,
                                             const std::optional<LiveSession>& fresh,
                                             std::optional<HostKind> preferred) const {
    const OpenPlan plan = OpenPlan::plan(id, fresh);
    if (fresh && !fresh->cwd.isEmpty()) cwd = fresh->cwd;
    const QString f = Text::basename(cwd);

    if (agent == AgentKind::cursor && (!fresh || !fresh->pid) && !id.startsWith(u"pid:")) {
        const auto cursor =
            sys_.findExecutable ? sys_.findExecutable(QStringLiteral("cursor")) : std::nullopt;
        if (cursor && sys_.startDetached && sys_.startDetached(*cursor, {TerminalHost::folderOperand(cwd)}))
            return {true, QStringLiteral("Opening ") + f + QStringLiteral(" in Cursor")};
        return {false, QStringLiteral("Cursor could not be opened")};
    }
    if (plan.kind == OpenPlan::Kind::show) {
        const ShowResult r = show(plan.pid);
        if (!r.gone) return {r.ok, r.message(cwd)};
    }
    if (plan.kind == OpenPlan::Kind::refuse)
        return {false,
                QStringLiteral("It is still writing right now, but Pindle cannot see which app runs it. Not "
                               "opening a second copy.")};
    const QString command = TerminalHost::resumeCommand(agent, id, cwd);
    const auto [ok, app] = run(command, preferred);
    const bool isNew = plan.kind == OpenPlan::Kind::fresh || !TerminalHost::resumes(id);
    if (ok && isNew)
        return {true, productName(agent) + QStringLiteral(" opening in ") + app + QStringLiteral(" in ") + f};
    if (ok) return {true, QStringLiteral("Resuming in ") + app + QStringLiteral(" in ") + f};
    return {false, app + QStringLiteral(" could not be opened")};
}

} // namespace vetra
