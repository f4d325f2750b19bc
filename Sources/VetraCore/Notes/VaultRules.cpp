#include "VetraCore/Notes/VaultRules.h"

#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace vetra {

namespace vaultRulesDetail {

// Cuts spaces and tabs (only those) from both ends.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

bool endsWithMd(const QString& name) { return name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive); }

// The UTF-16 position `count` user-perceived characters before `from` (0 at the start).
qsizetype graphemesBack(const QString& text, qsizetype from, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(from);
    qsizetype at = from;
    for (int i = 0; i < count && at > 0; ++i) {
        const qsizetype prev = finder.toPreviousBoundary();
        if (prev < 0) return 0;
        at = prev;
    }
    return at;
}

// The UTF-16 position `count` user-perceived characters after `from` (the length at the end).
qsizetype graphemesForward(const QString& text, qsizetype from, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(from);
    qsizetype at = from;
    for (int i = 0; i < count && at < text.size(); ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text.size();
        at = next;
    }
    return at;
}

} // namespace vaultRulesDetail

using namespace vaultRulesDetail;

namespace VaultRules {

QString resolve(const QString& path, const QString& home) {
    QString p = path;
    const QString base = home.isEmpty() ? QDir::homePath() : home;
    if (p == QLatin1String("~"))
        p = base;
    else if (p.startsWith(QLatin1String("~/")))
        p = base + p.mid(1);
    if (QDir::isRelativePath(p)) p = QDir::current().absoluteFilePath(p);
    p = QDir::cleanPath(p);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString notesFolder(const QString& vault) {
    return vault.endsWith(u'/') ? vault + notesFolderName : vault + u'/' + notesFolderName;
}

QStringList folders(const QString& vault) { return {notesFolder(vault), vault}; }

QString lastComponent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

bool isNoteName(const QString& name) { return endsWithMd(name) && !name.startsWith(u'.'); }

std::optional<QString> notePath(const QString& vault, const QString& path, const QString& home) {
    if (path.isEmpty()) return std::nullopt;
    const QString p = resolve(path, home);
    if (!isNoteName(lastComponent(p))) return std::nullopt;
    const QString parent = parentOf(p);
    for (const QString& folder : folders(resolve(vault, home)))
        if (parent == folder) return p;
    return std::nullopt;
}

Frontmatter splitFrontmatter(const QString& text) {
    if (!text.startsWith(QLatin1String("---"))) return {{}, text};
    const qsizetype fence = text.indexOf(QLatin1String("\n---"), 3);
    if (fence < 0) return {{}, text};
    const qsizetype firstBreak = text.indexOf(u'\n');
    const QString block = firstBreak >= 0 && firstBreak < fence ? text.mid(firstBreak + 1, fence - firstBreak - 1)
                                                                 : QString();
    static const JSRe keyLine(QStringLiteral("^([A-Za-z0-9_-]+):\\s*(.*)$"));
    Frontmatter out;
    for (const QString& raw : block.split(u'\n')) {
        const QString line = trimSpacesAndTabs(raw);
        const auto m = keyLine.exec(line);
        if (!m) continue;
        QString value = m->groups.value(2).value_or(QString());
        if (!value.isEmpty() && (value.front() == u'"' || value.front() == u'\'')) value.remove(0, 1);
        if (!value.isEmpty() && (value.back() == u'"' || value.back() == u'\'')) value.chop(1);
        out.meta.insert(m->groups.value(1).value_or(QString()).toLower(), trimSpacesAndTabs(value));
    }
    const qsizetype bodyBreak = text.indexOf(u'\n', fence + 4);
    out.body = bodyBreak < 0 ? QString() : text.mid(bodyBreak + 1);
    return out;
}

QString plain(const QString& line) {
    static const JSRe task(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)])\\s+\\[[ xX]\\]\\s+"));
    static const JSRe mark(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)]|>+|#+)\\s+"));
    static const JSRe wiki(QStringLiteral("!?\\[\\[([^\\]|]+)(?:\\|([^\\]]+))?\\]\\]"));
    static const JSRe link(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)"));
    static const JSRe emphasis(QStringLiteral("[*_~`]+"));
    QString s = task.replaceAll(line, QString());
    s = mark.replaceAll(s, QString());
    s = wiki.replaceAll(s, [](const JSRe::Match& m) {
        return m.groups.value(2) ? *m.groups.value(2) : m.groups.value(1).value_or(QString());
    });
    s = link.replaceAll(s, [](const JSRe::Match& m) { return m.groups.value(1).value_or(QString()); });
    s = emphasis.replaceAll(s, QString());
    return s.trimmed();
}

