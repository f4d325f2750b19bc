#include "VetraCore/AgentsScreen/SessionLook.h"

#include "VetraCore/Support/Text.h"

#include "VetraCore/Sessions/Ranking.h"

#include <algorithm>
#include <cmath>
#include <QHash>

namespace vetra {

namespace SessionLook {

BrandMark::Kind brand(const LiveSession& s) {
    return parseBrandMarkKind(rawValue(s.agent)).value_or(BrandMark::Kind::claude);
}

Tone tone(const LiveSession& s, MascotMode look) {
    if (look == MascotMode::professional) return {QStringLiteral("surface"), QStringLiteral("ink-blue")};
    const QString word = SessionColors::name(s.color);
    if (word == QLatin1String("pink")) return {QStringLiteral("tone-blossom"), QStringLiteral("ink-pink")};
    if (word == QLatin1String("lilac")) return {QStringLiteral("tone-lilac"), QStringLiteral("ink-blue")};
    if (word == QLatin1String("mint")) return {QStringLiteral("tone-mint"), QStringLiteral("ink-green")};
    if (word == QLatin1String("amber")) return {QStringLiteral("tone-butter"), QStringLiteral("ink-amber")};
    return {QStringLiteral("tone-sky"), QStringLiteral("ink-blue")};
}

bool opensInCursor(const LiveSession& s) { return s.agent == AgentKind::cursor && !s.pid; }

QString hostName(const LiveSession& s) {
    if (s.host && !s.host->app.isEmpty()) return s.host->app;
    if (opensInCursor(s)) return QStringLiteral("Cursor");
    return QStringLiteral("its terminal");
}

bool needsYou(const LiveSession& s) {
    return s.activity == LiveActivity::waiting && s.waitingFor != WaitReason::reply;
}

Chip chip(const LiveSession& s) {
    // The tool's name is the agent's: drawn as the pill's card draws it.
    const bool agents = s.tool && (*s.tool == QLatin1String("Agent") || *s.tool == QLatin1String("Task"));
    const std::optional<QString> tool = s.tool && !agents ? std::optional(Text::quotedName(*s.tool)) : s.tool;
    QString text = ActivityWords::word(s.activity, tool, s.waitingFor);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    const QString raised = QStringLiteral("raised");
    switch (s.activity) {
    case LiveActivity::idle:
    case LiveActivity::asleep:
        return {text, raised, QStringLiteral("muted-deep")};
    case LiveActivity::thinking:
    case LiveActivity::tool:
        return {text, raised, tileInk};
    case LiveActivity::finished:
        return {text, raised, QStringLiteral("ink-green")};
    case LiveActivity::waiting:
        if (s.waitingFor == WaitReason::reply) return {text, raised, QStringLiteral("ink-green")};
        return {text, QStringLiteral("ink-pink"), QStringLiteral("on-accent")};
    }
    return {text, raised, QStringLiteral("muted-deep")};
}

QString withoutToolName(const QString& text, const std::optional<QString>& tool) {
    if (!tool || tool->isEmpty()) return text;
    const QString lead = *tool + QLatin1Char(' ');
    return text.startsWith(lead) ? text.mid(lead.size()) : text;
}

} // namespace SessionLook

namespace ToolGlyph {

QString name(const std::optional<QString>& tool) {
    struct Row {
        std::initializer_list<const char*> names;
        const char* symbol;
    };
    static const Row rows[] = {
        {{"bash", "shell", "exec", "run", "local_shell", "run_shell_command"}, "terminal.fill"},
        {{"edit", "multiedit", "write", "apply_patch", "notebookedit", "replace", "write_file", "writefile", "patch"},
         "pencil"},
        {{"read", "view", "cat", "readfile", "read_file", "read_many_files", "readmanyfiles"}, "doc.text.fill"},
        {{"grep", "search", "rg", "search_file_content", "searchtext", "codebase_search"}, "magnifyingglass"},
        {{"glob", "ls", "list", "list_directory", "readfolder", "findfiles"}, "folder.fill"},
        {{"webfetch", "websearch", "fetch", "browser", "web_search"}, "globe"},
        {{"task", "agent"}, "person.2.fill"},
        {{"todowrite", "todo", "update_plan"}, "checklist"},
        {{"askuserquestion"}, "questionmark.bubble.fill"},
        {{"exitplanmode"}, "list.bullet.clipboard.fill"},
    };
    const QString key = tool.value_or(QString()).toLower();
    for (const Row& row : rows)
        for (const char* n : row.names)
            if (key == QLatin1String(n)) return QLatin1String(row.symbol);
    static const char* const otherSymbol = "wrench.and.screwdriver.fill";
    return QLatin1String(otherSymbol);
}

} // namespace ToolGlyph

namespace AgentsLayout {

double cardWidth(double width, int sessions, bool usageShown) {
    const int n = std::max(sessions, 1);
    const double usage = usageShown ? 220 : 0;
    return std::min(std::max((width - 32 - usage - 12.0 * (n - 1)) / n, 236.0), 320.0);
}

QList<LiveSession> rowOrder(const QList<LiveSession>& sessions, const QList<LiveSession>& shown) {
    QHash<QString, std::pair<int, qsizetype>> before; // id: rank and place in the row
    for (qsizetype i = 0; i < shown.size(); ++i)
        before.insert(shown[i].id, {Ranking::rank(shown[i].activity), i});
    QList<LiveSession> out = sessions;
    std::stable_sort(out.begin(), out.end(), [](const LiveSession& a, const LiveSession& b) {
        return Ranking::rank(a.activity) < Ranking::rank(b.activity);
    });
    for (qsizetype from = 0; from < out.size();) {
        const int r = Ranking::rank(out[from].activity);
        qsizetype to = from;
        while (to < out.size() && Ranking::rank(out[to].activity) == r)
            ++to;
        // The places of the rank's sessions that stay, filled with them in the row's order.
        QList<qsizetype> places;
        QList<std::pair<qsizetype, LiveSession>> staying;
        for (qsizetype i = from; i < to; ++i) {
            const auto was = before.constFind(out[i].id);
            if (was == before.constEnd() || was->first != r) continue;
            places.append(i);
            staying.append({was->second, out[i]});
        }
        std::sort(staying.begin(), staying.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (qsizetype k = 0; k < places.size(); ++k)
            out[places[k]] = staying[k].second;
        from = to;
    }
    return out;
}

QList<LiveTailItem> timeline(const LiveSession& s) {
    QList<LiveTailItem> items;
    const qsizetype from = std::max<qsizetype>(0, s.tail.size() - 16);
    for (qsizetype i = s.tail.size() - 1; i >= from; --i)
        items.append(s.tail[i]);
    if (s.said && !s.said->isEmpty()) {
        auto text = std::find_if(items.begin(), items.end(),
                                 [](const LiveTailItem& t) { return t.kind == LiveTailItem::Kind::text; });
        if (text != items.end())
            text->text = *s.said;
        else
            items.prepend(LiveTailItem{LiveTailItem::Kind::text, std::nullopt, *s.said, s.lastActivityAt});
    }
    return items;
}

Ask ask(const LiveSession& s) {
    const bool waiting = s.activity == LiveActivity::waiting;
    if (s.questions && !s.questions->isEmpty()) return Ask::questions;
    if ((s.waitingFor == WaitReason::plan || s.plan) && waiting) return Ask::plan;
    if (s.waitingFor == WaitReason::approval || (s.call && waiting)) return Ask::approval;
    return Ask::none;
}

bool answersHere(AgentKind agent) { return agent == AgentKind::claude || agent == AgentKind::codex; }

QString changedHeading(int count) {
    return count == 1 ? QStringLiteral("Changed 1 file") : QStringLiteral("Changed %1 files").arg(count);
}

QString changedNames(const QStringList& names) {
    QString text = names.mid(0, 4).join(QStringLiteral(", "));
    if (names.size() >= 5) text += QStringLiteral(" +%1").arg(names.size() - 4);
    return text;
}

bool proseIsLong(const QString& text, int limit) { return text.size() > qsizetype(limit) * 60; }

} // namespace AgentsLayout

} // namespace vetra
