#pragma once

#include "Support/TempDir.h"
#include "VetraCore/Support/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

namespace vetra::test {

// A disk that really fills up, for the calling case: the case runs again in a child inside a
// mount namespace of its own (util-linux's unshare), with a 64 KiB tmpfs mounted on a folder
// of the parent's, so every write the app makes there fails as on a full disk (ENOSPC)
// through its own writer, and nothing of the mount is seen outside the child. Mounting needs
// root (`allowed`); a case skips without it.
//
//     if (!FullDisk::allowed()) GTEST_SKIP() << FullDisk::why();
//     FullDisk disk("Suite.Case");
//     if (!disk.here()) return; // the parent: the child's verdict is the case's
class FullDisk {
public:
    static bool allowed() { return ::geteuid() == 0; }
    static const char* why() { return "a tmpfs can be mounted only as root"; }

    explicit FullDisk(const char* filter) {
        if (qEnvironmentVariable("VETRA_TEST_FULL_DISK") == QLatin1String(filter)) {
            folder_ = qEnvironmentVariable("VETRA_TEST_FULL_DISK_DIR");
            const QByteArray at = QFile::encodeName(folder_);
            here_ = ::mount("vetra-full-disk", at.constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
            if (!here_) ADD_FAILURE() << "could not mount a tmpfs: " << qt_error_string(errno).toStdString();
            return;
        }
        parent_.emplace();
        QMap<QString, QString> env;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& key : system.keys()) env.insert(key, system.value(key));
        env.insert(QStringLiteral("VETRA_TEST_FULL_DISK"), QString::fromLatin1(filter));
        env.insert(QStringLiteral("VETRA_TEST_FULL_DISK_DIR"), parent_->path());
        const auto r = ChildProcess::run(QStringLiteral("/usr/bin/unshare"),
                                         {QStringLiteral("--mount"), QCoreApplication::applicationFilePath(),
                                          QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)},
                                         env, std::nullopt, 120, true);
        EXPECT_TRUE(r.out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << r.out.toStdString() << r.err.toStdString();
    }

    // True in the child, where the disk is mounted and the case goes on.
    bool here() const { return here_; }
    // The full disk's folder (in the child).
    const QString& folder() const { return folder_; }

    // Fills what room is left with one file.
    void fill() const {
        const QByteArray path = QFile::encodeName(filler());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray chunk(512, 'x');
        while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
        }
        const int error = errno;
        ::close(fd);
        ASSERT_EQ(error, ENOSPC);
    }
    // Room comes back.
    void makeRoom() const { ASSERT_TRUE(QFile::remove(filler())); }

private:
    QString filler() const { return folder_ + QStringLiteral("/.filler"); }

    std::optional<TempDir> parent_;
    QString folder_;
    bool here_ = false;
};

} // namespace vetra::test
