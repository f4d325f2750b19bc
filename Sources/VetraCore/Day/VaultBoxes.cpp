#include "VetraCore/Day/VaultBoxes.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vetra {

JSONValue JSONCodec<Checkbox>::encode(const Checkbox& c) {
    return JSONObjectBuilder()
        .set("line", c.line)
        .set("checked", c.checked)
        .set("raw", c.raw)
        .set("text", c.text)
        .setIfPresent("due", c.due)
        .build();
}

std::optional<Checkbox> JSONCodec<Checkbox>::decode(const JSONValue& v) {
    JSONFields in(v);
    Checkbox c;
    in.required("line", c.line);
    in.required("checked", c.checked);
    in.required("raw", c.raw);
    in.required("text", c.text);
    in.optional("due", c.due);
    return in.finish(c);
}

namespace VaultBoxes {

namespace {

constexpr double kVaultDayMs = 86400000.0;

const JSRegex& checkboxRe() {
    static const JSRegex re(QStringLiteral(R"(^(\s*)(?:[-*+]|\d+[.)])\s+\[( |x|X)\]\s?(.*)$)"));
    return re;
}
const JSRegex& fenceRe() {
    static const JSRegex re(QStringLiteral(R"(^\s*(```|~~~))"));
    return re;
}
const JSRegex& firstBoxRe() {
    static const JSRegex re(QStringLiteral(R"(\[ \])"));
    return re;
}
const QList<JSRegex>& duePatterns() {
    static const QList<JSRegex> patterns{
        JSRegex(QStringLiteral(u"\U0001F4C5" R"(\s*(\d{4}-\d{2}-\d{2}))")),
        JSRegex(QStringLiteral(R"(\bdue::?\s*(\d{4}-\d{2}-\d{2}))")),
        JSRegex(QStringLiteral(R"(@due\((\d{4}-\d{2}-\d{2})\))")),
    };
    return patterns;
}
const JSRegex& pluginDates() {
    static const JSRegex re(
        QStringLiteral(R"([\x{1F500}-\x{1F6FF}\x{2190}-\x{21FF}\x{23E9}-\x{23FA}]\s*\d{4}-\d{2}-\d{2})"));
    return re;
}

struct PlainStep {
    JSRe re;
    int group; // the replacement is this group's text
};
const QList<PlainStep>& plainSteps() {
    static const QList<PlainStep> steps{
        {JSRe(QStringLiteral(R"(!?\[\[([^\]|]+)\|([^\]]+)\]\])")), 2},
        {JSRe(QStringLiteral(R"(!?\[\[([^\]]+)\]\])")), 1},
        {JSRe(QStringLiteral(R"(!?\[([^\]]*)\]\([^)]*\))")), 1},
        {JSRe(QStringLiteral(R"(`([^`]+)`)")), 1},
        {JSRe(QStringLiteral(R"((\*\*|__)(.*?)\1)")), 2},
        {JSRe(QStringLiteral(R"((\*|_)(.*?)\1)")), 2},
        {JSRe(QStringLiteral(R"(~~(.*?)~~)")), 1},
        {JSRe(QStringLiteral(R"(\s+)")), -1},
    };
    return steps;
}

// The box's words without due markers, plugin dates and Markdown decoration.
QString cleanBody(const QString& body) {
    QString text = body;
    for (const JSRegex& p : duePatterns())
        if (const auto m = p.first(text)) text.remove(m->index, m->length);
    text = pluginDates().replace(text, QString());
    return plainText(text);
}

std::optional<QString> dueOf(const QString& body) {
    for (const JSRegex& p : duePatterns())
        if (const auto m = p.first(body)) return m->groups.value(1);
    return std::nullopt;
}

QString lastPiece(const QString& rel) {
    const QStringList pieces = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? rel : pieces.last();
}

double vaultMtimeMs(const struct stat& st) {
    return static_cast<double>(st.st_mtim.tv_sec) * 1000.0 + std::floor(st.st_mtim.tv_nsec / 1e6);
}

QString realPathOf(const QByteArray& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.constData(), buffer)) return QString();
    return QString::fromUtf8(buffer);
}

