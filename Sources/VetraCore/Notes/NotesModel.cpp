#include "VetraCore/Notes/NotesModel.h"

#include "VetraCore/Notes/VaultRules.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace notesModelDetail {

bool isBlankLine(const QString& line) {
    for (const QChar c : line)
        if (c != u' ' && c != u'\t') return false;
    return true;
}

// Without white space and line breaks at the end.
QString trimmedEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

QString normalisedBreaks(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

} // namespace notesModelDetail

using namespace notesModelDetail;

// ---- Draft ----

const QSet<QString>& Draft::known() {
    static const QSet<QString> keys{QStringLiteral("id"),    QStringLiteral("title"),     QStringLiteral("body"),
                                    QStringLiteral("by"),    QStringLiteral("when"),      QStringLiteral("saved"),
                                    QStringLiteral("updatedAt"), QStringLiteral("via")};
    return keys;
}

JSONValue Draft::json() const {
    JSONObject o = extra;
    if (id) setMember(o, QStringLiteral("id"), *id);
    setMember(o, QStringLiteral("title"), title);
    setMember(o, QStringLiteral("body"), body);
    setMember(o, QStringLiteral("by"), by);
    setMember(o, QStringLiteral("when"), when);
    setMember(o, QStringLiteral("saved"), saved);
    if (updatedAt) setMember(o, QStringLiteral("updatedAt"), *updatedAt);
    if (via) setMember(o, QStringLiteral("via"), *via);
    return o;
}

Draft Draft::fromJSON(const JSONValue& value) {
    const JSONObject& o = value.members();
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto member = lookupMember(o, QString::fromLatin1(key));
        return member ? member->string() : std::nullopt;
    };
    Draft d;
    d.id = text("id");
    const auto title = lookupMember(o, QStringLiteral("title"));
    d.title = title ? title->looseString() : QString();
    d.body = text("body").value_or(QString());
    d.by = text("by").value_or(QString());
    d.when = text("when").value_or(QString());
    const auto saved = lookupMember(o, QStringLiteral("saved"));
    d.saved = saved ? saved->boolValue().value_or(false) : false;
    d.updatedAt = text("updatedAt");
    d.via = text("via");
    for (auto it = o.cbegin(); it != o.cend(); ++it)
        if (!known().contains(canonicalText(it.key()))) d.extra.insert(it.key(), it.value());
    return d;
}

QString NoteRow::rawValue(Kind kind) { return kind == Kind::vault ? QStringLiteral("vault") : QStringLiteral("draft"); }

namespace NotesModel {

QString vaultKey(const QString& path) { return QStringLiteral("v:") + path; }

QString draftKey(const Draft& draft, int index) {
    return draft.id ? QStringLiteral("d:") + *draft.id : QStringLiteral("d:#") + QString::number(index);
}

QString draftPlace(const Draft& draft) {
    static const JSRe inApp(QStringLiteral("stay inside Pindle|no (obsidian )?vault connected"), QStringLiteral("i"));
    if (draft.by == QLatin1String("Web")) return QStringLiteral("From the web");
    if (draft.by == keptHere) return keptHere;
    if (inApp.test(draft.by)) return keptHere;
    return QStringLiteral("Not in the vault yet");
}

QList<Draft> movable(const QList<Draft>& drafts) {
    QList<Draft> out;
    for (const Draft& d : drafts)
        if (d.by != QLatin1String("Web") && !d.id.value_or(QString()).startsWith(welcomePrefix) &&
            !formerId(d).value_or(QString()).startsWith(welcomePrefix))
            out.append(d);
    return out;
}

QString plainText(const QString& markdown) {
    static const JSRe task(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)])\\s+\\[[ xX]\\]\\s+"));
    static const JSRe mark(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)]|>+|#{1,6})\\s+"));
    static const JSRe wiki(QStringLiteral("!?\\[\\[([^\\]|]+)(?:\\|([^\\]]+))?\\]\\]"));
    static const JSRe link(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)"));
    static const JSRe emphasis(QStringLiteral("[*_~`]+"));
    QStringList kept;
    for (const QString& line : markdown.split(u'\n')) {
        QString s = task.replaceAll(line, QString());
        s = mark.replaceAll(s, QString());
        s = wiki.replaceAll(s, [](const JSRe::Match& m) {
            return m.groups.value(2) ? *m.groups.value(2) : m.groups.value(1).value_or(QString());
        });
        s = link.replaceAll(s, [](const JSRe::Match& m) { return m.groups.value(1).value_or(QString()); });
        s = emphasis.replaceAll(s, QString()).trimmed();
        if (!s.isEmpty()) kept.append(s);
    }
    return kept.join(u' ');
}

