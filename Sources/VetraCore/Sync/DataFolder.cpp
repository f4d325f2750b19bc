#include "VetraCore/Sync/DataFolder.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vetra {

template <> struct JSONCodec<DataFolder::Pointer> {
    static JSONValue encode(const DataFolder::Pointer& p) {
        return JSONObjectBuilder()
            .set(QStringLiteral("dataDir"), p.dataDir)
            .setIfPresent(QStringLiteral("moveFrom"), p.moveFrom)
            .setIfPresent(QStringLiteral("lastMove"), p.lastMove)
            .build();
    }
    static std::optional<DataFolder::Pointer> decode(const JSONValue& v) {
        JSONFields in(v);
        DataFolder::Pointer p;
        in.required(QStringLiteral("dataDir"), p.dataDir);
        in.optional(QStringLiteral("moveFrom"), p.moveFrom);
        in.optional(QStringLiteral("lastMove"), p.lastMove);
        return in.finish(p);
    }
};

namespace DataFolder {

namespace {

Settled& startedState() {
    static Settled s;
    return s;
}

// A chosen folder as it is kept: cleaned, and empty for the standard one.
QString keptForm(const QString& dir, const QString& standard) {
    if (dir.isEmpty()) return {};
    const QString clean = QDir::cleanPath(dir);
    return clean == QDir::cleanPath(standard) ? QString() : clean;
}

QString shownFolder(const QString& dir) {
    const QString home = QDir::homePath();
    if (dir == home || dir.startsWith(home + u'/')) return u'~' + dir.mid(home.size());
    return dir;
}

} // namespace

QString pointerPath(const QString& configHome) {
    return configHome + QStringLiteral("/Vetra Native/data-folder.json");
}

std::optional<Pointer> read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto json = JSONValue::parse(f.readAll());
    if (!json) return std::nullopt;
    return fromJSON<Pointer>(*json);
}

bool write(const QString& path, const Pointer& pointer) {
    const auto json = toJSON(pointer);
    if (!json) return false;
    const auto bytes = json->write(JSONWriteOptions::store());
    if (!bytes || !makePrivateFolder(QFileInfo(path).path())) return false;
    return writeFileAtomically(path, *bytes + '\n');
}

const QList<OwnFile>& ownFiles() {
    static const QList<OwnFile> files{
        {OwnFile::Base::data, VetraStore::fileName(), true},
        {OwnFile::Base::data, QStringLiteral("time.json"), true},             // alarms, timers, focus
        {OwnFile::Base::data, QStringLiteral("claude-status.json"), false},   // the status line's copy
        {OwnFile::Base::data, QStringLiteral("Favicons"), false},             // the shelf's icons
        {OwnFile::Base::state, QStringLiteral("Vetra Native/log.txt"), false}, // the diagnostics log
        {OwnFile::Base::state, QStringLiteral("Vetra Native/log.1.txt"), false}, // its rotated part
        {OwnFile::Base::state, QStringLiteral("Pindle/wheel.log"), false},     // the scroll trace
    };
    return files;
}

QStringList ownPaths(const QString& dataDir, const QString& stateHome) {
    QStringList out;
    for (const OwnFile& f : ownFiles())
        out << QDir(f.base == OwnFile::Base::data ? dataDir : stateHome).filePath(f.name);
    return out;
}

const QStringList& movedFiles() {
    static const QStringList files = [] {
        QStringList names;
        for (const OwnFile& f : ownFiles())
            if (f.moves) names << f.name;
        return names;
    }();
    return files;
}

