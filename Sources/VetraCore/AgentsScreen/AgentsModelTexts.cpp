#include "VetraCore/AgentsScreen/AgentsModel.h"

#include "VetraCore/Support/Text.h"

#include <cmath>

namespace vetra {
namespace AgentsModel {
namespace {

using FK = AgentFeedEntry::Kind;

QString folderOfCwd(const QString& cwd) {
    const QStringList pieces = cwd.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

QString upperFirst(const QString& text) {
    if (text.isEmpty()) return text;
    // The first character, which may be two UTF-16 units.
    const qsizetype n = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(n).toUpper() + text.mid(n);
}

bool present(const std::optional<double>& t) { return t && *t != 0; }

QString argumentOf(const AgentRow& row) {
    const QString text = row.activity.text.value_or(QString());
    const QString name = row.activity.name.value_or(QString());
    if (!name.isEmpty() && text.startsWith(name + QLatin1Char(' '))) return text.mid(name.size() + 1);
    if (text == name) return {};
    return text;
}

QString callLabel(const std::optional<QString>& tool) {
    if (tool == QLatin1String("Bash") || tool == QLatin1String("Shell")) return QStringLiteral("The command");
    if (tool && SessionMood::writingTools().contains(*tool)) return QStringLiteral("The file");
    return QStringLiteral("What it wants to run");
}

QString shortName(AgentKind agent) {
    switch (agent) {
    case AgentKind::claude:
        return QStringLiteral("Claude");
    case AgentKind::codex:
        return QStringLiteral("Codex");
    case AgentKind::grok:
        return QStringLiteral("Grok");
    case AgentKind::cursor:
        return QStringLiteral("Cursor");
    case AgentKind::gemini:
        return QStringLiteral("Gemini");
    case AgentKind::aider:
        return QStringLiteral("Aider");
    case AgentKind::opencode:
        return QStringLiteral("OpenCode");
    }
    return QStringLiteral("Claude");
}

struct Latest {
    AgentMessage::Kind kind;
    QString text;
};

std::optional<Latest> latestWords(const AgentRow& row, const AgentAppRun* run) {
    if (!run) {
        const QList<AgentTailItem> tail = row.tail.value_or(QList<AgentTailItem>());
        for (auto it = tail.crbegin(); it != tail.crend(); ++it) {
            if (!it->text || it->text->isEmpty()) continue;
            if (it->kind == AgentTailItem::Kind::text) return Latest{AgentMessage::Kind::said, *it->text};
            if (it->kind == AgentTailItem::Kind::prompt) return Latest{AgentMessage::Kind::you, *it->text};
        }
        return std::nullopt;
    }
    for (auto it = run->feed.crbegin(); it != run->feed.crend(); ++it) {
        if (it->text.isEmpty()) continue;
        if (it->kind == FK::text) return Latest{AgentMessage::Kind::said, it->text};
        if (it->kind == FK::prompt) return Latest{AgentMessage::Kind::you, it->text};
    }
    if (run->title.isEmpty() || run->title == QLatin1String("A run")) return std::nullopt;
    return Latest{AgentMessage::Kind::you, run->title};
}

// The tool name of a history step, or "a tool" when it is blank.
QString stepTool(const std::optional<QString>& name) {
    const QString t = JSFormat::trim(name.value_or(QString()));
    return t.isEmpty() ? QStringLiteral("a tool") : t;
}

} // namespace

QString titleOf(const AgentRow& row) {
    const QString folder = folderOfCwd(row.cwd);
    if (row.origin == AgentRow::Origin::app) {
        if (!folder.isEmpty()) return folder;
        return row.title.isEmpty() ? QStringLiteral("home") : row.title;
    }
    if (!row.title.isEmpty()) return row.title;
    return folder.isEmpty() ? QStringLiteral("home") : folder;
}

std::optional<QString> taskOf(const AgentRow& row) {
    if (row.origin == AgentRow::Origin::external || row.title.isEmpty()) return std::nullopt;
    return row.title;
}

QStringList chips(const AgentRow& row) {
    QStringList out{productName(row.agent)};
    if (row.model && !row.model->isEmpty()) out << upperFirst(*row.model);
    if (row.origin == AgentRow::Origin::app)
        out << (row.sample ? QStringLiteral("Sample run") : QStringLiteral("Started by Pindle"));
    return out;
}

Actions actions(const AgentRow& row) {
    Actions a;
    a.stop = row.canStop;
    if (!row.canStop && row.activity.state != AgentLiveState::finished)
        a.note = QStringLiteral("Started in a terminal, so it stops there");
    return a;
}

QList<Stat> stats(const AgentRow& row, double now) {
    double end = now;
    if (row.activity.state == AgentLiveState::finished && present(row.endedAt)) end = *row.endedAt;
    QList<Stat> out{{QStringLiteral("elapsed"), AgentsLive::elapsed(row.startedAt, end)}};
    if (row.turns && *row.turns != 0)
        out.append({*row.turns == 1 ? QStringLiteral("turn") : QStringLiteral("turns"), QString::number(*row.turns)});
    if (row.tokens && *row.tokens != 0)
        out.append({row.partial ? QStringLiteral("tokens so far") : QStringLiteral("tokens"),
                    compact(double(*row.tokens))});
    return out;
}

QString sinceShort(std::optional<double> at, double now) {
    if (!present(at)) return {};
    const double r = JSFormat::round((now - *at) / 1000);
    const qint64 s = r < 0 || std::isnan(r) ? 0 : static_cast<qint64>(r);
    if (s <= 59) return QString::number(s) + QLatin1Char('s');
    if (s <= 3599) return QString::number(s / 60) + QLatin1Char('m');
    if (s <= 172'799) return QString::number(s / 3600) + QLatin1Char('h');
    return QString::number(s / 86'400) + QLatin1Char('d');
}

QString stateLine(const AgentRow& row, double now, const std::optional<AgentFeedEntry>& ask) {
    const AgentActivity& a = row.activity;
    switch (a.state) {
    case AgentLiveState::idle:
        if (present(row.lastActivityAt) && now - *row.lastActivityAt >= 60'000)
            return QStringLiteral("Idle for ") + JSFormat::replace(AgentsLive::elapsed(*row.lastActivityAt, now),
                                                                   QStringLiteral(" \\d+s$"), QString());
        return QStringLiteral("Idle");
    case AgentLiveState::thinking:
        return QStringLiteral("Thinking");
    case AgentLiveState::tool:
        return toolWords(a.name, argumentOf(row), Tense::now);
    case AgentLiveState::waiting:
        if (row.origin == AgentRow::Origin::app && row.canStop) {
            if (ask) return QStringLiteral("Needs your yes to ") + toolWords(ask->name ? ask->name : a.name, ask->text, Tense::ask);
            return QStringLiteral("Needs your yes to ") + toolWords(a.name, std::nullopt, Tense::ask);
        }
        switch (row.waitingFor.value_or(WaitReason::reply)) {
        case WaitReason::approval:
            return QStringLiteral("Needs your yes to ") + toolWords(a.name, argumentOf(row), Tense::ask);
        case WaitReason::answer:
            return QStringLiteral("Has a question for you");
        case WaitReason::plan:
            return QStringLiteral("Has a plan for you to approve");
        case WaitReason::reply:
            return QStringLiteral("Waiting for your reply");
        }
        return QStringLiteral("Waiting for your reply");
    case AgentLiveState::finished: {
        QString line = upperFirst(AgentsLive::rowWords(row));
        if (present(row.endedAt))
            line += QStringLiteral(" after ") + AgentsLive::elapsed(row.startedAt, *row.endedAt);
        else if (present(row.lastActivityAt))
            line += QLatin1Char(' ') + AgentsLive::ago(*row.lastActivityAt, now);
        return line;
    }
    }
    return QStringLiteral("Idle");
}

QString glance(const AgentRow& row, double now) {
    const AgentActivity& a = row.activity;
    switch (a.state) {
    case AgentLiveState::idle:
        return present(row.lastActivityAt) && now - *row.lastActivityAt > 1'800'000 ? QStringLiteral("Asleep")
                                                                                    : QStringLiteral("Idle");
    case AgentLiveState::thinking:
        return QStringLiteral("Thinking");
    case AgentLiveState::tool:
        return toolWords(a.name, argumentOf(row), Tense::now);
    case AgentLiveState::waiting:
        if (row.origin == AgentRow::Origin::app && row.canStop) return QStringLiteral("Needs your yes");
        switch (row.waitingFor.value_or(WaitReason::reply)) {
        case WaitReason::approval:
            return QStringLiteral("Needs your yes");
        case WaitReason::answer:
            return QStringLiteral("Has a question");
        case WaitReason::plan:
            return QStringLiteral("Has a plan");
        case WaitReason::reply:
            return QStringLiteral("Your turn");
        }
        return QStringLiteral("Your turn");
    case AgentLiveState::finished:
        return upperFirst(AgentsLive::rowWords(row));
    }
    return QStringLiteral("Idle");
}

std::optional<AgentMessage> messageOf(const AgentRow& row, const AgentAppRun* run,
                                      const std::optional<AgentFeedEntry>& ask) {
    using MK = AgentMessage::Kind;
    if (ask) {
        const QString text = !ask->text.isEmpty() ? ask->text : ask->name.value_or(QString());
        return AgentMessage{MK::call, callLabel(ask->name), text, std::nullopt};
    }
    const AgentWords words = row.words.value_or(AgentWords());
    const QString activityText = row.activity.text.value_or(QString());
    if (row.activity.state == AgentLiveState::waiting) {
        switch (row.waitingFor.value_or(WaitReason::reply)) {
        case WaitReason::answer: {
            const QList<LiveQuestion> qs = words.questions.value_or(QList<LiveQuestion>());
            if (!qs.isEmpty()) {
                QStringList texts;
                for (const LiveQuestion& q : qs)
                    texts << q.text;
                return AgentMessage{MK::question,
                                    qs.size() == 1 ? QStringLiteral("Its question") : QStringLiteral("Its questions"),
                                    texts.join(QStringLiteral("\n\n")), qs};
            }
            if (!activityText.isEmpty())
                return AgentMessage{MK::question, QStringLiteral("Its question"), activityText, std::nullopt};
            break;
        }
        case WaitReason::plan: {
            const QString p = words.plan.value_or(activityText);
            if (!p.isEmpty()) return AgentMessage{MK::plan, QStringLiteral("The plan"), plainText(p), std::nullopt};
            break;
        }
        case WaitReason::approval: {
            const QString c = words.call ? *words.call : argumentOf(row);
            if (!c.isEmpty()) return AgentMessage{MK::call, callLabel(row.activity.name), c, std::nullopt};
            break;
        }
        case WaitReason::reply:
            break;
        }
    }
    const std::optional<Latest> latest = latestWords(row, run);
    if (latest && latest->kind == MK::you) return AgentMessage{MK::you, QStringLiteral("You asked"), latest->text, std::nullopt};
    std::optional<QString> said = words.said;
    if (!said && latest) said = latest->text;
    if (!said && row.activity.state == AgentLiveState::waiting) said = row.activity.text;
    if (said && !said->isEmpty())
        return AgentMessage{MK::said, shortName(row.agent) + QStringLiteral(" said"), plainText(*said), std::nullopt};
    return std::nullopt;
}

QList<AgentStep> historyFor(const AgentRow& row, const AgentAppRun* run, const std::optional<AgentMessage>& message,
                            int max) {
    const QList<AgentFeedEntry> feed = feedFor(row, run);
    const auto wait = row.waitingFor;
    bool skipLive = !run && (row.activity.state == AgentLiveState::tool ||
                             (row.activity.state == AgentLiveState::waiting && wait &&
                              (*wait == WaitReason::approval || *wait == WaitReason::answer || *wait == WaitReason::plan)));
    QList<AgentStep> steps;
    for (const AgentFeedEntry& e : feed) {
        AgentStep step;
        step.id = e.id;
        step.at = e.at;
        switch (e.kind) {
        case FK::tool:
            if (skipLive) {
                skipLive = false;
                continue;
            }
            if (run && e.state == AgentFeedEntry::ToolState::running) continue;
            step.kind = AgentStep::Kind::tool;
            step.label = forms(stepTool(e.name), e.text).past;
            step.full = JSFormat::trim(e.name.value_or(QStringLiteral("Tool")) + QLatin1Char(' ') + e.text);
            step.failed = e.state == AgentFeedEntry::ToolState::failed;
            break;
        case FK::prompt:
            if (message && message->kind == AgentMessage::Kind::you && message->text == e.text) continue;
            step.kind = AgentStep::Kind::prompt;
            step.label = QStringLiteral("You: ") + e.text;
            step.full = e.text;
            break;
        case FK::error:
            step.kind = AgentStep::Kind::error;
            step.label = e.text;
            step.full = e.text;
            step.failed = true;
            break;
        case FK::ask:
            if (!e.decision) continue;
            step.kind = AgentStep::Kind::ask;
            step.label = (*e.decision == AgentFeedEntry::Decision::allow ? QStringLiteral("You said yes to ")
                                                                         : QStringLiteral("You said no to ")) +
                         forms(stepTool(e.name), e.text).ask;
            step.full = JSFormat::trim(e.name.value_or(QString()) + QLatin1Char(' ') + e.text);
            break;
        case FK::text:
        case FK::end:
            continue;
        }
        if (!steps.isEmpty() && steps.last().label == step.label && steps.last().kind == step.kind) {
            steps.last().count += 1;
            continue;
        }
        if (steps.size() >= max) break;
        steps.append(std::move(step));
    }
    return steps;
}

QString plainText(const QString& markdown) {
    // Each step runs only when the text holds what its pattern cannot match without, so
    // plain sentences skip the regular expressions (compiled on every call) altogether.
    QString t = markdown;
    const auto step = [&t](bool needed, const char* pattern, const QString& replacement, const char* flags) {
        if (needed)
            t = JSFormat::replace(t, QString::fromLatin1(pattern), replacement, QString::fromLatin1(flags));
    };
    step(t.contains(QLatin1Char('\r')), "\\r\\n?", QStringLiteral("\n"), "g");
    step(t.contains(QLatin1String("```")), "^\\s*```.*$", QString(), "gm");
    step(t.contains(QLatin1Char('#')), "^#{1,6}\\s+", QString(), "gm");
    step(t.contains(QLatin1Char('-')) || t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('+')),
         "^(\\s*)[-*+]\\s+", QStringLiteral("$1\u2022 "), "gm");
    step(t.contains(QLatin1String("**")), "\\*\\*(.+?)\\*\\*", QStringLiteral("$1"), "g");
    step(t.contains(QLatin1String("__")), "__(.+?)__", QStringLiteral("$1"), "g");
    step(t.contains(QLatin1Char('`')), "`([^`\\n]+)`", QStringLiteral("$1"), "g");
    step(t.contains(QLatin1String("](")), "\\[([^\\]\\n]+)\\]\\((?:[^)\\s]+)\\)", QStringLiteral("$1"), "g");
    step(t.contains(QLatin1String("\n\n\n")), "\\n{3,}", QStringLiteral("\n\n"), "g");
    return JSFormat::trim(t);
}

quint32 hexNumber(const QString& text) {
    constexpr quint32 fallback = 0x8FC2FF;
    QString t = text;
    if (const qsizetype hash = t.indexOf(QLatin1Char('#')); hash >= 0) t.remove(hash, 1);
    // Hexadecimal digit characters, the full-width forms included (they cannot be read).
    const auto isHex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
               (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
    };
    qsizetype n = 0;
    while (n < t.size() && isHex(t.at(n).unicode()))
        ++n;
    if (n == 0) return fallback;
    bool ok = false;
    const quint64 value = t.left(std::min<qsizetype>(n, 16)).toULongLong(&ok, 16);
    if (!ok) return fallback;
    return static_cast<quint32>(value & 0xFFFFFFFFu);
}

} // namespace AgentsModel
} // namespace vetra