QList<NoteRow> rows(const QList<VaultNote>& vault, const QList<Draft>& drafts, const QSet<QString>& pins,
                    const QString& vaultName, double now) {
    QList<NoteRow> out;
    out.reserve(vault.size() + drafts.size());
    for (int i = 0; i < drafts.size(); ++i) {
        const Draft& d = drafts[i];
        NoteRow r;
        r.key = draftKey(d, i);
        r.kind = NoteRow::Kind::draft;
        r.title = d.title.isEmpty() ? QStringLiteral("Untitled") : d.title;
        r.snippet = plainText(d.body);
        const auto parsed = d.updatedAt ? Clock::parseISO(*d.updatedAt) : std::nullopt;
        r.at = parsed.value_or(now);
        r.place = draftPlace(d);
        r.via = d.via;
        r.pinned = pins.contains(r.key);
        out.append(r);
    }
    for (const VaultNote& n : vault) {
        NoteRow r;
        r.key = vaultKey(n.path);
        r.kind = NoteRow::Kind::vault;
        r.title = n.title;
        r.snippet = n.snippet.isEmpty() ? n.firstLine : n.snippet;
        r.at = n.mtime;
        r.place = n.folder.isEmpty() ? vaultName : n.folder;
        r.via = n.via;
        r.pinned = pins.contains(r.key);
        out.append(r);
    }
    return order(out);
}

QList<NoteRow> order(const QList<NoteRow>& rows) {
    QList<NoteRow> out = rows;
    std::stable_sort(out.begin(), out.end(), [](const NoteRow& a, const NoteRow& b) {
        if (a.pinned != b.pinned) return a.pinned;
        return a.at > b.at;
    });
    return out;
}

bool matches(const NoteRow& row, const QString& query) {
    static const JSRe space(QStringLiteral("\\s+"));
    const QString hay = (row.title + u' ' + row.snippet).toLower();
    for (const QString& word : space.split(query.toLower()))
        if (!word.isEmpty() && !hay.contains(word)) return false;
    return true;
}