QString encodeURIComponent(const QString& text) {
    // A lone surrogate has no UTF-8 form; the text is then given back as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return text;
            ++i;
        } else if (c.isLowSurrogate()) {
            return text;
        }
    }
    static const char hex[] = "0123456789ABCDEF";
    static const QByteArray unreserved = "-_.!~*'()";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || unreserved.contains(ch)) {
            out += QLatin1Char(ch);
        } else {
            out += u'%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

QString obsidianURL(const QString& vault, const QString& path) {
    const QString name = lastComponent(vault);
    QString file = path.mid(vault.size() + 1);
    file.replace(u'\\', u'/');
    if (endsWithMd(file)) file.chop(3);
    return QStringLiteral("obsidian://open?vault=") + encodeURIComponent(name) + QStringLiteral("&file=") +
           encodeURIComponent(file);
}

VaultNote describe(const QString& vault, const QString& path, double mtime, const QString& raw) {
    const Frontmatter front = splitFrontmatter(raw);
    QStringList lines;
    for (const QString& line : front.body.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("```"))) lines.append(t);
    }

    static const JSRe dashes(QStringLiteral("[-_]+"));
    QString name = lastComponent(path);
    if (endsWithMd(name)) name.chop(3);
    name = dashes.replaceAll(name, QStringLiteral(" ")).trimmed();

    QString title = front.meta.value(QStringLiteral("title"));
    if (title.isEmpty()) title = name;
    if (title.isEmpty()) title = QStringLiteral("Untitled");

    static const JSRe headingLine(QStringLiteral("^#{1,6}\\s"));
    static const JSRe hashes(QStringLiteral("^#+\\s*"));
    if (!lines.isEmpty() && headingLine.test(lines.front())) {
        const QString heading = hashes.replaceAll(lines.takeFirst(), QString()).trimmed();
        if (!heading.isEmpty()) title = heading;
    }

    VaultNote note;
    note.title = title;
    note.firstLine = lines.isEmpty() ? QString() : Text::graphemePrefix(lines.front(), 160);
    QString joined;
    for (const QString& line : lines) {
        const QString p = plain(line);
        if (p.isEmpty()) continue;
        if (!joined.isEmpty()) joined += u' ';
        joined += p;
        // A cheap bound first: fewer UTF-16 units than 220 are fewer characters too.
        if (joined.size() >= 220 && Text::graphemeCount(joined) >= 220) break;
    }
    note.snippet = Text::graphemePrefix(joined, 220);
    note.path = path;
    note.mtime = mtime;
    note.obsidianUrl = obsidianURL(vault, path);
    const QString parent = parentOf(path);
    if (parent != vault) {
        note.folder = parent.mid(vault.size() + 1);
        note.folder.replace(u'\\', u'/');
    }
    std::optional<QString> via = front.meta.contains(QStringLiteral("via"))
                                     ? front.meta.value(QStringLiteral("via"))
                                     : front.meta.value(QStringLiteral("source"));
    if (via->toLower() == QLatin1String("voice")) note.via = QStringLiteral("voice");
    return note;
}

QString slug(const QString& title) {
    static const JSRe others(QStringLiteral("[^a-z0-9]+"));
    QString s = others.replaceAll(title.toLower(), QStringLiteral("-"));
    if (s.startsWith(u'-')) s.remove(0, 1);
    if (s.endsWith(u'-')) s.chop(1);
    s = Text::graphemePrefix(s, 60);
    return s.isEmpty() ? QStringLiteral("note") : s;
}

QString candidateName(const QString& base, int n) {
    return n <= 1 ? base + QStringLiteral(".md") : base + u'-' + QString::number(n) + QStringLiteral(".md");
}

QString newNoteContent(const QString& title, const QString& body, bool viaVoice) {
    QString out;
    if (viaVoice) out += QStringLiteral("---\nvia: voice\n---\n");
    out += QStringLiteral("# ") + title + QStringLiteral("\n\n") + body + u'\n';
    return out;
}

