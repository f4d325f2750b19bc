#include "VetraCore/Store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra {

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Makes the rename itself durable; failure here does not undo the replacement.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}


// The suffix mkostemp fills in: six characters of [A-Za-z0-9].
constexpr char temporaryMark[] = ".tmp-";
constexpr int temporaryRandom = 6;

bool isTemporaryName(const char* name) {
    const std::size_t n = std::strlen(name), mark = sizeof temporaryMark - 1;
    if (n <= mark + temporaryRandom) return false;
    if (std::memcmp(name + n - temporaryRandom - mark, temporaryMark, mark) != 0) return false;
    for (std::size_t i = n - temporaryRandom; i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The new file at `temporary` trades places with the one at `target`; `keep` judges the one it
// replaced. Nothing when an exchange cannot be made here (no file at the target, a file system
// without it): the caller renames instead. Otherwise 0 or the error number.
std::optional<int> exchangeInPlace(const QByteArray& temporary, const QByteArray& target, const struct stat& ours,
                                   const std::function<bool(const QString&)>& keep) {
    const auto exchange = [&] {
        return ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0;
    };
    if (!exchange()) {
        const int err = errno;
        if (err == ENOENT || err == EINVAL || err == ENOSYS || err == ENOTSUP) return std::nullopt;
        ::unlink(temporary.constData());
        return err;
    }
    if (keep(QFile::decodeName(temporary))) {
        ::unlink(temporary.constData());
        return 0;
    }
    // Back: the replaced file returns to the target, and what comes out should be ours.
    if (!exchange()) {
        // The target went in between: the replaced file goes back where nothing is.
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0)
            return errno; // kept under the temporary name rather than lost
        return ECANCELED;
    }
    struct stat out {};
    if (::lstat(temporary.constData(), &out) == 0 && !sameFile(out, ours)) {
        // Someone renamed over ours while it stood there: theirs is the newest.
        if (!exchange()) return errno;
    }
    ::unlink(temporary.constData());
    return ECANCELED;
}

} // namespace

bool makePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir()) return true;
    // From the top down, so every folder made here is made with its final mode: never a
    // moment at 0755 for another user to get a handle on.
    QString partial;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(partial);
        if (::mkdir(native.constData(), 0700) == 0) ::chmod(native.constData(), 0700); // past the umask
    }
    return QFileInfo(clean).isDir();
}

int removeStaleTemporaries(const QString& folder, double nowMs, double minAgeMs) {
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) return 0;
    int removed = 0;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const double changed = double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1e6;
        if (nowMs - changed < minAgeMs) continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode, int* error) {
    AtomicWrite how;
    how.mode = mode;
    return writeFileAtomically(path, bytes, how, error);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, const AtomicWrite& how, int* error) {
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray pattern = how.hidden ? folder + "/." + QFile::encodeName(info.fileName()) + ".tmp-XXXXXX"
                                    : target + ".tmp-XXXXXX";
    const auto failed = [&](int err) {
        if (error) *error = err;
        return false;
    };
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return failed(errno);
    // mkostemp makes the file 0600; another mode is set before anyone can see the name.
    bool ok = writeAll(fd, bytes) && (!how.mode || ::fchmod(fd, *how.mode) == 0) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    struct stat ours {};
    if (ok && ::fstat(fd, &ours) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && how.beforeRename && !how.beforeRename()) {
        ok = false;
        err = ECANCELED;
    }
    if (ok && !how.exclusive && how.afterExchange) {
        const auto exchanged = how.exchange ? exchangeInPlace(pattern, target, ours, how.afterExchange) : std::nullopt;
        if (exchanged) {
            if (*exchanged == 0) syncFolder(folder);
            return *exchanged == 0 || failed(*exchanged);
        }
        // No exchange: the look is taken again as late as it can be, and a path that was
        // empty is filled only while it still is.
        if (how.beforeRename && !how.beforeRename()) {
            ::unlink(pattern.constData());
            return failed(ECANCELED);
        }
        struct stat there {};
        if (::lstat(target.constData(), &there) != 0 && errno == ENOENT) {
            if (::renameat2(AT_FDCWD, pattern.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
                syncFolder(folder);
                return true;
            }
            const int why = errno;
            if (why != EINVAL && why != ENOSYS && why != ENOTSUP) {
                ::unlink(pattern.constData());
                return failed(why == EEXIST ? ECANCELED : why);
            }
        }
    }
    if (ok && !how.exclusive && ::rename(pattern.constData(), target.constData()) == 0) {
        syncFolder(folder);
        return true;
    }
    if (ok && !how.exclusive) err = errno;
    if (ok && how.exclusive) {
        // The complete file appears at once, and only where nothing is: a rename that will not
        // replace, or on file systems without one, a hard link (which fails on a taken name).
        if (::renameat2(AT_FDCWD, pattern.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            syncFolder(folder);
            return true;
        }
        err = errno;
        if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
            if (::link(pattern.constData(), target.constData()) == 0) {
                ::unlink(pattern.constData());
                syncFolder(folder);
                return true;
            }
            err = errno;
        }
    }
    ::unlink(pattern.constData());
    return failed(err ? err : EIO);
}

} // namespace vetra
