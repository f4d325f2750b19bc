#include "VetraCore/AgentsScreen/AgentsModel.h"

#include "VetraCore/Support/Text.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vetra {
namespace AgentsModel {
namespace {

int orderRank(AgentUrgency u) {
    switch (u) {
    case AgentUrgency::ask:
        return 0;
    case AgentUrgency::turn:
        return 1;
    case AgentUrgency::working:
    case AgentUrgency::idle:
        return 2;
    case AgentUrgency::finished:
        return 3;
    }
    return 2;
}

QString ellipsised(const QString& text, qsizetype limit) {
    if (JSFormat::length(text) <= limit) return text;
    return JSFormat::slice(text, 0, limit - 1) + QStringLiteral("\u2026");
}

Forms three(const QString& past, const QString& now, const QString& ask) { return {past, now, ask}; }

} // namespace

AgentUrgency urgency(const AgentRow& row) {
    switch (row.activity.state) {
    case AgentLiveState::idle:
        return AgentUrgency::idle;
    case AgentLiveState::thinking:
    case AgentLiveState::tool:
        return AgentUrgency::working;
    case AgentLiveState::finished:
        return AgentUrgency::finished;
    case AgentLiveState::waiting:
        return row.origin == AgentRow::Origin::app && row.canStop ? AgentUrgency::ask : AgentUrgency::turn;
    }
    return AgentUrgency::idle;
}

bool needsYou(const AgentRow& row) {
    const AgentUrgency u = urgency(row);
    return u == AgentUrgency::ask || u == AgentUrgency::turn;
}

AgentPhase phaseOf(const AgentRow& row) {
    switch (row.activity.state) {
    case AgentLiveState::idle:
        return AgentPhase::idle;
    case AgentLiveState::thinking:
        return AgentPhase::thinking;
    case AgentLiveState::tool:
        return AgentPhase::running;
    case AgentLiveState::waiting:
        return AgentPhase::waiting;
    case AgentLiveState::finished:
        if (row.activity.text == QLatin1String("failed")) return AgentPhase::failed;
        if (row.activity.text == QLatin1String("stopped")) return AgentPhase::stopped;
        return AgentPhase::done;
    }
    return AgentPhase::idle;
}

QString mascotState(const AgentRow& row) { return SessionMood::moodFor(phaseOf(row), row.activity.name); }

QList<AgentRow> orderSessions(const QList<AgentRow>& rows) {
    return AgentsLive::stableSorted(rows, [](const AgentRow& a, const AgentRow& b) -> double {
        const int ra = orderRank(urgency(a));
        const int rb = orderRank(urgency(b));
        if (ra != rb) return ra - rb;
        double c = 0;
        if (ra <= 1) {
            c = b.lastActivityAt.value_or(b.startedAt) - a.lastActivityAt.value_or(a.startedAt);
        } else if (ra == 2) {
            c = b.startedAt - a.startedAt;
        } else {
            const auto e = [](const AgentRow& r) { return r.endedAt.value_or(r.lastActivityAt.value_or(r.startedAt)); };
            c = e(b) - e(a);
        }
        if (c == 0) return JSFormat::localeCompare(a.key, b.key);
        return c;
    });
}

Headline headline(const QList<AgentRow>& rows) {
    Headline h;
    for (const AgentRow& row : rows) {
        const AgentUrgency u = urgency(row);
        if (u != AgentUrgency::finished) ++h.running;
        if (u == AgentUrgency::ask || u == AgentUrgency::turn) ++h.needs;
        if (u == AgentUrgency::ask) ++h.asks;
    }
    if (h.running == 0) {
        h.words = QStringLiteral("Nothing running");
    } else {
        h.words = QString::number(h.running) + QStringLiteral(" running");
        if (h.needs > 0)
            h.words += QStringLiteral(", ") + QString::number(h.needs) + QStringLiteral(" need") +
                       (h.needs == 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" you");
    }
    return h;
}

QString compact(double x) {
    if (x >= 1'000'000) return JSFormat::toFixed(x / 1'000'000, x >= 10'000'000 ? 0 : 1) + QLatin1Char('M');
    if (x >= 1'000) return JSFormat::toFixed(x / 1'000, x >= 10'000 ? 0 : 1) + QLatin1Char('k');
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e21) return QString::number(x, 'f', 0);
    return shortestDoubleText(x);
}

Meter meterWords(double used, double limitTokens, const QString& source, double fraction) {
    Meter m;
    m.learned = source == QLatin1String("learned");
    m.percent = fraction < 1 ? static_cast<int>(JSFormat::round(std::max(fraction, 0.0) * 100)) : 100;
    if (m.learned) {
        m.headline = compact(used) + QStringLiteral(" used");
        m.against = QString::number(m.percent) + QStringLiteral("% of your busiest (") + compact(limitTokens) +
                    QLatin1Char(')');
    } else {
        m.headline = compact(used) + QStringLiteral(" of ") + compact(limitTokens);
        m.against = QString::number(m.percent) + QStringLiteral("% of your limit");
    }
    return m;
}

AgentsViewState initialView() { return {}; }

AgentsViewState reduceView(const AgentsViewState& state, const AgentsViewAction& action) {
    AgentsViewState next = state;
    switch (action.kind) {
    case AgentsViewAction::Kind::rows:
        next.order = action.keys;
        if (state.selected && !action.keys.contains(*state.selected))
            next.selected = neighbour(state.order, action.keys, state.selected);
        break;
    case AgentsViewAction::Kind::select:
        if (state.order.contains(action.key)) next.selected = action.key;
        break;
    case AgentsViewAction::Kind::move: {
        if (state.order.isEmpty()) break;
        const qsizetype i = state.selected ? state.order.indexOf(*state.selected) : -1;
        if (i < 0) {
            next.selected = state.order.first();
            break;
        }
        const qsizetype n = state.order.size();
        qsizetype j = i;
        switch (action.direction) {
        case AgentsViewAction::Direction::prev:
            j = i - 1;
            break;
        case AgentsViewAction::Direction::next:
            j = i + 1;
            break;
        case AgentsViewAction::Direction::first:
            j = 0;
            break;
        case AgentsViewAction::Direction::last:
            j = n - 1;
            break;
        }
        next.selected = state.order.at(std::clamp<qsizetype>(j, 0, n - 1));
        break;
    }
    }
    return next;
}

std::optional<QString> neighbour(const QStringList& oldOrder, const QStringList& newOrder,
                                 const std::optional<QString>& selected) {
    if (newOrder.isEmpty()) return std::nullopt;
    const qsizetype i = selected ? oldOrder.indexOf(*selected) : -1;
    if (i >= 0) {
        for (qsizetype j = i + 1; j < oldOrder.size(); ++j)
            if (newOrder.contains(oldOrder[j])) return oldOrder[j];
        for (qsizetype j = i - 1; j >= 0; --j)
            if (newOrder.contains(oldOrder[j])) return oldOrder[j];
    }
    return newOrder.first();
}

std::optional<QString> keyForId(const QList<AgentRow>& rows, const QString& id) {
    for (const AgentRow& row : rows) {
        if (row.key == id || (row.appId && *row.appId == id) || row.resumeId == id ||
            row.key == QStringLiteral("live:") + id || row.key == QStringLiteral("app:") + id)
            return row.key;
    }
    return std::nullopt;
}

QString toolWords(const std::optional<QString>& tool, const std::optional<QString>& detail, Tense tense) {
    QString name = JSFormat::trim(tool.value_or(QString()));
    if (name.isEmpty()) name = QStringLiteral("a tool");
    const Forms f = forms(name, detail);
    switch (tense) {
    case Tense::past:
        return f.past;
    case Tense::now:
        return f.now;
    case Tense::ask:
        return f.ask;
    }
    return f.now;
}

Forms forms(const QString& tool, const std::optional<QString>& detail) {
    const auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (tool == QLatin1String(n)) return true;
        return false;
    };
    if (is({"Bash", "Shell", "exec_command", "local_shell"}))
        return three(QStringLiteral("Ran a command"), QStringLiteral("Running a command"), QStringLiteral("run a command"));
    if (is({"BashOutput"}))
        return three(QStringLiteral("Checked on a command"), QStringLiteral("Checking on a command"),
                     QStringLiteral("check on a command"));
    if (is({"KillShell", "KillBash"}))
        return three(QStringLiteral("Stopped a command"), QStringLiteral("Stopping a command"),
                     QStringLiteral("stop a command"));
    const auto file = [&] {
        const QString f = fileOf(detail);
        return f.isEmpty() ? QStringLiteral("a file") : f;
    };
    if (is({"Edit", "MultiEdit", "NotebookEdit", "apply_patch"})) {
        const QString f = file();
        return three(QStringLiteral("Edited ") + f, QStringLiteral("Editing ") + f, QStringLiteral("edit ") + f);
    }
    if (is({"Write"})) {
        const QString f = file();
        return three(QStringLiteral("Wrote ") + f, QStringLiteral("Writing ") + f, QStringLiteral("write ") + f);
    }
    if (is({"Read"})) {
        const QString f = file();
        return three(QStringLiteral("Read ") + f, QStringLiteral("Reading ") + f, QStringLiteral("read ") + f);
    }
    if (is({"Grep"})) {
        const QString q = quoted(detail);
        if (q.isEmpty())
            return three(QStringLiteral("Searched the code"), QStringLiteral("Searching the code"),
                         QStringLiteral("search the code"));
        return three(QStringLiteral("Searched for ") + q, QStringLiteral("Searching for ") + q,
                     QStringLiteral("search for ") + q);
    }
    if (is({"Glob", "LS"}))
        return three(QStringLiteral("Looked for files"), QStringLiteral("Looking for files"),
                     QStringLiteral("look for files"));
    if (is({"Task", "Agent"})) {
        const QString d = JSFormat::trim(detail.value_or(QString()));
        if (d.isEmpty())
            return three(QStringLiteral("Started a subagent"), QStringLiteral("Running a subagent"),
                         QStringLiteral("start a subagent"));
        return three(QStringLiteral("Started a subagent: ") + d, QStringLiteral("Running a subagent: ") + d,
                     QStringLiteral("start a subagent: ") + d);
    }
    if (is({"AskUserQuestion"}))
        return three(QStringLiteral("Asked you a question"), QStringLiteral("Asking you a question"),
                     QStringLiteral("ask you a question"));
    if (is({"ExitPlanMode"}))
        return three(QStringLiteral("Shared a plan"), QStringLiteral("Sharing a plan"), QStringLiteral("share a plan"));
    if (is({"TodoWrite"}))
        return three(QStringLiteral("Updated its to-do list"), QStringLiteral("Updating its to-do list"),
                     QStringLiteral("update its to-do list"));
    if (is({"WebFetch"})) {
        const QString h = hostOf(detail);
        if (h.isEmpty())
            return three(QStringLiteral("Opened a web page"), QStringLiteral("Opening a web page"),
                         QStringLiteral("open a web page"));
        return three(QStringLiteral("Opened ") + h, QStringLiteral("Opening ") + h, QStringLiteral("open ") + h);
    }
    if (is({"WebSearch"})) {
        const QString q = quoted(detail);
        if (q.isEmpty())
            return three(QStringLiteral("Searched the web"), QStringLiteral("Searching the web"),
                         QStringLiteral("search the web"));
        return three(QStringLiteral("Searched the web for ") + q, QStringLiteral("Searching the web for ") + q,
                     QStringLiteral("search the web for ") + q);
    }
    if (is({"Skill"}))
        return three(QStringLiteral("Used a skill"), QStringLiteral("Using a skill"), QStringLiteral("use a skill"));
    if (is({"SlashCommand"}))
        return three(QStringLiteral("Ran a slash command"), QStringLiteral("Running a slash command"),
                     QStringLiteral("run a slash command"));
    const QString m = tool.startsWith(QLatin1String("mcp__")) ? mcpName(tool) : tool;
    return three(QStringLiteral("Used ") + m, QStringLiteral("Using ") + m, QStringLiteral("use ") + m);
}

QString fileOf(const std::optional<QString>& detail) {
    const QString d = JSFormat::trim(detail.value_or(QString()));
    if (d.isEmpty()) return {};
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList pieces = d.split(separators, Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? d : pieces.last();
    return ellipsised(last, 40);
}

QString quoted(const std::optional<QString>& detail) {
    if (!detail) return {};
    const QString q = JSFormat::trim(JSFormat::replace(*detail, QStringLiteral("\\s+"), QStringLiteral(" "),
                                                       QStringLiteral("g")));
    if (q.isEmpty()) return {};
    return QStringLiteral("\u201C") + ellipsised(q, 32) + QStringLiteral("\u201D");
}

QString hostOf(const std::optional<QString>& detail) {
    if (!detail) return {};
    const QUrl url(*detail, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return {};
    return JSFormat::replace(url.host().toLower(), QStringLiteral("^www\\."), QString());
}

QString mcpName(const QString& tool) {
    const QString part = tool.split(QStringLiteral("__")).last();
    const QString name =
        JSFormat::trim(JSFormat::replace(part, QStringLiteral("[_-]+"), QStringLiteral(" "), QStringLiteral("g")));
    return name.isEmpty() ? tool : name;
}

} // namespace AgentsModel
} // namespace vetra
