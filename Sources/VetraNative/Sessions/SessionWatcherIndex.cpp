// The watcher's catalogue of transcript files: which files belong to which agent tool, their
// session ids and working folders, and the sweep of the homes.

#include "VetraNative/Sessions/SessionWatcherEngine.h"

#include "VetraCore/Sessions/AiderSessions.h"
#include "VetraCore/Sessions/CursorSessions.h"
#include "VetraCore/Sessions/GeminiSessions.h"
#include "VetraCore/Sessions/Processes.h"
#include "VetraCore/Support/Text.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace vetra {

namespace {

// Names in a folder, hidden ones included; a folder that cannot be listed is empty.
QStringList listNames(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::NoSort);
}

QString join(const QString& a, const QString& b) { return a + u'/' + b; }

} // namespace

std::optional<SessionWatcher::Engine::Classified>
SessionWatcher::Engine::classify(const QString& path) const {
    for (const auto& f : aiderFiles_)
        if (f == path) return Classified{AgentKind::aider, std::nullopt};
    if (GeminiSessions::locate(path, geminiTmp_)) return Classified{AgentKind::gemini, std::nullopt};
    if (!path.endsWith(u".jsonl")) return std::nullopt;
    if (const auto c = CursorSessions::locate(path, cursorProjects_))
        return Classified{AgentKind::cursor, QStringLiteral("-") + c->second};
    if (path.startsWith(projects_ + u'/')) {
        const QStringList parts = path.mid(projects_.size() + 1).split(u'/', Qt::SkipEmptyParts);
        if (parts.size() == 2) return Classified{AgentKind::claude, parts.first()};
        return std::nullopt;
    }
    if (path.startsWith(codexRoot_ + u'/')) return Classified{AgentKind::codex, std::nullopt};
    if (GrokSessions::locate(path, grokRoot_)) return Classified{AgentKind::grok, std::nullopt};
    return std::nullopt;
}

bool SessionWatcher::Engine::noteFile(const QString& path, bool fresh) {
    const auto c = classify(path);
    if (!c) return false;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        index_.remove(path);
        return false;
    }
    const qint64 size = qint64(st.st_size);
    const double mtime = double(st.st_mtim.tv_sec) * 1000.0 + double(st.st_mtim.tv_nsec) / 1e6;
    if (auto it = index_.find(path); it != index_.end()) {
        if (it->size != size || it->mtimeMs != mtime) {
            it->size = size;
            it->mtimeMs = mtime;
            it->dirty = true;
        }
        return false;
    }
    if (size == 0) return false;

    const QString name = Text::basename(path);
    const auto grok = GrokSessions::locate(path, grokRoot_);
    QString defaultFolder = sys_.userHome;
    if (grok)
        defaultFolder = grok->second;
    else if (c->slug)
        defaultFolder = Assembler::unslug(*c->slug);

    IndexedTranscript e;
    e.path = path;
    e.agent = c->agent;
    e.mtimeMs = mtime;
    e.size = size;
    e.slug = c->slug;
    e.dirty = fresh;
    const QString stem = name.endsWith(u".jsonl") ? name.chopped(6) : name;
    switch (c->agent) {
    case AgentKind::claude:
        e.id = stem;
        e.cwd = defaultFolder;
        break;
    case AgentKind::codex:
        e.id = Processes::firstUUID(name).value_or(stem);
        e.cwd = defaultFolder;
        break;
    case AgentKind::grok:
        e.id = grok ? grok->first : name;
        e.cwd = defaultFolder;
        break;
    case AgentKind::cursor: {
        const auto loc = CursorSessions::locate(path, cursorProjects_);
        e.id = loc ? loc->first : stem;
        e.cwd = c->slug ? cursorCwd(c->slug->mid(1)) : defaultFolder;
        break;
    }
    case AgentKind::gemini: {
        const qsizetype dot = name.lastIndexOf(u'.');
        e.id = dot > 0 ? name.left(dot) : name;
        e.cwd = geminiCwd(path).value_or(defaultFolder);
        break;
    }
    case AgentKind::aider:
        e.id = QStringLiteral("aider:") + path;
        e.cwd = path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 1));
        break;
    case AgentKind::opencode:
        e.id = stem;
        e.cwd = defaultFolder;
        break;
    }
    index_.insert(path, e);
    return true;
}

void SessionWatcher::Engine::sweep() {
    counters_.sweeps += 1;
    for (const QString& p : listNames(projects_))
        for (const QString& f : listNames(join(projects_, p)))
            if (f.endsWith(u".jsonl")) noteFile(join(join(projects_, p), f), false);
    for (const QString& d : listNames(grokRoot_))
        for (const QString& s : listNames(join(grokRoot_, d)))
            noteFile(join(join(join(grokRoot_, d), s), QStringLiteral("events.jsonl")), false);
    for (const QString& p : listNames(cursorProjects_)) {
        const QString a = join(join(cursorProjects_, p), QStringLiteral("agent-transcripts"));
        for (const QString& t : listNames(a))
            noteFile(t.endsWith(u".jsonl") ? join(a, t) : join(join(a, t), t + QStringLiteral(".jsonl")),
                     false);
    }
    for (const QString& h : listNames(geminiTmp_)) {
        const QString chats = join(join(geminiTmp_, h), QStringLiteral("chats"));
        for (const QString& f : listNames(chats))
            if (f.startsWith(u"session-")) noteFile(join(chats, f), false);
    }
    for (const QString& day : codexDays())
        for (const QString& f : listNames(day))
            if (f.endsWith(u".jsonl")) noteFile(join(day, f), false);
}

QStringList SessionWatcher::Engine::codexDays() const {
    QStringList out;
    for (int offset = 0; offset <= 1; ++offset) {
        const QDate d = QDateTime::fromMSecsSinceEpoch(qint64(now()) - qint64(offset) * 86400000LL).date();
        out.append(codexRoot_ + u'/' + QString::asprintf("%04d/%02d/%02d", d.year(), d.month(), d.day()));
    }
    return out;
}

QString SessionWatcher::Engine::cursorCwd(const QString& slug) {
    if (const auto it = cursorCwds_.constFind(slug); it != cursorCwds_.constEnd()) return *it;
    const auto lister = [](const QString& folder) -> std::optional<QStringList> {
        QDir d(folder);
        if (!d.exists()) return std::nullopt;
        return d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::NoSort);
    };
    const QString found = CursorSessions::cwdFromSlug(slug, lister).value_or(Assembler::unslug(u'-' + slug));
    cursorCwds_.insert(slug, found);
    return found;
}

std::optional<QString> SessionWatcher::Engine::geminiCwd(const QString& path) {
    const auto hash = GeminiSessions::locate(path, geminiTmp_);
    if (!hash) return std::nullopt;
    std::optional<QString> content;
    QFile f(join(join(geminiTmp_, *hash), QStringLiteral(".project_root")));
    if (f.open(QIODevice::ReadOnly)) content = QString::fromUtf8(f.readAll());
    if (const auto root = GeminiSessions::projectRoot(content)) return root;
    if (const auto it = geminiCwds_.constFind(*hash); it != geminiCwds_.constEnd()) return *it;
    return std::nullopt;
}

} // namespace vetra
