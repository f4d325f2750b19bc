#include "VetraCore/Sync/DataFiles.h"

#include "VetraCore/Store/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace vetra::DataFiles {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

MoveResult copyFailed(const QString& reason) {
    return {false, QStringLiteral("Could not copy the data: ") + reason + QStringLiteral(". Nothing moved.")};
}

} // namespace

const Ops& defaultOps() {
    static const Ops ops{[](const QString& path) { return QFile::remove(path); }};
    return ops;
}

FileFact fileFact(const QString& path) {
    const QFileInfo info(path);
    FileFact f{path, info.exists(), 0};
    if (info.exists() && !info.isDir()) f.bytes = info.size();
    return f;
}

MoveResult checkDataTarget(const QString& target, const QString& currentDir, const QString& storeName) {
    const QString t = target.trimmed();
    if (t.isEmpty() || !t.startsWith(QLatin1Char('/'))) return {false, QStringLiteral("Choose a folder.")};
    if (QDir::cleanPath(t) == QDir::cleanPath(QDir(currentDir).absolutePath()))
        return {false, QStringLiteral("Pindle’s data is already there.")};
    const QFileInfo info(t);
    if (!info.exists()) return {false, QStringLiteral("That folder does not exist.")};
    if (!info.isDir()) return {false, QStringLiteral("That is not a folder.")};
    if (::access(QFile::encodeName(t).constData(), W_OK) != 0)
        return {false, QStringLiteral("Pindle cannot write there. Check the folder’s permissions.")};
    if (QFileInfo::exists(joined(t, storeName)))
        return {false, QStringLiteral("That folder already has a ") + storeName +
                           QStringLiteral(". Choose an empty folder so nothing is overwritten.")};
    return {true, {}};
}

MoveResult moveStore(const QString& from, const QString& to, const QString& storeName, const Ops& ops) {
    const QString source = joined(from, storeName);
    const QString target = joined(to, storeName);
    if (!QFileInfo::exists(source)) return {true, QStringLiteral("Nothing saved yet, so new data starts there.")};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return copyFailed(in.errorString());
    const QByteArray bytes = in.readAll();
    in.close();
    if (!JSONValue::parse(bytes)) return copyFailed(QStringLiteral("the store file is not valid JSON"));
    AtomicWrite how;
    how.exclusive = true; // a file already at the target is never replaced
    int error = 0;
    if (!writeFileAtomically(target, bytes, how, &error)) return copyFailed(systemText(error));
    QFile copy(target);
    const bool readBack = copy.open(QIODevice::ReadOnly);
    const QByteArray back = readBack ? copy.readAll() : QByteArray();
    copy.close();
    if (!readBack || back != bytes) {
        // The copy is ours alone (nothing was there before it), so it can go.
        ops.remove(target);
        return copyFailed(QStringLiteral("the copy did not match"));
    }
    if (!ops.remove(source) || QFileInfo::exists(source))
        return {true, QStringLiteral("Copied to the new folder, but the old file could not be removed, so it is in both places.")};
    return {true, QStringLiteral("Moved.")};
}

MoveResult writeExport(const QString& path, const JSONValue& payload) {
    const auto text = payload.write(JSONWriteOptions{true, true});
    if (!text) return {false, QStringLiteral("Could not write the export: it holds a number JSON cannot represent")};
    int error = 0;
    if (!writeFileAtomically(path, *text + '\n', mode_t(0600), &error))
        return {false, QStringLiteral("Could not write the export: ") + systemText(error)};
    return {true, QStringLiteral("Exported to ") + path + QLatin1Char('.')};
}

QStringList eraseFiles(const QStringList& paths, const Ops& ops) {
    QStringList removed;
    for (const QString& p : paths) {
        if (p.isEmpty() || !QFileInfo::exists(p)) continue;
        if (ops.remove(p)) removed << p;
    }
    return removed;
}

} // namespace vetra::DataFiles
