#include "VetraCore/AgentsScreen/AgentsLive.h"

#include "VetraCore/Support/Text.h"

#include <cmath>

namespace vetra {
namespace AgentsLive {
namespace {

// Math.round, then never below 0, as a whole number.
qint64 roundedCount(double x) {
    const double r = JSFormat::round(x);
    return r < 0 || std::isnan(r) ? 0 : static_cast<qint64>(r);
}

const QString dot = QStringLiteral(" \u00B7 ");

} // namespace

QString activityWords(const std::optional<AgentActivity>& activity) {
    if (!activity) return QStringLiteral("idle");
    switch (activity->state) {
    case AgentLiveState::idle:
        return QStringLiteral("idle");
    case AgentLiveState::thinking:
        return QStringLiteral("thinking");
    case AgentLiveState::tool: {
        const QString name = activity->name ? JSFormat::trim(*activity->name) : QString();
        return name.isEmpty() ? QStringLiteral("running a tool") : QStringLiteral("running ") + name;
    }
    case AgentLiveState::waiting:
        return QStringLiteral("waiting for you");
    case AgentLiveState::finished:
        return QStringLiteral("finished");
    }
    return QStringLiteral("idle");
}

QString endWords(const AgentAppSession& run) {
    if (run.phase == AgentAppPhase::failed) return QStringLiteral("could not finish");
    if (run.phase == AgentAppPhase::stopped) return QStringLiteral("stopped");
    return QStringLiteral("finished");
}

QString rowWords(const AgentRow& row) {
    if (row.origin == AgentRow::Origin::app && row.endedAt && *row.endedAt != 0) {
        if (row.activity.text == QLatin1String("failed")) return QStringLiteral("could not finish");
        if (row.activity.text == QLatin1String("stopped")) return QStringLiteral("stopped");
        return QStringLiteral("finished");
    }
    return activityWords(row.activity);
}

QString elapsed(double from, double to) {
    const qint64 s = roundedCount((to - from) / 1000);
    if (s <= 59) return QString::number(s) + QLatin1Char('s');
    if (s >= 3600) return QStringLiteral("%1h %2m").arg(s / 3600).arg((s / 60) % 60);
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
}

QString ago(double at, double now) {
    if (at == 0 || std::isnan(at)) return QStringLiteral("unknown");
    const qint64 m = roundedCount((now - at) / 60000);
    if (m < 1) return QStringLiteral("just now");
    if (m <= 59) return QString::number(m) + QStringLiteral("m ago");
    const qint64 h = roundedCount(double(m) / 60);
    if (h <= 23) return QString::number(h) + QStringLiteral("h ago");
    const qint64 d = roundedCount(double(h) / 24);
    if (d == 1) return QStringLiteral("yesterday");
    return QString::number(d) + QStringLiteral("d ago");
}

QString untilWords(double until, double now) {
    const qint64 m = roundedCount((until - now) / 60000);
    if (m < 1) return QStringLiteral("under a minute");
    if (m <= 59) return QString::number(m) + QLatin1Char('m');
    return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
}

QString countTokens(std::optional<qint64> tokens) {
    if (!tokens || *tokens == 0) return {};
    if (*tokens > 999) return JSFormat::toFixed(double(*tokens) / 1000, 1) + QStringLiteral("k tokens");
    return QString::number(*tokens) + QStringLiteral(" tokens");
}

QString statusLine(const AgentRow& row, double now) {
    QStringList parts;
    if (row.activity.state == AgentLiveState::finished && row.endedAt && *row.endedAt != 0)
        parts << rowWords(row) + QStringLiteral(" after ") + elapsed(row.startedAt, *row.endedAt);
    else
        parts << elapsed(row.startedAt, now);
    if (row.turns && *row.turns != 0)
        parts << QString::number(*row.turns) + QStringLiteral(" turn") + (*row.turns == 1 ? "" : "s");
    if (const QString tokens = countTokens(row.tokens); !tokens.isEmpty())
        parts << (row.partial ? tokens + QStringLiteral(" so far") : tokens);
    if (row.origin == AgentRow::Origin::external && row.lastActivityAt && *row.lastActivityAt != 0)
        parts << ago(*row.lastActivityAt, now);
    return parts.join(dot);
}

QString shortPath(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("home");
    // Home folders live under /home here and under /Users on paths reported from a Mac.
    return JSFormat::replace(path, QStringLiteral("^/(?:home|Users)/[^/]+"), QStringLiteral("~"));
}

AgentRowCard describeRow(const AgentRow& row, double now) {
    AgentRowCard card;
    card.title = row.title.isEmpty() ? shortPath(row.cwd) : row.title;
    card.doing = rowWords(row);
    card.chips << rawValue(row.agent);
    if (row.model && !row.model->isEmpty()) card.chips << *row.model;
    if (row.activity.state == AgentLiveState::waiting) card.chips << QStringLiteral("needs you");
    if (row.sample) card.chips << QStringLiteral("sample run");
    card.status = statusLine(row, now);
    card.actions << QStringLiteral("Open in ") +
                        (row.host && !row.host->app.isEmpty() ? row.host->app : QStringLiteral("its terminal"));
    if (row.canStop) card.actions << QStringLiteral("Stop");
    if (!row.canStop && row.activity.state != AgentLiveState::finished)
        card.note = QStringLiteral("Started outside Pindle, so stop it in its own terminal");
    return card;
}

QString describeCard(const QList<AgentRow>& rows, double now) {
    if (rows.isEmpty()) return QStringLiteral("no session running on this machine");
    QStringList lines;
    for (const AgentRow& row : rows) {
        const AgentRowCard card = describeRow(row, now);
        QString line = card.title + QStringLiteral(" [") + card.chips.join(QLatin1Char(' ')) + QStringLiteral("] ") +
                       card.doing + dot + card.status;
        if (card.note) line += QStringLiteral(" (") + *card.note + QLatin1Char(')');
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString dollars(double amount) {
    if (amount >= 1) return QLatin1Char('$') + QString::number(roundedCount(amount));
    return QLatin1Char('$') + JSFormat::toFixed(amount, 2);
}

CostLine costLine(double tokens, double costUsd, const std::optional<CostParts>& parts) {
    (void)costUsd;
    if (!parts)
        return {JSFormat::grouped(tokens) + QStringLiteral(" tokens this week"),
                QStringLiteral("This report does not break list price down, so no figure is shown.")};
    return {dollars(parts->output) + QStringLiteral(" of output at API list price"),
            QStringLiteral("Output ") + dollars(parts->output) + QStringLiteral(", input ") + dollars(parts->input) +
                QStringLiteral(", cache reads ") + dollars(parts->cacheRead) + QStringLiteral(", cache writes ") +
                dollars(parts->cacheWrite) +
                QStringLiteral(". Cache reads are most of it and a subscription does not charge them, "
                               "which is why the headline here is the output spend and not the total.")};
}

QString claudeInstall() { return QStringLiteral("npm install -g @anthropic-ai/claude-code"); }

QString cliMeta(const CliFound& found) {
    if (!found.known) return {};
    if (found.claude && found.codex) return QStringLiteral("Claude Code and Codex");
    if (found.claude) return QStringLiteral("Claude Code");
    if (found.codex) return QStringLiteral("Codex");
    return QStringLiteral("Claude Code not found");
}

std::optional<MissingCli> missingCli(const CliFound& found) {
    if (!found.known || found.claude || found.codex) return std::nullopt;
    return MissingCli{QStringLiteral("Claude Code not found"),
                      QStringLiteral("Install it from a terminal, or set the path to the claude binary in Setup."),
                      claudeInstall()};
}

std::optional<QString> cannotRun(const CliFound& found, AgentKind agent) {
    if (!found.known) return std::nullopt;
    if (agent == AgentKind::codex)
        return found.codex ? std::nullopt
                           : std::optional<QString>(QStringLiteral("Codex is not installed. Set the path in Setup."));
    return found.claude ? std::nullopt
                        : std::optional<QString>(QStringLiteral("Claude Code is not installed. Set the path in Setup."));
}

} // namespace AgentsLive
} // namespace vetra
