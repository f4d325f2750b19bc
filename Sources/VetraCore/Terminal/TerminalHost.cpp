#include "VetraCore/Terminal/TerminalHost.h"

#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <limits>
#include <QRegularExpression>
#include <QSet>

namespace vetra {

namespace {

struct KindRow {
    HostKind kind;
    const char* raw;
    const char* name;
    bool terminal;
};

constexpr KindRow kKinds[] = {
    {HostKind::gnomeTerminal, "gnome-terminal", "GNOME Terminal", true},
    {HostKind::konsole, "konsole", "Konsole", true},
    {HostKind::xfce4Terminal, "xfce4-terminal", "Xfce Terminal", true},
    {HostKind::tilix, "tilix", "Tilix", true},
    {HostKind::terminator, "terminator", "Terminator", true},
    {HostKind::kitty, "kitty", "kitty", true},
    {HostKind::alacritty, "alacritty", "Alacritty", true},
    {HostKind::wezterm, "wezterm", "WezTerm", true},
    {HostKind::foot, "foot", "foot", true},
    {HostKind::ghostty, "ghostty", "Ghostty", true},
    {HostKind::xterm, "xterm", "XTerm", true},
    {HostKind::console, "console", "Console", true},
    {HostKind::mateTerminal, "mate-terminal", "MATE Terminal", true},
    {HostKind::vscode, "vscode", "VS Code", false},
    {HostKind::cursor, "cursor", "Cursor", false},
    {HostKind::windsurf, "windsurf", "Windsurf", false},
    {HostKind::zed, "zed", "Zed", false},
    {HostKind::app, "app", "", false},
};

// A value outside the table reads as a row with no names that is no terminal.
const KindRow& kindRow(HostKind k) {
    static constexpr KindRow unknown{HostKind::app, "", "", false};
    for (const auto& row : kKinds)
        if (row.kind == k) return row;
    return unknown;
}

// Executable file names of the hosts. The display name differs where one kind has
// several products (VSCodium, Ptyxis).
const QHash<QString, AppMatch>& byBinary() {
    static const QHash<QString, AppMatch> t = [] {
        QHash<QString, AppMatch> m;
        const auto add = [&](const char* exe, HostKind k, const char* name = nullptr) {
            m.insert(QString::fromLatin1(exe), AppMatch{k, QString::fromUtf8(name ? name : kindRow(k).name)});
        };
        add("gnome-terminal-server", HostKind::gnomeTerminal);
        add("konsole", HostKind::konsole);
        add("xfce4-terminal", HostKind::xfce4Terminal);
        add("tilix", HostKind::tilix);
        add("terminator", HostKind::terminator);
        add("kitty", HostKind::kitty);
        add("alacritty", HostKind::alacritty);
        add("wezterm-gui", HostKind::wezterm);
        add("foot", HostKind::foot);
        add("ghostty", HostKind::ghostty);
        add("xterm", HostKind::xterm);
        add("uxterm", HostKind::xterm);
        add("kgx", HostKind::console);
        add("ptyxis", HostKind::console, "Ptyxis");
        add("ptyxis-agent", HostKind::console, "Ptyxis");
        add("mate-terminal", HostKind::mateTerminal);
        add("code", HostKind::vscode);
        add("code-insiders", HostKind::vscode);
        add("codium", HostKind::vscode, "VSCodium");
        add("cursor", HostKind::cursor);
        add("windsurf", HostKind::windsurf);
        add("zed", HostKind::zed);
        add("zed-editor", HostKind::zed);
        return m;
    }();
    return t;
}

bool isTmuxComm(const QString& comm) {
    QString c = comm.startsWith(u'-') ? comm.mid(1) : comm;
    const QString name = Text::basename(c);
    return name == u"tmux" || name.startsWith(u"tmux:");
}

std::optional<qint32> toPid(const QString& s) {
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(v);
}

} // namespace

QString rawValue(HostKind kind) { return QString::fromLatin1(kindRow(kind).raw); }

std::optional<HostKind> parseHostKind(const QString& raw) {
    for (const auto& r : kKinds)
        if (raw == QLatin1String(r.raw)) return r.kind;
    return std::nullopt;
}

bool isTerminal(HostKind kind) { return kindRow(kind).terminal; }

OpenPlan OpenPlan::plan(const QString& id, const std::optional<LiveSession>& session) {
    if (id.isEmpty()) return {Kind::fresh, 0};
    if (!session) return {Kind::resume, 0};
    if (session->pid) return {Kind::show, *session->pid};
    if (session->activity == LiveActivity::finished || session->activity == LiveActivity::asleep)
        return {Kind::resume, 0};
    return {Kind::refuse, 0};
}

QString ShowResult::message(const QString& cwd) const {
    const QString f = Text::basename(cwd);
    if (gone) return QStringLiteral("It has already ended.");
    if (noHost && tmux)
        return QStringLiteral(
            "It is still running in a tmux session with nothing attached. Attach to it; Pindle "
            "will not start a second copy.");
    if (noHost)
        return QStringLiteral(
            "It is still running, but not in a window Pindle can find. Pindle will not start a second copy.");
    if (!ok)
        return QStringLiteral("It is still running in ") + app + QStringLiteral(", but ") + app +
               QStringLiteral(" would not come forward.");
    if (exact && tmux) return QStringLiteral("Showing its tmux pane in ") + app;
    if (exact) return QStringLiteral("Showing its tab in ") + app;
    if (denied)
        return QStringLiteral("Brought ") + app +
               QStringLiteral(" forward, but could not pick its tab. Look for the one in ") + f + u'.';
    return QStringLiteral("Brought ") + app + QStringLiteral(" forward. Pindle cannot pick the tab in ") +
           app + QStringLiteral(", so look for the one in ") + f + u'.';
}

namespace TerminalHost {

ProcTable parseProcTable(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d+)\s+(\d+)\s+(\S+)\s+(.+?)\s*$)"));
    ProcTable table;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const auto m = re.match(line);
        if (!m.hasMatch()) continue;
        const auto pid = toPid(m.captured(1));
        const auto ppid = toPid(m.captured(2));
        if (!pid || !ppid) continue;
        ProcRow row;
        row.pid = *pid;
        row.ppid = *ppid;
        const QString tty = m.captured(3);
        if (tty != u"??" && tty != u"-" && tty != u"?") row.tty = tty;
        row.comm = m.captured(4).trimmed();
        table.insert(row.pid, row);
    }
    return table;
}