MoveResult ask(const QString& path, const QString& target, const QString& current, const QString& standard) {
    const QString to = QDir::cleanPath(target.trimmed());
    const QString from = QDir::cleanPath(current);
    Pointer p = read(path).value_or(Pointer{keptForm(from, standard), std::nullopt, std::nullopt});
    if (p.moveFrom && !target.trimmed().isEmpty() && to == from) {
        p = Pointer{keptForm(from, standard), std::nullopt, std::nullopt};
        const bool kept = p.dataDir.isEmpty() ? (QFile::remove(path) || !QFileInfo::exists(path)) : write(path, p);
        if (!kept) return {false, QStringLiteral("Pindle could not call off the move.")};
        return {true, QStringLiteral("Pindle’s data stays in ") + shownFolder(from) + u'.'};
    }
    const MoveResult check = DataFiles::checkDataTarget(target, current, VetraStore::fileName());
    if (!check.ok) return check;
    p = Pointer{keptForm(to, standard), keptForm(from, standard), std::nullopt};
    if (!write(path, p)) return {false, QStringLiteral("Pindle could not note the new folder, so nothing will move.")};
    return {true, QStringLiteral("Pindle moves its data to ") + shownFolder(to) +
                      QStringLiteral(" when it starts again.")};
}

std::optional<QString> pending(const QString& path, const QString& standard) {
    const auto p = read(path);
    if (!p || !p->moveFrom) return std::nullopt;
    return p->dataDir.isEmpty() ? standard : p->dataDir;
}

std::optional<QString> lastMove(const QString& path) {
    const auto p = read(path);
    return p ? p->lastMove : std::nullopt;
}

Settled settle(const QString& path, const QString& standard, const DataFiles::Ops& ops) {
    Settled out;
    auto pointer = read(path);
    if (!pointer) return out;
    Pointer p = *pointer;
    p.dataDir = keptForm(p.dataDir, standard);
    if (p.moveFrom) {
        const QString from = p.moveFrom->isEmpty() ? standard : *p.moveFrom;
        const QString to = p.dataDir.isEmpty() ? standard : p.dataDir;
        // The standard folder is the app's own to make; a chosen one must be there.
        if (p.dataDir.isEmpty()) makePrivateFolder(to);
        MoveResult result = DataFiles::checkDataTarget(to, from, VetraStore::fileName());
        if (result.ok) result = DataFiles::moveStore(from, to, VetraStore::fileName(), ops);
        out.moved = result;
        if (result.ok) {
            // The store decides: once it is across, the move stands, and a file that could not
            // follow it is named.
            p.moveFrom.reset();
            p.lastMove.reset();
            for (const QString& name : movedFiles().mid(1)) {
                const MoveResult one = DataFiles::moveStore(from, to, name, ops);
                if (!one.ok)
                    p.lastMove = QStringLiteral("Moved to ") + shownFolder(to) + QStringLiteral(", but ") + name +
                                 QStringLiteral(" stayed in ") + shownFolder(from) + QStringLiteral(": ") + one.message;
            }
        } else {
            // The data stays where it was, and the page says why.
            p.dataDir = keptForm(from, standard);
            p.moveFrom.reset();
            p.lastMove = QStringLiteral("The move to ") + shownFolder(to) + QStringLiteral(" did not happen: ") +
                         result.message;
        }
        if (p.dataDir.isEmpty() && !p.lastMove)
            QFile::remove(path);
        else
            write(path, p);
    }
    if (!p.dataDir.isEmpty()) {
        if (QFileInfo(p.dataDir).isDir())
            out.dir = p.dataDir;
        else
            out.missing = p.dataDir;
    }
    return out;
}

QString userPointerPath() {
    QString config = Env::current(QStringLiteral("XDG_CONFIG_HOME")).value_or(QString());
    // Relative values are invalid by the base-directory rules and are ignored.
    if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return pointerPath(config);
}

void atStart() {
    if (Env::current(QStringLiteral("VETRA_DATA_DIR"))) return;
    Settled& s = startedState();
    s = settle(userPointerPath(), VetraStore::standardDir());
    VetraStore::useChosenDir(s.dir);
    if (s.moved) VLOG(QStringLiteral("data: moving to %1: %2").arg(VetraStore::defaultDir(), s.moved->message));
    if (!s.missing.isEmpty()) VLOG(QStringLiteral("data: %1 is missing, using the standard folder").arg(s.missing));
}

const Settled& started() { return startedState(); }

} // namespace DataFolder

} // namespace vetra
