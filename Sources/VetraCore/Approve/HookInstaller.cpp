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

// A copy is there when something other than a folder has its name; a folder in the way
// makes the write of that copy fail, so nothing is changed.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Keeps `content` as the newest copy: the first copy when there is none yet, else the recent
// ones move one place down (the oldest drops off) and the content becomes ".1".
void keep(const HookConfig::Target& target, const QByteArray& content, mode_t mode) {
    const QString first = backupPath(target);
    if (!exists(first)) {
        writeAtomically(first, content, mode);
        return;
    }
    for (int n = recentBackups - 1; n >= 1; --n) {
        const QString from = recentBackupPath(target, n);
        if (!exists(from)) continue;
        const QString to = recentBackupPath(target, n + 1);
        if (::rename(native(from).constData(), native(to).constData()) != 0) fail(to, errno);
    }
    writeAtomically(recentBackupPath(target, 1), content, mode);
}

void write(const HookConfig::Target& target, const QString& file, const std::optional<QByteArray>& old,
           const std::optional<QByteArray>& next) {
    if (old == next) return;
    const std::optional<mode_t> mode = permissions(file);
    // The copy holds what the user's settings held, readable by no one more than they were.
    if (old) keep(target, *old, mode.value_or(0600));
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

QString recentBackupPath(const HookConfig::Target& target, int n) {
    return backupPath(target) + QLatin1Char('.') + QString::number(n);
}

QString nextBackupPath(const HookConfig::Target& target) {
    return exists(backupPath(target)) ? recentBackupPath(target, 1) : backupPath(target);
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
