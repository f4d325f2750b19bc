#include "VetraCore/Presence/PresenceWords.h"

#include "VetraCore/Support/Text.h"

#include <climits>

namespace vetra {
namespace PresenceWords {

namespace {

bool trailingClip(QChar c) {
    static const QString set = QStringLiteral(" ,;:.-\u2013\u2014\u00B7/|(");
    return c.isSpace() || set.contains(c);
}

} // namespace

QString clip(const QString& text, int max) {
    const QString s = Text::squash(text, INT_MAX);
    if (Text::graphemeCount(s) <= max) return s;
    QString head = Text::graphemePrefix(s, max - 1);
    const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
    if (space >= 0 && Text::graphemeCount(head.left(space)) > max / 2) head.truncate(space);
    while (!head.isEmpty() && trailingClip(head.back()))
        head.chop(1);
    return head + QChar(0x2026);
}

QString waitNotice(const LiveSession& s) {
    // The agent's words among ours are drawn as the pill's ask card draws them: the tool's
    // name revealed, held left to right and quoted unless plain; a question revealed in an
    // isolate of its own.
    if (s.waitingFor == WaitReason::approval) {
        if (!s.tool) return QStringLiteral("Needs approval");
        return QStringLiteral("Needs approval to run ") + Text::quotedName(*s.tool);
    }
    if (s.waitingFor == WaitReason::answer) {
        const QString question =
            s.questions && !s.questions->isEmpty() ? s.questions->first().text : s.detail;
        if (question.isEmpty()) return QStringLiteral("Has a question for you");
        const QString lead = QStringLiteral("Asking: ");
        return lead + Text::isolated(clip(question, subMax - int(lead.size())));
    }
    if (s.waitingFor == WaitReason::plan) return QStringLiteral("Has a plan for you to approve");
    if (s.stopped)
        return clip(QStringLiteral("Stopped: ") +
                        (s.detail.isEmpty() ? QStringLiteral("an error") : s.detail),
                    subMax);
    return QStringLiteral("Finished");
}

QStringList changedFiles(const QList<LiveTailItem>& tail) {
    static const QStringList edits{QStringLiteral("Edit"), QStringLiteral("Write"),
                                   QStringLiteral("MultiEdit"), QStringLiteral("NotebookEdit")};
    QStringList names;
    for (auto it = tail.crbegin(); it != tail.crend(); ++it) {
        if (it->kind != LiveTailItem::Kind::tool || !it->name || !edits.contains(*it->name)) continue;
        const QStringList parts = it->text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty()) continue;
        QString name = parts.last();
        qsizetype b = 0, e = name.size();
        while (b < e && (name[b] == QLatin1Char(' ') || name[b] == QLatin1Char('\t')))
            ++b;
        while (e > b && (name[e - 1] == QLatin1Char(' ') || name[e - 1] == QLatin1Char('\t')))
            --e;
        name = name.mid(b, e - b);
        if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
    return names;
}

bool isWorking(const LiveSession& s) {
    if (s.activity == LiveActivity::waiting) return s.waitingFor != WaitReason::reply;
    return s.activity == LiveActivity::thinking || s.activity == LiveActivity::tool;
}

QList<LiveSession> pillSessions(const QList<LiveSession>& sessions) {
    QList<LiveSession> out;
    for (const auto& s : sessions)
        if (isWorking(s)) out.append(s);
    return out;
}

} // namespace PresenceWords
} // namespace vetra
