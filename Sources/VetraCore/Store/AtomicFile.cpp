#include "VetraCore/Store/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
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

} // namespace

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
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && how.beforeRename && !how.beforeRename()) {
        ok = false;
        err = ECANCELED;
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
