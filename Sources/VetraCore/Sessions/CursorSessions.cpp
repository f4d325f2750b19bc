#include "VetraCore/Sessions/CursorSessions.h"

#include <cmath>
#include <QCryptographicHash>

namespace vetra {

namespace CursorSessions {

namespace {

// Letters and digits kept, every other character a dash, as Cursor names project folders.
QStringList slugPieces(const QString& name) {
    QString slug = name;
    for (QChar& c : slug) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!keep) c = QLatin1Char('-');
    }
    return slug.split(QLatin1Char('-'));
}

} // namespace

std::optional<std::pair<QString, QString>> locate(const QString& path, const QString& root) {
    if (!path.startsWith(root + QLatin1Char('/')) || !path.endsWith(QLatin1String(".jsonl")))
        return std::nullopt;
    const QStringList pieces = path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if ((pieces.size() != 3 && pieces.size() != 4) || pieces[1] != QLatin1String("agent-transcripts"))
        return std::nullopt;
    const QString id = pieces.last().chopped(6);
    if (pieces.size() == 4 && pieces[2] != id) return std::nullopt;
    return std::pair{id, pieces[0]};
}

QString pairingSlug(const QString& slug) { return QLatin1Char('-') + slug; }

std::optional<QString> cwdFromSlug(const QString& slug, const Lister& list) {
    QStringList tokens = slug.split(QLatin1Char('-'));
    QString path;
    while (!tokens.isEmpty()) {
        const std::optional<QStringList> entries = list(path.isEmpty() ? QStringLiteral("/") : path);
        if (!entries || entries->isEmpty()) return std::nullopt;
        const QString* best = nullptr;
        qsizetype bestCount = 0;
        for (const QString& entry : *entries) {
            const QStringList pieces = slugPieces(entry);
            if (pieces.size() > tokens.size() || pieces.size() <= bestCount) continue;
            if (std::equal(pieces.cbegin(), pieces.cend(), tokens.cbegin())) {
                best = &entry;
                bestCount = pieces.size();
            }
        }
        if (!best) return std::nullopt;
        path += QLatin1Char('/') + *best;
        tokens.remove(0, bestCount);
    }
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString chatHash(const QString& cwd) {
    return QString::fromLatin1(QCryptographicHash::hash(cwd.toUtf8(), QCryptographicHash::Md5).toHex());
}

std::optional<QString> chatFolder(const QString& path, const QString& root) {
    if (!path.startsWith(root + QLatin1Char('/'))) return std::nullopt;
    const QStringList pieces = path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() != 3 || !pieces[2].startsWith(QLatin1String("store.db"))) return std::nullopt;
    return pieces[0];
}

TranscriptState busyState(std::optional<double> writtenAt) {
    TranscriptState state;
    if (!writtenAt || !std::isfinite(*writtenAt)) return state;
    const qint64 whole = qint64(std::trunc(*writtenAt));
    state.lastAt = *writtenAt;
    state.lastKind = LineKind::assistantText;
    state.lastText = QStringLiteral("working");
    state.lastKey = QStringLiteral("cursor-chat@") + QString::number(whole);
    state.rev = whole;
    return state;
}

} // namespace CursorSessions

namespace Transcript {

void foldCursorRow(RowValue row, TranscriptState& state) {
    const RowValue role = row["role"];
    if (!role.isString()) return;
    const RowValue content = row["message"]["content"].isArray() ? row["message"]["content"] : RowValue();
    state.permissionMode = QStringLiteral("auto");
    if (role.is("user")) {
        QString text = allText(content);
        const QLatin1String open("<user_query>");
        const qsizetype start = text.indexOf(open);
        if (start >= 0) {
            text = text.mid(start + open.size());
            const qsizetype end = text.indexOf(QLatin1String("</user_query>"));
            if (end >= 0) text.truncate(end);
            text = text.trimmed();
        }
        state.turns += 1;
        state.lastKind = LineKind::user;
        state.turnEnded = false;
        state.saidRaw.reset();
        if (!text.isEmpty()) {
            state.lastText = clip(text, 72);
            remember(state,
                     LiveTailItem{LiveTailItem::Kind::prompt, std::nullopt, clip(text, 280), std::nullopt});
        } else {
            state.lastText.reset();
        }
    } else if (role.is("assistant")) {
        const int count = content.size();
        const RowValue last = count > 0 ? content.at(count - 1) : RowValue();
        if (last.isObject() && last["type"].is("tool_use")) {
            const RowValue block = hasBlock(content, "tool_use");
            const QString name = block["name"].nonEmptyStr().value_or(QStringLiteral("a tool"));
            const RowValue input = block["input"];
            state.lastKind = LineKind::assistantTool;
            state.lastTool = name;
            state.lastText = clip(toolArgument(name, input), 44);
            state.pendingRaw = pendingOf(name, input);
            state.turnEnded = false;
            remember(state, LiveTailItem{LiveTailItem::Kind::tool, name, *state.lastText, std::nullopt});
        } else {
            const std::optional<QString> text = textOf(content);
            if (!text) return;
            state.lastKind = LineKind::assistantText;
            state.lastText = clip(*text, 72);
            state.saidRaw = text;
            state.lastStop.reset();
            state.turnEnded.reset();
            remember(state,
                     LiveTailItem{LiveTailItem::Kind::text, std::nullopt, clip(*text, 280), std::nullopt});
        }
    } else {
        return;
    }
    state.rev = state.rev.value_or(0) + 1;
    state.lastKey = QStringLiteral("cursor:") + QString::number(*state.rev);
}

void foldCursor(const QStringList& lines, TranscriptState& state) {
    foldLines(lines, [&](RowValue row, std::string_view) { foldCursorRow(row, state); });
}

TranscriptState foldCursor(const QStringList& lines) {
    TranscriptState state;
    foldCursor(lines, state);
    return state;
}

} // namespace Transcript

} // namespace vetra
