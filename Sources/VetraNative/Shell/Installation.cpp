#include "VetraNative/Shell/Installation.h"

#include "VetraNative/Support/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace vetra::Installation {

namespace {

// Little-endian fields of an ELF64 file; every read is checked against what was read.
quint64 elfField(const QByteArray& bytes, qint64 at, int width) {
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The contents of the section `name` of the ELF64 little-endian file at `path`, at most
// `limit` bytes of it. Reads only the headers and that section, whatever the file's size.
std::optional<QByteArray> elfSection(const QString& path, const char* name, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray header = file.read(64);
    if (header.size() < 64 || !header.startsWith("\x7f" "ELF") || header.at(4) != 2 || header.at(5) != 1)
        return std::nullopt;
    const quint64 tableAt = elfField(header, 0x28, 8);
    const quint64 entrySize = elfField(header, 0x3A, 2);
    const quint64 count = elfField(header, 0x3C, 2);
    const quint64 namesIndex = elfField(header, 0x3E, 2);
    if (entrySize < 64 || count == 0 || count > 4096 || namesIndex >= count) return std::nullopt;
    if (!file.seek(qint64(tableAt))) return std::nullopt;
    const QByteArray table = file.read(qint64(entrySize * count));
    if (quint64(table.size()) != entrySize * count) return std::nullopt;
    const auto read = [&](quint64 index, qint64 cap) -> std::optional<QByteArray> {
        const qint64 at = qint64(index * entrySize);
        const quint64 offset = elfField(table, at + 24, 8);
        const quint64 size = elfField(table, at + 32, 8);
        if (size > quint64(cap) || !file.seek(qint64(offset))) return std::nullopt;
        QByteArray bytes = file.read(qint64(size));
        if (quint64(bytes.size()) != size) return std::nullopt;
        return bytes;
    };
    const std::optional<QByteArray> names = read(namesIndex, 1 << 20);
    if (!names) return std::nullopt;
    const QByteArray wanted(name);
    for (quint64 i = 0; i < count; ++i) {
        const quint64 nameAt = elfField(table, qint64(i * entrySize), 4);
        if (nameAt >= quint64(names->size())) continue;
        const char* start = names->constData() + nameAt;
        const qsizetype room = names->size() - qsizetype(nameAt);
        if (qsizetype(qstrnlen(start, size_t(room))) != wanted.size() || std::memcmp(start, wanted.constData(), wanted.size()) != 0)
            continue;
        return read(i, limit);
    }
    return std::nullopt;
}

} // namespace

Layout resolve(const QString& executable) {
    QString path = executable;
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted) && !QFileInfo::exists(path)) path.chop(deleted.size());
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    path = QDir::cleanPath(path);

    Layout layout;
    const QFileInfo info(path);
    layout.folder = info.absolutePath();
    layout.program = path;
    const QDir bin(layout.folder);
    if (bin.dirName() != QLatin1String("bin")) return layout;
    const QString prefix = QDir::cleanPath(layout.folder + QStringLiteral("/.."));
    const QString entry =
        prefix + QStringLiteral("/share/applications/") + QLatin1String(desktopId) + QStringLiteral(".desktop");
    if (!QFileInfo(entry).isFile()) return layout;
    layout.installed = true;
    layout.prefix = prefix;
    // The name the package gives the app, whatever the running file was called: the login
    // item then survives an upgrade that installs under that name.
    const QFileInfo named(layout.folder + QLatin1Char('/') + QLatin1String(programName));
    if (named.isFile() && named.isExecutable()) layout.program = named.filePath();
    return layout;
}

std::optional<qint64> buildOf(const QString& program) {
    const std::optional<QByteArray> note = elfSection(program, BuildInfo::noteSection, 256);
    if (!note) return std::nullopt;
    // "pindle-build <version> <build>", ended by the string's terminating zero.
    const QString text = QString::fromLatin1(note->left(note->indexOf('\0')));
    const QStringList parts = text.mid(qsizetype(std::strlen(BuildInfo::notePrefix))).split(QLatin1Char(' '));
    if (!text.startsWith(QLatin1String(BuildInfo::notePrefix)) || parts.size() != 2) return std::nullopt;
    return BuildInfo::parseBuild(parts.at(1));
}

const Layout& current() {
    static const Layout layout = resolve(QCoreApplication::applicationFilePath());
    return layout;
}

} // namespace vetra::Installation
