#include "VetraCore/Sessions/AiderSessions.h"

#include "VetraCore/Support/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace vetra {

namespace AiderSessions {

namespace {

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return QStringLiteral("/");
    return path.left(slash);
}

} // namespace

bool fileExists(const QString& path) { return QFileInfo::exists(path); }

QString absolute(const QString& path, const QString& cwd) {
    QString expanded = path;
    if (path == QLatin1String("~")) {
        expanded = QDir::homePath();
    } else if (path.startsWith(QLatin1String("~/"))) {
        expanded = QDir::homePath() + path.mid(1);
    }
    if (expanded.startsWith(QLatin1Char('/'))) return expanded;
    return joinPath(cwd, expanded);
}

QString historyFile(const QString& argv, const QString& cwd, const Exists& exists) {
    const QStringList words = argv.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QLatin1String flag("--chat-history-file");
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].startsWith(flag + QLatin1Char('='))) return absolute(words[i].mid(flag.size() + 1), cwd);
        if (words[i] == flag && i + 1 < words.size()) return absolute(words[i + 1], cwd);
    }
    if (cwd != QLatin1String("/")) {
        QString d = cwd;
        while (!d.isEmpty() && d != QLatin1String("/")) {
            if (exists(d + QStringLiteral("/.git"))) return joinPath(d, fileName);
            d = parentOf(d);
        }
    }
    return joinPath(cwd, fileName);
}

std::optional<double> started(const QString& line) {
    const QLatin1String prefix("# aider chat started at ");
    if (!line.startsWith(prefix)) return std::nullopt;
    const QString rest = line.mid(prefix.size()).trimmed();
    QDateTime when = QDateTime::fromString(rest, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) return std::nullopt;
    when.setTimeZone(QTimeZone::systemTimeZone());
    return double(when.toMSecsSinceEpoch());
}

QString id(const QString& path) { return QStringLiteral("aider:") + path; }

} // namespace AiderSessions

namespace Transcript {

void foldAiderLine(const QString& input, TranscriptState& state) {
    QString line = input;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (isBlank(line)) return;
    state.permissionMode = QStringLiteral("auto");

    if (auto t = AiderSessions::started(line)) {
        state.lastAt = *t;
        state.lastKind.reset();
        state.turnEnded.reset();
        state.lastText = QStringLiteral("started");
        state.saidRaw.reset();
    } else if (line.startsWith(QLatin1String("####"))) {
        const QString prompt = line.mid(4).trimmed();
        if (state.lastKind != LineKind::user) {
            state.turns += 1;
            if (prompt.isEmpty()) {
                state.lastText.reset();
            } else {
                state.lastText = clip(prompt, 72);
            }
            state.saidRaw.reset();
            if (!prompt.isEmpty()) {
                remember(state, LiveTailItem{LiveTailItem::Kind::prompt, std::nullopt, clip(prompt, 280),
                                             std::nullopt});
            }
        }
        state.lastKind = LineKind::user;
        state.turnEnded = false;
        state.lastError.reset();
    } else if (line.startsWith(QLatin1Char('>'))) {
        const QString r = line.mid(1).trimmed();
        if (r.startsWith(QLatin1String("Tokens:"))) {
            state.lastKind = LineKind::assistantText;
            state.turnEnded = true;
            state.turnEndedAt = state.lastAt;
        } else if (r.startsWith(QLatin1String("Applied edit to "))) {
            remember(state, LiveTailItem{LiveTailItem::Kind::tool, QStringLiteral("Edit"),
                                         Text::basename(r.mid(16)), std::nullopt});
            state.lastTool = QStringLiteral("Edit");
        } else if (r.startsWith(QLatin1String("Commit "))) {
            remember(state, LiveTailItem{LiveTailItem::Kind::tool, QStringLiteral("git"), clip(r, 80),
                                         std::nullopt});
        } else {
            return;
        }
    } else {
        const bool newReply = !(state.lastKind == LineKind::assistantText && state.turnEnded != true);
        if (newReply) state.saidRaw = QString();
        const QString said = state.saidRaw.value_or(QString());
        const QString joined =
            Text::graphemePrefix(said.isEmpty() ? line : said + QLatin1Char('\n') + line, 2000);
        state.saidRaw = joined;
        state.lastKind = LineKind::assistantText;
        state.lastText = clip(joined, 72);
        state.turnEnded = false;
        state.lastStop.reset();
        const bool lastIsText =
            state.recent && !state.recent->isEmpty() && state.recent->last().kind == LiveTailItem::Kind::text;
        if (newReply || !lastIsText) {
            remember(state,
                     LiveTailItem{LiveTailItem::Kind::text, std::nullopt, clip(line, 280), std::nullopt});
        } else {
            state.recent->last().text = clip(joined, 280);
        }
    }
    state.rev = state.rev.value_or(0) + 1;
    state.lastKey = QStringLiteral("aider:") + QString::number(*state.rev);
}

TranscriptState foldAider(const QString& text) {
    TranscriptState state;
    for (const QString& line : text.split(QLatin1Char('\n')))
        foldAiderLine(line, state);
    return state;
}

} // namespace Transcript

} // namespace vetra