QList<ProcRow> ancestry(const ProcTable& table, qint32 pid) {
    QList<ProcRow> chain;
    QSet<qint32> seen;
    qint32 next = pid;
    while (next > 1 && chain.size() < 64 && !seen.contains(next)) {
        const auto it = table.constFind(next);
        if (it == table.constEnd()) break;
        chain.append(*it);
        seen.insert(next);
        next = it->ppid;
    }
    return chain;
}

std::optional<AppMatch> appFromComm(const QString& comm) {
    QString path = comm;
    // A replaced executable keeps running under its old, deleted path.
    if (path.endsWith(u" (deleted)")) path.chop(10);
    const auto it = byBinary().constFind(Text::basename(path));
    if (it == byBinary().constEnd()) return std::nullopt;
    return *it;
}

std::optional<DetectedHost> detectHost(const QList<ProcRow>& chain,
                                       const std::optional<QList<ProcRow>>& clientChain) {
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (!isTmuxComm(chain[i].comm)) continue;
        const DetectedHost::Tmux tmux{chain[i].pid, chain[i - 1].pid};
        if (clientChain && !clientChain->isEmpty()) {
            if (auto h = detectHost(*clientChain)) {
                h->tmux = tmux;
                return h;
            }
        }
        DetectedHost h;
        h.kind = HostKind::app;
        h.tmux = tmux;
        return h;
    }
    for (const auto& row : chain) {
        if (const auto m = appFromComm(row.comm)) {
            DetectedHost h;
            h.kind = m->kind;
            h.app = m->name;
            h.appPid = row.pid;
            h.tty = chain.first().tty;
            return h;
        }
    }
    return std::nullopt;
}

QList<ProcRow> tmuxClients(const ProcTable& table) {
    QList<ProcRow> out;
    for (const auto& row : table)
        if (row.tty && isTmuxComm(row.comm)) out.append(row);
    std::sort(out.begin(), out.end(), [](const ProcRow& a, const ProcRow& b) { return a.pid < b.pid; });
    return out;
}

std::optional<DetectedHost> hostFromTable(const ProcTable& table, qint32 pid) {
    const auto chain = ancestry(table, pid);
    auto h = detectHost(chain);
    if (!h || !h->tmux) return h;
    for (const auto& client : tmuxClients(table)) {
        const auto cc = ancestry(table, client.pid);
        if (detectHost(cc)) return detectHost(chain, cc);
    }
    return detectHost(chain);
}

SessionHost sessionHost(const std::optional<DetectedHost>& host) {
    if (!host) return SessionHost{QString(), false};
    return SessionHost{host->app, canPickTab(*host)};
}

bool canPickTab(const DetectedHost&) { return false; }

namespace {

// The matches of `re` on the trimmed, non-blank lines of tmux's output; lines it does not match
// are skipped.
QList<QRegularExpressionMatch> matchedLines(const QString& text, const QRegularExpression& re) {
    QList<QRegularExpressionMatch> out;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        auto m = re.match(line);
        if (m.hasMatch()) out.append(std::move(m));
    }
    return out;
}

} // namespace

QList<TmuxPane> parseTmuxPanes(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^(\d+)\s+(%\d+)\s+(.*)$)"));
    QList<TmuxPane> out;
    for (const QRegularExpressionMatch& m : matchedLines(text, re)) {
        const auto pid = toPid(m.captured(1));
        if (!pid) continue;
        out.append(TmuxPane{*pid, m.captured(2), m.captured(3)});
    }
    return out;
}