QStringList searchWords(const QString& query) {
    static const JSRe space(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString& w : space.split(query.toLower())) {
        if (w.isEmpty()) continue;
        words.append(w);
        if (words.size() == 8) break;
    }
    return words;
}

std::optional<int> searchScore(const VaultNote& note, const QString& hay, const QStringList& words) {
    const QString title = note.title.toLower();
    int score = 0;
    for (const QString& w : words) {
        const bool inTitle = title.contains(w);
        if (!inTitle && !hay.contains(w)) return std::nullopt;
        if (inTitle) ++score;
    }
    return score;
}

std::optional<QString> searchSnippet(const QString& hay, const QString& firstWord) {
    const qsizetype p = hay.indexOf(firstWord);
    if (p < 0) return std::nullopt;
    static const JSRe space(QStringLiteral("\\s+"));
    const qsizetype from = graphemesBack(hay, p, 40);
    const qsizetype to = graphemesForward(hay, p, 180);
    return plain(space.replaceAll(hay.mid(from, to - from), QStringLiteral(" ")));
}

std::optional<SearchHit> searchHit(const VaultNote& note, const QString& hay, const QStringList& words) {
    const auto score = searchScore(note, hay, words);
    if (!score) return std::nullopt;
    SearchHit hit{note, *score};
    if (*score < words.size() && !words.isEmpty())
        if (const auto snippet = searchSnippet(hay, words.front())) hit.note.snippet = *snippet;
    return hit;
}

} // namespace VaultRules

// ---- JSON forms ----

JSONValue JSONCodec<VaultNote>::encode(const VaultNote& n) {
    return JSONObjectBuilder()
        .set(QStringLiteral("title"), n.title)
        .set(QStringLiteral("firstLine"), n.firstLine)
        .set(QStringLiteral("snippet"), n.snippet)
        .set(QStringLiteral("path"), n.path)
        .set(QStringLiteral("mtime"), n.mtime)
        .set(QStringLiteral("obsidianUrl"), n.obsidianUrl)
        .set(QStringLiteral("folder"), n.folder)
        .setIfPresent(QStringLiteral("via"), n.via)
        .build();
}

std::optional<VaultNote> JSONCodec<VaultNote>::decode(const JSONValue& v) {
    JSONFields in(v);
    VaultNote n;
    in.required(QStringLiteral("title"), n.title);
    in.required(QStringLiteral("firstLine"), n.firstLine);
    in.required(QStringLiteral("snippet"), n.snippet);
    in.required(QStringLiteral("path"), n.path);
    in.required(QStringLiteral("mtime"), n.mtime);
    in.required(QStringLiteral("obsidianUrl"), n.obsidianUrl);
    in.required(QStringLiteral("folder"), n.folder);
    in.optional(QStringLiteral("via"), n.via);
    return in.finish(n);
}

JSONValue JSONCodec<VaultNotesResult>::encode(const VaultNotesResult& r) {
    return JSONObjectBuilder()
        .set(QStringLiteral("ok"), r.ok)
        .set(QStringLiteral("notes"), r.notes)
        .setIfPresent(QStringLiteral("vault"), r.vault)
        .set(QStringLiteral("needsAccess"), r.needsAccess)
        .build();
}

std::optional<VaultNotesResult> JSONCodec<VaultNotesResult>::decode(const JSONValue& v) {
    JSONFields in(v);
    VaultNotesResult r;
    in.required(QStringLiteral("ok"), r.ok);
    in.required(QStringLiteral("notes"), r.notes);
    in.optional(QStringLiteral("vault"), r.vault);
    in.required(QStringLiteral("needsAccess"), r.needsAccess);
    return in.finish(r);
}

QString NoteWrite::rawValue(Target target) {
    return target == Target::obsidian ? QStringLiteral("obsidian") : QStringLiteral("local");
}

std::optional<NoteWrite::Target> NoteWrite::parseTarget(const QString& raw) {
    if (raw == QLatin1String("obsidian")) return Target::obsidian;
    if (raw == QLatin1String("local")) return Target::local;
    return std::nullopt;
}

} // namespace vetra