QString relativeWhen(double at, double now, const LocalCal& calendar) {
    const double m = std::floor((now - at) / 60'000);
    if (m < 1) return QStringLiteral("now");
    if (m <= 59) return QString::number(qint64(m)) + u'm';
    const LocalCal::Parts a = calendar.parts(at), n = calendar.parts(now);
    const qint64 d = Clock::daysFromCivil(n.year, n.month + 1, n.day) - Clock::daysFromCivil(a.year, a.month + 1, a.day);
    if (d == 1) return QStringLiteral("Yesterday");
    if (d == 0) return QString::number(qint64(std::floor(m / 60))) + u'h';
    if (d >= 7) {
        QString label = QString::fromLatin1(monthNames[std::clamp<qint64>(a.month, 0, 11)]) + u' ' +
                        QString::number(a.day);
        if (a.year != n.year) label += QStringLiteral(", ") + QString::number(a.year);
        return label;
    }
    return QString::fromLatin1(dayNames[std::clamp<qint64>(a.weekday, 0, 6)]);
}

QString whenWords(double at, double now, const LocalCal& calendar) {
    static const JSRe minutes(QStringLiteral("^(\\d+)m$"));
    static const JSRe hours(QStringLiteral("^(\\d+)h$"));
    const QString label = relativeWhen(at, now, calendar);
    if (label == QLatin1String("now")) return QStringLiteral("just now");
    if (const auto m = minutes.exec(label)) return *m->groups.value(1) + QStringLiteral(" min ago");
    if (const auto h = hours.exec(label)) return *h->groups.value(1) + QStringLiteral(" h ago");
    return label;
}

// ---- note texts ----

TitleBody splitCapture(const QString& text) {
    static const JSRe capture(QStringLiteral("^(.{1,80}?)(?:[.:]\\s+|\\n)((?s).+)$"));
    const QString t = text.trimmed();
    if (const auto m = capture.exec(t))
        return {m->groups.value(1).value_or(QString()).trimmed(), m->groups.value(2).value_or(QString()).trimmed()};
    return {Text::graphemePrefix(t, 80), QString()};
}

std::optional<QString> headingText(const QString& line) {
    static const JSRe heading(QStringLiteral("^#{1,6}\\s+(.*?)\\s*#*$"));
    if (line.contains(u'\n') || line.contains(u'\r')) return std::nullopt;
    const auto m = heading.exec(line);
    if (!m) return std::nullopt;
    return m->groups.value(1).value_or(QString());
}

Trimmed withoutTitle(const QString& text, const QString& title) {
    const QStringList lines = text.split(u'\n');
    qsizetype first = 0;
    while (first < lines.size() && isBlankLine(lines[first]))
        ++first;
    if (first == lines.size()) return {text, 0};
    const auto heading = headingText(lines[first].trimmed());
    if (!heading || heading->trimmed() != title.trimmed()) return {text, 0};
    qsizetype kept = first + 1;
    while (kept < lines.size() && isBlankLine(lines[kept]))
        ++kept;
    return {lines.mid(kept).join(u'\n'), int(kept)};
}

QString draftText(const Draft& draft) {
    return trimmedEnd(QStringLiteral("# ") + draft.title + QStringLiteral("\n\n") + draft.body) + u'\n';
}

TitleBody fromDraftText(const QString& text, const QString& fallback) {
    const QStringList lines = normalisedBreaks(text).split(u'\n');
    qsizetype first = 0;
    while (first < lines.size() && isBlankLine(lines[first]))
        ++first;
    if (first == lines.size()) return {fallback, text.trimmed()};
    const auto heading = headingText(lines[first].trimmed());
    if (!heading) return {fallback, text.trimmed()};
    const QString title = heading->trimmed();
    return {title.isEmpty() ? fallback : title, lines.mid(first + 1).join(u'\n').trimmed()};
}

FrontSplit splitFrontmatter(const QString& text) {
    if (!text.startsWith(QLatin1String("---"))) return {QString(), text};
    const qsizetype fence = text.indexOf(QLatin1String("\n---"), 3);
    if (fence < 0) return {QString(), text};
    const qsizetype from = std::min<qsizetype>(fence + 4, text.size());
    const qsizetype lineEnd = text.indexOf(u'\n', from);
    const qsizetype cut = lineEnd < 0 ? text.size() : lineEnd + 1;
    return {text.left(cut), text.mid(cut)};
}

// ---- stored drafts ----

Draft welcome(const QString& now) {
    Draft d;
    d.id = welcomePrefix + QStringLiteral("1");
    d.title = QStringLiteral("Welcome to Notes");
    d.body = QStringLiteral("Notes stay here in Pindle, on this computer, till an Obsidian vault is connected. Then they "
                            "move there, a file each.\n\n"
                            "- [ ] Type a thought above and press Enter (\u201cTitle: the rest\u201d names it)\n"
                            "- [ ] Press the talk key and ask Pindle for \u201cnote, call Orlen at five\u201d: said "
                            "aloud, or typed where there is no microphone\n"
                            "- [ ] Connect Obsidian in Setup");
    d.by = keptHere;
    d.saved = true;
    d.updatedAt = now;
    return d;
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

const QSet<QString>& legacyMockDigests() {
    static const QSet<QString> digests;
    return digests;
}

QString noteDigest(const QString& title, const QString& body) {
    QByteArray bytes = title.toUtf8();
    bytes.append('\0');
    bytes.append(body.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool isLegacyMockNote(const QString& title, const QString& body, const QSet<QString>& digests) {
    return !digests.isEmpty() && digests.contains(noteDigest(title, body));
}

Restored restore(const JSONArray& raw, const QString& now, const std::function<QString()>& makeId,
                 const QSet<QString>& digests) {
    Restored out;
    for (const JSONValue& element : raw) {
        const auto title = element[QStringLiteral("title")];
        if (element.kind() != JSONValue::Kind::Object || !title || !title->string()) {
            ++out.purged;
            continue;
        }
        Draft d = Draft::fromJSON(element);
        const auto body = element[QStringLiteral("body")];
        if (isLegacyMockNote(d.title, body ? body->looseString() : QString(), digests)) {
            ++out.purged;
            continue;
        }
        if (!d.id) {
            if (!d.updatedAt) d.updatedAt = now;
            d.id = makeId ? makeId() : newId();
        }
        out.drafts.append(d);
    }
    return out;
}

std::optional<QString> formerId(const Draft& draft) {
    const auto it = draft.extra.constFind(formerIdKey);
    if (it == draft.extra.cend() || !it->string() || it->string()->isEmpty() || *it->string() == draft.id) return std::nullopt;
    return *it->string();
}

QHash<QString, QString> renamedIds(const QList<Draft>& stored) {
    QHash<QString, QString> out;
    for (const Draft& d : stored)
        if (const auto former = formerId(d); former && d.id) out.insert(*former, *d.id);
    return out;
}

Merged mergeDrafts(const QList<Draft>& given, const QList<Draft>& stored, const QSet<QString>& deleted) {
    Merged out;
    const QHash<QString, QString> moved = renamedIds(stored);
    QList<Draft> mine = given;
    if (!moved.isEmpty()) {
        QSet<QString> held;
        for (const Draft& d : given)
            if (d.id) held.insert(*d.id);
        for (Draft& d : mine) {
            const auto it = d.id ? moved.constFind(*d.id) : moved.cend();
            if (it == moved.cend() || held.contains(*it)) continue;
            out.renamed.insert(*d.id, *it);
            d.extra.insert(formerIdKey, *d.id);
            d.id = *it;
            out.changed = true;
        }
    }
    QHash<QString, Draft> byId;
    for (const Draft& d : mine)
        if (d.id) byId.insert(*d.id, d);
    QSet<QString> seen;
    for (const Draft& s : stored) {
        if (!s.id) continue;
        const auto former = formerId(s);
        if (deleted.contains(*s.id) || (former && deleted.contains(*former))) {
            out.write = true;
            continue;
        }
        seen.insert(*s.id);
        const auto it = byId.constFind(*s.id);
        if (it == byId.cend()) {
            out.drafts.append(s);
            out.changed = true;
            continue;
        }
        const Draft& m = *it;
        const QString theirs = s.updatedAt.value_or(QString()), ours = m.updatedAt.value_or(QString());
        if (ours < theirs) {
            Draft d = s;
            d.via = s.via ? s.via : m.via;
            d.extra = m.extra;
            for (auto e = s.extra.cbegin(); e != s.extra.cend(); ++e)
                d.extra.insert(e.key(), e.value());
            out.drafts.append(d);
            out.changed = true;
        } else {
            out.drafts.append(m);
            if (theirs < ours) out.write = true;
        }
    }
    for (const Draft& m : mine) {
        if (m.id && seen.contains(*m.id)) continue;
        out.drafts.append(m);
        out.write = true;
    }
    return out;
}

} // namespace NotesModel

} // namespace vetra
