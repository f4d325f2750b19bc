#include "VetraCore/Sessions/Processes.h"

#include "VetraCore/Sessions/GrokSessions.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace vetra::Processes {

namespace {

const QRegularExpression& toolShellRe() {
    static const QRegularExpression re(QStringLiteral(
        R"(shell-snapshots/|^(?:\S*/)?sandbox-exec\b|^(?:\S*/)?(?:zsh|bash|sh|fish|dash)\s+(?:-\S+\s+)*-\S*c\b)"));
    return re;
}
const QRegularExpression& notSessionRe() {
    static const QRegularExpression re(QStringLiteral(
        R"(--type=|\.app/Contents/|--claude-in-chrome-mcp|mcp[- ]serve|app-server|--help\b|--version\b)"));
    return re;
}
const QRegularExpression& resumeRe() {
    static const QRegularExpression re(QStringLiteral(R"(--resume[= ]([^\s]+))"));
    return re;
}
const QRegularExpression& uuidRe() {
    static const QRegularExpression re(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isHost(const QString& name) {
    return name == u"node" || name == u"bun" || name == u"python" || name == u"python3" ||
           name.startsWith(u"python3.");
}

const QStringList* toolWords(AgentKind agent) {
    static const QStringList cursor = {"login",
                                       "logout",
                                       "status",
                                       "whoami",
                                       "update",
                                       "upgrade",
                                       "mcp",
                                       "ls",
                                       "about",
                                       "models",
                                       "install-shell-integration",
                                       "uninstall-shell-integration",
                                       "generate-rule",
                                       "rule",
                                       "help"};
    static const QStringList gemini = {"mcp", "extensions", "extension", "skills", "hooks", "help"};
    static const QStringList opencode = {"serve",     "web",     "mcp", "auth",  "models", "upgrade",
                                         "uninstall", "session", "db",  "stats", "export", "import",
                                         "github",    "agent",   "acp", "debug", "help",   "completion"};
    switch (agent) {
    case AgentKind::cursor:
        return &cursor;
    case AgentKind::gemini:
        return &gemini;
    case AgentKind::opencode:
        return &opencode;
    default:
        return nullptr;
    }
}

bool isLauncherKind(AgentKind agent) {
    return agent == AgentKind::gemini || agent == AgentKind::opencode || agent == AgentKind::cursor ||
           agent == AgentKind::aider;
}

QStringList words(const QString& text) { return text.split(u' ', Qt::SkipEmptyParts); }

} // namespace

std::optional<QList<std::optional<QString>>> groups(const QRegularExpression& re, const QString& text) {
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QList<std::optional<QString>> out;
    for (int i = 0; i <= re.captureCount(); ++i) {
        if (m.capturedStart(i) < 0)
            out.append(std::nullopt);
        else
            out.append(m.captured(i));
    }
    return out;
}

std::optional<AgentKind> kind(const QString& commandLine) {
    const QStringList pieces = words(commandLine);
    QString name = Text::basename(pieces.isEmpty() ? QString() : pieces.first());
    if (name == u"claude") return AgentKind::claude;
    if (name == u"codex") return AgentKind::codex;
    if (GrokSessions::isBinary(name)) return AgentKind::grok;
    if (name == u"cursor-agent" || commandLine.contains(u"/cursor-agent/versions/")) return AgentKind::cursor;
    if (isHost(name)) {
        QString script;
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            if (!pieces[i].startsWith(u'-')) {
                script = Text::basename(pieces[i]);
                break;
            }
        }
        name = script;
    }
    if (name == u"gemini") return AgentKind::gemini;
    if (name == u"aider") return AgentKind::aider;
    if (name == u"opencode" || name == u".opencode") return AgentKind::opencode;
    return std::nullopt;
}

bool isTool(AgentKind agent, const QString& commandLine) {
    if (agent == AgentKind::grok) return GrokSessions::isTool(commandLine);
    const QStringList* table = toolWords(agent);
    if (!table) return false;
    const QStringList pieces = words(commandLine);
    qsizetype at = -1;
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        if (pieces[i].contains(u"/cursor-agent/versions/") || kind(pieces[i]) == agent) {
            at = i;
            break;
        }
    }
    if (at < 0) return false;
    for (qsizetype i = at + 1; i < pieces.size(); ++i) {
        if (!pieces[i].startsWith(u'-')) return table->contains(pieces[i]);
    }
    return false;
}