QList<TmuxClient> parseTmuxClients(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^(\d+)\s+(\d+)\s+(.*)$)"));
    QList<TmuxClient> out;
    for (const QRegularExpressionMatch& m : matchedLines(text, re)) {
        const auto pid = toPid(m.captured(1));
        bool ok = false;
        const qint64 activity = m.captured(2).toLongLong(&ok, 10);
        if (!pid || !ok) continue;
        out.append(TmuxClient{*pid, activity, m.captured(3)});
    }
    return out;
}

QStringList tmuxSocketArgs(const QString& commandLine) {
    static const QRegularExpression re(QStringLiteral(R"((?:^|\s)-([LS])\s*(\S+))"));
    const auto m = re.match(commandLine);
    if (!m.hasMatch()) return {};
    return {QStringLiteral("-") + m.captured(1), m.captured(2)};
}

std::optional<QString> ttyDevice(const std::optional<QString>& tty) {
    if (!tty) return std::nullopt;
    static const QRegularExpression re(QStringLiteral(R"(^(?:/dev/)?(pts/\d{1,6}|tty[A-Za-z]?\d{1,4})$)"));
    const auto m = re.match(*tty);
    if (!m.hasMatch()) return std::nullopt;
    return QStringLiteral("/dev/") + m.captured(1);
}

QString shellQuote(const QString& text) {
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + inner + u'\'';
}

QString folderOperand(const QString& folder) {
    return folder.startsWith(u'-') ? QStringLiteral("./") + folder : folder;
}

bool resumes(const QString& id) {
    // Quoting keeps an id one word, but one that begins with "-" would still reach the agent as
    // an option ("gemini --resume '--yolo'"). No agent names its sessions that way, so such an
    // id is not resumed: the agent starts afresh in the folder.
    return !id.isEmpty() && !id.startsWith(u"pid:") && !id.startsWith(u'-');
}

QString resumeCommand(AgentKind agent, const QString& id, const QString& cwd) {
    QString cmd = QStringLiteral("cd ") + shellQuote(folderOperand(cwd));
    if (resumes(id)) {
        switch (agent) {
        case AgentKind::claude:
            return cmd + QStringLiteral(" && claude --resume ") + shellQuote(id);
        case AgentKind::codex:
            return cmd + QStringLiteral(" && codex resume ") + shellQuote(id);
        case AgentKind::grok:
            return cmd + QStringLiteral(" && grok --resume ") + shellQuote(id);
        case AgentKind::cursor:
            return cmd + QStringLiteral(" && cursor-agent --resume ") + shellQuote(id);
        case AgentKind::gemini:
            return cmd + QStringLiteral(" && gemini --resume ") + shellQuote(id);
        case AgentKind::aider:
            return cmd + QStringLiteral(" && aider --restore-chat-history");
        case AgentKind::opencode:
            return cmd + QStringLiteral(" && opencode --session ") + shellQuote(id);
        }
    }
    return cmd + QStringLiteral(" && ") + command(agent);
}

std::optional<QStringList> newWindowCommand(HostKind kind, const QString& script) {
    const QString sh = QStringLiteral("/bin/sh");
    switch (kind) {
    case HostKind::gnomeTerminal:
        return QStringList{"gnome-terminal", "--", sh, script};
    case HostKind::konsole:
        return QStringList{"konsole", "-e", sh, script};
    case HostKind::xfce4Terminal:
        return QStringList{"xfce4-terminal", "-x", sh, script};
    // Tilix parses its -e value as a command line of its own.
    case HostKind::tilix:
        return QStringList{"tilix", "-e", sh + u' ' + shellQuote(script)};
    case HostKind::terminator:
        return QStringList{"terminator", "-x", sh, script};
    case HostKind::kitty:
        return QStringList{"kitty", sh, script};
    case HostKind::alacritty:
        return QStringList{"alacritty", "-e", sh, script};
    case HostKind::wezterm:
        return QStringList{"wezterm", "start", "--", sh, script};
    case HostKind::foot:
        return QStringList{"foot", sh, script};
    case HostKind::ghostty:
        return QStringList{"ghostty", "-e", sh, script};
    case HostKind::xterm:
        return QStringList{"xterm", "-e", sh, script};
    case HostKind::console:
        return std::nullopt;
    case HostKind::mateTerminal:
        return QStringList{"mate-terminal", "-x", sh, script};
    case HostKind::vscode:
    case HostKind::cursor:
    case HostKind::windsurf:
    case HostKind::zed:
    case HostKind::app:
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList defaultTerminalCommand(const QString& script) {
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("-e"), QStringLiteral("/bin/sh"), script};
}

QByteArray helperScript(const QString& command, const QString& scriptPath) {
    const QString folder = scriptPath.left(scriptPath.lastIndexOf(u'/'));
    QString s = QStringLiteral("#!/bin/sh\n");
    s += QStringLiteral("rm -f -- ") + shellQuote(scriptPath) + u'\n';
    s += QStringLiteral("rmdir -- ") + shellQuote(folder) + QStringLiteral(" 2>/dev/null\n");
    s += command + u'\n';
    s += QStringLiteral("exec \"${SHELL:-/bin/sh}\" -l\n");
    return s.toUtf8();
}

} // namespace TerminalHost

} // namespace vetra