bool insideFolder(const QString& path, const QString& root) {
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

struct Walk {
    QString root; // resolved
    Listing out;
};

void walkFolder(Walk& walk, const QString& folder, const QString& relFolder, int level) {
    if (level > maxDepth || walk.out.files.size() >= maxFiles) return;
    const QByteArray folderBytes = folder.toUtf8();
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir) {
        if (level == 0) {
            const int e = errno;
            walk.out.error = (e == EACCES || e == EPERM)
                                 ? QStringLiteral("Pindle may not read the vault folder. Check its permissions.")
                                 : QStringLiteral("Could not read the vault: ") + QString::fromLocal8Bit(std::strerror(e));
        }
        return;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        names.emplace_back(n);
    }
    const int fd = ::dirfd(dir);
    // UTF-8 bytes sort as code points do.
    std::sort(names.begin(), names.end());
    for (const QByteArray& nameBytes : names) {
        if (walk.out.files.size() >= maxFiles) break;
        const QString name = QString::fromUtf8(nameBytes);
        if (skipDirs().contains(name)) continue;
        struct stat st {};
        if (::fstatat(fd, nameBytes.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        QString resolved = folder + QLatin1Char('/') + name;
        QString rel = relFolder.isEmpty() ? name : relFolder + QLatin1Char('/') + name;
        if (S_ISLNK(st.st_mode)) {
            // A link counts only where it lands inside the vault.
            resolved = realPathOf(resolved.toUtf8());
            if (resolved.isEmpty() || !insideFolder(resolved, walk.root) || resolved == walk.root) continue;
            if (::stat(resolved.toUtf8().constData(), &st) != 0) continue;
            rel = resolved.mid(walk.root.size() + 1);
        }
        if (S_ISDIR(st.st_mode)) {
            walkFolder(walk, resolved, rel, level + 1);
        } else if (S_ISREG(st.st_mode) && name.toLower().endsWith(QStringLiteral(".md"))) {
            if (st.st_size > maxBytes) continue;
            walk.out.files.append({resolved, rel, vaultMtimeMs(st), static_cast<qint64>(st.st_size)});
        }
    }
    ::closedir(dir);
}

std::optional<QString> vaultReadUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace

const QSet<QString>& skipDirs() {
    static const QSet<QString> names{QStringLiteral(".obsidian"),   QStringLiteral(".trash"),
                                     QStringLiteral(".git"),        QStringLiteral("node_modules"),
                                     QStringLiteral(".smart-env"),  QStringLiteral(".DS_Store")};
    return names;
}

Listing listMarkdown(const QString& root) {
    Walk walk;
    walk.root = realPathOf(root.toUtf8());
    if (walk.root.isEmpty()) {
        const int e = errno;
        walk.out.error = (e == EACCES || e == EPERM)
                             ? QStringLiteral("Pindle may not read the vault folder. Check its permissions.")
                             : QStringLiteral("Could not read the vault: ") + QString::fromLocal8Bit(std::strerror(e));
        return walk.out;
    }
    walkFolder(walk, walk.root, QString(), 0);
    return walk.out;
}

QString dailyNoteStamp(double now, const LocalCal& cal) { return cal.dayString(now); }

QList<VaultFile> filesWorthReading(const QList<VaultFile>& files, double now, int days, const LocalCal& cal) {
    const QString stampName = dailyNoteStamp(now, cal);
    QList<VaultFile> daily, recent;
    QSet<QString> dailyPaths;
    for (const VaultFile& f : files) {
        QString name = lastPiece(f.rel);
        if (name.endsWith(QStringLiteral(".md"))) name.chop(3);
        if (name == stampName) {
            daily.append(f);
            dailyPaths.insert(f.path);
        }
    }
    const double since = now - days * kVaultDayMs;
    for (const VaultFile& f : files)
        if (!dailyPaths.contains(f.path) && f.mtimeMs >= since) recent.append(f);
    std::stable_sort(recent.begin(), recent.end(), [](const VaultFile& a, const VaultFile& b) { return a.mtimeMs > b.mtimeMs; });
    return daily + recent;
}

QString plainText(const QString& text) {
    QString out = text;
    for (const PlainStep& step : plainSteps()) {
        if (step.group < 0)
            out = step.re.replaceAll(out, QStringLiteral(" "));
        else
            out = step.re.replaceAll(out, [&](const JSRe::Match& m) { return m[step.group].value_or(QString()); });
    }
    return jsTrimmed(out);
}

QList<Checkbox> parse(const QString& text) {
    QList<Checkbox> boxes;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool fenced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (fenceRe().test(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        const auto m = checkboxRe().first(line);
        if (!m) continue;
        const QString mark = m->groups.value(2).value_or(QStringLiteral(" "));
        const QString body = m->groups.value(3).value_or(QString());
        const QString clean = cleanBody(body);
        if (clean.isEmpty()) continue;
        boxes.append({i, mark.toLower() == QStringLiteral("x"), body, clean, dueOf(body)});
    }
    return boxes;
}

QString checkboxId(const QString& rel, const QString& text) {
    QByteArray bytes = rel.toUtf8();
    bytes.append('\0');
    bytes.append(text.toUtf8());
    return QStringLiteral("obsidian:") +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
}

QString obsidianLink(const QString& vault, const QString& rel) {
    QString file = rel;
    if (file.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive)) file.chop(3);
    return QStringLiteral("obsidian://open?vault=") + Text::percentEncodeAlnum(vault, u"-_.!~*'()") +
           QStringLiteral("&file=") + Text::percentEncodeAlnum(file, u"-_.!~*'()");
}

QString stem(const QString& rel) {
    QString name = lastPiece(rel);
    if (name.endsWith(QStringLiteral(".md"))) name.chop(3);
    return name;
}

qint64 estimate(const QString& text) {
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    if (words <= 3) return 15;
    if (words <= 8) return 25;
    return 45;
}

QString editedNote(double mtimeMs, double now) {
    const auto n = static_cast<qint64>(std::floor((now - mtimeMs) / kVaultDayMs));
    if (n < 1) return QStringLiteral("Edited today");
    if (n == 1) return QStringLiteral("Edited yesterday");
    return QStringLiteral("Edited %1 days ago").arg(n);
}

QList<DayItem> mapItems(const QList<Checkbox>& boxes, const Source& source, double now, const LocalCal& cal) {
    QList<DayItem> items;
    for (const Checkbox& box : boxes) {
        if (box.checked) continue;
        bool overdue = false;
        if (box.due) {
            const auto end = cal.parse(*box.due + QStringLiteral("T23:59:59"));
            overdue = end && *end < now;
        }
        DayItem item;
        item.id = checkboxId(source.rel, box.text);
        item.source = DaySourceId::obsidian;
        item.sourceLabel = QStringLiteral("Obsidian, ") + stem(source.rel);
        item.title = box.text;
        item.note = box.due ? QStringLiteral("Due ") + *box.due : source.editedNote;
        if (box.due) item.due = *box.due + QStringLiteral("T09:00:00");
        item.done = false;
        item.link = obsidianLink(source.vaultName, source.rel);
        item.writeBack = DayWriteBack::checkbox;
        item.estimateMin = estimate(box.text);
        item.priority = overdue ? DayPriority::p0 : (source.isDailyNote ? DayPriority::p1 : DayPriority::p2);
        item.urgent = overdue;
        items.append(item);
    }
    return items;
}

QString detail(qint64 items, qint64 scanned) {
    const QString notes = scanned == 1 ? QString() : QStringLiteral("s");
    if (items > 0)
        return QStringLiteral("%1 open box%2 across %3 note%4")
            .arg(items)
            .arg(items == 1 ? QString() : QStringLiteral("es"))
            .arg(scanned)
            .arg(notes);
    if (scanned == 0) return QStringLiteral("Nothing edited in the last three days.");
    return QStringLiteral("No open boxes in %1 recent note%2.").arg(scanned).arg(notes);
}

std::optional<QString> tick(const QString& content, const QString& text) {
    QStringList lines = content.split(QLatin1Char('\n'));
    bool fenced = false;
    for (QString& line : lines) {
        if (fenceRe().test(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        const auto m = checkboxRe().first(line);
        if (!m) continue;
        const QString mark = m->groups.value(2).value_or(QStringLiteral(" "));
        if (mark.toLower() == QStringLiteral("x")) continue;
        if (cleanBody(m->groups.value(3).value_or(QString())) != text) continue;
        const auto box = firstBoxRe().first(line);
        if (!box) continue;
        line.replace(box->index, box->length, QStringLiteral("[x]"));
        return lines.join(QLatin1Char('\n'));
    }
    return std::nullopt;
}

QString outsideVaultSentence() {
    return QStringLiteral("That note is not inside the vault folder any more, so Pindle leaves it alone.");
}

QString changedSentence() {
    return QStringLiteral("The note changed since Pindle read it. Refresh and try again.");
}

std::optional<QString> tickNote(const Target& target, const QString& vaultRoot) {
    const QString root = realPathOf(vaultRoot.toUtf8());
    const QString path = realPathOf(target.path.toUtf8());
    if (root.isEmpty() || path.isEmpty()) return QStringLiteral("Could not read the note.");
    if (!insideFolder(path, root) || path == root) return outsideVaultSentence();
    const QByteArray pathBytes = path.toUtf8();
    struct stat before {};
    if (::stat(pathBytes.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return QStringLiteral("Could not read the note.");
    if (vaultMtimeMs(before) != target.mtimeMs || static_cast<qint64>(before.st_size) != target.size)
        return changedSentence();
    const auto content = vaultReadUtf8(path);
    if (!content) return QStringLiteral("Could not read the note.");
    const auto ticked = tick(*content, target.text);
    if (!ticked) return QStringLiteral("That line is not in the note any more.");
    // A save by another editor between the read and now would be lost by the replace below.
    struct stat now {};
    if (::stat(pathBytes.constData(), &now) != 0 || vaultMtimeMs(now) != vaultMtimeMs(before) ||
        now.st_size != before.st_size || now.st_ino != before.st_ino)
        return changedSentence();
    int error = 0;
    if (!writeFileAtomically(path, ticked->toUtf8(), static_cast<mode_t>(before.st_mode & 07777), &error))
        return QStringLiteral("Could not write the note: ") + QString::fromLocal8Bit(std::strerror(error));
    return std::nullopt;
}

} // namespace VaultBoxes

} // namespace vetra