QList<AgentProcess> agents(const QList<ProcLine>& listing, double now) {
    QHash<qint32, qint32> parent;
    QHash<qint32, QList<qint32>> shellChildren;
    QList<AgentProcess> out;

    for (const ProcLine& row : listing) {
        if (row.pid <= 0) continue;
        const QString cmd = row.command.trimmed();
        parent[row.pid] = row.ppid;
        if (toolShellRe().match(cmd).hasMatch()) shellChildren[row.ppid].append(row.pid);
        const auto agent = kind(cmd);
        if (!agent) continue;
        if (notSessionRe().match(cmd).hasMatch()) continue;
        if (isTool(*agent, cmd)) continue;
        AgentProcess p;
        p.pid = row.pid;
        p.agent = *agent;
        p.argv = cmd;
        if (const auto r = groups(resumeRe(), cmd); r && (*r)[1] && uuidRe().match(*(*r)[1]).hasMatch())
            p.resumeId = *(*r)[1];
        p.startedAt = row.startedAt.value_or(now);
        out.append(p);
    }

    // Of a launcher and the agent of the same kind it started, keep the child.
    QHash<qint32, AgentKind> kindByPid;
    for (const auto& p : out)
        kindByPid.insert(p.pid, p.agent);
    QSet<qint32> marked;
    for (const auto& p : out) {
        if (!isLauncherKind(p.agent)) continue;
        const auto it = parent.constFind(p.pid);
        if (it == parent.constEnd()) continue;
        const auto k = kindByPid.constFind(*it);
        if (k != kindByPid.constEnd() && *k == p.agent) marked.insert(*it);
    }
    if (!marked.isEmpty())
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const AgentProcess& p) { return marked.contains(p.pid); }),
                  out.end());
    for (auto& p : out) {
        p.shellPids = shellChildren.value(p.pid);
        p.shells = int(p.shellPids.size());
    }
    return out;
}

std::optional<CliStatusFile> parseCliStatus(const QByteArray& text) {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const auto pid = JSON::num(o.value(u"pid"));
    if (!pid || *pid < double(std::numeric_limits<qint32>::min()) ||
        *pid > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    CliStatusFile f;
    f.pid = qint32(std::trunc(*pid));
    f.sessionId = JSON::str(o.value(u"sessionId"));
    f.status = JSON::str(o.value(u"status"));
    f.waitingFor = JSON::str(o.value(u"waitingFor"));
    f.startedAt = JSON::num(o.value(u"startedAt"));
    f.statusAt = JSON::num(o.value(u"statusUpdatedAt"));
    return f;
}

std::optional<CliStatusFile> trust(const std::optional<CliStatusFile>& file, const AgentProcess& proc) {
    if (!file) return std::nullopt;
    if (file->pid != proc.pid) return std::nullopt;
    if (file->startedAt && *file->startedAt < proc.startedAt - 60000) return std::nullopt;
    return file;
}

QString projectSlug(const QString& cwd) {
    QString out = cwd;
    for (auto& ch : out) {
        const char16_t u = ch.unicode();
        const bool keep = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!keep) ch = u'-';
    }
    return out;
}

std::optional<QString> firstUUID(const QString& text) {
    const auto m = uuidRe().match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(0);
}

bool sameProject(const TranscriptRef& ref, const QString& cwd) {
    if (ref.slug) return *ref.slug == projectSlug(cwd);
    return ref.cwd == cwd;
}

QList<Pairing> pair(const QList<AgentProcess>& procs, const QList<TranscriptRef>& transcripts, double now,
                    double warmMs) {
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < transcripts.size(); ++i)
        if (!byId.contains(transcripts[i].id)) byId.insert(transcripts[i].id, i);

    const auto projectKey = [](const AgentProcess& p) {
        return rawValue(p.agent) + u':' + projectSlug(*p.cwd);
    };
    QHash<QString, int> perProject;
    for (const auto& p : procs)
        if (p.cwd) perProject[projectKey(p)] += 1;

    QList<qsizetype> order(procs.size());
    for (qsizetype i = 0; i < procs.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return procs[a].startedAt > procs[b].startedAt; });

    QSet<QString> taken;
    QList<Pairing> out;
    for (qsizetype oi : order) {
        const AgentProcess& p = procs[oi];
        const std::optional<QString> id = p.sessionId ? p.sessionId : p.resumeId;
        if (id) {
            const auto it = byId.constFind(*id);
            if (it != byId.constEnd() && !taken.contains(*id)) {
                taken.insert(*id);
                out.append(Pairing{p, transcripts[*it], true});
                continue;
            }
        }
        if (!p.cwd || p.sessionId) {
            out.append(Pairing{p, std::nullopt, std::nullopt});
            continue;
        }
        qsizetype best = -1;
        for (qsizetype i = 0; i < transcripts.size(); ++i) {
            const auto& t = transcripts[i];
            if (t.agent != p.agent || taken.contains(t.id) || !sameProject(t, *p.cwd)) continue;
            if (best < 0 || t.mtimeMs > transcripts[best].mtimeMs) best = i;
        }
        if (best < 0) {
            out.append(Pairing{p, std::nullopt, std::nullopt});
            continue;
        }
        taken.insert(transcripts[best].id);
        out.append(Pairing{p, transcripts[best], perProject.value(projectKey(p)) < 2});
    }
    for (const auto& t : transcripts) {
        if (taken.contains(t.id)) continue;
        if (t.mtimeMs >= now - warmMs) out.append(Pairing{std::nullopt, t, std::nullopt});
    }
    return out;
}

} // namespace vetra::Processes
