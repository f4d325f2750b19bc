#include "VetraCore/Approve/HookInstaller.h"

#include "VetraCore/Store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra {
namespace HookInstaller {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The file that is really written: a settings file kept as a link (dotfile managers do
// this) is edited where the link points, so the link stays.
QString realTarget(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty()) return resolved;
    }
    return path;
}

// The file's content; none when there is no file. A file that exists but cannot be read
// counts as unreadable: writing ours over it would lose the user's settings.
std::optional<QByteArray> readContent(const QString& path) {
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw HookConfig::Failure(path);
    return f.readAll();
}

std::optional<mode_t> permissions(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return std::nullopt;
    return st.st_mode & 07777;
}

[[noreturn]] void fail(const QString& path, int err) {
    throw Error(path, QString::fromLocal8Bit(std::strerror(err)));
}

void writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode) {
    int err = 0;
    if (!writeFileAtomically(path, bytes, mode, &err)) fail(path, err);
}

void write(const HookConfig::Target& target, const QString& file, const std::optional<QByteArray>& old,
           const std::optional<QByteArray>& next) {
    if (old == next) return;
    const std::optional<mode_t> mode = permissions(file);
    // The backup holds what the user's settings held, readable by no one more than they were.
    if (old) writeAtomically(backupPath(target), *old, mode.value_or(0600));
    if (next) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!QDir().mkpath(folder)) throw Error(folder, QStringLiteral("could not create the folder"));
        writeAtomically(file, *next, mode.value_or(0600));
        if (mode) ::chmod(native(file).constData(), *mode);
    } else if (::unlink(native(file).constData()) != 0) {
        fail(file, errno);
    }
}

} // namespace

Error::Error(QString p, QString r)
    : std::runtime_error("settings file write failed"), path(std::move(p)), reason(std::move(r)) {}

QString backupPath(const HookConfig::Target& target) {
    return target.path + QStringLiteral(".pindle-backup");
}

State state(const HookConfig::Target& target) {
    std::optional<QByteArray> content;
    try {
        content = readContent(realTarget(target.path));
        (void)HookConfig::remove(content, target);
    } catch (const HookConfig::Failure&) {
        return State::unreadable;
    }
    return HookConfig::isInstalled(content, target) ? State::on : State::off;
}

void install(const HookConfig::Target& target, const QString& helper) {
    const QString file = realTarget(target.path);
    const auto old = readContent(file);
    const QByteArray next = HookConfig::install(old, target, helper);
    write(target, file, old, next);
}

void remove(const HookConfig::Target& target) {
    const QString file = realTarget(target.path);
    const auto old = readContent(file);
    if (!old) return;
    write(target, file, old, HookConfig::remove(old, target));
}

} // namespace HookInstaller
} // namespace vetra
